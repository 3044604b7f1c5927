// What surrounds an order line: its replacement table, its installation service, the values of
// its conditions; and the order's storno service and price type.
#include "order/OrderDocument.h"
#include "platform/Money.h"
#include "order/OrderSql.h"

#include "context/ModuleContext.h"
#include "platform/TextWidth.h"

#include <algorithm>

namespace vorlan {

using ordersql::execBound;
using ordersql::id;
using ordersql::param;

namespace {

// Selection mode for the price-type picker in btnAddTCClick. It goes into request.mode, the field
// the goods pickers in this file set to KindGoods.
constexpr int kPriceTypeSelection = 7;

// Replacement rows of one line (:pLine). The old material's name comes from the joined tTovar, so
// a row whose id_mat_old has no tTovar row is left out. The new material's name comes from a
// scalar subquery, so id_mat_new=0 only leaves NameNEW null. Rows are ordered by ID, which keeps
// row positions stable between reloads.
const QString kTzSql = QStringLiteral(
    "SELECT T1.ID, T1.id_mat_old, tTovar.Name as NameOLD, T1.id_mat_new, (SELECT T3.Name FROM "
    "tTovar T3 WHERE (T1.id_mat_new=T3.ID)) as NameNEW FROM t_PIn1GzZakTZ T1, tTovar WHERE "
    "((T1.id_Str_Doc_Prod=:pLine) AND (T1.id_mat_old=tTovar.ID)) ORDER BY T1.ID;");

} // namespace

// --- Replacement table ---

void OrderDocument::LoadListTablTZ()
{
    // RefReshTabTZ positions the cursor through rowAfterRefresh. A fresh load then overrides that
    // and puts the cursor on the first row, or on -1 when the line has no replacement rows.
    RefReshTabTZ();
    m_tzRow = m_tz.isEmpty() ? -1 : 0;
}

void OrderDocument::RefReshTabTZ()
{
    // The row selected before the reload. When there was none (-1), 0 is passed on, so
    // rowAfterRefresh starts from the top.
    const int old = m_tzRow;
    m_tz = loadRows(m_db, kTzSql, {id(":pLine", currentLineId())});
    m_tzRow = rowAfterRefresh(old < 0 ? 0 : old, m_tz.count(), true);
}

// A row is dropped while id_mat_new is 0. addReplacement writes that value for a new row, and
// btnDelTZClick resets it on the first delete.
bool OrderDocument::replacementDropped(int row) const
{
    return m_tz.value(row, QStringLiteral("id_mat_new")).toLongLong() == 0;
}

// Picks from the goods catalogue the material the line calculated and adds it as a new, dropped
// replacement row. Cancelling the pick changes nothing.
OrderChanges OrderDocument::btnAddTZClick()
{
    if (!linesCommandOpen())
        return ChangedNothing;
    PickRequest request;
    request.mode = KindGoods;
    const std::optional<PickedRow> row = m_prompter.pickCatalogue(request);
    return row ? addReplacement(row->id) : ChangedNothing;
}

OrderChanges OrderDocument::addReplacement(qint64 goodsId)
{
    // A goods ID below 1 is refused, so a row is never inserted with id_mat_old of 0 or less.
    if (!linesCommandOpen() || goodsId < 1)
        return ChangedNothing;
    // A new row drops the material until the actual one is chosen.
    return calcCommand([&] {
        // The insert and CalcMaterialSelectStr share one OrderWrite, so they commit together.
        // RefReshTabTZ runs after the commit and reloads the table from the committed rows.
        OrderWrite tx(*this);
        execBound(m_db,
                  QStringLiteral("INSERT INTO t_PIn1GzZakTZ (id_doc, id_Str_Doc_Prod, id_mat_old, "
                                 "id_mat_new) VALUES (:pDoc, :pLine, :pOld, 0);"),
                  {id(":pDoc", m_idDoc), id(":pLine", currentLineId()), id(":pOld", goodsId)});
        CalcMaterialSelectStr();
        tx.commit();
        RefReshTabTZ();
        return afterLineChange(ChangedMaterials | ChangedTotals | ChangedLineExtras);
    });
}

// Double click on the replacement table. On an empty table it acts like Add. Otherwise column 1
// replaces the current row's calculated material (id_mat_old), and any other column replaces the
// actual one (id_mat_new).
OrderChanges OrderDocument::TabTZDblClick(int column)
{
    if (!linesCommandOpen())
        return ChangedNothing;
    if (m_tz.isEmpty())
        return btnAddTZClick();
    PickRequest request;
    request.mode = KindGoods;
    const std::optional<PickedRow> row = m_prompter.pickCatalogue(request);
    return row ? setReplacementMaterial(column == 1, row->id) : ChangedNothing;
}

OrderChanges OrderDocument::setReplacementMaterial(bool calculated, qint64 goodsId)
{
    // m_tzRow below 0 means no row is selected, so there is nothing to update.
    if (!linesCommandOpen() || m_tzRow < 0 || goodsId < 1)
        return ChangedNothing;
    // The row ID is taken before calcCommand runs the lambda, so the update hits the row selected
    // when the command started.
    const qint64 row = m_tz.id(m_tzRow);
    return calcCommand([&] {
        OrderWrite tx(*this);
        execBound(m_db,
                  calculated
                      ? QStringLiteral("UPDATE t_PIn1GzZakTZ SET id_mat_old=:pG WHERE ID=:pID;")
                      : QStringLiteral("UPDATE t_PIn1GzZakTZ SET id_mat_new=:pG WHERE ID=:pID;"),
                  {id(":pG", goodsId), id(":pID", row)});
        CalcMaterialSelectStr();
        tx.commit();
        RefReshTabTZ();
        return afterLineChange(ChangedMaterials | ChangedTotals | ChangedLineExtras);
    });
}

OrderChanges OrderDocument::btnDelTZClick()
{
    if (!linesCommandOpen() || m_tz.isEmpty() || m_tzRow < 0)
        return ChangedNothing;
    const qint64 row = m_tz.id(m_tzRow);
    // Worked example: a row with id_mat_new=12 is set to 0 on the first delete and removed on the
    // second.
    const bool hasActual = !replacementDropped(m_tzRow);
    // A complete row first loses its actual material (the material is then dropped); a row
    // without one goes.
    return calcCommand([&] {
        OrderWrite tx(*this);
        execBound(m_db,
                  hasActual ? QStringLiteral("UPDATE t_PIn1GzZakTZ SET id_mat_new=0 WHERE ID=:pID;")
                            : QStringLiteral("DELETE FROM t_PIn1GzZakTZ WHERE ID=:pID;"),
                  {id(":pID", row)});
        CalcMaterialSelectStr();
        tx.commit();
        RefReshTabTZ();
        return afterLineChange(ChangedMaterials | ChangedTotals | ChangedLineExtras);
    });
}

// --- Installation and storno services ---

OrderChanges OrderDocument::btnAddUstClick()
{
    if (!linesCommandOpen())
        return ChangedNothing;
    // The catalogue opens in the group remembered for services; the goods group stays as the
    // goods catalogue left it.
    ModuleSettings *settings = m_settings.moduleSettings;
    // The goods group is saved, and the services group takes its place while the picker is open.
    // Afterwards gSelGroupID_Ust takes whatever the picker left in gSelGroupID_Tov, so a group
    // change made while picking a service is remembered for services. The goods group then gets
    // its saved value back.
    const qint64 goodsGroup = settings ? settings->gSelGroupID_Tov : 0;
    if (settings)
        settings->gSelGroupID_Tov = settings->gSelGroupID_Ust;
    PickRequest request;
    request.mode = KindGoods;
    request.groupId = settings ? settings->gSelGroupID_Ust : 0;
    std::optional<PickedRow> row;
    try {
        row = m_prompter.pickCatalogue(request);
    } catch (...) {
        if (settings) {
            settings->gSelGroupID_Ust = settings->gSelGroupID_Tov;
            settings->gSelGroupID_Tov = goodsGroup;
        }
        throw;
    }
    if (settings) {
        settings->gSelGroupID_Ust = settings->gSelGroupID_Tov;
        settings->gSelGroupID_Tov = goodsGroup;
    }
    return row ? setInstallation(row->id) : ChangedNothing;
}

OrderChanges OrderDocument::setInstallation(qint64 serviceId)
{
    if (!linesCommandOpen() || serviceId < 1)
        return ChangedNothing;
    // The price is fixed when the service is chosen.
    const double price = m_services.GetPrice(serviceId, m_header.idTypeCena, m_header.dtDoc);
    // Only the line row is written here: there is no calcCommand and no CalcMaterialSelectStr,
    // unlike the replacement-table commands.
    OrderWrite tx(*this);
    execBound(
        m_db,
        QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_ustanovka=:pU, cena_ustanov=:pCenaUst "
                       "WHERE ID=:pID;"),
        {id(":pU", serviceId), {QStringLiteral(":pCenaUst"), price}, id(":pID", currentLineId())});
    tx.commit();
    return afterLineChange(ChangedHeader | ChangedTotals | ChangedLineExtras);
}

OrderChanges OrderDocument::btnDelUstClick()
{
    // Without lines there is no line to take the service from.
    if (!linesCommandOpen())
        return ChangedNothing;
    OrderWrite tx(*this);
    execBound(m_db,
              QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_ustanovka=0, cena_ustanov=0 WHERE "
                             "ID=:pID;"),
              {id(":pID", currentLineId())});
    tx.commit();
    return afterLineChange(ChangedHeader | ChangedTotals | ChangedLineExtras);
}

OrderChanges OrderDocument::btnSelProectClick()
{
    if (!editable())
        return ChangedNothing;
    PickRequest request;
    request.mode = KindGoods;
    // The picker opens on the storno service the header already has.
    request.currentId = m_header.idUslStorno;
    const std::optional<PickedRow> row = m_prompter.pickCatalogue(request);
    return row ? setStorno(row->id, row->name) : ChangedNothing;
}

OrderChanges OrderDocument::setStorno(qint64 goodsId, const QString &name)
{
    if (!editable() || goodsId < 1)
        return ChangedNothing;
    m_header.idUslStorno = goodsId;
    // The shown name is a leading space plus the picked name cut by leftCharacters to 251
    // characters.
    m_header.nameUslStorno = QStringLiteral(" ") + leftCharacters(name, 251);
    // Later new orders start with it.
    if (m_settings.moduleSettings)
        m_settings.moduleSettings->gIDUslStorno = goodsId;
    // The service goes both to the module settings, when they exist, and to this document's
    // settings. Only memory changes here; m_headerEdited and SetDocSaved(false) mark the header as
    // unsaved.
    m_settings.gIDUslStorno = goodsId;
    m_headerEdited = true;
    SetDocSaved(false);
    return ChangedHeader;
}

// --- Conditions ---

ConditionChoice OrderDocument::loadChoice(qint64 conditionId)
{
    // items and values are parallel lists, one entry per value of the condition in ID order.
    // current is set to the stored value's index plus one.
    ConditionChoice choice;
    choice.conditionId = conditionId;
    const RowList values = loadRows(
        m_db,
        QStringLiteral("SELECT ID, NameZnachDU FROM t_PIn1DUZnach WHERE id_DU=:pC ORDER BY ID;"),
        {id(":pC", conditionId)});
    for (int r = 0; r < values.count(); ++r) {
        choice.items.append(values.text(r, QStringLiteral("NameZnachDU")));
        choice.values.append(values.id(r));
    }
    const RowList chosen = loadRows(
        m_db,
        QStringLiteral("SELECT T2.ID FROM t_PIn1DUDoc T1, t_PIn1DUZnach T2 WHERE "
                       "((T1.id_str_prod=:pLine) AND (T1.id_DU_Znach=T2.ID) AND (T2.id_du=:pC)) "
                       "ORDER BY T1.ID;"),
        {id(":pLine", currentLineId()), id(":pC", conditionId)});
    // A stored value is shown only when the condition offers more than one value. If the value is
    // no longer in the list, current keeps the default of a fresh ConditionChoice. When several
    // values are stored, the first by T1.ID counts.
    if (choice.items.size() > 1 && !chosen.isEmpty()) {
        const int index = int(choice.values.indexOf(chosen.id(0)));
        if (index >= 0)
            choice.current = index + 1;
    }
    return choice;
}

void OrderDocument::LoadDopUslOne()
{
    // Both are reset before anything else, so a call without a current line leaves no choice and
    // no flag. The label is left as it was.
    m_duOne = ConditionChoice();
    m_duMore = false;
    if (m_lineRow < 0)
        return;
    const qint64 product = qint64(lineValue("idProd"));
    {
        Query q = m_db.query(QStringLiteral(
            "SELECT COUNT(T2.ID) FROM t_PIn1DUSpr T1, t_PIn1DUName T2 WHERE ((T1.id_product=:pP) "
            "AND (T1.id_du=T2.ID) AND (T1.show_one<>1));"));
        q.bindInt(QStringLiteral(":pP"), product);
        q.exec();
        // m_duMore is true when the product has any condition with show_one<>1, which is the set
        // LoadDopUslTwo lists in the panel.
        m_duMore = q.next() && q.toInt(0) > 0;
        q.finish();
    }
    const RowList one = loadRows(
        m_db,
        QStringLiteral("SELECT T2.ID, T2.NameDu FROM t_PIn1DUSpr T1, t_PIn1DUName T2 WHERE "
                       "((T1.id_product=:pP) AND (T1.id_du=T2.ID) AND (T1.show_one=1)) ORDER BY "
                       "T1.ID;"),
        {id(":pP", product)});
    // Without a single condition the label keeps what it showed.
    if (!one.isEmpty()) {
        m_duOneLabel = one.text(0, QStringLiteral("NameDu"));
        // Only the first show_one=1 condition, by T1.ID, becomes the single condition.
        m_duOne = loadChoice(one.id(0));
    }
    const QString legacy = m_lines.text(m_lineRow, QStringLiteral("mech_uprav"));
    // A non-empty mech_uprav text takes over the label, with a prefix, even when a single
    // condition was found. cbDU_ONEChange clears that text once a real value is chosen.
    if (!legacy.isEmpty())
        m_duOneLabel = QStringLiteral("МУ: ") + legacy;
}

OrderChanges OrderDocument::recalcAfterCondition()
{
    CalcMaterialSelectStr();
    return ChangedMaterials | ChangedTotals | ChangedLineExtras;
}

namespace {

// The line's value of a condition becomes the choice's item `item` (none for item 0): the
// value chosen so far goes, the new one is written.
void chooseConditionValue(Connection &db, qint64 line, ConditionChoice &choice, int item)
{
    // The delete uses chosenValue() before current changes, so it removes the value chosen so far.
    // The insert runs only for item > 0, so item 0 just clears the value.
    execBound(db,
              QStringLiteral("DELETE FROM t_PIn1DUDoc WHERE ((id_str_prod=:pLine) AND "
                             "(id_DU_Znach=:pV));"),
              {id(":pLine", line), id(":pV", choice.chosenValue())});
    choice.current = item;
    if (item > 0)
        execBound(db,
                  QStringLiteral("INSERT INTO t_PIn1DUDoc (id_str_prod, id_DU_Znach) VALUES "
                                 "(:pLine, :pV);"),
                  {id(":pLine", line), id(":pV", choice.chosenValue())});
}

} // namespace

OrderChanges OrderDocument::cbDU_ONEChange(int item)
{
    // item must index m_duOne.items. Without a current line the command does nothing.
    if (!linesCommandOpen() || item < 0 || item >= m_duOne.items.size())
        return ChangedNothing;
    const qint64 line = currentLineId();
    // Read before anything is written, because the command below may set mech_uprav to NULL.
    const bool legacy = !m_lines.text(m_lineRow, QStringLiteral("mech_uprav")).isEmpty();
    // The trial works on a copy of m_duOne, so the shown choice changes only in the command below,
    // once confirmRestrictions returns a decision. When no decision comes back, the command stops
    // there.
    const std::optional<RestrictionDecision> decision = confirmRestrictions(line, [&] {
        ConditionChoice trial = m_duOne;
        chooseConditionValue(m_db, line, trial, item);
        return line;
    });
    if (!decision)
        return ChangedNothing;
    return calcCommand([&] {
        OrderWrite tx(*this);
        chooseConditionValue(m_db, line, m_duOne, item);
        const OrderChanges changes = recalcAfterCondition();
        recordOverride(line, *decision);
        // A value chosen for the single condition replaces the older text of the line.
        if (item > 0 && legacy)
            execBound(m_db,
                      QStringLiteral("UPDATE t_PIn1GzZakTpro SET mech_uprav=NULL WHERE ID=:pLine;"),
                      {id(":pLine", line)});
        tx.commit();
        return afterLineChange(changes);
    });
}

void OrderDocument::setConditionsPanelVisible(bool visible)
{
    // The panel's list is loaded only when the panel becomes visible. RefreshDopTovar reloads it
    // only while m_duPanel is set.
    m_duPanel = visible;
    if (visible)
        LoadDopUslTwo();
}

void OrderDocument::LoadDopUslTwo()
{
    // Re-read for the same line, the panel stays on the condition it showed.
    const qint64 shownCondition = m_duTwoRow >= 0 ? m_duTwoRows.id(m_duTwoRow) : 0;
    m_duTwoRows = RowList();
    m_duTwoRow = -1;
    m_duTwo = ConditionChoice();
    if (m_lineRow < 0)
        return;
    m_duTwoRows = loadRows(
        m_db,
        QStringLiteral("SELECT T2.ID, T2.NameDu FROM t_PIn1DUSpr T1, t_PIn1DUName T2 WHERE "
                       "((T1.id_product=:pP) AND (T1.id_du=T2.ID) AND (T1.show_one<>1)) ORDER BY "
                       "T1.ID;"),
        {id(":pP", qint64(lineValue("idProd")))});
    if (!m_duTwoRows.isEmpty()) {
        // Any negative result from rowOfId becomes row 0. So a condition no longer offered, or
        // none shown before, falls back to the first one.
        m_duTwoRow = std::max(0, m_duTwoRows.rowOfId(shownCondition));
        LoadZnachDUTwo();
    }
}

void OrderDocument::LoadZnachDUTwo()
{
    m_duTwo = m_duTwoRow >= 0 ? loadChoice(m_duTwoRows.id(m_duTwoRow)) : ConditionChoice();
}

OrderChanges OrderDocument::setCurrentConditionTwo(int row)
{
    if (row < 0 || row >= m_duTwoRows.count())
        return ChangedNothing;
    // This only changes which condition the panel edits and reloads its values; nothing is
    // written.
    m_duTwoRow = row;
    LoadZnachDUTwo();
    return ChangedLineExtras;
}

OrderChanges OrderDocument::cbDUTwoChange(int item)
{
    // Requires at least one panel condition and an item inside the current condition's list.
    if (!linesCommandOpen() || m_duTwoRows.isEmpty() || item < 0 || item >= m_duTwo.items.size())
        return ChangedNothing;
    const qint64 line = currentLineId();
    const std::optional<RestrictionDecision> decision = confirmRestrictions(line, [&] {
        ConditionChoice trial = m_duTwo;
        chooseConditionValue(m_db, line, trial, item);
        return line;
    });
    if (!decision)
        return ChangedNothing;
    return calcCommand([&] {
        OrderWrite tx(*this);
        chooseConditionValue(m_db, line, m_duTwo, item);
        const OrderChanges changes = recalcAfterCondition();
        recordOverride(line, *decision);
        tx.commit();
        return afterLineChange(changes);
    });
}

void OrderDocument::RefreshDopTovar()
{
    LoadDopUslOne();
    if (m_duPanel)
        LoadDopUslTwo();
    // Cleared first, so a line without a service, or with a service missing from tTovar, shows no
    // installation name.
    m_installationName.clear();
    if (m_lineRow < 0)
        return;
    const qint64 service = m_lines.value(m_lineRow, QStringLiteral("id_ustanovka")).toLongLong();
    bool found = false;
    const QString name = lookUpName(QStringLiteral("tTovar"), service, &found);
    if (found)
        m_installationName = name;
}

// --- Price type ---

OrderChanges OrderDocument::btnAddTCClick()
{
    if (!editable())
        return ChangedNothing;
    PickRequest request;
    // The picker opens on the header's current price type.
    request.mode = kPriceTypeSelection;
    request.currentId = m_header.idTypeCena;
    const std::optional<PickedRow> row = m_prompter.pickSelection(request);
    return row ? changeTypeCena(row->id, row->name) : ChangedNothing;
}

OrderChanges OrderDocument::changeTypeCena(qint64 typeId, const QString &name)
{
    // When setTypeCena refuses the type, nothing changes. An order with no ID below 1 has no
    // stored material rows, so only the header changes.
    if (!setTypeCena(typeId, name))
        return ChangedNothing;
    if (m_idDoc < 1)
        return ChangedHeader;
    // Every material row of the order takes the new type's price; the line prices follow with
    // each line's next calculation. A row that cannot be written ends the loop; the rows done
    // before it keep their new prices.
    const RowList rows = loadRows(m_db,
                                  QStringLiteral("SELECT ID, id_tovar, cena, kolvo FROM "
                                                 "t_PIn1GzZakTmat WHERE id_doc=:pDoc ORDER BY ID;"),
                                  {id(":pDoc", m_idDoc)});
    OrderWrite tx(*this);
    for (int r = 0; r < rows.count(); ++r) {
        const double price = m_services.GetPrice(
            rows.value(r, QStringLiteral("id_tovar")).toLongLong(), typeId, m_header.dtDoc);
        // Rows whose stored price already equals the new one by sameMoney are skipped and not
        // written.
        if (sameMoney(price, rows.value(r, QStringLiteral("cena")).toDouble()))
            continue;
        try {
            // Each row has its own Transaction inside the outer OrderWrite. The sum is the new
            // price times kolvo, for example 12.5 × 4 = 50.
            Transaction row(m_db);
            execBound(m_db,
                      QStringLiteral("UPDATE t_PIn1GzZakTmat SET cena=:pCena, summa=:pSumma WHERE "
                                     "ID=:pID;"),
                      {{QStringLiteral(":pCena"), price},
                       {QStringLiteral(":pSumma"),
                        price * rows.value(r, QStringLiteral("kolvo")).toDouble()},
                       id(":pID", rows.id(r))});
            row.commit();
        } catch (const DbError &) {
            m_prompter.info(QStringLiteral("Ошибка при смене цены!"));
            break;
        }
    }
    // The outer write commits even after a failed row, and the material table is reloaded either
    // way.
    tx.commit();
    RefReshTablMaterial();
    return ChangedHeader | ChangedMaterials | ChangedTotals;
}

} // namespace vorlan
