#include "CliDemoTest.h"
#include "CliRun.h"

#include "data/DataServices.h"
#include "platform/Prompter.h"
#include "schemes/SchemeEditor.h"
#include "schemes/SchemeLayout.h"
#include "schemes/SchemeMouseTools.h"

namespace vorlan::test {
namespace {

// vorlan scheme copy on the demo database of each engine.
class SchemeCommandTest : public CliDemoTest
{
protected:
    CliRun copy(const QString &order)
    {
        return run(
            {"--db", m_database->target(), "scheme", "copy", "1", "--order", order, "--name", "x"});
    }
    qint64 count(const QString &sql)
    {
        Query q = m_db->query(sql);
        q.exec();
        const qint64 n = q.next() ? q.toInt(0) : -1;
        q.finish();
        return n;
    }
};

} // namespace

TEST_P(SchemeCommandTest, CopyRefusesAnOrderThatDoesNotExist)
{
    const qint64 schemes = count("SELECT COUNT(*) FROM t_PIn1_MF;");
    const qint64 segments = count("SELECT COUNT(*) FROM t_PIn1_MF_Tab;");
    const qint64 missing = count("SELECT MAX(ID) FROM t_PIn1GzDocZakaz;") + 1;
    const CliRun orphan = copy(QString::number(missing));
    EXPECT_EQ(orphan.code, 1);
    EXPECT_EQ(orphan.out, "");
    EXPECT_TRUE(contains(orphan.err, QStringLiteral("заказ %1 не найден").arg(missing)))
        << orphan.err;
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF;"), schemes) << "no copy without its order";
    EXPECT_EQ(count("SELECT COUNT(*) FROM t_PIn1_MF_Tab;"), segments);

    const qint64 order = count("SELECT MIN(ID) FROM t_PIn1GzDocZakaz;");
    const CliRun made = copy(QString::number(order));
    EXPECT_EQ(made.code, 0) << made.err;
    EXPECT_EQ(count(QStringLiteral("SELECT type_mf FROM t_PIn1_MF WHERE ID=%1;")
                        .arg(QString::fromStdString(made.out).trimmed())),
              order);
}

// A segment squeezed to nothing by the boundary line leaves the scheme; the materials and the
// price the commands print are those of what is drawn, worked out here by hand. A row of no
// length an older editor stored counts for nothing either. A missing markup table is refused.
TEST_P(SchemeCommandTest, MaterialsAndPriceOfWhatIsDrawn)
{
    DataServices services(*m_db);
    const qint64 priceType
        = m_db->insertQuery("INSERT INTO tTypeCena (name, ndsVSumme) VALUES ('Схемная', 1);")
              .execInsert();
    auto goods = [&](const char *name, double price) {
        Query q = m_db->insertQuery("INSERT INTO tTovar (kod, name) VALUES (:pKod, :pName);");
        q.bindInt(":pKod", 90000 + count("SELECT COUNT(*) FROM tTovar;"));
        q.bindText(":pName", QString::fromUtf8(name));
        const qint64 id = q.execInsert();
        services.SetPrice(id, priceType, price, QDate(2026, 1, 10).startOfDay());
        return id;
    };
    const qint64 a = goods("A", 500), b = goods("B", 150), c = goods("C", 50), d = goods("D", 300),
                 plate = goods("P", 0);
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 2; ++col)
            m_db->execute(QStringLiteral("INSERT INTO t_PIn1_MFCena (Kod, StrNum, GranCenaM, "
                                         "Nacenka) VALUES (77, %1, %2, %3);")
                              .arg(r)
                              .arg(col * 100)
                              .arg(r * 2 + col + 1));

    ScriptedPrompter prompter;
    SchemeEditor editor(services, prompter);
    editor.OpenScheme(-1);
    SchemeHeader h = editor.header();
    h.delta_VL = 10, h.delta_GL = 10, h.width_VL = 100;
    h.SizeShowV = 1, h.SizeShowM = 2, h.SizeShowN = 3, h.SizeLR_G = 4;
    h.koef_PL = 5, h.koef_EI = 1;
    h.mode_rs = 1, h.id_TypeCena = priceType, h.NumSRC = 77;
    editor.setHeader(h);
    auto cell = [](int steps, qint64 fabric, qint64 plateId = 0) {
        TYacheika y;
        y.count_delta = steps;
        y.id_mat_lam = fabric;
        y.id_mat_pls = plateId;
        return y;
    };
    SchemeModel &m = editor.model();
    m.CellsGL = {cell(10, a)};
    m.CellsVL = {{cell(3, a), cell(4, b, plate)}, {cell(3, a), cell(4, b, plate)}, {cell(5, c)}};
    // The line tool's boundary 0 drawn above the lamellas' top across the first two.
    SchemeView v;
    v.ExtentX = v.ExtentY = 1000;
    v.PaintSize = QSize(525, 525);
    CalcScale(v, m);
    LayoutVL(v, m);
    ASSERT_TRUE(applyBoundaryLine(v, m, 0, QPoint(0, v.TopVL - 5),
                                  QPoint(lamellaCentre(v, m, 1) + 1, v.TopVL - 5)));
    removeCollapsedSegments(m);
    ASSERT_EQ(editor.Save(), SchemeEditor::SaveResult::Created);
    const QString id = QString::number(editor.SchemeID());
    // As an older editor left one: a row of no length under C, with a plate.
    m_db->execute(QStringLiteral("INSERT INTO t_PIn1_MF_Tab (id_MF, type_seg, num_Lam, num_Seg, "
                                 "count_delta, id_mat_lam, id_mat_pls) VALUES (%1, 0, 2, 1, 0, "
                                 "%2, %3);")
                      .arg(id)
                      .arg(d)
                      .arg(plate));

    // Strip A: 100 + 4 + 4. Lamellas 0 and 1: B alone, 70 + 1 + 3, and its plate 5 each.
    // Lamella 2: C alone, 50 + 1 + 3.
    const CliRun materials = cli({"scheme", "materials", id});
    EXPECT_EQ(materials.code, 0) << materials.err;
    EXPECT_EQ(materials.out, QStringLiteral("%1\t108\n%2\t148\n%3\t10\n%4\t54\n")
                                 .arg(a)
                                 .arg(b)
                                 .arg(plate)
                                 .arg(c)
                                 .toStdString());

    // Vertical fabrics B (150, column "от 100") and C (50, row 0): 150 + 2; A and D are gone.
    const CliRun price = cli({"scheme", "price", id, "--date", "2026-03-01"});
    EXPECT_EQ(price.code, 0) << price.err;
    EXPECT_EQ(price.out, "152\t2\n");

    const CliRun missing = cli({"scheme", "price", id, "--table", "78"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(contains(missing.err, QStringLiteral("таблица наценок 78 не найдена")))
        << missing.err;
    m_db->execute(QStringLiteral("UPDATE t_PIn1_MF SET NumSRC=79 WHERE ID=%1;").arg(id));
    const CliRun own = cli({"scheme", "price", id});
    EXPECT_EQ(own.code, 1);
    EXPECT_TRUE(contains(own.err, QStringLiteral("таблица наценок 79 не найдена"))) << own.err;
}

VORLAN_DB_TEST_SUITE(SchemeCommandTest);

} // namespace vorlan::test
