// The editor's commands on what surrounds an order line: its replacement table, its installation
// service, the values of its conditions; and the order's storno service and price type. The
// statements are the services' (LineReplacements, LineInstallation, LineConditions,
// OrderMaterials); the cursors, the prompts and the transaction are the editor's.
#include "order/OrderEditor.h"

#include "context/ModuleContext.h"
#include "order/LineConditions.h"
#include "order/LineInstallation.h"
#include "order/LineReplacements.h"
#include "order/OrderMaterials.h"
#include "platform/TextWidth.h"

#include <algorithm>

namespace vorlan {

namespace {

constexpr int kPriceTypeSelection = 7;

} // namespace

// --- Replacement table ---

void OrderEditor::loadReplacements()
{
    // The replacement table is re-read, then the cursor goes to its first row, or to -1 when the
    // current line has no rows. Line changes go through this path: setCurrentLine does, and so
    // does afterLinesRead when the cursor lands on another line.
    refreshReplacements();
    m_replacementRow = m_replacements.isEmpty() ? -1 : 0;
}

void OrderEditor::refreshReplacements()
{
    // The old cursor is kept so that rowAfterRefresh can place the new one by row number. A cursor
    // of -1 is passed as 0, so a table that has just gained its first row gets a cursor.
    const int old = m_replacementRow;
    m_replacements = LineReplacements(m_services).rows(currentLineId());
    m_replacementRow = rowAfterRefresh(old < 0 ? 0 : old, m_replacements.count(), true);
}

bool OrderEditor::replacementDropped(int row) const
{
    // A row whose id_mat_new reads as 0 has no actual material. deleteReplacement uses this to
    // choose between clearing the material and removing the row.
    return m_replacements.value(row, QStringLiteral("id_mat_new")).toLongLong() == 0;
}

OrderChanges OrderEditor::pickAndAddReplacement()
{
    // The goods catalogue opens, and the chosen goods become a new replacement row. A cancelled
    // pick yields ChangedNothing.
    if (!linesCommandOpen())
        return ChangedNothing;
    PickRequest request;
    request.mode = KindGoods;
    const std::optional<PickedRow> row = m_prompter.pickCatalogue(request);
    return row ? addReplacement(row->id) : ChangedNothing;
}

OrderChanges OrderEditor::replacementChanged(const std::function<void()> &write)
{
    // Every replacement edit takes this path. The write and the recalculation of the current line
    // run in one transaction. The table is re-read only after the commit, and afterLineChange then
    // re-reads the lines with the material, total and extras flags.
    return calcCommand([&] {
        OrderWrite tx(*this);
        write();
        calculateCurrentLine();
        tx.commit();
        refreshReplacements();
        return afterLineChange(ChangedMaterials | ChangedTotals | ChangedLineExtras);
    });
}

OrderChanges OrderEditor::addReplacement(qint64 goodsId)
{
    if (!linesCommandOpen() || goodsId < 1)
        return ChangedNothing;
    // The line id is taken before the lambda runs, and the lambda captures it by reference.
    const qint64 line = currentLineId();
    return replacementChanged([&] { LineReplacements(m_services).add(m_orderId, line, goodsId); });
}

OrderChanges OrderEditor::pickReplacementMaterial(int column)
{
    if (!linesCommandOpen())
        return ChangedNothing;
    // When the table is empty, picking a material for either column adds a new row instead.
    if (m_replacements.isEmpty())
        return pickAndAddReplacement();
    PickRequest request;
    request.mode = KindGoods;
    const std::optional<PickedRow> row = m_prompter.pickCatalogue(request);
    // Column 1 sets the calculated material; any other column sets the actual one.
    return row ? setReplacementMaterial(column == 1, row->id) : ChangedNothing;
}

OrderChanges OrderEditor::setReplacementMaterial(bool calculated, qint64 goodsId)
{
    if (!linesCommandOpen() || m_replacementRow < 0 || goodsId < 1)
        return ChangedNothing;
    // The row's id is read before the write, because replacementChanged re-reads the table and may
    // move the cursor.
    const qint64 row = m_replacements.id(m_replacementRow);
    return replacementChanged([&] {
        LineReplacements replacements(m_services);
        if (calculated)
            replacements.setCalculated(row, goodsId);
        else
            replacements.setActual(row, goodsId);
    });
}

OrderChanges OrderEditor::deleteReplacement()
{
    if (!linesCommandOpen() || m_replacements.isEmpty() || m_replacementRow < 0)
        return ChangedNothing;
    const qint64 row = m_replacements.id(m_replacementRow);
    // The choice is made before the write. For example, a row with an actual material loses it on
    // the first delete and then counts as dropped. A second delete removes the row itself.
    const bool hasActual = !replacementDropped(m_replacementRow);
    // A complete row first loses its actual material (the material is then dropped); a row
    // without one goes.
    return replacementChanged([&] {
        LineReplacements replacements(m_services);
        if (hasActual)
            replacements.clearActual(row);
        else
            replacements.remove(row);
    });
}

// --- Installation and storno services ---

OrderChanges OrderEditor::pickInstallation()
{
    if (!linesCommandOpen())
        return ChangedNothing;
    // The catalogue opens in the group remembered for services; the goods group stays as the
    // goods catalogue left it.
    ModuleSettings *settings = m_settings.moduleSettings;
    // The goods group is saved here and restored after the pick. While the catalogue is open, the
    // services group sits in the goods slot. Without module settings, both groups are 0.
    const qint64 goodsGroup = settings ? settings->gSelGroupID_Tov : 0;
    if (settings)
        settings->gSelGroupID_Tov = settings->gSelGroupID_Ust;
    PickRequest request;
    request.mode = KindGoods;
    request.groupId = settings ? settings->gSelGroupID_Ust : 0;
    std::optional<PickedRow> row;
    try {
        // If the catalogue throws, the same swap back is done before rethrowing, so the goods
        // group is never left holding the services group.
        row = m_prompter.pickCatalogue(request);
    } catch (...) {
        if (settings) {
            settings->gSelGroupID_Ust = settings->gSelGroupID_Tov;
            settings->gSelGroupID_Tov = goodsGroup;
        }
        throw;
    }
    // The group the catalogue ended in becomes the remembered services group, and the saved goods
    // group goes back.
    if (settings) {
        settings->gSelGroupID_Ust = settings->gSelGroupID_Tov;
        settings->gSelGroupID_Tov = goodsGroup;
    }
    return row ? setInstallation(row->id) : ChangedNothing;
}

OrderChanges OrderEditor::setInstallation(qint64 serviceId)
{
    if (!linesCommandOpen() || serviceId < 1)
        return ChangedNothing;
    // The price is fixed when the service is chosen.
    OrderWrite tx(*this);
    // The header's price type and document date are passed for the price.
    LineInstallation(m_services)
        .set(currentLineId(), serviceId, m_header.idTypeCena, m_header.dtDoc);
    tx.commit();
    return afterLineChange(ChangedHeader | ChangedTotals | ChangedLineExtras);
}

OrderChanges OrderEditor::removeInstallation()
{
    // Without lines there is no line to take the service from.
    if (!linesCommandOpen())
        return ChangedNothing;
    OrderWrite tx(*this);
    // The service is removed from the line under the cursor.
    LineInstallation(m_services).remove(currentLineId());
    tx.commit();
    return afterLineChange(ChangedHeader | ChangedTotals | ChangedLineExtras);
}

OrderChanges OrderEditor::pickStorno()
{
    // The storno service belongs to the header, so only editable() is needed; a line cursor is
    // not.
    if (!editable())
        return ChangedNothing;
    PickRequest request;
    request.mode = KindGoods;
    // The current storno service is preselected in the catalogue.
    request.currentId = m_header.idUslStorno;
    const std::optional<PickedRow> row = m_prompter.pickCatalogue(request);
    return row ? setStorno(row->id, row->name) : ChangedNothing;
}

OrderChanges OrderEditor::setStorno(qint64 goodsId, const QString &name)
{
    if (!editable() || goodsId < 1)
        return ChangedNothing;
    m_header.idUslStorno = goodsId;
    // The name is stored with a leading space in front of leftCharacters(name, 251).
    m_header.nameUslStorno = QStringLiteral(" ") + leftCharacters(name, 251);
    // Later new orders start with it.
    if (m_settings.moduleSettings)
        m_settings.moduleSettings->gIDUslStorno = goodsId;
    // The editor's own settings copy is updated even when there are no module settings.
    m_settings.gIDUslStorno = goodsId;
    // Nothing is written to the database here. The change stays in m_header and marks the order
    // unsaved.
    m_headerEdited = true;
    setSaved(false);
    return ChangedHeader;
}

// --- Conditions ---

ConditionChoice OrderEditor::loadChoice(qint64 conditionId)
{
    // items and values are parallel lists. The combo box's item n stands for values[n-1], and item
    // 0 stands for no value.
    LineConditions conditions(m_services);
    ConditionChoice choice;
    choice.conditionId = conditionId;
    const RowList values = conditions.values(conditionId);
    for (int r = 0; r < values.count(); ++r) {
        choice.items.append(values.text(r, QStringLiteral("NameZnachDU")));
        choice.values.append(values.id(r));
    }
    const std::optional<qint64> chosen = conditions.chosenValue(currentLineId(), conditionId);
    // current is set only when there is more than one value and the line's chosen value is among
    // them. For example, values [11, 12] with 12 chosen give index 1 and current 2; otherwise
    // current keeps its default.
    if (choice.items.size() > 1 && chosen) {
        const int index = int(choice.values.indexOf(*chosen));
        if (index >= 0)
            choice.current = index + 1;
    }
    return choice;
}

void OrderEditor::loadPrimaryCondition()
{
    // The choice and the panel flag are reset first, so that a cursor without a line leaves both
    // empty.
    m_primaryCondition = ConditionChoice();
    m_moreConditions = false;
    if (m_lineRow < 0)
        return;
    const qint64 product = qint64(lineValue("idProd"));
    LineConditions conditions(m_services);
    m_moreConditions = conditions.hasPanelConditions(product);
    const RowList one = conditions.singleConditions(product);
    // Without a single condition the label keeps what it showed.
    if (!one.isEmpty()) {
        // Only the first single condition of the product is shown.
        m_primaryConditionLabel = one.text(0, QStringLiteral("NameDu"));
        m_primaryCondition = loadChoice(one.id(0));
    }
    // The line's mech_uprav text, when present, replaces the label with its own prefixed text.
    const QString legacy = m_lines.text(m_lineRow, QStringLiteral("mech_uprav"));
    if (!legacy.isEmpty())
        m_primaryConditionLabel = QStringLiteral("МУ: ") + legacy;
}

OrderChanges OrderEditor::recalcAfterCondition()
{
    // The caller commits; this only recalculates and reports what changed.
    calculateCurrentLine();
    return ChangedMaterials | ChangedTotals | ChangedLineExtras;
}

namespace {

// The value of the combo box's item `item`: 0 for "НЕТ".
qint64 choiceValue(const ConditionChoice &choice, int item)
{
    // QList::value returns 0 for an index outside the list, so an out-of-range item also reads as
    // no value.
    return item > 0 ? choice.values.value(item - 1) : 0;
}

} // namespace

OrderChanges OrderEditor::chooseCondition(ConditionChoice &choice, int item, bool single)
{
    const qint64 line = currentLineId();
    // The previous value is read before choice.current changes, because choose needs both the old
    // and the new value.
    const qint64 before = choice.chosenValue();
    const qint64 value = choiceValue(choice, item);
    const bool legacy = single && !m_lines.text(m_lineRow, QStringLiteral("mech_uprav")).isEmpty();
    // The same choose call runs first inside confirmRestrictions' rolled-back trial, to find the
    // rules it would break. Declining the question returns ChangedNothing, and nothing is written.
    const std::optional<RestrictionDecision> decision = confirmRestrictions(line, [&] {
        LineConditions(m_services).choose(line, before, value);
        return line;
    });
    if (!decision)
        return ChangedNothing;
    return calcCommand([&] {
        OrderWrite tx(*this);
        LineConditions conditions(m_services);
        // The real write repeats the trial's call. The override is recorded after the
        // recalculation, in the same transaction.
        conditions.choose(line, before, value);
        choice.current = item;
        const OrderChanges changes = recalcAfterCondition();
        recordOverride(line, *decision);
        // A value chosen for the single condition replaces the older text of the line.
        if (item > 0 && legacy)
            conditions.clearOlderText(line);
        tx.commit();
        return afterLineChange(changes);
    });
}

OrderChanges OrderEditor::choosePrimaryCondition(int item)
{
    if (!linesCommandOpen() || item < 0 || item >= m_primaryCondition.items.size())
        return ChangedNothing;
    return chooseCondition(m_primaryCondition, item, true);
}

void OrderEditor::setConditionsPanelVisible(bool visible)
{
    // The panel's conditions are loaded only while it is visible; refreshLineExtras follows the
    // same flag.
    m_conditionsPanel = visible;
    if (visible)
        loadOtherConditions();
}

void OrderEditor::loadOtherConditions()
{
    // Re-read for the same line, the panel stays on the condition it showed.
    const qint64 shownCondition
        = m_otherConditionRow >= 0 ? m_otherConditionRows.id(m_otherConditionRow) : 0;
    m_otherConditionRows = RowList();
    m_otherConditionRow = -1;
    m_otherCondition = ConditionChoice();
    if (m_lineRow < 0)
        return;
    m_otherConditionRows = LineConditions(m_services).panelConditions(qint64(lineValue("idProd")));
    if (!m_otherConditionRows.isEmpty()) {
        // A condition that is no longer in the list (rowOfId below 0) falls back to the first row.
        m_otherConditionRow = std::max(0, m_otherConditionRows.rowOfId(shownCondition));
        loadOtherConditionValues();
    }
}

void OrderEditor::loadOtherConditionValues()
{
    m_otherCondition = m_otherConditionRow >= 0
                           ? loadChoice(m_otherConditionRows.id(m_otherConditionRow))
                           : ConditionChoice();
}

OrderChanges OrderEditor::setCurrentOtherCondition(int row)
{
    if (row < 0 || row >= m_otherConditionRows.count())
        return ChangedNothing;
    // Moving the panel's cursor only reloads the values; nothing is written.
    m_otherConditionRow = row;
    loadOtherConditionValues();
    return ChangedLineExtras;
}

OrderChanges OrderEditor::chooseOtherCondition(int item)
{
    if (!linesCommandOpen() || m_otherConditionRows.isEmpty() || item < 0
        || item >= m_otherCondition.items.size())
        return ChangedNothing;
    return chooseCondition(m_otherCondition, item, false);
}

void OrderEditor::refreshLineExtras()
{
    loadPrimaryCondition();
    if (m_conditionsPanel)
        loadOtherConditions();
    m_installationName.clear();
    if (m_lineRow < 0)
        return;
    // The installation name is read from the line's id_ustanovka. When name() gives no value, the
    // name stays empty.
    const qint64 service = m_lines.value(m_lineRow, QStringLiteral("id_ustanovka")).toLongLong();
    m_installationName = LineInstallation(m_services).name(service).value_or(QString());
}

// --- Price type ---

OrderChanges OrderEditor::pickPriceType()
{
    if (!editable())
        return ChangedNothing;
    PickRequest request;
    // kPriceTypeSelection is the mode pickSelection takes for the price type list, and the current
    // type is preselected.
    request.mode = kPriceTypeSelection;
    request.currentId = m_header.idTypeCena;
    const std::optional<PickedRow> row = m_prompter.pickSelection(request);
    return row ? changePriceType(row->id, row->name) : ChangedNothing;
}

OrderChanges OrderEditor::changePriceType(qint64 typeId, const QString &name)
{
    // setPriceType decides whether the type is accepted. For an order that is not yet stored, only
    // the header changes.
    if (!setPriceType(typeId, name))
        return ChangedNothing;
    if (m_orderId < 1)
        return ChangedHeader;
    // Every material row of the order takes the new type's price; the line prices follow with
    // each line's next calculation. A row that cannot be written ends the pass; the rows done
    // before it keep their new prices.
    OrderWrite tx(*this);
    if (!OrderMaterials(m_services).reprice(m_orderId, typeId, m_header.dtDoc))
        m_prompter.info(QStringLiteral("Ошибка при смене цены!"));
    tx.commit();
    // The materials are re-read after the commit so that they show the new prices.
    refreshMaterials();
    return ChangedHeader | ChangedMaterials | ChangedTotals;
}

} // namespace vorlan
