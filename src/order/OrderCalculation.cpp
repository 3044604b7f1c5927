// Working out the materials and prices of the order's lines.
#include "order/OrderDocument.h"

namespace vorlan {

void OrderDocument::CalcMaterialSelectStr()
{
    if (m_header.autoCalc || currentLineId() < 1 || lineAuto() == 1)
        return;
    // The composition of the line's product is not evaluated yet: the line keeps the
    // materials and the price it holds.
}

OrderChanges OrderDocument::btnCalcZakazClick()
{
    if (!editable() || m_idDoc < 1)
        return ChangedNothing;
    if (!m_prompter.confirm(QStringLiteral("Пересчитать всю таблицу изделий?"))
        || m_lines.isEmpty())
        return ChangedNothing;
    m_header.autoCalc = false;
    {
        Transaction tx(m_db);
        for (int row = 0; row < m_lines.count(); ++row) {
            m_lineRow = row;
            MarkSchemaRecalc(currentLineId());
            CalcMaterialSelectStr();
        }
        tx.commit();
    }
    RefReshTablProduct();
    m_lineRow = m_lines.count() - 1;
    m_schemaRecalcLines.clear();
    RefReshTablMaterial();
    ReCalcSummaDoc();
    return ChangedHeader | ChangedLines | ChangedMaterials | ChangedTotals;
}

} // namespace vorlan
