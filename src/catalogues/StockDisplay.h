#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace vorlan {

// The delayed stock display of the goods catalogue. Every scroll shows "???     " and starts
// the first timer (250 ms); when it fires it remembers the scroll counter and starts the
// second (200 ms); when that fires and no scroll came in between, the stock is read and shown.
// So moving quickly through the grid reads nothing until the cursor rests.
class StockDisplay : public QObject
{
    Q_OBJECT
public:
    static const QString kPending;

    // `read` gives the two texts for the current row.
    explicit StockDisplay(std::function<QPair<QString, QString>()> read, QObject *parent = nullptr);

    void setEnabled(bool on) { m_enabled = on; } // the scroll reaction
    bool isEnabled() const { return m_enabled; }
    void scrolled();
    void showNow(); // reads and shows at once, dropping any pending display

    // The timers' handlers, public so that the sequence can be driven step by step.
    void onCalcTimer();
    void onWorkTimer();
    QTimer &calcTimer() { return m_calcTimer; }
    QTimer &workTimer() { return m_workTimer; }

signals:
    void textsChanged(const QString &stock, const QString &reserve);

private:
    std::function<QPair<QString, QString>()> m_read;
    QTimer m_calcTimer;
    QTimer m_workTimer;
    int m_counter = 0;
    int m_seen = -1;
    bool m_enabled = true;
};

} // namespace vorlan
