/*
 * Debounces the stock readout for the current grid row. Each scroll raises m_counter, shows
 * kPending at once and restarts the calc timer. The calc timer's timeout copies the counter into
 * m_seen and starts the work timer, which calls m_read only if the counter has not moved since.
 * showNow reads at once, stops both timers and resets both counters, like a successful round does.
 */
#include "catalogues/StockDisplay.h"

namespace vorlan {

const QString StockDisplay::kPending = QStringLiteral("???     ");

StockDisplay::StockDisplay(std::function<QPair<QString, QString>()> read, QObject *parent)
    : QObject(parent)
    , m_read(std::move(read))
{
    m_calcTimer.setInterval(250);
    m_workTimer.setInterval(200);
    m_calcTimer.setSingleShot(true);
    m_workTimer.setSingleShot(true);
    connect(&m_calcTimer, &QTimer::timeout, this, &StockDisplay::onCalcTimer);
    connect(&m_workTimer, &QTimer::timeout, this, &StockDisplay::onWorkTimer);
}

void StockDisplay::scrolled()
{
    if (!m_enabled)
        return;
    ++m_counter;
    emit textsChanged(kPending, kPending);
    m_calcTimer.start();
}

void StockDisplay::onCalcTimer()
{
    m_calcTimer.stop();
    m_seen = m_counter;
    m_workTimer.start();
}

void StockDisplay::onWorkTimer()
{
    m_workTimer.stop();
    // A scroll in the gap has already restarted the calc timer, so this round is dropped and the
    // next one decides.
    if (m_seen != m_counter)
        return;
    m_counter = 0;
    m_seen = -1;
    const auto texts = m_read();
    emit textsChanged(texts.first, texts.second);
}

void StockDisplay::showNow()
{
    m_calcTimer.stop();
    m_workTimer.stop();
    m_counter = 0;
    m_seen = -1;
    const auto texts = m_read();
    emit textsChanged(texts.first, texts.second);
}

} // namespace vorlan
