/*
 * Takes whole-database snapshots, compares them and checks the rules the stored data must keep.
 * snapshot turns every table except the two lock tables into sorted row texts, using valueText so
 * that dates and floating-point noise do not show up as changes. differences and sameRowCounts
 * compare two snapshots. integrityFaults asks SQLite to check its file. ruleFaults reports rows
 * whose owner is missing, using kOrphans, then checks order totals, payments and sale documents
 * through orderRules. lockRows lists the lock rows on their own, since snapshots leave them out.
 */
#include "Consistency.h"

#include "data/DataServices.h"
#include "order/OrderTotals.h"
#include "order/PaymentHistory.h"
#include "platform/Money.h"
#include "platform/Prompter.h"
#include "platform/RowList.h"

#include <QDateTime>
#include <QRegularExpression>

namespace vorlan::faults {

namespace {

const QString kLockTable = QStringLiteral("tBlockingSprDoc");
// Who holds each lock row: the machine, the process, since when.
const QString kLockHolderTable = QStringLiteral("t_PIn1GzLockHolder");

// Writes a value as comparable text. NULL becomes "NULL", and any date or time value becomes
// "<date>". Doubles are printed with 15 significant digits, so 0.1+0.2 prints as "0.3" rather than
// with its last binary digit.
QString valueText(const QVariant &v)
{
    // Matches text shaped as YYYY-MM-DD, optionally followed by hours and minutes, seconds and a
    // fraction. Drivers that return dates as strings are then masked too. It is static, so it is
    // built once.
    static const QRegularExpression dateText(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2})?(\\.\\d+)?)?$"));
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return QStringLiteral("<date>");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        break;
    }
    const QString text = v.toString();
    return dateText.match(text).hasMatch() ? QStringLiteral("<date>") : text;
}

// Rows of one statement of a fixed text, each as its values joined; without the column `skip`.
QStringList rowTexts(Connection &db, const QString &sql, const QString &skip = QString())
{
    const RowList rows = loadRows(db, sql);
    // When `skip` is empty, -1 matches no index, so every column is kept.
    const int skipped = skip.isEmpty() ? -1 : rows.fieldIndex(skip);
    QStringList out;
    for (const QVariantList &r : rows.rows) {
        QStringList values;
        for (int i = 0; i < r.size(); ++i)
            if (i != skipped)
                values << valueText(r.at(i));
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// One check for dependent rows. The labels in `what` are paired in order with the columns that
// `sql` selects.
struct OrphanRule
{
    const char *what;            // the row's columns as the text names them, '|' between them
    const char *sql;             // the rows that break it
    const char *table = nullptr; // the rule holds once this table is there (a later stage)
};

// Rows that belong to a row that is not there. The database declares no foreign keys: the
// program deletes dependent rows itself, in the transaction that deletes their owner.
const OrphanRule kOrphans[] = {
    {"order line ID|order", "SELECT ID, id_doc FROM t_PIn1GzZakTpro WHERE id_doc NOT IN (SELECT ID "
                            "FROM t_PIn1GzDocZakaz);"},
    {"material row ID|order",
     "SELECT ID, id_doc FROM t_PIn1GzZakTmat WHERE id_doc NOT IN (SELECT ID FROM "
     "t_PIn1GzDocZakaz);"},
    {"material row ID|line|order of the row|order of the line",
     "SELECT M.ID, M.id_poduct_str, M.id_doc, P.id_doc FROM t_PIn1GzZakTmat M LEFT JOIN "
     "t_PIn1GzZakTpro P ON P.ID=M.id_poduct_str WHERE P.ID IS NULL OR P.id_doc<>M.id_doc;"},
    {"replacement row ID|order", "SELECT ID, id_doc FROM t_PIn1GzZakTZ WHERE id_doc NOT IN "
                                 "(SELECT ID FROM t_PIn1GzDocZakaz);"},
    {"job ticket scan ID|order", "SELECT ID, id_doc FROM t_PIn1GzScan WHERE id_doc NOT IN (SELECT "
                                 "ID FROM t_PIn1GzDocZakaz);"},
    {"payment ID|order", "SELECT ID, idDocZakaz FROM t_PIn1GzHistOPL WHERE idDocZakaz NOT IN "
                         "(SELECT ID FROM t_PIn1GzDocZakaz);"},
    {"condition value row ID|line", "SELECT ID, id_str_prod FROM t_PIn1DUDoc WHERE id_str_prod NOT "
                                    "IN (SELECT ID FROM t_PIn1GzZakTpro);"},
    {"scheme copy ID|order", "SELECT ID, type_mf FROM t_PIn1_MF WHERE type_mf>0 AND type_mf NOT IN "
                             "(SELECT ID FROM t_PIn1GzDocZakaz);"},
    {"scheme row ID|scheme",
     "SELECT ID, id_MF FROM t_PIn1_MF_Tab WHERE id_MF NOT IN (SELECT ID FROM t_PIn1_MF);"},
    {"sale document row ID|document",
     "SELECT ID, id_doc FROM tTabRaschod WHERE id_doc NOT IN (SELECT ID FROM tDocRaschod);"},
    {"order ID|linked sale document",
     "SELECT ID, id_DocReal FROM t_PIn1GzDocZakaz WHERE id_DocReal>0 AND id_DocReal NOT IN "
     "(SELECT ID FROM tDocRaschod);"},
    {"lock holder row ID|element|kind|record",
     "SELECT H.ID, H.kodTypeElementa, H.kodTypeSprDoc, H.id_sprdoc FROM t_PIn1GzLockHolder H "
     "LEFT JOIN tBlockingSprDoc B ON B.kodTypeElementa=H.kodTypeElementa AND "
     "B.kodTypeSprDoc=H.kodTypeSprDoc AND B.id_sprdoc=H.id_sprdoc WHERE B.kodTypeElementa IS "
     "NULL;",
     "t_PIn1GzLockHolder"},
};

// Prints an amount held in kopecks with exactly two decimals for fault messages.
QString kopecksText(qint64 k)
{
    return QString::number(fromKopecks(k), 'f', 2);
}

// Recomputes each order's total from its lines, installation, discount and discount mode, and
// compares it with the stored total. It compares the stored paid amount with the payment history,
// and the linked sale document's paid amount with the order's. Orders whose linked sale document
// is not posted are queued for the editor check below.
void orderRules(Connection &db, const OrderSettings &settings, QStringList &faults)
{
    const RowList orders = loadRows(
        db, QStringLiteral("SELECT Z.ID, Z.summadoc, Z.skidka, Z.ModeCalcSkd, Z.SumOplata, "
                           "Z.id_DocReal, R.SumOplata, R.fl_proved FROM t_PIn1GzDocZakaz Z LEFT "
                           "JOIN tDocRaschod R ON R.ID=Z.id_DocReal ORDER BY Z.ID;"));
    QList<qint64> saleToCheck;
    for (const QVariantList &r : orders.rows) {
        // Columns by index: 0 ID, 1 total, 2 discount, 3 discount mode, 4 paid, 5 sale document
        // ID, 6 its paid amount, 7 its posted flag.
        const qint64 id = r.at(0).toLongLong();
        const OrderLineSums sums = orderLineSums(db, id);
        // The comparison is done in whole kopecks, so totals that differ only by floating-point
        // rounding still agree.
        const qint64 total = toKopecks(orderTotalAfterDiscount(
            sums.lines, sums.installation, r.at(2).toDouble(), r.at(3).toInt() == 1));
        if (toKopecks(r.at(1).toDouble()) != total)
            faults << QStringLiteral("order %1 stores the total %2, its lines give %3")
                          .arg(id)
                          .arg(kopecksText(toKopecks(r.at(1).toDouble())), kopecksText(total));
        const qint64 paid = toKopecks(r.at(4).toDouble());
        const qint64 history = PaymentHistory::summary(db, id).kopecks;
        if (paid != history)
            faults << QStringLiteral("order %1 stores the paid amount %2, its payments sum %3")
                          .arg(id)
                          .arg(kopecksText(paid), kopecksText(history));
        const qint64 sale = r.at(5).toLongLong();
        // Column 6 is NULL when the join finds no sale document. The kOrphans rule reports that
        // case, so no amount is compared here.
        if (sale > 0 && !r.at(6).isNull() && toKopecks(r.at(6).toDouble()) != paid)
            faults << QStringLiteral("sale document %1 of order %2 stores the paid amount %3, the "
                                     "order %4")
                          .arg(sale)
                          .arg(id)
                          .arg(kopecksText(toKopecks(r.at(6).toDouble())), kopecksText(paid));
        // Only a sale document that exists and has a posted flag of 0 is checked again through the
        // editor.
        if (sale > 0 && !r.at(7).isNull() && r.at(7).toInt() == 0)
            saleToCheck << id;
    }
    // The order window's own test of its sale document, on the order loaded as the window loads
    // it; the load's lock goes with the transaction, which is rolled back.
    for (const qint64 id : saleToCheck) {
        // Never committed, so everything the load writes or locks is undone when tx goes out of
        // scope.
        Transaction tx(db);
        DataServices services(db, settings.userId);
        // Collects any questions the load would ask instead of showing them, so the check runs
        // without a user.
        CollectingPrompter quiet;
        OrderEditor doc(services, quiet, settings);
        doc.load(id);
        // An order that does not load, or whose out-of-date test gives no answer, is not reported.
        if (doc.loaded() && doc.saleDocumentOutOfDate().value_or(false))
            faults
                << QStringLiteral("the sale document of order %1 disagrees with the order").arg(id);
    }
}

} // namespace

Snapshot snapshot(Connection &db)
{
    // A PostgreSQL sequence hands its numbers out outside any transaction: an insert rolled
    // back (the order window's load works its lines out and the reading is rolled back) uses
    // some up, as many as the plan of a statement draws. There rows compare without their own
    // ID; the columns that refer to rows stay.
    const QString ownId = db.engine() == Engine::PostgreSQL ? QStringLiteral("ID") : QString();
    Snapshot s;
    // Lock rows come and go as desks open records, so they are not compared here. lockRows reports
    // them separately.
    for (const QString &table : db.tableNames()) {
        if (table.compare(kLockTable, Qt::CaseInsensitive) == 0
            || table.compare(kLockHolderTable, Qt::CaseInsensitive) == 0)
            continue;
        // The names come from the database's own listing.
        QStringList rows = rowTexts(db, QStringLiteral("SELECT * FROM %1;").arg(table), ownId);
        // Sorting makes two snapshots equal whatever order the engine returns the rows in.
        rows.sort();
        s.tables.insert(table, rows);
    }
    return s;
}

// Lists each table that is present in only one snapshot or whose rows differ. The example row is
// the first row of a that b lacks (+), otherwise the first row of b that a lacks (-). If the
// tables differ only in how often a row repeats, for example [r, r] against [r], the example is
// left empty.
QStringList differences(const Snapshot &a, const Snapshot &b)
{
    QStringList out;
    QStringList names = a.tables.keys() + b.tables.keys();
    names.removeDuplicates();
    names.sort();
    for (const QString &name : names) {
        if (!a.tables.contains(name) || !b.tables.contains(name)) {
            out << QStringLiteral("%1 only in the %2")
                       .arg(name, a.tables.contains(name) ? QStringLiteral("first")
                                                          : QStringLiteral("second"));
            continue;
        }
        const QStringList &x = a.tables.value(name);
        const QStringList &y = b.tables.value(name);
        if (x == y)
            continue;
        QString example;
        for (const QString &row : x)
            if (!y.contains(row)) {
                example = QStringLiteral("+[%1]").arg(row);
                break;
            }
        if (example.isEmpty())
            for (const QString &row : y)
                if (!x.contains(row)) {
                    example = QStringLiteral("-[%1]").arg(row);
                    break;
                }
        out << QStringLiteral("%1 (%2 rows against %3: %4)")
                   .arg(name)
                   .arg(x.size())
                   .arg(y.size())
                   .arg(example);
    }
    return out;
}

// Compares only the table names, in the order keys() gives them, and the row counts; the contents
// of the rows are not compared.
bool sameRowCounts(const Snapshot &a, const Snapshot &b)
{
    if (a.tables.keys() != b.tables.keys())
        return false;
    for (auto it = a.tables.cbegin(); it != a.tables.cend(); ++it)
        if (it.value().size() != b.tables.value(it.key()).size())
            return false;
    return true;
}

QStringList integrityFaults(Connection &db)
{
    // PostgreSQL has no file-level check here, so it always reports nothing.
    if (db.engine() != Engine::SQLite)
        return {};
    QStringList faults = rowTexts(db, QStringLiteral("PRAGMA integrity_check;"));
    if (faults == QStringList{QStringLiteral("ok")})
        return {};
    return faults;
}

QStringList ruleFaults(Connection &db, const OrderSettings &settings)
{
    QStringList faults;
    const QStringList tables = db.tableNames();
    if (!tables.contains(QStringLiteral("t_PIn1GzDocZakaz"))
        || !tables.contains(QStringLiteral("t_PIn1GzScan")))
        return faults; // no database, or its module tables not yet brought up to date
    for (const OrphanRule &rule : kOrphans) {
        // A rule tied to a later stage's table is skipped until that table exists.
        if (rule.table && !tables.contains(QString::fromUtf8(rule.table)))
            continue;
        const QStringList what = QString::fromUtf8(rule.what).split(QLatin1Char('|'));
        const RowList rows = loadRows(db, QString::fromUtf8(rule.sql));
        for (const QVariantList &r : rows.rows) {
            QStringList parts;
            // Labels and columns are paired up to the shorter of the two lists. A row (12, 40)
            // under "payment ID|order" gives "payment ID 12, order 40".
            for (int i = 0; i < r.size() && i < what.size(); ++i)
                parts << what.at(i) + QLatin1Char(' ') + valueText(r.at(i));
            faults << QStringLiteral("%1: what it belongs to is not there")
                          .arg(parts.join(QStringLiteral(", ")));
        }
    }
    orderRules(db, settings, faults);
    // Sorted so that two runs give the same list whatever order the rules and rows came in.
    faults.sort();
    return faults;
}

// Lists each lock row as element:kind:record, for example "1:2:7". A database without the lock
// table gives an empty list.
QStringList lockRows(Connection &db)
{
    if (!db.tableNames().contains(kLockTable))
        return {};
    const RowList rows
        = loadRows(db, QStringLiteral("SELECT kodTypeElementa, kodTypeSprDoc, id_sprdoc FROM %1;")
                           .arg(kLockTable));
    QStringList out;
    for (const QVariantList &r : rows.rows)
        out << QStringLiteral("%1:%2:%3")
                   .arg(r.at(0).toLongLong())
                   .arg(r.at(1).toLongLong())
                   .arg(r.at(2).toLongLong());
    out.sort();
    return out;
}

} // namespace vorlan::faults
