/*
 * Carries out the shared database chores that DataServices.h declares: reading and writing host
 * parameters, MAX + 1 codes and document numbers, stock, reservation and price look-ups, the price
 * write, the action log and the user's default elements, plus free helpers for table names,
 * barcodes, comparison operators and SQL lists. ReadParam stores in m_paramMissing whether the
 * parameter row was found, and WriteParam reads that flag to choose between INSERT and UPDATE. The
 * steps that test a row and then write it take a named lock through lockName inside a Transaction,
 * so the test and the write happen as one step.
 */
#include "data/DataServices.h"
#include "platform/TextWidth.h"

#include <cmath>

namespace vorlan {

namespace {
// The same placeholder name appears in the condition NextDocNumber builds and in the bind in
// maxPlusOne, so the two must stay equal.
const QString kDateStart = QStringLiteral(":pDateSTART");
} // namespace

// Picks the tParApl column that a parameter code is stored in: the listed codes use snachInt, code
// 4 uses snachDT, and every other code, including unknown ones, uses snachStr.
ParamColumn paramColumn(int code)
{
    switch (code) {
    case 2:
    case 3:
    case 15:
    case 18:
    case 19:
    case 24:
    case 30:
    case 31:
    case 32:
    case 33:
    case 40:
    case 41:
    case 42:
    case 100:
    case 101:
        return ParamColumn::Int;
    case 4:
        return ParamColumn::DateTime;
    default:
        return ParamColumn::Str;
    }
}

QVariant DataServices::ReadParam(int code)
{
    Query q = m_db.query(QStringLiteral("SELECT * FROM tParApl WHERE (ParKod=:pParKod);"));
    q.bindInt(QStringLiteral(":pParKod"), code);
    q.exec();
    // A missing row gives an integer 0, not the column's type, and sets the flag that WriteParam
    // reads.
    if (!q.next()) {
        m_paramMissing = true;
        return QVariant(0);
    }
    m_paramMissing = false;
    switch (paramColumn(code)) {
    case ParamColumn::Int:
        // Integer codes come back as a double, and a NULL value comes back as 0.0.
        return q.isNull(QStringLiteral("snachInt")) ? 0.0 : q.toDouble(QStringLiteral("snachInt"));
    case ParamColumn::DateTime:
        return q.isNull(QStringLiteral("snachDT")) ? QDateTime(QDate(1899, 12, 30), QTime(0, 0))
                                                   : q.toDateTime(QStringLiteral("snachDT"));
    case ParamColumn::Str:
        return q.toText(QStringLiteral("snachStr"));
    }
    return {};
}

qint64 DataServices::ReadParamInt(int code)
{
    const QVariant v = ReadParam(code);
    // A double is rounded to the nearest integer, so 2.5 gives 3. The integer 0 of a missing row
    // and text that is not a number both end up as 0.
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

void DataServices::WriteParam(int code, const QVariant &value)
{
    // The test for the row and the write are one step: two desks never both insert it.
    Transaction tx(m_db);
    m_db.lockName(QStringLiteral("tParApl:%1").arg(code));
    // Runs after the lock is taken so that m_paramMissing describes the row as it is now. Only the
    // flag is used; the value that is read is thrown away.
    ReadParam(code);
    QString columnPiece, valuePiece, setPiece;
    switch (paramColumn(code)) {
    case ParamColumn::Int:
        columnPiece = QStringLiteral("snachInt, ");
        valuePiece = QStringLiteral(":pInt, ");
        setPiece = QStringLiteral("snachInt=:pInt, ");
        break;
    case ParamColumn::DateTime:
        columnPiece = QStringLiteral("snachDT, ");
        valuePiece = QStringLiteral(":pDateTimeDoc, ");
        setPiece = QStringLiteral("snachDT=:pDateTimeDoc, ");
        break;
    case ParamColumn::Str:
        columnPiece = QStringLiteral("snachStr, ");
        valuePiece = QStringLiteral(":pStr, ");
        setPiece = QStringLiteral("snachStr=:pStr, ");
        break;
    }
    // For code 42, which is an Int code, with no row yet, this gives "INSERT INTO tParApl (ParKod,
    // snachInt) VALUES (:pParKod, :pInt);".
    const QString sql
        = m_paramMissing ? QStringLiteral("INSERT INTO tParApl (ParKod, %1) VALUES (:pParKod, %2);")
                               .arg(closeList(columnPiece), closeList(valuePiece))
                         : QStringLiteral("UPDATE tParApl SET %1 WHERE ParKod=:pParKod;")
                               .arg(closeList(setPiece));
    Query q = m_db.query(sql);
    q.bindInt(QStringLiteral(":pParKod"), code);
    // Binds only the placeholder that the chosen column pieces put into the SQL, converting the
    // value to that column's type.
    switch (paramColumn(code)) {
    case ParamColumn::Int:
        q.bindDouble(QStringLiteral(":pInt"), value.toDouble());
        break;
    case ParamColumn::DateTime:
        q.bindDateTime(QStringLiteral(":pDateTimeDoc"), value.toDateTime());
        break;
    case ParamColumn::Str:
        q.bindText(QStringLiteral(":pStr"), value.toString());
        break;
    }
    q.exec();
    q.finish();
    tx.commit();
}

qint64 DataServices::maxPlusOne(const QString &table, const QString &column,
                                const QString &condition, const QDateTime &from)
{
    // PostgreSQL lets two transactions read the same MAX: the one that writes the value holds
    // the table's number until it ends. SQLite needs nothing more: its transaction holds the
    // database's write lock from BEGIN, so no other desk reads between this MAX and the insert.
    if (m_db.transactionDepth() > 0)
        m_db.lockName(QStringLiteral("next:%1.%2").arg(table, column));
    // A non-empty condition is appended as it stands after the table name, and it must contain the
    // kDateStart placeholder, because that placeholder is bound whenever the condition is not
    // empty.
    Query q = m_db.query(QStringLiteral("SELECT MAX(%1) FROM %2%3;").arg(column, table, condition));
    if (!condition.isEmpty())
        q.bindDateTime(kDateStart, from);
    q.exec();
    // A query that returns no row gives 1, the first code.
    if (!q.next())
        return 1;
    return q.toInt(0) + 1;
}

qint64 DataServices::NextProductCode()
{
    return maxPlusOne(QStringLiteral("t_PIn1Product"), QStringLiteral("kod"));
}

qint64 DataServices::NextCode(int kind)
{
    switch (kind) {
    case KindWarehouses:
        return maxPlusOne(QStringLiteral("tSklad"), QStringLiteral("kod"));
    case KindGoods:
        return maxPlusOne(QStringLiteral("tTovar"), QStringLiteral("kod"));
    case KindCounterparties:
        return maxPlusOne(QStringLiteral("tKontra"), QStringLiteral("kod"));
    case KindSchemes:
        return maxPlusOne(QStringLiteral("t_PIn1_MF"), QStringLiteral("kod"));
    default:
        throw DbError(QStringLiteral("Неизвестный вид справочника: %1").arg(kind));
    }
}

qint64 DataServices::NextGroupCode(int kind)
{
    switch (kind) {
    case KindGoods:
        return maxPlusOne(QStringLiteral("tGroupTovar"), QStringLiteral("kod"));
    case KindCounterparties:
        return maxPlusOne(QStringLiteral("tGroupKontra"), QStringLiteral("kod"));
    default:
        throw DbError(QStringLiteral("Неизвестный вид справочника: %1").arg(kind));
    }
}

qint64 DataServices::NextDocNumber(int kind, const QDate &today)
{
    const QString table = DocTableName(kind);
    if (table.isEmpty())
        throw DbError(QStringLiteral("Неизвестный вид документа: %1").arg(kind));
    bool byYear = false;
    // Only orders can restart their numbering each year, and only when parameter 42 reads as 1.
    if (kind == DocOrder)
        byYear = ReadParamInt(42) == 1;
    if (!byYear)
        return maxPlusOne(table, QStringLiteral("numdoc"));
    // With yearly numbering only the documents dated from 1 January of today's year count. If this
    // year's orders go up to number 14, the next one is 15, whatever higher numbers earlier years
    // reached.
    return maxPlusOne(table, QStringLiteral("numdoc"),
                      QStringLiteral(" WHERE dt_doc>=") + kDateStart,
                      QDate(today.year(), 1, 1).startOfDay());
}

double DataServices::StockBalance(qint64 goods, qint64 warehouse, const QDateTime &when)
{
    // A goods ID of zero or below gives 0 without running a query.
    if (goods <= 0)
        return 0;
    // A warehouse of zero or below drops the warehouse condition, so the balance covers every
    // warehouse.
    const QString sklad = warehouse > 0 ? QStringLiteral("(id_sklad=:pSklad) AND ") : QString();
    Query q = m_db.query(QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigToROL WHERE "
                                        "((dt_record<=:pDateEnd) AND %1(id_tovar=:pTovar));")
                             .arg(sklad));
    q.bindDateTime(QStringLiteral(":pDateEnd"), when);
    if (warehouse > 0)
        q.bindInt(QStringLiteral(":pSklad"), warehouse);
    q.bindInt(QStringLiteral(":pTovar"), goods);
    q.exec();
    return q.next() ? q.toDouble(0) : 0.0;
}

double DataServices::ReservedQty(qint64 goods, const QDateTime &when)
{
    if (goods <= 0)
        return 0;
    // Sums every reservation record of the goods dated up to and including the given moment.
    Query q = m_db.query(QStringLiteral("SELECT SUM(kolvo) FROM tRegReservTov WHERE "
                                        "((dt_record<=:pDateRec) AND (id_tovar=:pTovar));"));
    q.bindDateTime(QStringLiteral(":pDateRec"), when);
    q.bindInt(QStringLiteral(":pTovar"), goods);
    q.exec();
    return q.next() ? q.toDouble(0) : 0.0;
}

double DataServices::GetPrice(qint64 goods, qint64 priceType, const QDateTime &when)
{
    // Returns the price of the latest DateSet that is not after the moment. With rows dated the
    // 1st and the 10th, a moment on the 5th returns the price set on the 1st. With no row at or
    // before the moment the result is 0.
    Query q = m_db.query(QStringLiteral("SELECT DateSet, Cena FROM tCena WHERE ((DateSet<=:pDate) "
                                        "AND (Id_Tovar=:pTovar) AND (Id_TypeCen=:pTypeCen)) "
                                        "ORDER BY DateSet DESC;"));
    q.bindDateTime(QStringLiteral(":pDate"), when);
    q.bindInt(QStringLiteral(":pTovar"), goods);
    q.bindInt(QStringLiteral(":pTypeCen"), priceType);
    q.exec();
    const double price = q.next() ? q.toDouble(1) : 0.0;
    q.finish();
    return price;
}

void DataServices::SetPrice(qint64 goods, qint64 priceType, double price, const QDateTime &when)
{
    // Only the date part counts, so two writes on the same day with different times update the
    // same row.
    const QDate day = when.date();
    // One price per goods, type and day: the look-up and the write are one step.
    Transaction tx(m_db);
    m_db.lockName(QStringLiteral("tCena:%1:%2").arg(goods).arg(priceType));
    Query find = m_db.query(QStringLiteral("SELECT ID FROM tCena WHERE ((DateSet=:pDate) AND "
                                           "(Id_Tovar=:pTovar) AND (Id_TypeCen=:pTypeCen));"));
    find.bindDate(QStringLiteral(":pDate"), day);
    find.bindInt(QStringLiteral(":pTovar"), goods);
    find.bindInt(QStringLiteral(":pTypeCen"), priceType);
    find.exec();
    if (find.next()) {
        const qint64 id = find.toInt(0);
        // The look-up query is finished before the update or the insert is prepared on the same
        // connection.
        find.finish();
        Query upd = m_db.query(QStringLiteral("UPDATE tCena SET Cena=:pCena WHERE ID=:pID;"));
        upd.bindDouble(QStringLiteral(":pCena"), price);
        upd.bindInt(QStringLiteral(":pID"), id);
        upd.exec();
    } else {
        find.finish();
        Query ins
            = m_db.query(QStringLiteral("INSERT INTO tCena (Id_TypeCen, Id_Tovar, DateSet, Cena) "
                                        "VALUES (:pTypeCen, :pTovar, :pDate, :pCena);"));
        ins.bindInt(QStringLiteral(":pTypeCen"), priceType);
        ins.bindInt(QStringLiteral(":pTovar"), goods);
        ins.bindDate(QStringLiteral(":pDate"), day);
        ins.bindDouble(QStringLiteral(":pCena"), price);
        ins.exec();
    }
    tx.commit();
}

void DataServices::LogUserAction(int action, qint64 intCode, const QString &text,
                                 const QString &strCode)
{
    // Stamps each log row with the current time and m_userId. Both texts are passed through
    // leftCharacters with a limit of 250.
    Query q = m_db.query(QStringLiteral(
        "INSERT INTO tListActionUsers (dt_action, id_user, kod_action, ActionStr, kod_INT, kod_STR)"
        " VALUES (:pDTAction, :pID_user, :pKodAction, :pActionStr, :pKodINT, :pKodSTR);"));
    q.bindDateTime(QStringLiteral(":pDTAction"), QDateTime::currentDateTime());
    q.bindInt(QStringLiteral(":pID_user"), m_userId);
    q.bindInt(QStringLiteral(":pKodAction"), action);
    q.bindText(QStringLiteral(":pActionStr"), leftCharacters(text, 250));
    q.bindInt(QStringLiteral(":pKodINT"), intCode);
    q.bindText(QStringLiteral(":pKodSTR"), leftCharacters(strCode, 250));
    q.exec();
}

DefaultElement DataServices::GetDefaultElement(qint64 user, int element)
{
    DefaultElement result;
    Query q = m_db.query(QStringLiteral("SELECT Id_def_Element FROM tDefOptions WHERE "
                                        "((Id_user=:pUser) AND (Kod_Element=:pElement));"));
    q.bindInt(QStringLiteral(":pUser"), user);
    q.bindInt(QStringLiteral(":pElement"), element);
    q.exec();
    const bool found = q.next();
    // A missing tDefOptions row leaves the ID at 0 and the name empty.
    if (found)
        result.ID = q.toInt(0);
    q.finish();
    if (!found)
        return result;
    QString table;
    // Element codes that share a case read the same table. A code with no case here, such as 9,
    // returns the stored ID without a name.
    switch (element) {
    case 1:
    case 2:
        table = QStringLiteral("tSklad");
        break;
    case 3:
    case 7:
        table = QStringLiteral("tKontra");
        break;
    case 4:
    case 8:
        table = QStringLiteral("tProect");
        break;
    case 5:
    case 6:
        table = QStringLiteral("tTypeCena");
        break;
    default:
        return result;
    }
    // The table comes from the fixed list above; the ID is bound.
    Query n = m_db.query(QStringLiteral("SELECT Name FROM %1 WHERE ID=:pID;").arg(table));
    n.bindInt(QStringLiteral(":pID"), result.ID);
    n.exec();
    // An ID whose row has gone from the named table is reported as 0.
    if (!n.next())
        result.ID = 0;
    else
        result.Name = leftCharacters(n.toText(0), 250);
    return result;
}

// Maps a document kind to its header table. Any other kind gives an empty name, and NextDocNumber
// throws on an empty name.
QString DocTableName(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("tDocPrichod");
    case 2:
        return QStringLiteral("tDocPerem");
    case 3:
        return QStringLiteral("tDocSpisan");
    case 4:
        return QStringLiteral("tDocRaschod");
    case 5:
        return QStringLiteral("tDocReserv");
    case 6:
        return QStringLiteral("tDocVipBank");
    case 7:
        return QStringLiteral("tDocKasOrder");
    case 8:
        return QStringLiteral("tDocVzrPost");
    case 9:
        return QStringLiteral("tDocPP");
    case 50:
        return QStringLiteral("t_PIn1GzDocZakaz");
    default:
        return {};
    }
}

// Maps a document kind to its line table. Kinds 6, 7, 9 and 50 have no line table here and give an
// empty name, like unknown kinds.
QString DocTabTableName(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("tTabPrichod");
    case 2:
        return QStringLiteral("tTabPerem");
    case 3:
        return QStringLiteral("tTabSpisanie");
    case 4:
        return QStringLiteral("tTabRaschod");
    case 5:
        return QStringLiteral("tTabReserv");
    case 8:
        return QStringLiteral("tTabVzrPost");
    default:
        return {};
    }
}

QString MakeBarcode(qint64 code, qint64 sub)
{
    // Each number is cut to its leading digits and padded with zeros on the left: 8 digits for the
    // code and 3 for the sub-code.
    const QString a = QString::number(code).left(8).rightJustified(8, QLatin1Char('0'));
    const QString b = QString::number(sub).left(3).rightJustified(3, QLatin1Char('0'));
    const QString digits = QStringLiteral("2") + a + b;
    int odd = 0, even = 0;
    for (int i = 0; i < 12; ++i)
        (i % 2 == 0 ? odd : even) += digits.at(i).digitValue();
    // Digits at even positions count once and digits at odd positions count three times. For code
    // 7 and sub-code 0 the digits are "200000007000", the sum is 2 + 7 = 9, and the check digit 1
    // gives "2000000070001".
    const int r = (odd + 3 * even) % 10;
    return digits + QString::number(r == 0 ? 0 : 10 - r);
}

QString closeList(QString pieces)
{
    // Drops the trailing ", " of the last piece. An empty string stays empty.
    pieces.chop(2);
    return pieces;
}

QString CompareOpText(int code)
{
    // Codes 1 to 5 become the operators <, >, =, <= and >=; any other code gives an empty string.
    switch (code) {
    case 1:
        return QStringLiteral("<");
    case 2:
        return QStringLiteral(">");
    case 3:
        return QStringLiteral("=");
    case 4:
        return QStringLiteral("<=");
    case 5:
        return QStringLiteral(">=");
    default:
        return {};
    }
}

qint64 DataServices::ProposedStornoService()
{
    // Reads every service (vid_nom 1) in ID order and matches the name in C++. Leading spaces are
    // trimmed first, and Qt's case-insensitive comparison also covers Cyrillic letters.
    Query q
        = m_db.query(QStringLiteral("SELECT ID, name FROM tTovar WHERE vid_nom=1 ORDER BY ID;"));
    q.exec();
    qint64 found = 0;
    // The loop stops at the first match, so the service with the lowest ID wins.
    while (!found && q.next()) {
        if (q.toText(1).trimmed().startsWith(QStringLiteral("сторн"), Qt::CaseInsensitive))
            found = q.toInt(0);
    }
    q.finish();
    return found;
}

} // namespace vorlan
