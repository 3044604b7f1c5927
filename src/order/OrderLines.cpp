// The product lines of an order: every command writes at once under the order's ID, in one
// transaction, and re-reads the lines keeping the cursor by row number.
#include "order/OrderDocument.h"
#include "order/OrderSql.h"

#include "platform/NumberFormat.h"
#include "schemes/SchemeServices.h"
#include "platform/TextWidth.h"

namespace vorlan {

using ordersql::execBound;
using ordersql::id;
using ordersql::param;

namespace {

const QString kLinesSelect = QStringLiteral(
    "SELECT T1.ID, TP.ID as idProd, T1.fl_auto as NPP, T1.fl_auto, TP.kod, CASE WHEN "
    "T1.new_name_prod IS NULL THEN TP.name ELSE T1.new_name_prod END as name, T1.a_param, "
    "T1.b_param, T1.kolvo, T1.cena, T1.summa, T1.mech_uprav, T1.id_ustanovka, T1.cena_ustanov, "
    "T1.id_schema, T1.ogr_otmena FROM t_PIn1GzZakTpro T1, t_PIn1Product TP WHERE ");
const QString kLinesSql
    = kLinesSelect
      + QStringLiteral("((T1.id_doc=:pDoc) AND (T1.id_product=TP.ID)) ORDER BY T1.ID;");
const QString kOneLineSql
    = kLinesSelect + QStringLiteral("((T1.ID=:pLine) AND (T1.id_product=TP.ID));");

const QString kAutoWarning = QStringLiteral(
    "Переход на атоматический рачет изделия приведет\rк ОТМЕНЕ всех сделанных ручных "
    "изменений\rпо составу данной позиции изделия. ПРОДОЛЖИТЬ?");
const QString kPriceWarning = QStringLiteral(
    "Ручное изменение цены изделия приведет\rк НЕВОЗМОЖНОСТИ дальнейшего автоматического "
    "расчета\rрасхода по данной позиции изделия. ПРОДОЛЖИТЬ?");

constexpr int kNewNameWidth = 50; // new_name_prod VARCHAR(50)

} // namespace

qint64 OrderDocument::currentLineId() const
{
    return m_lineRow >= 0 && m_lineRow < m_lines.count() ? m_lines.id(m_lineRow) : 0;
}

double OrderDocument::lineValue(const char *field) const
{
    return m_lines.value(m_lineRow, QString::fromLatin1(field)).toDouble();
}

int OrderDocument::lineAuto() const
{
    return int(lineValue("fl_auto"));
}

int OrderDocument::autoIconIndex(int row) const
{
    const int manual = m_lines.value(row, QStringLiteral("fl_auto")).toInt() == 1 ? 1 : 0;
    const bool scheme = m_lines.value(row, QStringLiteral("id_schema")).toLongLong() > 0;
    return manual + (scheme ? 2 : 0);
}

bool OrderDocument::lineHasScheme() const
{
    return m_lines.value(m_lineRow, QStringLiteral("id_schema")).toLongLong() > 0;
}

bool OrderDocument::linesCommandOpen() const
{
    return editable() && m_idDoc > 0 && !m_lines.isEmpty() && m_lineRow >= 0;
}

void OrderDocument::LoadListTablProduct()
{
    m_lines = m_idDoc > 0 ? loadRows(m_db, kLinesSql, {id(":pDoc", m_idDoc)}) : RowList();
    m_lineRow = m_lines.isEmpty() ? -1 : 0;
}

void OrderDocument::RefReshTablProduct()
{
    const int old = m_lineRow;
    m_lines = m_idDoc > 0 ? loadRows(m_db, kLinesSql, {id(":pDoc", m_idDoc)}) : RowList();
    m_lineRow = rowAfterRefresh(old < 0 ? 0 : old, m_lines.count(), true);
}

OrderChanges OrderDocument::setCurrentLine(int row)
{
    if (row < 0 || row >= m_lines.count() || row == m_lineRow)
        return ChangedNothing;
    m_lineRow = row;
    LoadListTablMaterial();
    RefreshDopTovar();
    LoadListTablTZ();
    return ChangedMaterials | ChangedTotals | ChangedLineExtras;
}

OrderChanges OrderDocument::afterLineChange(OrderChanges changes)
{
    const qint64 before = currentLineId();
    RefReshTablProduct();
    return afterLinesRead(before, changes);
}

OrderChanges OrderDocument::afterOneLineChange(qint64 line, OrderChanges changes,
                                               const std::optional<LineRestrictionCheck> &check)
{
    // The lines and the cursor stay as they are; the one line is read again in its place.
    const int row = line == currentLineId() ? m_lineRow : m_lines.rowOfId(line);
    RowList fresh = loadRows(m_db, kOneLineSql, {id(":pLine", line)});
    if (row < 0 || fresh.count() != 1 || fresh.fields != m_lines.fields)
        return afterLineChange(changes);
    m_lines.rows[row] = std::move(fresh.rows.first());
    return afterLinesRead(currentLineId(), changes, line == currentLineId() ? check : std::nullopt);
}

OrderChanges OrderDocument::afterLinesRead(qint64 before, OrderChanges changes,
                                           const std::optional<LineRestrictionCheck> &check)
{
    if (changes & ChangedTotals)
        ReCalcSummaDoc();
    const bool lineMoved = currentLineId() != before;
    if (!check)
        checkStoredLine(currentLineId());
    else if (check->violates() || check->hasOverride())
        m_lineChecks.insert(currentLineId(), *check);
    else
        m_lineChecks.remove(currentLineId());
    if (changes & ChangedMaterials || lineMoved) {
        RefReshTablMaterial();
        changes |= ChangedMaterials | ChangedTotals;
    }
    if (changes & ChangedLineExtras || lineMoved) {
        RefreshDopTovar();
        if (lineMoved)
            LoadListTablTZ();
        changes |= ChangedLineExtras;
    }
    if (changes & ChangedHeader)
        SetDocSaved(false);
    return changes | ChangedLines;
}

OrderChanges OrderDocument::btnAddProduktClick()
{
    if (!editable() || m_idDoc < 1)
        return ChangedNothing;
    PickRequest request;
    request.mode = KindProducts;
    const std::optional<PickedRow> row = m_prompter.pickSelection(request);
    return row ? addLine(row->id) : ChangedNothing;
}

OrderChanges OrderDocument::addLine(qint64 productId)
{
    if (!editable() || m_idDoc < 1 || productId < 1)
        return ChangedNothing;
    const auto insert = [&] {
        Query q = m_db.insertQuery(QStringLiteral("INSERT INTO t_PIn1GzZakTpro (id_doc, "
                                                  "id_product) VALUES (:pID_Doc, :pID_Produkt);"));
        q.bindAll({id(":pID_Doc", m_idDoc), id(":pID_Produkt", productId)});
        return q.execInsert();
    };
    const std::optional<RestrictionDecision> decision = confirmRestrictions(0, insert);
    if (!decision)
        return ChangedNothing;
    {
        OrderWrite tx(*this);
        recordOverride(insert(), *decision);
        tx.commit();
    }
    // A new line has no dimensions yet: nothing to calculate. The cursor stays where it was;
    // the first line of an order becomes current.
    return afterLineChange(ChangedHeader);
}

void OrderDocument::deleteLineRows(qint64 line, qint64 scheme)
{
    if (scheme > 0)
        removeScheme(0, scheme);
    const SqlParams p{id(":pLine", line)};
    execBound(m_db, QStringLiteral("DELETE FROM t_PIn1GzZakTZ WHERE id_Str_Doc_Prod=:pLine;"), p);
    execBound(m_db, QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE id_poduct_str=:pLine;"), p);
    execBound(m_db, QStringLiteral("DELETE FROM t_PIn1GzZakTpro WHERE ID=:pLine;"), p);
}

void OrderDocument::removeScheme(qint64 line, qint64 scheme)
{
    if (line > 0) {
        const SqlParams p{id(":pLine", line)};
        execBound(m_db, QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_schema=0 WHERE ID=:pLine;"),
                  p);
        execBound(m_db,
                  QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE ((type_calc=1) AND "
                                 "(id_poduct_str=:pLine));"),
                  p);
    }
    const SqlParams s{id(":pMF", scheme)};
    execBound(m_db, QStringLiteral("DELETE FROM t_PIn1_MF_Tab WHERE id_MF=:pMF;"), s);
    execBound(m_db, QStringLiteral("DELETE FROM t_PIn1_MF WHERE ID=:pMF;"), s);
}

OrderChanges OrderDocument::btnDelProduktClick()
{
    if (!linesCommandOpen())
        return ChangedNothing;
    const qint64 line = currentLineId();
    const qint64 scheme = qint64(lineValue("id_schema"));
    UnmarkSchemaRecalc(line);
    {
        OrderWrite tx(*this);
        // The line's condition choices stay: they are keyed by the line alone and harmless.
        deleteLineRows(line, scheme);
        tx.commit();
    }
    return afterLineChange(ChangedHeader | ChangedMaterials | ChangedTotals);
}

OrderChanges OrderDocument::btnEditStrClick()
{
    if (!linesCommandOpen())
        return ChangedNothing;
    PickRequest request;
    request.mode = KindProducts;
    request.currentId = qint64(lineValue("idProd"));
    request.searchText = m_lines.text(m_lineRow, QStringLiteral("name"));
    const std::optional<PickedRow> row = m_prompter.pickSelection(request);
    return row ? changeLineProduct(row->id) : ChangedNothing;
}

OrderChanges OrderDocument::recalcCurrentLine()
{
    // The calculation reads the line from the database, so the statement before it is
    // visible to it inside the command's transaction.
    CalcMaterialSelectStr();
    return ChangedMaterials | ChangedTotals;
}

OrderChanges OrderDocument::changeLineProduct(qint64 productId)
{
    if (!linesCommandOpen() || productId < 1)
        return ChangedNothing;
    const qint64 line = currentLineId();
    const auto change = [&] {
        execBound(m_db,
                  QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_product=:pID_Produkt WHERE "
                                 "ID=:pID_STR;"),
                  {id(":pID_Produkt", productId), id(":pID_STR", line)});
        return line;
    };
    const std::optional<RestrictionDecision> decision = confirmRestrictions(line, change);
    if (!decision)
        return ChangedNothing;
    return calcCommand([&] {
        OrderWrite tx(*this);
        change();
        const OrderChanges changes = recalcCurrentLine();
        recordOverride(line, *decision);
        tx.commit();
        return afterLineChange(changes | ChangedHeader | ChangedLineExtras);
    });
}

OrderChanges OrderDocument::btnNewNameClick()
{
    if (!linesCommandOpen())
        return ChangedNothing;
    const QString shown = m_lines.text(m_lineRow, QStringLiteral("name"));
    const std::optional<QString> name = m_prompter.input(
        QStringLiteral("Замена наименования"), QStringLiteral("Новое наименование:"), shown);
    return name ? renameLine(*name) : ChangedNothing;
}

OrderChanges OrderDocument::renameLine(const QString &name)
{
    if (!linesCommandOpen())
        return ChangedNothing;
    const QString stored = leftCharacters(name, kNewNameWidth);
    if (stored == m_lines.text(m_lineRow, QStringLiteral("name")))
        return ChangedNothing;
    execBound(m_db,
              QStringLiteral("UPDATE t_PIn1GzZakTpro SET new_name_prod=:pNewName WHERE ID=:pID;"),
              {{QStringLiteral(":pNewName"), stored}, id(":pID", currentLineId())});
    RefReshTablProduct();
    return ChangedLines;
}

bool OrderDocument::convertTyped(const QString &text, double *value)
{
    // Either separator is taken; anything else stops the command before it writes.
    if (NumberFormat::parseNumber(text, value))
        return true;
    m_prompter.error(QStringLiteral("\"%1\" - неверное число").arg(text));
    return false;
}

std::optional<CellEdit> OrderDocument::beginLineEdit(LineColumn column, OrderChanges *changes)
{
    if (changes)
        *changes = ChangedNothing;
    if (!linesCommandOpen())
        return std::nullopt;
    m_editMaterial = false;
    m_editCol = int(column);
    m_editCommitted = true; // until an edit box opens
    switch (column) {
    case LineColumn::Auto: {
        if (lineAuto() == 1 && !m_prompter.confirm(kAutoWarning))
            return std::nullopt;
        const OrderChanges done = calcCommand([&] {
            OrderWrite tx(*this);
            // The calculation skips manual lines: the flag is cleared first.
            execBound(m_db, QStringLiteral("UPDATE t_PIn1GzZakTpro SET fl_auto=0 WHERE ID=:pID;"),
                      {id(":pID", currentLineId())});
            const OrderChanges c = recalcCurrentLine();
            tx.commit();
            return afterLineChange(c | ChangedHeader);
        });
        if (changes)
            *changes = done;
        return std::nullopt;
    }
    case LineColumn::Name: {
        const OrderChanges done = btnEditStrClick();
        if (changes)
            *changes = done;
        return std::nullopt;
    }
    case LineColumn::Width:
    case LineColumn::Height:
    case LineColumn::Kolvo: {
        const char *field = column == LineColumn::Width    ? "a_param"
                            : column == LineColumn::Height ? "b_param"
                                                           : "kolvo";
        m_editCommitted = false;
        return CellEdit{NumberFormat::formatNumber(lineValue(field))};
    }
    case LineColumn::Cena:
        if (lineAuto() == 0 && !m_prompter.confirm(kPriceWarning))
            return std::nullopt;
        m_editCommitted = false;
        SetDocSaved(false);
        if (changes)
            *changes = ChangedHeader;
        return CellEdit{NumberFormat::formatNumber(lineValue("cena"))};
    default:
        return std::nullopt;
    }
}

OrderChanges OrderDocument::commitLineEdit(const QString &text)
{
    if (m_editCommitted || m_editMaterial)
        return ChangedNothing;
    m_editCommitted = true;
    double v = 0;
    if (!linesCommandOpen() || !convertTyped(text, &v))
        return ChangedNothing;
    const qint64 line = currentLineId();
    if (LineColumn(m_editCol) == LineColumn::Width || LineColumn(m_editCol) == LineColumn::Height)
        return commitLineSize(line, LineColumn(m_editCol), v);
    return calcCommand([&]() -> OrderChanges {
        OrderChanges changes = ChangedHeader;
        OrderWrite tx(*this);
        switch (LineColumn(m_editCol)) {
        case LineColumn::Kolvo:
            execBound(
                m_db,
                QStringLiteral("UPDATE t_PIn1GzZakTpro SET kolvo=:pKolvo, summa=:pSumma WHERE "
                               "ID=:pID;"),
                {{QStringLiteral(":pKolvo"), v},
                 {QStringLiteral(":pSumma"), v * lineValue("cena")},
                 id(":pID", line)});
            MarkSchemaRecalc(line);
            changes |= recalcCurrentLine() | ChangedTotals;
            break;
        case LineColumn::Cena:
            execBound(m_db,
                      QStringLiteral("UPDATE t_PIn1GzZakTpro SET cena=:pCena, summa=:pSumma, "
                                     "fl_auto=1 WHERE ID=:pID;"),
                      {{QStringLiteral(":pCena"), v},
                       {QStringLiteral(":pSumma"), lineValue("kolvo") * v},
                       id(":pID", line)});
            changes |= ChangedTotals;
            break;
        default:
            return ChangedNothing;
        }
        tx.commit();
        return afterLineChange(changes);
    });
}

OrderChanges OrderDocument::editLine(LineColumn column, const QString &text)
{
    OrderChanges changes = ChangedNothing;
    if (!beginLineEdit(column, &changes))
        return changes;
    return changes | commitLineEdit(text);
}

OrderChanges OrderDocument::btnAutoCalcClick(bool pressed)
{
    if (!editable() || pressed == m_header.autoCalc)
        return ChangedNothing;
    // The switch is kept with the header and written by the save; by itself it does not mark
    // the order unsaved.
    m_header.autoCalc = pressed;
    if (pressed)
        return ChangedHeader;
    return ChangedHeader | btnCalcZakazClick();
}

OrderChanges OrderDocument::btnAddDelSHMClick()
{
    if (!linesCommandOpen())
        return ChangedNothing;
    const qint64 scheme = qint64(lineValue("id_schema"));
    if (scheme < 1) {
        PickRequest request;
        request.mode = KindSchemes;
        const std::optional<PickedRow> row = m_prompter.pickSelection(request);
        return row ? attachScheme(row->id) : ChangedNothing;
    }
    if (!m_prompter.confirm(QStringLiteral("Удалить схему из данного изделия?")))
        return ChangedNothing;
    const qint64 line = currentLineId();
    return calcCommand([&] {
        OrderWrite tx(*this);
        removeScheme(line, scheme);
        UnmarkSchemaRecalc(line);
        const OrderChanges changes = recalcCurrentLine();
        tx.commit();
        return afterLineChange(changes);
    });
}

OrderChanges OrderDocument::attachScheme(qint64 catalogueSchemeId)
{
    if (!linesCommandOpen() || lineHasScheme())
        return ChangedNothing;
    const qint64 line = currentLineId();
    return calcCommand([&]() -> OrderChanges {
        OrderWrite tx(*this);
        const qint64 copy = CopyScheme(m_services, catalogueSchemeId, m_idDoc,
                                       QStringLiteral("СХЕМА по док. заказа №") + m_header.numDoc);
        if (copy < 1) {
            m_prompter.info(QStringLiteral("Ошибка при загрузке схемы!"));
            return ChangedNothing;
        }
        execBound(m_db, QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_schema=:pMF WHERE ID=:pID;"),
                  {id(":pMF", copy), id(":pID", line)});
        MarkSchemaRecalc(line);
        const OrderChanges changes = recalcCurrentLine();
        tx.commit();
        return afterLineChange(changes | ChangedHeader);
    });
}

OrderChanges OrderDocument::schemeSaved()
{
    if (!linesCommandOpen() || !lineHasScheme())
        return ChangedNothing;
    MarkSchemaRecalc(currentLineId());
    return calcCommand([&] {
        OrderWrite tx(*this);
        const OrderChanges changes = recalcCurrentLine();
        tx.commit();
        return afterLineChange(changes);
    });
}

} // namespace vorlan
