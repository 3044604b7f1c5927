/*
 * Turns a LineExplanation into plain text, one fact per line. Small helpers format numbers, goods
 * references, variable lists and single material rows. LineExplanationText walks the explanation
 * in a fixed order: the line header, condition variables and trace, composition rows, scheme
 * rebuild, replacements, materials and the price steps. A skipped line stops after its header.
 * MaterialExplanationText reuses the material formatter, so a tooltip reads the same as the
 * matching block of the full text.
 */
#include "order/LineExplanationText.h"

#include "platform/NumberFormat.h"

namespace vorlan {

namespace {

// Every figure in the text goes through NumberFormat, so all numbers read in the same format.
QString number(double value)
{
    return NumberFormat::formatNumber(value);
}

QString goods(qint64 id, const QString &name)
{
    // With no name, only the id is shown after the "товар" label. Otherwise the text is "name
    // (id)"; for example, id 17 named "Ткань" gives "Ткань (17)".
    return name.isEmpty() ? QStringLiteral("товар %1").arg(id)
                          : QStringLiteral("%1 (%2)").arg(name).arg(id);
}

// Joins "name = value" pairs with commas, in list order. An empty list gives an empty string.
QString variables(const QList<LineExplanation::Variable> &vars)
{
    QStringList parts;
    for (const LineExplanation::Variable &v : vars)
        parts << v.name + QStringLiteral(" = ") + v.value;
    return parts.join(QStringLiteral(", "));
}

// The first line holds goods, quantity × price = sum and the calculation kind. Each further line
// starts with "\n    " so the caller can re-indent the whole block by replacing the newlines.
QString materialText(const LineExplanation &x, const LineExplanation::MaterialStep &m)
{
    // typeCalc 0, 1 and 2 index this table; any other value, negative included, prints "?".
    static const char *const kinds[] = {"расчет", "схема", "вручную"};
    QString text
        = QStringLiteral("%1: %2 × %3 = %4 [%5]")
              .arg(goods(m.goodsId, m.goodsName), number(m.kolvo), number(m.price), number(m.summa),
                   QString::fromUtf8(m.typeCalc >= 0 && m.typeCalc <= 2 ? kinds[m.typeCalc] : "?"));
    // A positive replacedGoodsId means the row's goods stand in for another item, which is listed
    // on its own line.
    if (m.replacedGoodsId > 0)
        text += QStringLiteral("\n    заменен: %1")
                    .arg(goods(m.replacedGoodsId, m.replacedGoodsName));
    // A valid priceDate means a price of the explanation's price type was found on that date.
    // Without one, the text states that there is no price and that 0 was used.
    if (m.priceDate.isValid())
        text += QStringLiteral("\n    цена по типу цен %1 от %2")
                    .arg(x.priceTypeId)
                    .arg(m.priceDate.date().toString(QStringLiteral("dd.MM.yyyy")));
    else
        text += QStringLiteral("\n    цены по типу цен %1 нет: 0").arg(x.priceTypeId);
    // Links the material back to the composition rows it came from. The goods compared are the
    // replaced (calculated) goods when there are any, else the row's own goods. Only calculated
    // rows (typeCalc 0) match, and only composition rows with a nonzero quantity. Example: a
    // material replaced from 12 to 15 matches the composition rows of goods 12.
    for (const LineExplanation::CompositionStep &c : x.composition) {
        if (c.goodsId == (m.replacedGoodsId > 0 ? m.replacedGoodsId : m.goodsId) && m.typeCalc == 0
            && c.quantity != 0)
            text += QStringLiteral("\n    из строки состава %1: %2").arg(c.numPP).arg(c.kolvoSTR);
    }
    return text;
}

} // namespace

QString LineExplanationText(const LineExplanation &x)
{
    QStringList out;
    out << QStringLiteral("Строка %1: %2").arg(x.lineId).arg(x.lineName);
    out << QStringLiteral("a = %1, b = %2, количество %3")
               .arg(number(x.width), number(x.height), number(x.quantity));
    if (x.schemeId > 0)
        out << QStringLiteral("Схема %1").arg(x.schemeId);
    // For a skipped line only the header and the reason are returned; nothing after them applies.
    if (!x.skipped.isEmpty()) {
        out << QStringLiteral("Не рассчитывается: ") + x.skipped;
        return out.join(QLatin1Char('\n'));
    }
    if (!x.conditionVariables.isEmpty())
        out << QStringLiteral("Переменные условий: ") + variables(x.conditionVariables);
    for (const QString &line : x.conditionTrace)
        out << QStringLiteral("  ") + line;
    out << QStringLiteral("Состав:");
    for (const LineExplanation::CompositionStep &c : x.composition) {
        QString row = QStringLiteral("  %1. %2: %3")
                          .arg(c.numPP)
                          .arg(goods(c.goodsId, c.goodsName), c.kolvoSTR);
        // Only formula rows have given variables, an answer and a trace. A failed answer is marked
        // as counted as 0.
        if (c.formula) {
            row += QStringLiteral("\n     дано: ") + variables(c.variables);
            row += QStringLiteral("\n     ответ: ") + c.answer;
            if (c.failed)
                row += QStringLiteral(" (не число: 0)");
            for (const QString &t : c.trace)
                row += QStringLiteral("\n     ") + t;
        }
        if (!c.tochnost.isEmpty())
            row += QStringLiteral("\n     округление до разряда %1").arg(c.tochnost);
        row += QStringLiteral("\n     на изделие %1, всего %2")
                   .arg(number(c.perItem), number(c.quantity));
        // A composition row with total 0 is still listed, but marked as not written to the
        // materials.
        if (c.quantity == 0)
            row += QStringLiteral(" (строка не записана)");
        if (!c.letter.isEmpty())
            row += QStringLiteral("\n     буква %1 = %2").arg(c.letter, number(c.perItem));
        out << row;
    }
    if (x.schemeRowsRebuilt)
        out << QStringLiteral("Материалы схемы пересчитаны.");
    for (const LineExplanation::Replacement &r : x.replacements) {
        out << (r.newGoodsId > 0 ? QStringLiteral("Замена: товар %1 → товар %2, строк %3")
                                       .arg(r.oldGoodsId)
                                       .arg(r.newGoodsId)
                                       .arg(r.rowsChanged)
                                 : QStringLiteral("Замена: товар %1 исключен, строк %2")
                                       .arg(r.oldGoodsId)
                                       .arg(r.rowsChanged));
    }
    out << QStringLiteral("Материалы:");
    // The inner newlines of the material block become "\n  ", so its continuation lines keep the
    // same extra indent as its first line under "Материалы:".
    for (const LineExplanation::MaterialStep &m : x.materials)
        out << QStringLiteral("  ")
                   + materialText(x, m).replace(QStringLiteral("\n"), QStringLiteral("\n  "));
    out << QStringLiteral("Цена изделия: ") + x.priceRule;
    for (const QString &step : x.priceSteps)
        out << QStringLiteral("  ") + step;
    out << QStringLiteral("Цена %1, сумма %2").arg(number(x.itemPrice), number(x.lineSum));
    return out.join(QLatin1Char('\n'));
}

// Linear search by material row id; the first match wins. No match gives an empty string.
QString MaterialExplanationText(const LineExplanation &x, qint64 materialRowId)
{
    for (const LineExplanation::MaterialStep &m : x.materials) {
        if (m.rowId == materialRowId)
            return materialText(x, m);
    }
    return QString();
}

} // namespace vorlan
