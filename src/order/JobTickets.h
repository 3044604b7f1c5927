#pragma once

#include "order/TicketKey.h"
#include "report_engine/ReportContext.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace vorlan {

class Connection;

// A goods item a line consumes: every material row of the line of that goods item summed.
struct JobTicketMaterial
{
    qint64 goodsId = 0;
    qint64 kod = 0;
    QString name;
    double quantity = 0;
    QString unit; // empty for a goods item without a unit
};

// A condition of a line and the value chosen for it ("Тип управления", "Цепочка").
struct JobTicketCondition
{
    QString name;
    QString value;
};

// A product line of an order as its tickets show it.
struct JobTicketLine
{
    qint64 lineId = 0;
    QString product; // the name given in the order, else the product's
    double width = 0;
    double height = 0;
    double quantity = 0;
    qint64 schemeId = 0; // 0 without a scheme
    QList<JobTicketCondition> conditions;
    QList<JobTicketMaterial> materials; // by name

    int items() const { return ticketItemCount(quantity); }
};

// The tickets of an order: one per blind of each line (ticketItemCount), lines in their order.
struct JobTicketOrder
{
    qint64 orderId = 0;
    QString numDoc;
    QDate date;
    QString customer;
    QList<JobTicketLine> lines;

    int ticketCount() const;
    // The keys in print order: the first line's blinds, then the next line's.
    QList<TicketKey> keys() const;
};

// The two forms of the ticket project "RepJarlyk.rav".
enum class JobTicketPage {
    A6,        // "Jarlyk_A6": everything, with the materials and the scheme
    Label58x40 // "Jarlyk58x40": a label of the order, customer, product, size and barcode
};

// Gathers an order's job tickets and turns them into a report; shared by the order window, the
// journal and the command line. No widgets; building the report needs a QGuiApplication (the
// scheme drawings are painted).
class JobTickets
{
public:
    // Tickets of one run at most: a bigger order is printed from its lines in parts.
    static constexpr int kMaxTickets = 500;

    // The stored order with its lines, their conditions and their materials. ReportRefused when
    // there is no such order, when it has no product lines, or when it needs more than
    // kMaxTickets tickets; nothing else is read then.
    static JobTicketOrder read(Connection &db, qint64 orderId);

    // The report of the tickets on the page: project "RepJarlyk.rav", parameters NameOrg,
    // NumDoc, DateDoc, NameKA, NameKALabel (cut to fit a label) and TicketCount; data sets
    // "RvDSJarlyk" (a row per ticket: ID of the line, Npp, Item, Items, ItemText "1 из 3",
    // TicketKey, name, NameLabel, a_param, b_param, kolvo, Barcode, Scheme), and under it by
    // ID the line's "RvDSJarlykDU" (ID, NameDU, Znach) and "RvDSJarlykMat" (ID, kod, name,
    // kolvo, EdIzm). Barcode names the ticket's barcode image, Scheme the line's scheme drawing
    // (A6 only; empty without a scheme).
    static ReportData report(const ReportContext &context, const JobTicketOrder &order,
                             JobTicketPage page);

    // The page named as the command line and the windows name it: "a6" or "58x40".
    static QString pageName(JobTicketPage page);
    static std::optional<JobTicketPage> pageFromName(const QString &name);
};

} // namespace vorlan
