#pragma once

#include "data/DataServices.h"
#include "order/TicketKey.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vorlan {

// Tickets of an order at each stage: a ticket counts at the stage of its latest scan.
struct StageCount
{
    QString stage;
    int tickets = 0;
};

struct OrderProgress
{
    qint64 orderId = 0;
    int total = 0;   // tickets of the order: one per blind of each line
    int scanned = 0; // tickets scanned at least once
    int ready = 0;   // tickets whose latest stage is at or past the ready stage
    // The workshop's stages in their order, then any stage a ticket still has that the list
    // no longer names.
    QList<StageCount> stages;

    bool allReady() const { return total > 0 && ready == total; }
    // "3/5 готово"; empty for an order without scans.
    QString text() const;
    // "Раскрой 1, Пошив 2, Готово 3": the stages with tickets.
    QString stagesText() const;
};

struct TicketScanResult
{
    enum Outcome {
        Recorded,
        NotAKey,
        NoSuchLine,
        NoSuchItem,
        UnknownStage,
        AtLastStage,     // a scan without a stage of a ticket at the last one: nothing recorded
        AlreadyRecorded, // the ticket's latest stage scanned again: nothing recorded
    };
    Outcome outcome = NotAKey;
    QString message;   // what happened to the ticket
    QString orderNote; // the order became «Готово», or is ready but held; empty otherwise
    QString key;       // the key as printed, "Z1042-2"
    qint64 orderId = 0;
    qint64 orderNumber = 0;
    qint64 lineId = 0;
    int item = 0;
    QString stage; // the stage recorded, or the ticket's latest one
    QDateTime time;
    OrderProgress progress;    // after the scan, when the ticket was found
    bool becameReady = false;  // this scan set the order's state to «Готово»
    bool readyButHeld = false; // every ticket is ready but a window holds the order

    bool recorded() const { return outcome == Recorded; }
    bool ticketFound() const
    {
        return outcome == Recorded || outcome == AtLastStage || outcome == AlreadyRecorded;
    }
};

// A ticket of an order with its latest scan (no stage when never scanned).
struct TicketState
{
    QString key;
    qint64 lineId = 0;
    int item = 0;
    QString product;
    QString stage;
    QDateTime time;
    QString user;
};

// A scan as the workshop's lists show it.
struct ScanRow
{
    qint64 id = 0;
    qint64 orderId = 0;
    qint64 orderNumber = 0;
    QString customer;
    QString product;
    double width = 0;
    double height = 0;
    QString key;
    QString stage;
    QDateTime time;
    QString user;
};

// The workshop screen's periods: the day of `today`, or its week from Monday to Sunday; from
// the first moment up to, not including, the first moment after.
struct ScanPeriod
{
    QDateTime from;
    QDateTime before;
};
ScanPeriod workshopPeriod(bool week, const QDate &today);

// The job tickets' journey through the workshop: a scanned key records the ticket's stage with
// the time and the user; when every ticket of an order is ready, the order becomes «Готово»,
// unless a window holds it. The windows and the command line scan through this class.
class TicketScans
{
public:
    // A scan without a stage within this many seconds of the ticket's latest scan is the
    // scanner reading the same ticket twice: nothing is recorded.
    static constexpr int kRepeatSeconds = 60;
    static constexpr int kReadyState = 2;

    explicit TicketScans(DataServices &services);

    QStringList stages() const { return m_stages; }
    // Reads the workshop's stages again (after the parameter was edited).
    void reloadStages();

    // Records a scan by the services' user: the given stage (a name of the list, any letter
    // case), or without one the stage after the ticket's latest (the first for a new ticket).
    // One transaction under the order's lock name: the check of the latest stage, the new row
    // and the order's state.
    TicketScanResult scan(const QString &keyText, const QString &stage = {},
                          const QDateTime &now = QDateTime::currentDateTime());

    OrderProgress progress(qint64 orderId);
    // The progress of every order dated in the period that has scans.
    QHash<qint64, OrderProgress> progressOfOrders(const QDateTime &from, const QDateTime &before);
    // Every ticket of the order, line by line, with its latest scan.
    QList<TicketState> tickets(qint64 orderId);
    // The latest scans, newest first.
    QList<ScanRow> latestScans(int limit);
    // Each ticket that still exists (its item within its line's quantity) whose latest scan
    // falls in the period, at that scan; newest first.
    QList<ScanRow> ticketsInPeriod(const QDateTime &from, const QDateTime &before);
    // The tickets of those rows at each stage, in the order of the list.
    QList<StageCount> countByStage(const QList<ScanRow> &rows) const;

private:
    OrderProgress progressIn(qint64 orderId);
    void markReady(TicketScanResult &r);
    QList<ScanRow> scanRows(const QString &condition, const QDateTime &from,
                            const QDateTime &before, int limit, bool existingOnly);

    DataServices &m_services;
    Connection &m_db;
    QStringList m_stages;
};

} // namespace vorlan
