#pragma once

#include "order/LineCalculation.h"
#include "platform/RowList.h"

#include <QFrame>

class QLabel;
class QPlainTextEdit;

namespace vorlan {

// The side panel of the materials page that tells how the current line is worked out: the
// explanation of the line as text, read-only, in a fixed-width font so that its columns line
// up.
class LineExplanationPanel : public QFrame
{
    Q_OBJECT
public:
    explicit LineExplanationPanel(QWidget *parent = nullptr);

    // The explanation of a line; an empty text says that there is nothing to explain.
    void showText(const QString &lineName, const QString &text);
    QString text() const;

    QLabel *caption() const { return m_caption; }
    QPlainTextEdit *view() const { return m_text; }

private:
    QLabel *m_caption = nullptr;
    QPlainTextEdit *m_text = nullptr;
};

// The material row of an explanation that a row of the line's material list stands for.
// Rows the calculation keeps (added by hand, taken from the scheme) are found by their ID;
// the calculated rows are written anew by every run, so the n-th shown row of a goods item
// and kind is the n-th such row of the explanation. 0 when the explanation has no such row.
qint64 explainedMaterialRow(const LineExplanation &explanation, const RowList &materials, int row);

} // namespace vorlan
