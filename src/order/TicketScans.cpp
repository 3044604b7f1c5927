/*
 * Records workshop stage scans of job tickets and sums them into progress per order. scan parses a
 * key and checks the line and item against the line's quantity. Under the order's lock it then
 * either appends a row to t_PIn1GzScan or says why nothing was written, recounts the order and may
 * set the order's state to kReadyState. Every reader takes a ticket's stage from its latest scan
 * by row ID and places it in m_stages, the list loaded by reloadStages; the list's order decides
 * which stage follows which. Tickets are numbered from 1 to ticketItemCount of the line's
 * quantity.
 */
#include "order/TicketScans.h"

#include "context/ModuleParams.h"
#include "order/OrderEditor.h"
#include "platform/RowId.h"

#include <QMap>

#include <cmath>

namespace vorlan {

namespace {

// One order line and the number of tickets its quantity gives.
struct LineTickets
{
    qint64 orderId = 0;
    qint64 lineId = 0;
    int count = 0;
};

// The latest stage of each ticket, by line and item.
using LatestStages = QHash<QPair<qint64, int>, QString>;

// Compares names without regard to case, so a typed stage matches a listed one whatever its case.
// Returns -1 for a name not in the list.
int stageIndex(const QStringList &stages, const QString &name)
{
    for (int i = 0; i < stages.size(); ++i)
        if (stages.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// total counts every ticket of the lines, scanned those with any scan, and ready those whose
// latest stage sits at or after readyStageIndex in the list. The counts hold one entry per listed
// stage, in list order, then each unlisted stage found in scans, appended at first sight.
OrderProgress buildProgress(qint64 orderId, const QStringList &stages,
                            const QList<LineTickets> &lines, const LatestStages &latest)
{
    OrderProgress p;
    p.orderId = orderId;
    const int ready = readyStageIndex(stages);
    QList<StageCount> counts;
    for (const QString &s : stages)
        counts << StageCount{s, 0};
    for (const LineTickets &l : lines) {
        p.total += l.count;
        for (int item = 1; item <= l.count; ++item) {
            const auto it = latest.constFind({l.lineId, item});
            // A ticket never scanned counts only in total; stagesText shows it under "без
            // отметок".
            if (it == latest.constEnd())
                continue;
            ++p.scanned;
            const int index = stageIndex(stages, *it);
            if (index >= 0) {
                ++counts[index].tickets;
                if (index >= ready)
                    ++p.ready;
                continue;
            }
            // A stage the list no longer names: shown after the list, never ready.
            auto other = std::find_if(counts.begin() + stages.size(), counts.end(),
                                      [&](const StageCount &c) { return c.stage == *it; });
            if (other == counts.end())
                counts << StageCount{*it, 1};
            else
                ++other->tickets;
        }
    }
    p.stages = counts;
    return p;
}

// The shared head of the line queries: callers append WHERE and ORDER BY, and readLines expects
// these three columns in this order.
const QString kLineSelect
    = QStringLiteral("SELECT l.id_doc, l.ID, l.kolvo FROM t_PIn1GzZakTpro l ");

// Reads and finishes the query; each line's ticket count comes from its quantity.
QList<LineTickets> readLines(Query &q)
{
    QList<LineTickets> lines;
    while (q.next())
        lines << LineTickets{q.toInt(0), q.toInt(1), ticketItemCount(q.toDouble(2))};
    q.finish();
    return lines;
}

// Rows id_doc, id_str, item, stage in the order of their scans.
QHash<qint64, LatestStages> readLatest(Query &q)
{
    // Rows come in scan order, so each later scan of a ticket overwrites the earlier one and the
    // map ends up holding the latest. The rows are grouped by order ID.
    QHash<qint64, LatestStages> latest;
    while (q.next())
        latest[q.toInt(0)][{q.toInt(1), int(q.toInt(2))}] = q.toText(3);
    q.finish();
    return latest;
}

// Chooses the Russian noun form for n. For example, 1 and 21 take `one`, 2 to 4 and 23 take `few`,
// and 5, 11 to 14 and 112 take `many`.
QString plural(int n, const char *one, const char *few, const char *many)
{
    const int tens = n % 100;
    const int units = n % 10;
    if (tens >= 11 && tens <= 14)
        return QString::fromUtf8(many);
    if (units == 1)
        return QString::fromUtf8(one);
    if (units >= 2 && units <= 4)
        return QString::fromUtf8(few);
    return QString::fromUtf8(many);
}

} // namespace

// Returns a half-open span, start included and end excluded: today's midnight to tomorrow's, or
// Monday to the next Monday. dayOfWeek runs 1 (Monday) to 7, so a Wednesday steps back 2 days and
// a Sunday 6.
ScanPeriod workshopPeriod(bool week, const QDate &today)
{
    if (!week)
        return {today.startOfDay(), today.addDays(1).startOfDay()};
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    return {monday.startOfDay(), monday.addDays(7).startOfDay()};
}

QString OrderProgress::text() const
{
    // An order with no scans at all shows nothing rather than "0/N готово".
    if (scanned == 0)
        return {};
    return QStringLiteral("%1/%2 готово").arg(ready).arg(total);
}

QString OrderProgress::stagesText() const
{
    QStringList parts;
    for (const StageCount &c : stages)
        if (c.tickets > 0)
            parts << QStringLiteral("%1 %2").arg(c.stage).arg(c.tickets);
    // Tickets without any scan. For example, 5 tickets with 3 scanned add "без отметок 2".
    const int waiting = total - scanned;
    if (waiting > 0)
        parts << QStringLiteral("без отметок %1").arg(waiting);
    return parts.join(QStringLiteral(", "));
}

TicketScans::TicketScans(DataServices &services)
    : m_services(services)
    , m_db(services.connection())
{
    // The stage list is read only here and in reloadStages; a changed list needs reloadStages
    // before scans follow it.
    reloadStages();
}

void TicketScans::reloadStages()
{
    m_stages = workshopStages(m_services);
}

TicketScanResult TicketScans::scan(const QString &keyText, const QString &stage,
                                   const QDateTime &now)
{
    TicketScanResult r;
    // The key and the stage are checked before any database access, so a bad input opens no
    // transaction.
    const std::optional<TicketKey> key = parseTicketKey(keyText);
    if (!key) {
        r.outcome = TicketScanResult::NotAKey;
        r.message = QStringLiteral("«%1» — не ключ ярлыка (ожидается вида Z1042-2).")
                        .arg(keyText.trimmed());
        return r;
    }
    r.key = ticketKey(*key);
    r.lineId = key->lineId;
    r.item = key->item;
    int wanted = -1;
    // A blank stage means the stage after the ticket's latest one.
    if (!stage.trimmed().isEmpty()) {
        wanted = stageIndex(m_stages, stage.trimmed());
        if (wanted < 0) {
            r.outcome = TicketScanResult::UnknownStage;
            r.message = QStringLiteral("Нет такого этапа: «%1». Этапы: %2.")
                            .arg(stage.trimmed(), m_stages.join(QStringLiteral(", ")));
            return r;
        }
    }

    Transaction tx(m_db);
    int count = 0;
    if (!namesNoRow(key->lineId)) {
        Query q = m_db.query(
            QStringLiteral("SELECT l.id_doc, l.kolvo, d.numdoc FROM t_PIn1GzZakTpro l INNER JOIN "
                           "t_PIn1GzDocZakaz d ON d.ID=l.id_doc WHERE l.ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), key->lineId);
        q.exec();
        if (q.next()) {
            r.orderId = q.toInt(0);
            count = ticketItemCount(q.toDouble(1));
            r.orderNumber = q.toInt(2);
        }
        q.finish();
    }
    // r.orderId stays 0 when no line row was read.
    if (r.orderId == 0) {
        r.outcome = TicketScanResult::NoSuchLine;
        r.message = QStringLiteral("Ярлык %1: строки заказа %2 нет.").arg(r.key).arg(r.lineId);
        return r;
    }
    // For example, quantity 2.3 gives 3 tickets, so item 4 is refused as NoSuchItem.
    if (key->item > count) {
        r.outcome = TicketScanResult::NoSuchItem;
        r.message = QStringLiteral("Ярлык %1: в строке %2 заказа №%3 %4 %5, ярлыка №%6 нет.")
                        .arg(r.key)
                        .arg(r.lineId)
                        .arg(r.orderNumber)
                        .arg(count)
                        .arg(plural(count, "изделие", "изделия", "изделий"))
                        .arg(key->item);
        return r;
    }

    // Scans of one order, and a window taking the order, wait for each other from here on.
    m_services.HoldBlocking(LockDocument, DocOrder, r.orderId);
    QString latest;
    QDateTime latestTime;
    {
        // Only the ticket's latest scan by row ID decides what comes next.
        Query q = m_db.query(QStringLiteral(
            "SELECT stage, dt_scan FROM t_PIn1GzScan WHERE id_doc=:pDoc AND id_str=:pStr AND "
            "item=:pItem ORDER BY ID DESC LIMIT 1;"));
        q.bindInt(QStringLiteral(":pDoc"), r.orderId)
            .bindInt(QStringLiteral(":pStr"), r.lineId)
            .bindInt(QStringLiteral(":pItem"), r.item);
        q.exec();
        if (q.next()) {
            latest = q.toText(0);
            latestTime = q.toDateTime(1);
        }
        q.finish();
    }
    // A latest stage no longer in the list gives -1, so the next scan records the first listed
    // stage, the same as for a ticket never scanned.
    const int latestIndex = latest.isEmpty() ? -1 : stageIndex(m_stages, latest);
    if (wanted < 0) {
        // A repeat within kRepeatSeconds of the latest scan, on either side of `now`, is taken as
        // a double read and writes nothing.
        if (!latest.isEmpty() && latestTime.isValid()
            && std::abs(latestTime.secsTo(now)) < kRepeatSeconds) {
            r.outcome = TicketScanResult::AlreadyRecorded;
        } else if (latestIndex + 1 >= m_stages.size()) {
            r.outcome = TicketScanResult::AtLastStage;
        } else {
            wanted = latestIndex + 1;
        }
    } else if (wanted == latestIndex) {
        r.outcome = TicketScanResult::AlreadyRecorded;
    }
    // An outcome still at NotAKey means no branch above settled it, so the scan is written.
    if (wanted >= 0 && r.outcome == TicketScanResult::NotAKey) {
        r.outcome = TicketScanResult::Recorded;
        r.stage = m_stages.at(wanted);
        r.time = now;
        Query ins = m_db.insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzScan (id_doc, id_str, item, stage, dt_scan, id_user) VALUES "
            "(:pDoc, :pStr, :pItem, :pStage, :pTime, :pUser);"));
        ins.bindInt(QStringLiteral(":pDoc"), r.orderId)
            .bindInt(QStringLiteral(":pStr"), r.lineId)
            .bindInt(QStringLiteral(":pItem"), r.item)
            .bindText(QStringLiteral(":pStage"), r.stage)
            .bindDateTime(QStringLiteral(":pTime"), now)
            .bindInt(QStringLiteral(":pUser"), m_services.userId());
        ins.execInsert();
        r.message = QStringLiteral("Ярлык %1 (заказ №%2): этап «%3» отмечен.")
                        .arg(r.key)
                        .arg(r.orderNumber)
                        .arg(r.stage);
    } else {
        // When nothing is written, the result reports the ticket's existing latest stage and time.
        r.stage = latest;
        r.time = latestTime;
        r.message
            = r.outcome == TicketScanResult::AtLastStage
                  ? QStringLiteral("Ярлык %1 уже на последнем этапе «%2»; ничего не записано.")
                        .arg(r.key, latest)
                  : QStringLiteral("Ярлык %1: этап «%2» уже отмечен; ничего не записано.")
                        .arg(r.key, latest);
    }
    // Progress is counted inside the same transaction, so it includes the row just inserted.
    r.progress = progressIn(r.orderId);
    markReady(r);
    tx.commit();
    return r;
}

// Inside the scan's transaction, under the order's lock name.
void TicketScans::markReady(TicketScanResult &r)
{
    if (!r.progress.allReady())
        return;
    Query q = m_db.query(QStringLiteral("SELECT fl_state FROM t_PIn1GzDocZakaz WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), r.orderId);
    q.exec();
    // A missing order row is treated as already ready, so nothing is written.
    const int state = q.next() ? int(q.toInt(0)) : kReadyState;
    q.finish();
    if (state == kReadyState)
        return;
    // The order is left untouched and only a note is returned.
    if (m_services.IsBlocked(LockDocument, DocOrder, r.orderId)) {
        r.readyButHeld = true;
        r.orderNote = QStringLiteral("Все изделия заказа №%1 готовы, но заказ открыт в другом "
                                     "окне: состояние не изменено.")
                          .arg(r.orderNumber);
        return;
    }
    Query u
        = m_db.query(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET fl_state=:pState WHERE ID=:pID;"));
    u.bindInt(QStringLiteral(":pState"), kReadyState).bindInt(QStringLiteral(":pID"), r.orderId);
    u.exec();
    r.becameReady = true;
    r.orderNote = QStringLiteral("Заказ №%1: все изделия готовы, состояние «%2».")
                      .arg(r.orderNumber)
                      .arg(orderStateText(kReadyState));
}

// Has no transaction of its own; scan and progress supply one.
OrderProgress TicketScans::progressIn(qint64 orderId)
{
    Query lines = m_db.query(kLineSelect + QStringLiteral("WHERE l.id_doc=:pDoc ORDER BY l.ID;"));
    lines.bindInt(QStringLiteral(":pDoc"), orderId);
    lines.exec();
    const QList<LineTickets> rows = readLines(lines);
    Query scans = m_db.query(QStringLiteral(
        "SELECT id_doc, id_str, item, stage FROM t_PIn1GzScan WHERE id_doc=:pDoc ORDER BY ID;"));
    scans.bindInt(QStringLiteral(":pDoc"), orderId);
    scans.exec();
    const QHash<qint64, LatestStages> latest = readLatest(scans);
    // An order without scans gets an empty map, so all its tickets count as unscanned.
    return buildProgress(orderId, m_stages, rows, latest.value(orderId));
}

OrderProgress TicketScans::progress(qint64 orderId)
{
    Transaction tx(m_db);
    OrderProgress p = progressIn(orderId);
    tx.commit();
    return p;
}

QHash<qint64, OrderProgress> TicketScans::progressOfOrders(const QDateTime &from,
                                                           const QDateTime &before)
{
    // Covers orders dated within [from, before) that have at least one scan. %1 takes the table
    // alias, so the same filter serves the line query ('l') and the scan query ('s').
    const QString period = QStringLiteral(
        "INNER JOIN t_PIn1GzDocZakaz d ON d.ID=%1.id_doc WHERE d.dt_doc>=:pFrom AND "
        "d.dt_doc<:pBefore AND EXISTS (SELECT 1 FROM t_PIn1GzScan e WHERE e.id_doc=d.ID) ");
    // Lines and scans are read in one transaction, so both see the same state.
    Transaction tx(m_db);
    Query lines
        = m_db.query(kLineSelect + period.arg(QLatin1Char('l')) + QStringLiteral("ORDER BY l.ID;"));
    lines.bindDateTime(QStringLiteral(":pFrom"), from)
        .bindDateTime(QStringLiteral(":pBefore"), before);
    lines.exec();
    const QList<LineTickets> rows = readLines(lines);
    Query scans = m_db.query(
        QStringLiteral("SELECT s.id_doc, s.id_str, s.item, s.stage FROM t_PIn1GzScan s ")
        + period.arg(QLatin1Char('s')) + QStringLiteral("ORDER BY s.ID;"));
    scans.bindDateTime(QStringLiteral(":pFrom"), from)
        .bindDateTime(QStringLiteral(":pBefore"), before);
    scans.exec();
    const QHash<qint64, LatestStages> latest = readLatest(scans);
    tx.commit();

    // Entries come from the lines, so an order whose lines are all gone gets no entry even if it
    // has scans.
    QMap<qint64, QList<LineTickets>> byOrder;
    for (const LineTickets &l : rows)
        byOrder[l.orderId] << l;
    QHash<qint64, OrderProgress> progress;
    for (auto it = byOrder.cbegin(); it != byOrder.cend(); ++it)
        progress.insert(it.key(),
                        buildProgress(it.key(), m_stages, it.value(), latest.value(it.key())));
    return progress;
}

QList<TicketState> TicketScans::tickets(qint64 orderId)
{
    QList<TicketState> list;
    Transaction tx(m_db);
    // The product name is the line's own new_name_prod when it is not empty; otherwise it is the
    // catalogue product's name.
    Query lines = m_db.query(QStringLiteral(
        "SELECT l.ID, l.kolvo, COALESCE(NULLIF(l.new_name_prod, ''), p.Name) AS product FROM "
        "t_PIn1GzZakTpro l LEFT JOIN t_PIn1Product p ON p.ID=l.id_product WHERE "
        "l.id_doc=:pDoc ORDER BY l.ID;"));
    lines.bindInt(QStringLiteral(":pDoc"), orderId);
    lines.exec();
    while (lines.next()) {
        const qint64 line = lines.toInt(0);
        const int count = ticketItemCount(lines.toDouble(1));
        for (int item = 1; item <= count; ++item)
            list << TicketState{ticketKey(line, item), line, item, lines.toText(2), {}, {}, {}};
    }
    lines.finish();
    Query scans = m_db.query(QStringLiteral(
        "SELECT s.id_str, s.item, s.stage, s.dt_scan, u.name FROM t_PIn1GzScan s LEFT JOIN "
        "tUser u ON u.ID=s.id_user WHERE s.id_doc=:pDoc ORDER BY s.ID;"));
    scans.bindInt(QStringLiteral(":pDoc"), orderId);
    scans.exec();
    // Scans arrive in ID order, so the last one of each ticket wins. Scans of items above the
    // current count match no ticket and are dropped.
    while (scans.next()) {
        const qint64 line = scans.toInt(0);
        const int item = int(scans.toInt(1));
        for (TicketState &t : list) {
            if (t.lineId == line && t.item == item) {
                t.stage = scans.toText(2);
                t.time = scans.toDateTime(3);
                t.user = scans.toText(4);
                break;
            }
        }
    }
    scans.finish();
    tx.commit();
    return list;
}

QList<ScanRow> TicketScans::scanRows(const QString &condition, const QDateTime &from,
                                     const QDateTime &before, int limit, bool existingOnly)
{
    // The customer shows as three question marks when the order has no matching tKontra row.
    QString sql = QStringLiteral(
        "SELECT s.ID, s.id_doc, d.numdoc, CASE WHEN k.name IS NULL THEN '\?\?\?' ELSE k.name "
        "END AS NameKA, COALESCE(NULLIF(l.new_name_prod, ''), p.Name) AS product, l.a_param, "
        "l.b_param, s.id_str, s.item, s.stage, s.dt_scan, u.name AS UsName, l.kolvo "
        "FROM t_PIn1GzScan s INNER JOIN t_PIn1GzDocZakaz d ON d.ID=s.id_doc "
        "INNER JOIN t_PIn1GzZakTpro l ON l.ID=s.id_str "
        "LEFT JOIN t_PIn1Product p ON p.ID=l.id_product "
        "LEFT JOIN tKontra k ON k.ID=d.id_kontra "
        "LEFT JOIN tUser u ON u.ID=s.id_user ");
    // `condition` is spliced in as written. A condition that names :pFrom and :pBefore needs a
    // valid `from`, since only then are they bound.
    sql += condition + QStringLiteral(" ORDER BY s.ID DESC");
    if (limit > 0)
        sql += QStringLiteral(" LIMIT :pLimit");
    sql += QLatin1Char(';');
    Transaction tx(m_db);
    Query q = m_db.query(sql);
    if (from.isValid())
        q.bindDateTime(QStringLiteral(":pFrom"), from)
            .bindDateTime(QStringLiteral(":pBefore"), before);
    if (limit > 0)
        q.bindInt(QStringLiteral(":pLimit"), limit);
    q.exec();
    QList<ScanRow> rows;
    while (q.next()) {
        // A ticket above its line's quantity is gone: the quantity was lowered after the scan.
        if (existingOnly && q.toInt(8) > ticketItemCount(q.toDouble(12)))
            continue;
        ScanRow r;
        r.id = q.toInt(0);
        r.orderId = q.toInt(1);
        r.orderNumber = q.toInt(2);
        r.customer = q.toText(3);
        r.product = q.toText(4);
        r.width = q.toDouble(5);
        r.height = q.toDouble(6);
        r.key = ticketKey(q.toInt(7), int(q.toInt(8)));
        r.stage = q.toText(9);
        r.time = q.toDateTime(10);
        r.user = q.toText(11);
        rows << r;
    }
    q.finish();
    tx.commit();
    return rows;
}

QList<ScanRow> TicketScans::latestScans(int limit)
{
    // The limit is at least 1, so a limit of 0 or less returns the single newest scan.
    return scanRows(QString(), {}, {}, std::max(limit, 1), false);
}

QList<ScanRow> TicketScans::ticketsInPeriod(const QDateTime &from, const QDateTime &before)
{
    // Keeps a ticket only when its latest scan falls in the period. A ticket scanned in the period
    // and again after it does not appear.
    return scanRows(
        QStringLiteral("WHERE s.dt_scan>=:pFrom AND s.dt_scan<:pBefore AND s.ID=(SELECT "
                       "MAX(s2.ID) FROM t_PIn1GzScan s2 WHERE s2.id_doc=s.id_doc AND "
                       "s2.id_str=s.id_str AND s2.item=s.item)"),
        from, before, 0, true);
}

// Listed stages come first with their counts, even when zero, then unlisted ones in order of first
// appearance. Names are matched exactly, case included, unlike stageIndex.
QList<StageCount> TicketScans::countByStage(const QList<ScanRow> &rows) const
{
    QList<StageCount> counts;
    for (const QString &s : m_stages)
        counts << StageCount{s, 0};
    for (const ScanRow &r : rows) {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const StageCount &c) { return c.stage == r.stage; });
        if (it == counts.end())
            counts << StageCount{r.stage, 1};
        else
            ++it->tickets;
    }
    return counts;
}

} // namespace vorlan
