#pragma once

#include "LineFixture.h"
#include "support/TestApplication.h"

#include "catalogues/ui/CataloguePickers.h"
#include "catalogues/ui/TfrmSelSprG.h"
#include "context/ModuleContext.h"
#include "HostWindow.h"
#include "order/LineExplanationText.h"
#include "order/OrderPrintout.h"
#include "order/TicketKey.h"
#include "order/ui/LineExplanationPanel.h"
#include "order/ui/TfrmDOCZakaz.h"
#include "order/ui/TfrmEditDateOPL.h"
#include "order/ui/TfrmHistoryOPL.h"
#include "order/ui/TfrmMemoTXT.h"
#include "platform/QueryRowsModel.h"
#include "products/Restrictions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace vorlan::test {

inline QApplication &app()
{
    return deskApplication();
}

// Types text the way the keyboard does, letter by letter, Cyrillic included.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The window of an order opened as the host opens it, over the database of the fixture Base.
template<typename Base>
class WindowFixture : public Base
{
protected:
    void SetUp() override
    {
        app();
        Base::SetUp();
        if (this->IsSkipped())
            return;
        m_context.gConnection = &this->db();
        m_context.prompter = &this->m_prompter;
        m_context.services = std::make_unique<DataServices>(this->db(), 1);
        m_context.gHostRecord = makeHostRecord(1, 1, QStringLiteral("Оператор"));
        m_context.settings.gDefKassa = this->m_kassa;
        m_context.settings.gIDUslStorno = this->m_storno;
    }
    void TearDown() override
    {
        // Windows the test left open go before the database.
        for (QPointer<TfrmDOCZakaz> &w : m_windows)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_context.services.reset();
        Base::TearDown();
    }

    // A window of its own (not in a host) on a stored order or a new one, shown and active so
    // that focus moves as it does for the user.
    TfrmDOCZakaz *openWindow(qint64 id)
    {
        auto *w = new TfrmDOCZakaz(m_context);
        m_windows << w;
        w->LoadDocZakaz(id);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    static bool gone(const QPointer<TfrmDOCZakaz> &w)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }

    ModuleContext m_context;
    QList<QPointer<TfrmDOCZakaz>> m_windows;
};

} // namespace vorlan::test
