/*
 * Shows how a line's calculation was worked out, as a captioned, read-only text view. It also
 * finds the explanation's material step that a shown material row stands for: first by a shared
 * ID, then by position among the rows of the same goods item and kind that no ID pairs up.
 */
#include "order/ui/LineExplanationPanel.h"

#include "platform/ui/WindowKit.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSet>
#include <QVBoxLayout>

namespace vorlan {

LineExplanationPanel::LineExplanationPanel(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    m_caption = ui::named(new QLabel, "LabExplain");
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_caption->setWordWrap(true);
    m_text = ui::named(new QPlainTextEdit, "memExplain");
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_caption);
    // The stretch of 1 gives the text all the spare height under the caption.
    layout->addWidget(m_text, 1);
}

void LineExplanationPanel::showText(const QString &lineName, const QString &text)
{
    m_caption->setText(lineName.isEmpty() ? QStringLiteral("Как рассчитано")
                                          : QStringLiteral("Как рассчитано: ") + lineName);
    // Setting the same text again would reset the view (its scroll position and selection), so it
    // is replaced only when it changed.
    if (m_text->toPlainText() != text)
        m_text->setPlainText(text);
}

QString LineExplanationPanel::text() const
{
    return m_text->toPlainText();
}

qint64 explainedMaterialRow(const LineExplanation &explanation, const RowList &materials, int row)
{
    // An out-of-range row gives 0, the same as a row with no match.
    if (row < 0 || row >= materials.count())
        return 0;
    const qint64 shownId = materials.id(row);
    for (const LineExplanation::MaterialStep &m : explanation.materials) {
        if (m.rowId == shownId)
            return m.rowId;
    }
    // The rows on either side that no ID pairs up, taken by goods item and kind in their order.
    QSet<qint64> shownIds, explainedIds;
    for (int r = 0; r < materials.count(); ++r)
        shownIds.insert(materials.id(r));
    for (const LineExplanation::MaterialStep &m : explanation.materials)
        explainedIds.insert(m.rowId);
    const qint64 goods = materials.value(row, QStringLiteral("id_tovar")).toLongLong();
    const int kind = materials.value(row, QStringLiteral("type_calc")).toInt();
    // Counts only shown rows whose ID the explanation lacks and that have the row's goods item and
    // kind.
    auto sameKind = [&](int r) {
        return !explainedIds.contains(materials.id(r))
               && materials.value(r, QStringLiteral("id_tovar")).toLongLong() == goods
               && materials.value(r, QStringLiteral("type_calc")).toInt() == kind;
    };
    // `nth` is how many such unpaired rows come before `row`. For example, with four unpaired rows
    // of goods 7 and kind 1 and `row` being the third, `nth` is 2, so the third matching step is
    // taken.
    int nth = 0;
    for (int r = 0; r < row; ++r)
        nth += sameKind(r) ? 1 : 0;
    for (const LineExplanation::MaterialStep &m : explanation.materials) {
        if (shownIds.contains(m.rowId) || m.goodsId != goods || m.typeCalc != kind)
            continue;
        // The post-decrement tests first, so `nth` of 0 takes the first step that matches.
        if (nth-- == 0)
            return m.rowId;
    }
    // There are fewer unpaired steps of this goods item and kind than the row's position needs.
    return 0;
}

} // namespace vorlan
