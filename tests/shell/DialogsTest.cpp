/*
 * Exercises the shell's dialogs by clicking their buttons directly. The parameters dialog runs
 * against a test database, where its settings reach storage only through btnSave. The period,
 * document-kind and about dialogs need no database. DialogsTest is parameterized through
 * VORLAN_DB_TEST_SUITE, and it builds the Qt application before the database fixture's own set-up
 * runs.
 */
#include "support/TestApplication.h"
#include "support/TestDatabase.h"

#include "shell/ui/TfrmAboutDll.h"
#include "shell/ui/TfrmListDocGMF.h"
#include "shell/ui/TfrmParamMod.h"
#include "shell/ui/TfrmPeriod.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace vorlan;
using namespace vorlan::test;

namespace {
class DialogsTest : public DbTest
{
protected:
    void SetUp() override
    {
        // Widgets need a QApplication to exist before any of them is constructed, so this comes
        // before anything a test builds.
        testApplication();
        DbTest::SetUp();
    }
};
} // namespace

TEST_P(DialogsTest, ParametersDialogWritesNumberingOnlyOnSave)
{
    {
        TfrmParamMod dialog(services());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Параметры работы модуля..."));
        EXPECT_EQ(dialog.cbNewNumSakaz->currentText(), QStringLiteral("Сквозная"));
        dialog.cbNewNumSakaz->setCurrentIndex(1);
        dialog.btnCancel->click();
    }
    // After a cancel, reading key 42 must find nothing stored.
    services().ReadParam(42);
    EXPECT_TRUE(services().paramMissing()) << "cancel writes nothing";
    {
        TfrmParamMod dialog(services());
        dialog.cbNewNumSakaz->setCurrentIndex(1);
        dialog.btnSave->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Saving index 1 stores 1, and a fresh dialog shows it again as its second choice.
    EXPECT_EQ(services().ReadParamInt(42), 1);
    TfrmParamMod again(services());
    EXPECT_EQ(again.cbNewNumSakaz->currentText(), QStringLiteral("С нового года"));
}

TEST_P(DialogsTest, WorkshopStagesAreEditedAndSavedWithTheParameters)
{
    TfrmParamMod dialog(services());
    const auto shown = [&] {
        QStringList items;
        for (int i = 0; i < dialog.lbStages->count(); ++i)
            items << dialog.lbStages->item(i)->text();
        return items;
    };
    EXPECT_EQ(shown(), defaultWorkshopStages());
    dialog.edStageName->setText(QStringLiteral("сборка"));
    dialog.btnStageAdd->click();
    // Duplicates are found regardless of case: "сборка" clashes with the default "Сборка", and
    // nothing is added, which is why the next stage lands on row 5.
    EXPECT_EQ(dialog.lblStageError->text(), QStringLiteral("Этап «Сборка» уже есть в списке!"));
    dialog.edStageName->setText(QStringLiteral("Упаковка"));
    dialog.btnStageAdd->click();
    EXPECT_TRUE(dialog.lblStageError->text().isEmpty());
    // The new stage is appended after the five defaults and becomes the selected row.
    EXPECT_EQ(dialog.lbStages->currentRow(), 5);
    dialog.btnStageUp->click();
    EXPECT_EQ(dialog.lbStages->currentRow(), 4) << "the moved stage stays chosen";
    dialog.lbStages->setCurrentRow(0);
    // A name made only of spaces counts as empty.
    dialog.edStageName->setText(QStringLiteral(" "));
    dialog.btnStageRename->click();
    EXPECT_EQ(dialog.lblStageError->text(), QStringLiteral("Название этапа не может быть пустым!"));
    dialog.edStageName->setText(QStringLiteral("Резка"));
    dialog.btnStageRename->click();
    dialog.lbStages->setCurrentRow(1);
    dialog.btnStageDelete->click();
    const QStringList edited{QStringLiteral("Резка"), QStringLiteral("Сборка"),
                             QStringLiteral("Готово"), QStringLiteral("Упаковка"),
                             QStringLiteral("Установка")};
    EXPECT_EQ(shown(), edited);
    // Edits stay in the list widget until btnSave writes them.
    EXPECT_EQ(workshopStages(services()), defaultWorkshopStages()) << "nothing written yet";
    dialog.btnSave->click();
    EXPECT_EQ(workshopStages(services()), edited);
}

VORLAN_DB_TEST_SUITE(DialogsTest);

TEST(ShellDialogs, PeriodKindsAndAbout)
{
    testApplication();
    QDateTime first(QDate(2026, 3, 1), QTime(8, 30));
    QDateTime end(QDate(2026, 3, 31), QTime(18, 0));
    {
        TfrmPeriod period(first, end);
        // The dialog does no ordering check: a start after the end is kept, and only the date part
        // of the variable changes.
        period.dtpFirst->setDate(QDate(2026, 5, 1)); // after the end: accepted as it is
        period.btnOk->click();
    }
    EXPECT_EQ(first, QDateTime(QDate(2026, 5, 1), QTime(8, 30))) << "each keeps its time of day";
    EXPECT_EQ(end, QDateTime(QDate(2026, 3, 31), QTime(18, 0)));
    {
        TfrmPeriod period(first, end);
        period.dtpEnd->setDate(QDate(2027, 1, 1));
        // Cancel leaves the caller's variable as it was.
        period.btnCancel->click();
    }
    EXPECT_EQ(end.date(), QDate(2026, 3, 31));

    qint16 kinds = 1;
    TfrmListDocGMF list(kinds);
    ASSERT_EQ(list.cbListDOC->count(), 1);
    EXPECT_EQ(list.cbListDOC->item(0)->text(), QStringLiteral("Заказ ЖАЛЮЗЕЙ"));
    EXPECT_EQ(list.cbListDOC->item(0)->checkState(), Qt::Checked);
    // Unticking every kind and pressing select still leaves kinds at 1, not 0.
    list.cbListDOC->item(0)->setCheckState(Qt::Unchecked);
    list.btnSelect->click();
    EXPECT_EQ(kinds, 1) << "nothing ticked keeps orders listed";

    TfrmAboutDll about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Vorlan"));
    EXPECT_EQ(about.Version->text(), QStringLiteral("v.1.1.9.5"));
}
