// The editor's commands on the material rows: the current line's rows or the whole order's as
// shown, edited, added by hand and deleted with the manual-line rule. The statements are
// OrderMaterials'; the cursor, the questions and the transaction are the editor's.
#include "order/OrderEditor.h"
#include "order/OrderMaterials.h"

#include "platform/NumberFormat.h"

namespace vorlan {

namespace {

// Shown by beginMaterialEdit and deleteMaterial, which refuse to work while the whole order's rows
// are shown.
const QString kShowAllRefusal
    = QStringLiteral("Для редактирования строки необходимо\rснять флажок \"Показать все\"");
// Asked before a quantity edit when makesLineManual says the row's type would turn the line
// manual. A no cancels the edit.
const QString kMaterialsWarning
    = QStringLiteral("Ручное изменение состава материалов приведет\rк НЕВОЗМОЖНОСТИ дальнейшего "
                     "автоматического расчета\rрасхода по данной позиции изделия. ПРОДОЛЖИТЬ?");
// The same question for deleting such a row. A no leaves the row in place.
const QString kCompositionWarning = QStringLiteral(
    "Ручное изменение состава изделия приведет\rк НЕВОЗМОЖНОСТИ дальнейшего автоматического "
    "расчета\rрасхода по данной позиции изделия. ПРОДОЛЖИТЬ?");

// Local name that lets materialFrame compare type_calc with the by-hand type.
constexpr int kByHand = OrderMaterials::kByHand;

} // namespace

// The cursor that refreshMaterials kept is discarded. The cursor goes to the first row, or to -1
// when there are no rows.
void OrderEditor::loadMaterials()
{
    refreshMaterials();
    m_matRow = m_materials.isEmpty() ? -1 : 0;
}

// Reloads the rows and the total for the current scope: the whole order when m_showAll is set,
// else the current line.
void OrderEditor::refreshMaterials()
{
    // Saved before the reload so that the cursor can be placed again on the new rows.
    const int old = m_matRow;
    OrderMaterials materials(m_services);
    // An order with no ID above 0 is not queried, and its list is emptied.
    if (m_orderId < 1)
        m_materials = RowList();
    else if (m_showAll)
        m_materials = materials.orderRows(m_orderId);
    else
        m_materials = materials.lineRows(m_orderId, currentLineId());
    // A cursor of -1 is passed as 0, so a list that gains rows can get a cursor.
    m_matRow = rowAfterRefresh(old < 0 ? 0 : old, m_materials.count(), true);
    // The total follows the same scope as the rows. No value hides the total and stores 0.
    const std::optional<double> total = m_showAll ? materials.orderTotal(m_orderId)
                                                  : materials.lineTotal(m_orderId, currentLineId());
    m_materialTotalShown = total.has_value();
    m_materialTotal = total.value_or(0);
}

// Setting the same value returns ChangedNothing without reloading. A real toggle reloads the rows
// and puts the cursor on the first one.
OrderChanges OrderEditor::setShowAllMaterials(bool showAll)
{
    if (showAll == m_showAll)
        return ChangedNothing;
    m_showAll = showAll;
    loadMaterials();
    return ChangedMaterials | ChangedTotals;
}

// In show-all mode every row gives 0. Otherwise type_calc 1 or the by-hand type pass through and
// any other type gives 0, so type_calc 1 returns 1.
int OrderEditor::materialFrame(int row) const
{
    if (m_showAll)
        return 0;
    const int type = m_materials.value(row, QStringLiteral("type_calc")).toInt();
    return type == 1 || type == kByHand ? type : 0;
}

QString OrderEditor::currentLineName() const
{
    return m_lines.text(m_lineRow, QStringLiteral("name"));
}

bool OrderEditor::canGoBack() const
{
    return m_lineRow > 0;
}

bool OrderEditor::canGoForward() const
{
    // False when no line is current (-1) or on the last line. With 3 lines, row 2 gives 2 < 2,
    // which is false.
    return m_lineRow >= 0 && m_lineRow < m_lines.count() - 1;
}

OrderChanges OrderEditor::previousLine()
{
    // The neighbouring index goes to setCurrentLine unchecked. canGoBack and canGoForward give the
    // bounds the window can check.
    return m_lines.isEmpty() ? ChangedNothing : setCurrentLine(m_lineRow - 1);
}

OrderChanges OrderEditor::nextLine()
{
    return m_lines.isEmpty() ? ChangedNothing : setCurrentLine(m_lineRow + 1);
}

// Only the Kolvo column is editable, and only with the lines command open and a current row.
// Show-all is refused with a message. A row that would make the line manual asks first. On success
// the edit state is armed and the current quantity is returned as the starting text.
std::optional<CellEdit> OrderEditor::beginMaterialEdit(MaterialColumn column)
{
    if (!linesCommandOpen() || m_materials.isEmpty() || m_matRow < 0
        || column != MaterialColumn::Kolvo)
        return std::nullopt;
    if (m_showAll) {
        m_prompter.info(kShowAllRefusal);
        return std::nullopt;
    }
    const int type = m_materials.value(m_matRow, QStringLiteral("type_calc")).toInt();
    if (OrderMaterials::makesLineManual(type, lineAuto()) && !m_prompter.confirm(kMaterialsWarning))
        return std::nullopt;
    m_editMaterial = true;
    m_editCol = int(MaterialColumn::Kolvo);
    m_editCommitted = false;
    return CellEdit{NumberFormat::formatNumber(
        m_materials.value(m_matRow, QStringLiteral("kolvo")).toDouble())};
}

OrderChanges OrderEditor::commitMaterialEdit(const QString &text)
{
    // Each begin allows one commit. The flag is set before the checks, so an invalid text or
    // closed command still ends the edit.
    if (m_editCommitted || !m_editMaterial)
        return ChangedNothing;
    m_editCommitted = true;
    double q = 0;
    if (!linesCommandOpen() || m_matRow < 0 || m_showAll || !convertTyped(text, &q))
        return ChangedNothing;
    // The ID, price and manual flag are read before the write, because refreshMaterials replaces
    // m_materials.
    const qint64 row = m_materials.id(m_matRow);
    const double cena = m_materials.value(m_matRow, QStringLiteral("cena")).toDouble();
    const bool makesManual = OrderMaterials::makesLineManual(
        m_materials.value(m_matRow, QStringLiteral("type_calc")).toInt(), lineAuto());
    {
        // The quantity write runs inside the editor's OrderWrite and is committed before anything
        // is reloaded.
        OrderWrite tx(*this);
        OrderMaterials(m_services).setQuantity(currentLineId(), row, cena, q, makesManual);
        tx.commit();
    }
    // The line's own price stays as it was.
    refreshMaterials();
    // The lines grid is reloaded as well, and the result reports ChangedLines.
    refreshLines();
    setSaved(false);
    return ChangedHeader | ChangedLines | ChangedMaterials | ChangedTotals;
}

OrderChanges OrderEditor::editMaterial(const QString &quantity)
{
    // Runs without the editor: begin, with its refusals and question, then commit with the given
    // text.
    if (!beginMaterialEdit(MaterialColumn::Kolvo))
        return ChangedNothing;
    return commitMaterialEdit(quantity);
}

OrderChanges OrderEditor::pickAndAddMaterial()
{
    if (!linesCommandOpen())
        return ChangedNothing;
    PickRequest request;
    // The catalogue is opened on goods. A cancel leaves the order unchanged.
    request.mode = KindGoods;
    const std::optional<PickedRow> row = m_prompter.pickCatalogue(request);
    return row ? addMaterial(row->id) : ChangedNothing;
}

OrderChanges OrderEditor::addMaterial(qint64 goodsId)
{
    // A goods ID below 1 is ignored. The row is added with the header's price type and document
    // date, with no question asked.
    if (!linesCommandOpen() || goodsId < 1)
        return ChangedNothing;
    OrderWrite tx(*this);
    OrderMaterials(m_services)
        .add(m_orderId, currentLineId(), goodsId, m_header.idTypeCena, m_header.dtDoc);
    tx.commit();
    // A row added by hand leaves the line automatic.
    refreshMaterials();
    setSaved(false);
    return ChangedHeader | ChangedMaterials | ChangedTotals;
}

OrderChanges OrderEditor::deleteMaterial()
{
    // Needs the open lines command and a current row. Show-all is refused the same way as in
    // editing.
    if (!linesCommandOpen() || m_materials.isEmpty() || m_matRow < 0)
        return ChangedNothing;
    if (m_showAll) {
        // The grouped rows of the whole order stand for several rows of several lines.
        m_prompter.info(kShowAllRefusal);
        return ChangedNothing;
    }
    const bool makesManual = OrderMaterials::makesLineManual(
        m_materials.value(m_matRow, QStringLiteral("type_calc")).toInt(), lineAuto());
    if (makesManual && !m_prompter.confirm(kCompositionWarning))
        return ChangedNothing;
    // The lines grid is added to these changes only when the delete makes the line manual.
    OrderChanges changes = ChangedHeader | ChangedMaterials | ChangedTotals;
    {
        OrderWrite tx(*this);
        // makesManual goes with the delete, so the line's manual state is written in the same
        // transaction.
        OrderMaterials(m_services)
            .remove(m_orderId, currentLineId(), m_materials.id(m_matRow), makesManual);
        tx.commit();
    }
    if (makesManual) {
        refreshLines();
        changes |= ChangedLines;
    }
    refreshMaterials();
    setSaved(false);
    return changes;
}

} // namespace vorlan
