/*
 * Drives two report dialogs and checks their defaults, how their check boxes lock each other, and
 * what each report button hands to the viewer. SetUp points a ModuleContext at the test database,
 * with a scripted prompter and a host record at user level 1. record replaces a dialog's viewer
 * with a lambda that appends the report data and title to two lists, so a test can count the
 * reports built and read their names and parameters. A picker answer has to be queued on the
 * prompter before the click that asks for it.
 */
#include "support/TestApplication.h"
#include "support/TestDatabase.h"

#include "context/ModuleContext.h"
#include "reports/ui/TfrmRepOplata.h"
#include "reports/ui/TfrmRepProizv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace vorlan::test {
namespace {

// The report dialogs as the menu opens them, over an empty module database; what they build
// goes to a recorder instead of the preview.
class ReportDialogsTest : public DbTest
{
protected:
    void SetUp() override
    {
        testApplication();
        DbTest::SetUp();
        // When the base SetUp skipped the test, the context stays unset and nothing below may
        // touch db().
        if (IsSkipped())
            return;
        m_context.gConnection = &db();
        m_context.prompter = &m_prompter;
        // The context owns the services through the unique_ptr, and TearDown releases them.
        m_context.services = std::make_unique<DataServices>(db(), 1);
        // Every test starts at user level 1. A test that wants another level calls level again
        // before it builds its dialog, as the profit test does with 2.
        level(1);
    }
    void TearDown() override
    {
        // Reset ahead of DbTest::TearDown, so the services made from db() are gone before the base
        // fixture runs its own teardown.
        m_context.services.reset();
        DbTest::TearDown();
    }
    // Replaces the whole host record in the context. The profit test calls it before constructing
    // the dialog it checks.
    void level(int userLevel)
    {
        m_context.gHostRecord = makeHostRecord(1, userLevel, QStringLiteral("Оператор"));
    }
    template<typename Dialog>
    void record(Dialog &dialog)
    {
        // The lambda captures this, so the dialog must not outlive the fixture. Each call appends
        // once to both lists, so index i of m_reports and m_titles always belongs to the same
        // report.
        dialog.viewer = [this](const ReportData &data, const QString &title) {
            m_reports << data;
            m_titles << title;
        };
    }

    ModuleContext m_context;
    ScriptedPrompter m_prompter;
    QList<ReportData> m_reports;
    QStringList m_titles;
};

// Builds two reports: the first after a counterparty and a project are picked and the second
// report type is chosen, and the second after the counterparty is cleared.
TEST_P(ReportDialogsTest, PaymentDialogCoversWholeDaysAndPassesItsFilters)
{
    TfrmRepOplata dialog(m_context);
    record(dialog);
    // The defaults depend on the current day: from is midnight of the month's first day and to is
    // today at 23:59:59. The expectations are therefore computed from today rather than written as
    // fixed values.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Отчет по оплате"));
    EXPECT_EQ(dialog.options().from, QDateTime(QDate(today.year(), today.month(), 1), {}));
    EXPECT_EQ(dialog.options().to, QDateTime(today, QTime(23, 59, 59)));
    EXPECT_EQ(dialog.cbTypeRep->currentText(), QStringLiteral("Детализация по дате оплаты"));
    // The days picked are covered whole.
    dialog.DT_End->setDate(QDate(2026, 3, 31));
    EXPECT_EQ(dialog.options().to, QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
    dialog.DT_Beg->setDate(QDate(2026, 3, 1));

    // Queued before the click that opens the picker. The picked row's text is what then shows in
    // leKA.
    m_prompter.answerPick(PickedRow{7, QStringLiteral("ООО Ромашка")});
    dialog.btnSelTMC->click();
    EXPECT_EQ(dialog.leKA->text(), QStringLiteral("ООО Ромашка"));
    m_prompter.answerPick(PickedRow{3, QStringLiteral("Офис")});
    dialog.btnAddProect->click();
    // The first report is built with index 1 chosen, and it comes back as Oplata_F7.
    dialog.cbTypeRep->setCurrentIndex(1);
    dialog.btnMakeRep->click();
    // Cleared, the counterparty shows "По всем" in the dialog and in the report.
    dialog.btnDelTMC->click();
    EXPECT_EQ(dialog.leKA->text(), QStringLiteral("По всем"));
    dialog.btnMakeRep->click();

    // On a mismatch, the streamed text lists every message the prompter showed, which tells why a
    // report was not built.
    ASSERT_EQ(m_reports.size(), 2) << m_prompter.shown().join('\n').toStdString();
    EXPECT_EQ(m_reports[0].reportName, QStringLiteral("Oplata_F7"));
    EXPECT_EQ(m_reports[0].params.value("KAFiltr"), QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(m_reports[0].params.value("ProectFiltr"), QStringLiteral("Офис"));
    // The period is built from the two picked days only. The 23:59:59 end time set on the upper
    // bound does not appear in it.
    EXPECT_EQ(m_reports[0].params.value("PerReport"),
              QStringLiteral("Период:  01.03.2026 - 31.03.2026"));
    EXPECT_EQ(m_reports[1].params.value("KAFiltr"), QStringLiteral("По всем"));
    // Both queued picks were consumed by their clicks, so neither button skipped its picker.
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

// Builds two reports: SalePR_F3 with profit ticked, then SalePR_F4 after a project is picked and
// cleared and the grouping box is clicked again.
TEST_P(ReportDialogsTest, ProductionDialogFollowsTheRulesOfItsBoxes)
{
    TfrmRepProizv dialog(m_context);
    record(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Производственный отчет"));
    EXPECT_FALSE(dialog.cbPrib->isHidden());
    // "Прибыль" locks "Только проведенные  документы" on and "Разобрать по проектам" off.
    dialog.cbListProect->click();
    dialog.cbPrib->click();
    EXPECT_TRUE(dialog.cbPrib->isChecked());
    EXPECT_TRUE(dialog.cbProvDOC->isChecked());
    EXPECT_FALSE(dialog.cbProvDOC->isEnabled());
    EXPECT_FALSE(dialog.cbListProect->isChecked());
    EXPECT_FALSE(dialog.cbListProect->isEnabled());
    dialog.btnMakeRep->click();
    // Unticking profit enables both boxes again. Their checked states are left unasserted here.
    dialog.cbPrib->click();
    EXPECT_TRUE(dialog.cbProvDOC->isEnabled());
    EXPECT_TRUE(dialog.cbListProect->isEnabled());
    // A project chosen disables the grouping by projects.
    m_prompter.answerPick(PickedRow{3, QStringLiteral("Офис")});
    dialog.btnAddProect->click();
    EXPECT_EQ(dialog.leProect->text(), QStringLiteral("Офис"));
    EXPECT_FALSE(dialog.cbListProect->isEnabled());
    dialog.btnDelProect->click();
    EXPECT_TRUE(dialog.cbListProect->isEnabled());
    // This click toggles grouping by projects before the second report, which comes back as
    // SalePR_F4.
    dialog.cbListProect->click();
    dialog.btnMakeRep->click();

    ASSERT_EQ(m_reports.size(), 2) << m_prompter.shown().join('\n').toStdString();
    EXPECT_EQ(m_reports[0].reportName, QStringLiteral("SalePR_F3"));
    // The profit report carries its own heading in NameRep.
    EXPECT_EQ(m_reports[0].params.value("NameRep"), QStringLiteral("ОТЧЕТ ПРОИЗВОДСТВА (НАЦЕНКА)"));
    EXPECT_EQ(m_reports[1].reportName, QStringLiteral("SalePR_F4"));
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

// At user level 2 the profit box is hidden and unchecked, and a report made with no box touched
// comes back as SalePR_F2.
TEST_P(ReportDialogsTest, ProfitIsNeverOfferedAboveLevelOne)
{
    // Set before the dialog is constructed, so the dialog sees level 2 from the start.
    level(2);
    TfrmRepProizv dialog(m_context);
    record(dialog);
    EXPECT_TRUE(dialog.cbPrib->isHidden());
    EXPECT_FALSE(dialog.cbPrib->isChecked());
    dialog.btnMakeRep->click();
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_EQ(m_reports[0].reportName, QStringLiteral("SalePR_F2"));
}

// The TEST_P cases above are instantiated only through this suite macro.
VORLAN_DB_TEST_SUITE(ReportDialogsTest);

} // namespace
} // namespace vorlan::test
