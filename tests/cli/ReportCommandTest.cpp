/*
 * Runs the report command from the command line in two ways. ReportCommandTest uses the demo
 * database of each engine and checks only refusals: malformed arguments give code 2 with the usage
 * text, a forbidden report or a missing row gives code 1, and neither writes a file.
 * ReportReadBackTest writes its own orders, lines, materials, payments and sale documents into a
 * fresh database, then runs a report into a PDF or a workbook. It reads the file back as text,
 * through pdfText or unzip, and lineWith and inOrder look for the expected lines and sequences.
 */
#include "CliDemoTest.h"

#include "support/TestApplication.h"

#include "report_engine/EngineTestSupport.h"
#include "reports/ReportFixture.h"

#include "report_engine/DefaultReportProjects.h"
#include "reports/ProductionReport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>

namespace vorlan::test {
namespace {

// The demo database of one engine (user 1 the administrator, level 1; user 2 a manager,
// level 2); the commands run on it as a separate program would, with a host directory of their
// own (VORLAN_HOME) where the report projects are installed.
class ReportCommandTest : public CliDemoTest
{
protected:
    // The base SetUp runs first; when it skips the engine, the application is not set up at all.
    void SetUp() override
    {
        CliDemoTest::SetUp();
        if (IsSkipped())
            return;
        testApplication();
    }

    // Every output path lies in m_out, a temporary directory removed together with the fixture.
    QString file(const char *name) const { return m_out.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_out;
};

// Each list must end with code 2 and the report usage text on standard error, and none may create
// the PDF. The cases include a missing or unknown report kind, a missing or non-numeric ID, and no
// output file or two of them. They also include a reversed period, a date not in year-month-day
// form, a non-numeric counterparty, and several production option combinations.
TEST_P(ReportCommandTest, WrongArgumentsAreUsageErrors)
{
    const QString pdf = file("r.pdf");
    const QStringList period{"--from", "2026-03-01", "--to", "2026-03-31"};
    const QList<QStringList> cases = {
        {"report"},
        {"report", "stock"},
        {"report", "order", "--pdf", pdf},
        {"report", "order", "abc", "--pdf", pdf},
        {"report", "order", "1"},
        {"report", "tickets", "--pdf", pdf},
        {"report", "tickets", "1"},
        {"report", "tickets", "1", "--page", "a5", "--pdf", pdf},
        {"report", "tickets", "0", "--pdf", pdf},
        {"report", "payments", "--from", "2026-03-01", "--pdf", pdf},
        {"report", "payments", "--from", "2026-03-31", "--to", "2026-03-01", "--pdf", pdf},
        {"report", "payments", "--from", "1 марта", "--to", "2026-03-31", "--pdf", pdf},
        QStringList{"report", "payments", "--type", "2", "--pdf", pdf} + period,
        QStringList{"report", "payments"} + period,
        QStringList{"report", "payments", "--pdf", pdf, "--xlsx", file("r.xlsx")} + period,
        QStringList{"report", "payments", "--counterparty", "x", "--pdf", pdf} + period,
        QStringList{"report", "production", "--by-projects", "--profit", "--pdf", pdf} + period,
        QStringList{"report", "production", "--by-projects", "--posted", "--pdf", pdf} + period,
        QStringList{"report", "production", "--by-projects", "--sale-dates", "--pdf", pdf} + period,
        QStringList{"report", "production", "--by-projects", "--project", "1", "--pdf", pdf}
            + period,
        QStringList{"report", "production", "--margin", "--pdf", pdf} + period,
    };
    for (const QStringList &args : cases) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString() << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, QStringLiteral("vorlan report"))) << r.err;
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_P(ReportCommandTest, RefusalsAndMissingRowsFailWithoutAFile)
{
    const QString pdf = file("r.pdf");
    const QStringList period{"--from", "2026-03-01", "--to", "2026-03-31", "--pdf", pdf};
    // The manager is the demo user with level 2; the profit report is refused to them with the
    // message ProductionReport defines.
    const qint64 manager
        = scalar(QStringLiteral("SELECT ID FROM tUser WHERE UserLevel=2;")).toLongLong();
    ASSERT_GT(manager, 0);
    CliRun r = run(QStringList{"--db", m_database->target(), "--user", QString::number(manager),
                               "report", "production", "--profit"}
                   + period);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, ProductionReport::kProfitRefused)) << r.err;

    // Each missing order, counterparty or project fails with code 1 and its own message, and the
    // PDF is never created.
    r = cli(QStringList{"report", "order", "999999", "--pdf", pdf});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, QStringLiteral("заказ 999999 не найден"))) << r.err;
    r = cli(QStringList{"report", "payments", "--counterparty", "999999"} + period);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, QStringLiteral("контрагент 999999 не найден"))) << r.err;
    r = cli(QStringList{"report", "production", "--project", "999999"} + period);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, QStringLiteral("проект 999999 не найден"))) << r.err;
    EXPECT_FALSE(QFile::exists(pdf));
}

// Orders, payments and sale documents written by hand into a fresh database; each report is
// run by the command line into a PDF file or a workbook and read back as text.
class ReportReadBackTest : public ReportFixture
{
protected:
    // The services are reset before the connection they were built on, then both are made again on
    // a shared connection.
    void SetUp() override
    {
        ReportFixture::SetUp();
        if (IsSkipped())
            return;
        testApplication();
        // The command opens the database as another desk would, so this one shares it.
        m_services.reset();
        m_db.reset();
        m_db = m_database->open(ShareMode::Shared);
        m_services = std::make_unique<DataServices>(*m_db, 1);
    }

    CliRun cli(const QStringList &args)
    {
        return run(QStringList{"--db", m_database->target(), "report"} + args);
    }
    // The report the arguments ask for as a new PDF file, read back: each line with its runs
    // of spaces made one.
    QString pdf(const QStringList &args)
    {
        // Numbered names give each call a fresh file, r1.pdf, r2.pdf and so on. simplified trims
        // each line and turns every run of whitespace into one space, so "  Total   900 " becomes
        // "Total 900", and blank lines are then dropped. The exit code is only an EXPECT, so a
        // failed run still goes on to read the path.
        const QString path = m_out.filePath(QStringLiteral("r%1.pdf").arg(++m_files));
        const CliRun r = cli(args + QStringList{"--pdf", path});
        EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << "\n" << r.err;
        QStringList lines = pdfText(path).split(QLatin1Char('\n'));
        for (QString &l : lines)
            l = l.simplified();
        lines.removeAll(QString());
        return lines.join(QLatin1Char('\n'));
    }
    // The first line of the text that holds every part, or "" when none does.
    static QString lineWith(const QString &text, const QStringList &parts)
    {
        for (const QString &l : text.split(QLatin1Char('\n'))) {
            if (std::all_of(parts.begin(), parts.end(),
                            [&](const QString &p) { return l.contains(p); }))
                return l;
        }
        return {};
    }
    // True when the parts appear in the text one after the other, in this order.
    static bool inOrder(const QString &text, const QStringList &parts)
    {
        // Each search starts just after the end of the previous match, so the parts may not
        // overlap. In the text "ab", the parts "ab" then "b" give false, because the search for
        // "b" starts at position 2.
        qsizetype at = 0;
        for (const QString &p : parts) {
            at = text.indexOf(p, at);
            if (at < 0)
                return false;
            at += p.size();
        }
        return true;
    }

    qint64 product(const QString &name, int kod)
    {
        Query q = db().insertQuery(
            QStringLiteral("INSERT INTO t_PIn1Product (Kod, Name) VALUES (:pK, :pN);"));
        q.bindInt(QStringLiteral(":pK"), kod).bindText(QStringLiteral(":pN"), name);
        return q.execInsert();
    }
    qint64 productLine(qint64 order, qint64 productId, double summa)
    {
        // Every line gets the same width 120, height 150 and quantity 1, no installation price and
        // fl_auto 0; the given amount is both its price and its sum.
        Query q = db().insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, a_param, b_param, kolvo, cena, "
            "summa, cena_ustanov, fl_auto, id_schema) VALUES (:pD, :pP, 120, 150, 1, :pS, :pS, "
            "0, 0, 0);"));
        q.bindInt(QStringLiteral(":pD"), order)
            .bindInt(QStringLiteral(":pP"), productId)
            .bindDouble(QStringLiteral(":pS"), summa);
        return q.execInsert();
    }
    void materialRow(qint64 order, qint64 line, const QString &goods, qint64 unit, double kolvo)
    {
        // A new goods record is written for each material row, with codes 501, 502 and so on from
        // m_goods, so no two rows share a code. Every row gets price 10, sum 10 and type_calc 0.
        Query g = db().insertQuery(
            QStringLiteral("INSERT INTO tTovar (kod, name, id_bas_ei) VALUES (:pK, :pN, :pU);"));
        g.bindInt(QStringLiteral(":pK"), 500 + ++m_goods)
            .bindText(QStringLiteral(":pN"), goods)
            .bindInt(QStringLiteral(":pU"), unit);
        const qint64 goodsId = g.execInsert();
        Query q = db().query(QStringLiteral(
            "INSERT INTO t_PIn1GzZakTmat (id_doc, id_poduct_str, id_tovar, kolvo, cena, summa, "
            "type_calc) VALUES (:pD, :pL, :pT, :pK, 10, 10, 0);"));
        q.bindInt(QStringLiteral(":pD"), order)
            .bindInt(QStringLiteral(":pL"), line)
            .bindInt(QStringLiteral(":pT"), goodsId)
            .bindDouble(QStringLiteral(":pK"), kolvo);
        q.exec();
    }
    void exec(const QString &sql) { db().execute(sql); }

    // The host folder the command's report projects come from.
    HostHome m_home;
    QTemporaryDir m_out;
    int m_files = 0;
    int m_goods = 0;
};

TEST_P(ReportReadBackTest, OrderFormShowsDiscountPaymentDebtAndTheAdditionalInformation)
{
    SKIP_WITHOUT_PDF_TOOLS();
    const qint64 roller = product(QStringLiteral("Рулонная штора"), 11);
    // The additional information mixes \r\n and \n line ends; the form must still show the three
    // points as separate lines in order, before the signature line.
    Query info = db().query(
        QStringLiteral("INSERT INTO t_PIn1GzPARAM (NumParam, MemoData) VALUES (1, :pTXT);"));
    info.bindText(QStringLiteral(":pTXT"),
                  QStringLiteral("1) Замер бесплатно.\r\n2) Срок "
                                 "изготовления 5 дней.\n3) Гарантия год."));
    info.exec();

    struct Case
    {
        double discount, paid;
        QStringList shown, absent;
    };
    // A 10 % discount on a line of 1000 shows the amount before discount, a discount of 100, 900
    // to pay and 900 owed. No discount with 1000 paid leaves the discount lines out and nothing
    // owed.
    const Case cases[] = {
        {10,
         0,
         {"Сумма без скидки: 1000", "Скидка: 100", "Итого к оплате: 900.00", "Оплачено: 0.00",
          "Долг: 900"},
         {}},
        {0,
         1000,
         {"Итого к оплате: 1000.00", "Оплачено: 1000.00", "Долг: 0"},
         {"без скидки", "Скидка"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.discount);
        StoredOrder o;
        o.skidka = c.discount;
        const qint64 id = storedOrder(o);
        productLine(id, roller, 1000);
        // The paid amount is written straight into the order, with no payment rows.
        exec(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET SumOplata=%1 WHERE ID=%2;")
                 .arg(qint64(c.paid))
                 .arg(id));

        const QString text = pdf({"order", QString::number(id)});
        EXPECT_FALSE(lineWith(text, {"ЗАКАЗ № 5 от 02.03.2026"}).isEmpty()) << text.toStdString();
        EXPECT_FALSE(lineWith(text, {"Рулонная штора", "1 000.00"}).isEmpty())
            << text.toStdString();
        // The label before the colon finds the line, and the whole line must equal the expected
        // one, so no other value may share it.
        for (const QString &line : c.shown)
            EXPECT_EQ(lineWith(text, {line.section(QLatin1Char(':'), 0, 0) + ':'}), line)
                << text.toStdString();
        for (const QString &part : c.absent)
            EXPECT_FALSE(text.contains(part)) << text.toStdString();
        EXPECT_TRUE(
            inOrder(text, {"Дополнительная информация", "1) Замер бесплатно.",
                           "2) Срок изготовления 5 дней.", "3) Гарантия год.", "Заказ принял"}))
            << text.toStdString();
    }
}

TEST_P(ReportReadBackTest, MaterialListGroupsTheMaterialsUnderTheirLines)
{
    SKIP_WITHOUT_PDF_TOOLS();
    const qint64 metre = named("tOKEI", QStringLiteral("м"));
    const qint64 piece = named("tOKEI", QStringLiteral("шт"));
    const qint64 id = storedOrder({});
    const qint64 first = productLine(id, product(QStringLiteral("Рулонная штора"), 11), 600);
    const qint64 second = productLine(id, product(QStringLiteral("Вертикальные жалюзи"), 12), 400);
    // Written out of order, and the second line's goods sort before the first line's.
    materialRow(id, second, QStringLiteral("Цепь управления"), metre, 1.2);
    materialRow(id, first, QStringLiteral("Ткань Лён"), metre, 2.5);
    materialRow(id, second, QStringLiteral("Груз нижний"), piece, 1);

    // Materials are grouped under their product lines in line order. Within a line they are sorted
    // by goods name rather than by the order they were written, with a count per line and totals
    // at the end.
    const QString text = pdf({"order", QString::number(id), "--materials"});
    EXPECT_TRUE(lineWith(text, {"Заказ №5 от 02.03.2026 г."}).size() > 0) << text.toStdString();
    EXPECT_TRUE(
        inOrder(text, {"1. Рулонная штора", "Ткань Лён", "Строк материалов по изделию: 1",
                       "2. Вертикальные жалюзи", "Груз нижний", "Цепь управления",
                       "Строк материалов по изделию: 2", "Итого изделий: 2, строк материалов: 3"}))
        << text.toStdString();
    // The last three words of the line are the goods name's last word, the quantity with three
    // decimals, and the unit.
    EXPECT_EQ(lineWith(text, {"Груз нижний"}).section(' ', -3), QStringLiteral("нижний 1.000 шт"));
}

TEST_P(ReportReadBackTest, PaymentReportsTakeTheWholeLastDayAndPaymentsInsideThePeriod)
{
    SKIP_WITHOUT_PDF_TOOLS();
    const qint64 other = named("tKontra", QStringLiteral("ИП Васильев"));
    const qint64 first = order({.numdoc = 731, .summadoc = 5000, .sumOplata = 1250});
    const qint64 second
        = order({.numdoc = 732, .kontra = other, .summadoc = 3000, .sumOplata = 1744});
    auto at = [](int month, int day, int h, int m) {
        return QDateTime(QDate(2026, month, day), QTime(h, m));
    };
    // The payments include one late on the period's last day, one before the period, one at
    // midnight just after it, and one for an order ID that has no order.
    payment(first, at(3, 10, 11, 0), 1000);
    payment(first, at(3, 31, 23, 30), 250);
    payment(second, at(2, 28, 12, 0), 1000);
    payment(second, at(3, 31, 18, 0), 300);
    payment(second, at(4, 1, 0, 0), 444);
    payment(999999, at(3, 15, 12, 0), 777); // of an order deleted since

    const QStringList march{"payments", "--from", "2026-03-01", "--to", "2026-03-31"};
    struct Case
    {
        QStringList args;
        QList<QStringList> rows; // each the parts of one line
        QStringList absent;
    };
    // With no filters, the report lists the three payments inside the period, a last-day total of
    // 250 plus 300 (that is 550) and a period total of 1550. With type 1 and a counterparty
    // filter, only the second order appears, with its amount of 3000 and the single in-period
    // payment of 300.
    const Case cases[] = {
        {march,
         {{"731", "ООО Ромашка", "1 000.00"},
          {"731", "ООО Ромашка", "250.00"},
          {"732", "ИП Васильев", "300.00"},
          {"Итого за 31.03.2026 550.00"},
          {"Итого за период (платежей: 3) 1 550.00"}},
         {"444", "777", "1 250.00"}},
        {march + QStringList{"--type", "1", "--counterparty", QString::number(other)},
         {{"Контрагент: ИП Васильев"},
          {"732", "10.03.2026", "ИП Васильев", "3 000.00"},
          {"31.03.2026 300.00"},
          {"Итого по заказу № 732 300.00"},
          {"Итого за период (заказов: 1) 3 000.00 300.00"}},
         {"731", "Ромашка", "1 000.00", "1 744.00", "444"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString text = pdf(c.args);
        for (const QStringList &row : c.rows)
            EXPECT_FALSE(lineWith(text, row).isEmpty())
                << row.join(" | ").toStdString() << " not in\n"
                << text.toStdString();
        for (const QString &part : c.absent)
            EXPECT_FALSE(text.contains(part)) << part.toStdString();
    }
}

TEST_P(ReportReadBackTest, ProductionBySaleDatesListsAnOrderInTheMonthOfItsSaleDocument)
{
    SKIP_WITHOUT_PDF_TOOLS();
    // The first order is dated in one month but its sale document in the next; the second has both
    // in the same month; the third has no sale document.
    order({.numdoc = 8401,
           .dt = QDateTime(QDate(2026, 3, 25), QTime(11, 0)),
           .summadoc = 1500,
           .docReal = saleDocument(QDate(2026, 4, 2), true)});
    order({.numdoc = 8402,
           .dt = QDateTime(QDate(2026, 3, 12), QTime(11, 0)),
           .summadoc = 2500,
           .sumOplata = 500,
           .docReal = saleDocument(QDate(2026, 3, 12), true)});
    order({.numdoc = 8403, .dt = QDateTime(QDate(2026, 4, 10), QTime(11, 0)), .summadoc = 700});

    struct Case
    {
        const char *from, *to;
        QStringList row;
        QStringList absent;
    };
    // In the first month only the second order is listed, with amount 2500, paid 500 and debt
    // 2000. In the next month only the first order is listed, shown with its own order date. The
    // third order appears in neither.
    const Case cases[] = {
        {"2026-03-01",
         "2026-03-31",
         {"12.03.2026", "8402", "2 500.00", "500.00", "2 000.00"},
         {"8401", "8403"}},
        {"2026-04-01", "2026-04-30", {"25.03.2026", "8401", "1 500.00"}, {"8402", "8403"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        const QString text = pdf({"production", "--from", c.from, "--to", c.to, "--sale-dates"});
        EXPECT_FALSE(lineWith(text, {"(по докум. реализации)"}).isEmpty()) << text.toStdString();
        EXPECT_FALSE(lineWith(text, c.row).isEmpty()) << text.toStdString();
        EXPECT_FALSE(lineWith(text, {"Итого (заказов: 1)"}).isEmpty()) << text.toStdString();
        for (const QString &part : c.absent)
            EXPECT_FALSE(text.contains(part)) << part.toStdString();
    }
}

// The cells of one sheet of a workbook by reference ("B2"): a text cell's text (shared strings
// resolved) after "s:", a number's value after "n:".
QMap<QString, QString> sheetCells(const QString &xlsx, int sheet)
{
    QStringList strings;
    // Each si element starts a new shared string and every t inside it is appended, so a string
    // split into formatted runs comes back whole.
    QXmlStreamReader sst(toolOutput("unzip", {"-p", xlsx, "xl/sharedStrings.xml"}));
    while (!sst.atEnd()) {
        sst.readNext();
        if (sst.isStartElement() && sst.name() == QLatin1String("si"))
            strings << QString();
        else if (sst.isStartElement() && sst.name() == QLatin1String("t"))
            strings.last() += sst.readElementText();
    }
    QMap<QString, QString> cells;
    QXmlStreamReader xml(
        toolOutput("unzip", {"-p", xlsx, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)}));
    QString ref, type;
    // The reference and type of each c element are kept until its v element is read. A type of s
    // makes the value an index into the shared strings, and any other type keeps the raw text. A
    // cell without a v element is left out of the map.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            type = xml.attributes().value(QLatin1String("t")).toString();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("v")) {
            const QString v = xml.readElementText();
            cells[ref] = type == QLatin1String("s")
                             ? QStringLiteral("s:") + strings.value(v.toInt())
                             : QStringLiteral("n:") + v;
        }
    }
    return cells;
}

TEST_P(ReportReadBackTest, ProductionWorkbookHasASheetPerDataSetWithTypedCells)
{
    // The workbook is read back through unzip, so without it the test is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    order({.numdoc = 8401,
           .dt = QDateTime(QDate(2026, 3, 25), QTime(11, 0)),
           .summadoc = 1500.5,
           .sumOplata = 500});
    const QString xlsx = m_out.filePath(QStringLiteral("production.xlsx"));
    const CliRun r = cli({"production", "--from", "2026-03-01", "--to", "2026-03-31",
                          "--by-projects", "--xlsx", xlsx});
    ASSERT_EQ(r.code, 0) << r.err;

    // The sheets in the workbook's order; sheet N is xl/worksheets/sheetN.xml.
    QStringList sheets;
    QXmlStreamReader book(toolOutput("unzip", {"-p", xlsx, "xl/workbook.xml"}));
    while (!book.atEnd()) {
        book.readNext();
        if (book.isStartElement() && book.name() == QLatin1String("sheet"))
            sheets << book.attributes().value(QLatin1String("name")).toString();
    }
    // Compared as sets, so the order of the sheets does not matter here; their positions are used
    // below to find each sheet's file.
    ASSERT_EQ(QSet<QString>(sheets.begin(), sheets.end()),
              QSet<QString>({"RvDS_PO", "RvDS_MF", "Параметры"}))
        << sheets.join(',').toStdString();

    // The header row names the fields; the order's row holds numbers and dates as numbers.
    const QMap<QString, QString> po = sheetCells(xlsx, sheets.indexOf("RvDS_PO") + 1);
    QMap<QString, QString> row; // field -> cell of row 2
    // Only two-character keys ending in 1 are header cells. For "C1", chopped gives column "C",
    // and the header text minus its "s:" becomes the key for cell "C2". Keys like A10 or AA1 fail
    // the length check.
    for (auto it = po.cbegin(); it != po.cend(); ++it) {
        const QString column = it.key().chopped(1);
        if (it.key().endsWith(QLatin1Char('1')) && it.key().size() == 2)
            row[it.value().mid(2)] = po.value(column + QLatin1Char('2'));
    }
    EXPECT_EQ(row.value("numdoc"), "n:8401");
    EXPECT_EQ(row.value("DateDoc"), "n:46106") << "25.03.2026 as a day number";
    EXPECT_EQ(row.value("NameKA"), "s:ООО Ромашка");
    EXPECT_EQ(row.value("summadoc"), "n:1500.5");
    EXPECT_EQ(row.value("SumOplata"), "n:500");
    // The debt is the amount less the paid sum: 1500.5 minus 500 gives 1000.5.
    EXPECT_EQ(row.value("Dolg"), "n:1000.5");

    // Only cell values are kept: the project sheet must hold the project name as text, and the
    // parameters sheet must hold both a parameter name and the report title.
    const QList<QString> projects = sheetCells(xlsx, sheets.indexOf("RvDS_MF") + 1).values();
    EXPECT_TRUE(projects.contains("s:Офис"));
    const QList<QString> params = sheetCells(xlsx, sheets.indexOf("Параметры") + 1).values();
    EXPECT_TRUE(params.contains("s:NameRep"));
    EXPECT_TRUE(params.contains("s:ОТЧЕТ ПРОИЗВОДСТВА"));
}

TEST_P(ReportReadBackTest, AWorkshopsEditedProjectFileIsUsedAndItsMissingReportNamed)
{
    SKIP_WITHOUT_PDF_TOOLS();
    order({.numdoc = 8402, .summadoc = 2500});
    // The default projects are installed into the host folder first, so the test edits the same
    // file the command reads.
    installDefaultReportProjects(m_home.path());
    const QString project = m_home.filePath(QStringLiteral("DizudRep.rav"));
    // Each edit asserts that the text to replace is present, so a changed default project fails
    // the test instead of leaving the file unedited.
    auto edit = [&](const QString &from, const QString &to) {
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        ASSERT_TRUE(text.contains(from));
        text.replace(from, to);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    };
    const QStringList march{"production", "--from", "2026-03-01", "--to", "2026-03-31"};

    edit(QStringLiteral("title = Отчет производства\n"),
         QStringLiteral("title = Выпуск цеха на Мира\n"));
    // The edited title in the output shows that the command used the host folder's project file.
    const QString text = pdf(march);
    EXPECT_FALSE(lineWith(text, {"Выпуск цеха на Мира"}).isEmpty()) << text.toStdString();
    EXPECT_FALSE(lineWith(text, {"8402"}).isEmpty()) << text.toStdString();

    // Renaming the section leaves the project without the report that production uses. The command
    // must fail with code 1, name the report and the project file, and create no PDF.
    edit(QStringLiteral("[report SalePR_F2]"), QStringLiteral("[report SalePR_F2_old]"));
    const QString missing = m_out.filePath(QStringLiteral("missing.pdf"));
    const CliRun r = cli(march + QStringList{"--pdf", missing});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, QStringLiteral("«SalePR_F2»"))) << r.err;
    EXPECT_TRUE(contains(r.err, project)) << r.err;
    EXPECT_FALSE(QFile::exists(missing));
    // The edited file is still the workshop's.
    QFile file(project);
    // The failed run must not have put the default project back in place of the edited one.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("title = Выпуск цеха на Мира"));
}

VORLAN_DB_TEST_SUITE(ReportReadBackTest);

// ReportCommandTest runs once for each engine testEngines gives, each instance named by
// engineName.
INSTANTIATE_TEST_SUITE_P(Engines, ReportCommandTest, ::testing::ValuesIn(testEngines()),
                         engineName);

} // namespace
} // namespace vorlan::test
