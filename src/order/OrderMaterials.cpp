// The material rows of an order: the current line's rows or the whole order's, edited,
// added by hand and deleted with the manual-line rule.
#include "order/OrderDocument.h"
#include "order/OrderSql.h"

#include "platform/NumberFormat.h"

namespace vorlan {

using ordersql::execBound;
using ordersql::id;
using ordersql::param;

namespace {

const QString kPerLineSql = QStringLiteral(
    "SELECT T1.ID, T1.id_poduct_str, T1.id_tovar, tTovar.kod, tTovar.name, T1.kolvo, "
    "tOKEI.name as EdIzm, T1.cena, T1.summa, T1.type_calc FROM t_PIn1GzZakTmat T1, tTovar, "
    "tOKEI WHERE ((T1.id_doc=:pDoc) AND (T1.id_poduct_str=:pLine) AND "
    "(tTovar.id_bas_ei=tOKEI.ID) AND (T1.id_tovar=tTovar.ID)) ORDER BY tTovar.name;");
const QString kWholeOrderSql = QStringLiteral(
    "SELECT tTovar.kod, tTovar.name, SUM(T1.kolvo) as kolvo, tOKEI.name as EdIzm, T1.cena, "
    "SUM(T1.summa) as summa FROM t_PIn1GzZakTmat T1, tTovar, tOKEI WHERE ((T1.id_doc=:pDoc) AND "
    "(tTovar.id_bas_ei=tOKEI.ID) AND (T1.id_tovar=tTovar.ID)) GROUP BY tTovar.kod, tTovar.name, "
    "T1.cena, tOKEI.name ORDER BY tTovar.name;");

const QString kShowAllRefusal
    = QStringLiteral("Для редактирования строки необходимо\rснять флажок \"Показать все\"");
const QString kMaterialsWarning
    = QStringLiteral("Ручное изменение состава материалов приведет\rк НЕВОЗМОЖНОСТИ дальнейшего "
                     "автоматического расчета\rрасхода по данной позиции изделия. ПРОДОЛЖИТЬ?");
const QString kCompositionWarning = QStringLiteral(
    "Ручное изменение состава изделия приведет\rк НЕВОЗМОЖНОСТИ дальнейшего автоматического "
    "расчета\rрасхода по данной позиции изделия. ПРОДОЛЖИТЬ?");

constexpr int kByHand = 2;

} // namespace

void OrderDocument::LoadListTablMaterial()
{
    RefReshTablMaterial();
    m_matRow = m_materials.isEmpty() ? -1 : 0;
}

void OrderDocument::RefReshTablMaterial()
{
    const int old = m_matRow;
    if (m_idDoc < 1)
        m_materials = RowList();
    else if (m_showAll)
        m_materials = loadRows(m_db, kWholeOrderSql, {id(":pDoc", m_idDoc)});
    else
        m_materials
            = loadRows(m_db, kPerLineSql, {id(":pDoc", m_idDoc), id(":pLine", currentLineId())});
    m_matRow = rowAfterRefresh(old < 0 ? 0 : old, m_materials.count(), true);
    const std::optional<double> total = ReCalcSummaMat(currentLineId());
    m_materialTotalShown = total.has_value();
    m_materialTotal = total.value_or(0);
}

OrderChanges OrderDocument::setShowAllMaterials(bool showAll)
{
    if (showAll == m_showAll)
        return ChangedNothing;
    m_showAll = showAll;
    LoadListTablMaterial();
    return ChangedMaterials | ChangedTotals;
}

int OrderDocument::materialFrame(int row) const
{
    if (m_showAll)
        return 0;
    const int type = m_materials.value(row, QStringLiteral("type_calc")).toInt();
    return type == 1 || type == kByHand ? type : 0;
}

QString OrderDocument::currentLineName() const
{
    return m_lines.text(m_lineRow, QStringLiteral("name"));
}

bool OrderDocument::canGoBack() const
{
    return m_lineRow > 0;
}

bool OrderDocument::canGoForward() const
{
    return m_lineRow >= 0 && m_lineRow < m_lines.count() - 1;
}

OrderChanges OrderDocument::btnMatUpClick()
{
    return m_lines.isEmpty() ? ChangedNothing : setCurrentLine(m_lineRow - 1);
}

OrderChanges OrderDocument::btnMatDownClick()
{
    return m_lines.isEmpty() ? ChangedNothing : setCurrentLine(m_lineRow + 1);
}

std::optional<CellEdit> OrderDocument::beginMaterialEdit(MaterialColumn column)
{
    if (!linesCommandOpen() || m_materials.isEmpty() || m_matRow < 0
        || column != MaterialColumn::Kolvo)
        return std::nullopt;
    if (m_showAll) {
        m_prompter.info(kShowAllRefusal);
        return std::nullopt;
    }
    const int type = m_materials.value(m_matRow, QStringLiteral("type_calc")).toInt();
    if (type != kByHand && lineAuto() == 0 && !m_prompter.confirm(kMaterialsWarning))
        return std::nullopt;
    m_editMaterial = true;
    m_editCol = int(MaterialColumn::Kolvo);
    m_editCommitted = false;
    return CellEdit{NumberFormat::formatNumber(
        m_materials.value(m_matRow, QStringLiteral("kolvo")).toDouble())};
}

OrderChanges OrderDocument::commitMaterialEdit(const QString &text)
{
    if (m_editCommitted || !m_editMaterial)
        return ChangedNothing;
    m_editCommitted = true;
    double q = 0;
    if (!linesCommandOpen() || m_matRow < 0 || m_showAll || !convertTyped(text, &q))
        return ChangedNothing;
    const qint64 row = m_materials.id(m_matRow);
    const double cena = m_materials.value(m_matRow, QStringLiteral("cena")).toDouble();
    const bool makesManual
        = m_materials.value(m_matRow, QStringLiteral("type_calc")).toInt() != kByHand
          && lineAuto() == 0;
    {
        OrderWrite tx(*this);
        execBound(m_db,
                  QStringLiteral("UPDATE t_PIn1GzZakTmat SET kolvo=:pKolvo, summa=:pSumma WHERE "
                                 "ID=:pID;"),
                  {{QStringLiteral(":pKolvo"), q},
                   {QStringLiteral(":pSumma"), cena * q},
                   id(":pID", row)});
        if (makesManual)
            execBound(m_db, QStringLiteral("UPDATE t_PIn1GzZakTpro SET fl_auto=1 WHERE ID=:pID;"),
                      {id(":pID", currentLineId())});
        tx.commit();
    }
    // The line's own price stays as it was.
    RefReshTablMaterial();
    RefReshTablProduct();
    SetDocSaved(false);
    return ChangedHeader | ChangedLines | ChangedMaterials | ChangedTotals;
}

OrderChanges OrderDocument::editMaterial(const QString &quantity)
{
    if (!beginMaterialEdit(MaterialColumn::Kolvo))
        return ChangedNothing;
    return commitMaterialEdit(quantity);
}

OrderChanges OrderDocument::btnAddMatClick()
{
    if (!linesCommandOpen())
        return ChangedNothing;
    PickRequest request;
    request.mode = KindGoods;
    const std::optional<PickedRow> row = m_prompter.pickCatalogue(request);
    return row ? addMaterial(row->id) : ChangedNothing;
}

OrderChanges OrderDocument::addMaterial(qint64 goodsId)
{
    if (!linesCommandOpen() || goodsId < 1)
        return ChangedNothing;
    const double price = m_services.GetPrice(goodsId, m_header.idTypeCena, m_header.dtDoc);
    OrderWrite tx(*this);
    execBound(m_db,
              QStringLiteral("INSERT INTO t_PIn1GzZakTmat (id_doc, id_tovar, id_poduct_str, "
                             "kolvo, cena, summa, type_calc) VALUES (:pID_doc, :pID_Tovar, "
                             ":pID_Poduct_Str, :p_Kolvo, :p_Cena, :p_Summa, 2);"),
              {id(":pID_doc", m_idDoc),
               id(":pID_Tovar", goodsId),
               id(":pID_Poduct_Str", currentLineId()),
               {QStringLiteral(":p_Kolvo"), 1.0},
               {QStringLiteral(":p_Cena"), price},
               {QStringLiteral(":p_Summa"), price}});
    tx.commit();
    // A row added by hand leaves the line automatic.
    RefReshTablMaterial();
    SetDocSaved(false);
    return ChangedHeader | ChangedMaterials | ChangedTotals;
}

OrderChanges OrderDocument::btnDelMatClick()
{
    if (!linesCommandOpen() || m_materials.isEmpty() || m_matRow < 0)
        return ChangedNothing;
    if (m_showAll) {
        // The grouped rows of the whole order stand for several rows of several lines.
        m_prompter.info(kShowAllRefusal);
        return ChangedNothing;
    }
    const int type = m_materials.value(m_matRow, QStringLiteral("type_calc")).toInt();
    const bool makesManual = type != kByHand && lineAuto() == 0;
    if (makesManual && !m_prompter.confirm(kCompositionWarning))
        return ChangedNothing;
    OrderChanges changes = ChangedHeader | ChangedMaterials | ChangedTotals;
    {
        OrderWrite tx(*this);
        execBound(m_db,
                  QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE ((id_doc=:pDoc) AND "
                                 "(id_poduct_str=:pLine) AND (ID=:pID));"),
                  {id(":pDoc", m_idDoc), id(":pLine", currentLineId()),
                   id(":pID", m_materials.id(m_matRow))});
        if (makesManual)
            execBound(m_db, QStringLiteral("UPDATE t_PIn1GzZakTpro SET fl_auto=1 WHERE ID=:pID;"),
                      {id(":pID", currentLineId())});
        tx.commit();
    }
    if (makesManual) {
        RefReshTablProduct();
        changes |= ChangedLines;
    }
    RefReshTablMaterial();
    SetDocSaved(false);
    return changes;
}

} // namespace vorlan
