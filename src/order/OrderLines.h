#pragma once

// The product lines of an order (t_PIn1GzZakTpro) and what hangs on them: their material and
// replacement rows and the copies of their schemes.

#include "order/LineCalculation.h"
#include "order/LineChecks.h"
#include "order/LineWork.h"
#include "platform/RowList.h"

#include <optional>

namespace vorlan {

class Connection;
class DataServices;

// An order's product lines as the order window reads and writes them. Every write runs inside
// the caller's transaction (the order's writing command), each change a statement as it always
// was, the line's ID bound. Asks nothing: where the user must decide whether to write against a
// rule of the catalogue, the change is worked out first and written after the decision.
class OrderLines
{
public:
    explicit OrderLines(DataServices &services);

    // The lines of an order as the grid shows them: ID, idProd, NPP, fl_auto, kod, name, a_param,
    // b_param, kolvo, cena, summa, mech_uprav, id_ustanovka, cena_ustanov, id_schema, ogr_otmena;
    // ordered by ID.
    RowList lines(qint64 orderId);
    // One line in the same columns; no row when there is no such line.
    RowList line(qint64 lineId);

    // A new line of the product, without dimensions; its ID.
    qint64 addLine(qint64 orderId, qint64 productId);
    void changeProduct(qint64 lineId, qint64 productId);
    // The name the line shows in place of its product's, cut to what the column holds.
    void rename(qint64 lineId, const QString &name);
    static QString storedName(const QString &name);
    // The "А" column: a manual line keeps its rows and its price; an automatic one is
    // calculated.
    void setManual(qint64 lineId, bool manual);
    // The quantity, the line's sum following at the price it has (as the caller shows it).
    void setQuantity(qint64 lineId, double quantity, double price);
    // A price typed by hand, the sum following for the quantity the line has (as the caller
    // shows it): the line becomes manual.
    void setPrice(qint64 lineId, double price, double quantity);
    // The line goes with its material and replacement rows and the copy of its scheme (its ID as
    // the caller shows it, 0 for none). Its condition choices stay: they are keyed by the line
    // alone and harmless.
    void remove(qint64 lineId, qint64 schemeId);

    // Attaches to the line a copy of the catalogue scheme, made for the order of that number (as
    // typed); the copy's ID, 0 when nothing was copied (then nothing is written).
    qint64 attachScheme(qint64 orderId, const QString &orderNumber, qint64 lineId,
                        qint64 catalogueSchemeId);
    // The line's scheme copy goes, with the rows it gave the line.
    void removeScheme(qint64 lineId, qint64 schemeId);

    // A width or a height typed into a line, in two steps around the question about the rules
    // it breaks. workOutSize works the line out once, in memory, with the value typed (unless
    // the calculation is off) and checks it, the goods it would consume read from that; nothing
    // is written. writeSize writes that same work: the rows and the line with its size and price
    // in one statement, or the size alone while the calculation is off.
    enum class Size { Width, Height };
    struct SizeChange
    {
        LineCalcInput input;
        linecalc::LineWorkOptions typed;        // the value typed
        std::optional<linecalc::LineWork> work; // none while the calculation is off
        QString failure; // a value the calculation cannot take: the write stops at it
        LineSizeCheck check;
    };
    SizeChange workOutSize(const LineCalcInput &input, Size size, double value, bool calculate);
    // The outcome of the calculation written; none when the size alone was. LineCalcError for
    // the value the work-out could not take, with nothing written.
    std::optional<LineCalcOutcome> writeSize(const SizeChange &change);

private:
    void deleteSchemeCopy(qint64 schemeId);

    DataServices &m_services;
    Connection &m_db;
};

} // namespace vorlan
