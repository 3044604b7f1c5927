/*
 * Works out an order line and writes the result: run calls workOut and passes its outcome to
 * write. workOut turns tracing on when an explanation is attached and supplies the shared cache
 * when the options name none, then hands the line to workOutLine. write explains the line first,
 * then acts by status: a skipped line gets only its own fields, a zero-quantity line loses its
 * material rows, and a line without composition loses its calculated rows. A calculated line has
 * its replacements, fresh rows and re-priced rows written before the price and the line's fields,
 * inside a savepoint when a price rule may fail.
 */
#include "order/LineCalculation.h"
#include "order/LineExplanationBuilder.h"
#include "order/LinePrice.h"
#include "order/LineRowsWriter.h"
#include "order/LineWork.h"

#include "data/DataServices.h"

namespace vorlan {

using namespace linecalc;

LineCalculation::LineCalculation(DataServices &services, LineExplanation *explanation)
    : m_services(services)
    , m_explain(explanation)
    , m_setWise(services.connection().engine() == Engine::PostgreSQL)
{
}

// The set-wise statements are written for PostgreSQL.
bool LineCalculation::setWiseHere() const
{
    // Both the choice made at construction and the current engine must be PostgreSQL.
    return m_setWise && m_services.connection().engine() == Engine::PostgreSQL;
}

LineWork LineCalculation::workOut(const LineCalcInput &input, const LineWorkOptions &options)
{
    LineWorkOptions traced = options;
    // An attached explanation turns tracing on even when the caller did not ask for it.
    traced.traced = options.traced || m_explain;
    if (!traced.cache)
        traced.cache = m_cache;
    return workOutLine(m_services, input, traced, setWiseHere());
}

LineCalcOutcome LineCalculation::run(const LineCalcInput &input)
{
    // run uses default options, so write takes their width and height for the line's fields.
    const LineWorkOptions options;
    return write(input, workOut(input, options), options);
}

LineCalcOutcome LineCalculation::write(const LineCalcInput &in, const LineWork &work,
                                       const LineWorkOptions &typed)
{
    Connection &db = m_services.connection();
    LineRowsWriter writer(db, in.orderId, in.lineId, setWiseHere());
    LineRowsWriter::LineFields fields;
    fields.width = typed.width;
    fields.height = typed.height;
    LineCalcOutcome outcome;
    outcome.status = work.status;
    if (work.line)
        outcome.lineName = work.line->name;
    LineExplanation *const x = m_explain;
    // The line is explained before any branch, so skipped and zero-quantity lines get their
    // explanation too.
    if (x)
        explainLine(db, in, work, *x);

    switch (work.status) {
    case LineCalcOutcome::Skipped:
        writer.writeLine(fields);
        return outcome;
    case LineCalcOutcome::ZeroQuantity: {
        // The line's rows go, its price is 0; the scheme rows come back with the next quantity.
        Query any = db.query(
            QStringLiteral("SELECT ID FROM t_PIn1GzZakTmat WHERE id_poduct_str=:pLine;"));
        any.bindInt(QStringLiteral(":pLine"), in.lineId);
        any.exec();
        // A probe only: clearLine runs just when at least one material row exists.
        outcome.hadRows = any.next();
        any.finish();
        if (outcome.hadRows)
            writer.clearLine();
        // A quantity that is not a number leaves the goods unknown instead of writing a calculated
        // figure.
        if (work.notANumber.isEmpty())
            fields.goods = work.calculatedGoods();
        else
            fields.goodsUnknown = true;
        writer.writeLine(fields);
        return outcome;
    }
    case LineCalcOutcome::NoComposition:
        writer.deleteCalculated();
        fields.goods = work.calculatedGoods();
        writer.writeLine(fields);
        return outcome;
    case LineCalcOutcome::Calculated:
        break;
    }

    const LineRow &line = *work.line;
    outcome.schemeRowsRebuilt = work.schemeRebuilt;
    // Nothing is written before this point. A value that cannot be taken later on is a price
    // rule's number that is none: only then do the writes need a savepoint of their own, so
    // that such a line leaves nothing written.
    std::optional<Transaction> lineWrites;
    if (priceRuleMayFail(line, work.scheme))
        lineWrites.emplace(db);
    // Only replacements that changed a staying row are written.
    for (const AppliedReplacement &r : work.replacements) {
        if (r.stayingChanged)
            writer.replaceStaying(r);
    }
    writer.writeRows(work.fresh, work.schemeRebuilt);
    writer.repriceRows(work.staying);
    if (x)
        explainMaterials(db, in, *x);

    const LinePrice price = priceLine(
        m_services, in, work, [&writer] { return writer.materialSum(); }, x != nullptr);
    fields.price = price.itemPrice;
    // The line's sum is the item price times its quantity: 12.5 for 4 blinds gives 50.
    fields.sum = price.itemPrice * line.quantity;
    fields.goods = work.calculatedGoods();
    writer.writeLine(fields);
    if (lineWrites)
        lineWrites->commit();
    if (x) {
        // The price is explained after the writes; lineSum repeats the sum written to fields.sum.
        explainPrice(price, work.scheme, *x);
        x->lineSum = price.itemPrice * line.quantity;
    }
    return outcome;
}

} // namespace vorlan
