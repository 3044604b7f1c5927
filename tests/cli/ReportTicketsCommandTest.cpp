#include "CliDemoTest.h"

#include "support/TestApplication.h"

#include "report_engine/EngineTestSupport.h"

#include "order/TicketKey.h"
#include "platform/RowList.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vorlan::test {
namespace {

// The demo database of one engine, the commands run on it as a separate program would, with a
// host directory of their own; the shop's order of two lines (2 and 1 blinds) gets a third line
// of 1.5 blinds.
class ReportTicketsCommandTest : public CliDemoTest
{
protected:
    QChar decimalSeparator() const override { return QLatin1Char(','); }
    void SetUp() override
    {
        CliDemoTest::SetUp();
        if (IsSkipped())
            return;
        testApplication();
        m_order = loadRows(*m_db, QStringLiteral("SELECT T1.ID FROM t_PIn1GzDocZakaz T1, tKontra "
                                                 "K WHERE K.ID=T1.id_kontra AND "
                                                 "K.name='ИП Кузнецов П.С.';"))
                      .id(0);
        m_db->execute(
            QStringLiteral("INSERT INTO t_PIn1GzZakTpro (id_doc, id_product, a_param, b_param, "
                           "kolvo, cena, summa, fl_auto, id_schema) SELECT id_doc, id_product, "
                           "900, 1250, 1.5, 0, 0, 0, 0 FROM t_PIn1GzZakTpro WHERE ID=(SELECT "
                           "MIN(ID) FROM t_PIn1GzZakTpro WHERE id_doc=%1);")
                .arg(m_order));
    }
    CliRun cli(const QStringList &args)
    {
        return run(QStringList{"--db", m_database->target(), "report", "tickets"} + args);
    }
    // The keys the order's tickets must carry, from its lines as stored.
    QStringList expectedKeys()
    {
        const RowList lines = loadRows(
            *m_db, QStringLiteral("SELECT ID, kolvo FROM t_PIn1GzZakTpro WHERE id_doc=%1 ORDER "
                                  "BY ID;")
                       .arg(m_order));
        QStringList keys;
        for (int r = 0; r < lines.count(); ++r)
            for (int item = 1; item <= ticketItemCount(lines.value(r, "kolvo").toDouble()); ++item)
                keys << ticketKey(lines.id(r), item);
        return keys;
    }
    // Each page of the PDF rasterised as a scanner's camera would see it, and what zbarimg
    // reads on it.
    QList<QStringList> barcodesByPage(const QString &pdf)
    {
        QTemporaryDir pages;
        const QString prefix = pages.filePath(QStringLiteral("page"));
        toolOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"),
                                                QStringLiteral("-png"), pdf, prefix});
        QList<QStringList> found;
        for (const QString &png : QDir(pages.path()).entryList({"*.png"}, QDir::Files, QDir::Name))
            found << toolOutput(
                         QStringLiteral("zbarimg"),
                         {QStringLiteral("--raw"), QStringLiteral("-q"), pages.filePath(png)})
                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return found;
    }

    QTemporaryDir m_out;
    qint64 m_order = 0;
};

TEST_P(ReportTicketsCommandTest, EveryPageCarriesTheBarcodeOfItsTicketOnBothForms)
{
    SKIP_WITHOUT_PDF_TOOLS();
    for (const char *tool : {"pdftoppm", "zbarimg"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    const QStringList keys = expectedKeys();
    ASSERT_EQ(keys.size(), 2 + 1 + 2);

    for (const char *page : {"a6", "58x40"}) {
        SCOPED_TRACE(page);
        const QString pdf = m_out.filePath(QStringLiteral("tickets-%1.pdf").arg(page));
        const CliRun r = cli({QString::number(m_order), "--page", page, "--pdf", pdf});
        ASSERT_EQ(r.code, 0) << r.err;
        // Every picture is stored without loss: JPEG would blur the bars' edges.
        const QString images = toolOutput(QStringLiteral("pdfimages"), {"-list", pdf});
        EXPECT_FALSE(images.isEmpty());
        EXPECT_FALSE(images.contains(QStringLiteral("jpeg"))) << images.toStdString();
        const QList<QStringList> found = barcodesByPage(pdf);
        ASSERT_EQ(found.size(), keys.size());
        for (int p = 0; p < found.size(); ++p)
            EXPECT_EQ(found[p], QStringList{keys[p]}) << "page " << p + 1;

        // The ticket's texts are real text: the numbering and the key under the barcode.
        const QString second = pdfText(pdf, 2).simplified();
        EXPECT_TRUE(second.contains(QStringLiteral("2 из 2"))) << second.toStdString();
        EXPECT_TRUE(second.contains(keys[1])) << second.toStdString();
        EXPECT_TRUE(second.contains(QStringLiteral("№ 5"))) << second.toStdString();
        EXPECT_TRUE(second.contains(QStringLiteral("ИП Кузнецов П.С."))) << second.toStdString();
    }
    // The A6 ticket lists the materials in the desk's number format.
    const QString first = pdfText(m_out.filePath(QStringLiteral("tickets-a6.pdf")), 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Материалы"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("\\d,\\d{3} "))))
        << first.toStdString();
}

TEST_P(ReportTicketsCommandTest, AnOrderWithoutLinesIsRefusedAndNothingWritten)
{
    m_db->execute(QStringLiteral("DELETE FROM t_PIn1GzZakTmat WHERE id_doc=%1;").arg(m_order));
    m_db->execute(QStringLiteral("DELETE FROM t_PIn1GzZakTpro WHERE id_doc=%1;").arg(m_order));
    const QString pdf = m_out.filePath(QStringLiteral("none.pdf"));
    CliRun r = cli({QString::number(m_order), "--pdf", pdf});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, QStringLiteral("В заказе № 5 нет изделий"))) << r.err;
    r = cli({"999999", "--page", "58x40", "--pdf", pdf});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, QStringLiteral("Заказ 999999 не найден"))) << r.err;
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace

VORLAN_DB_TEST_SUITE(ReportTicketsCommandTest);

} // namespace vorlan::test
