#pragma once

#include <QDateTime>

#include <optional>

namespace vorlan {

class Connection;

// The host's posting of a sale document, done here the way the host does it, so that a
// database without the host can carry an order through to the production report. A real
// host posts its own documents; this serves the command-line tool and the tests.
//
// Posting marks tDocRaschod.fl_proved and writes the document's goods movements in money into
// tRegDvigTMC (kod_vid_doc 4, dated by the document): one row per tTabRaschod row of a goods
// item, its summa the negative cost of the quantity moved out, the cost being the quantity
// times the item's price of the cost price type valid on the document's date. Services (the
// storno service among them) and goods without a price of that type move nothing and get no
// row. Unposting clears the mark and deletes those rows. Each is one transaction.
class SalePosting
{
public:
    enum class Outcome {
        Done,
        NoChange,        // posting a posted document or unposting an unposted one
        Missing,         // no tDocRaschod row of that ID
        UnknownPriceType // the cost price type given is not in tTypeCena
    };

    struct Result
    {
        Outcome outcome = Outcome::Missing;
        int movements = 0;         // register rows written (post) or deleted (unpost)
        double cost = 0;           // the cost of the goods moved out, positive
        qint64 costPriceType = 0;  // the price type the cost was taken at (post)
        int goodsWithoutPrice = 0; // goods rows that moved nothing for want of a price
    };

    explicit SalePosting(Connection &db);

    // costPriceType: the price type of the cost; the document's own price type when unset.
    Result post(qint64 docId, std::optional<qint64> costPriceType = std::nullopt);
    Result unpost(qint64 docId);

private:
    // Takes the document's posting name and reads its mark; false when the row is missing.
    bool readDocument(qint64 docId, bool *posted, qint64 *priceType, QDateTime *date);
    int deleteMovements(qint64 docId);
    void setPosted(qint64 docId, bool posted);

    Connection &m_db;
};

} // namespace vorlan
