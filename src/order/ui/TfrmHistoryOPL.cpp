/*
 * Lists the payments of one order in a grid and adds, edits and deletes them through a
 * PaymentHistory. The values of each payment come from a replaceable editor that defaults to
 * TfrmEditDateOPL::ask. Every change runs under guarded with the prompter and is followed by
 * showRows, which reloads the grid from the history, restores its current row and enables the
 * buttons. A read-only connection, detected once in the constructor, leaves all three buttons
 * disabled and makes the edit and delete handlers return early. Enter, Insert and Delete on the
 * grid reach the same handlers through the event filter.
 */
#include "order/ui/TfrmHistoryOPL.h"

#include "order/ui/TfrmDOCZakazIcons.h"
#include "order/ui/TfrmEditDateOPL.h"
#include "platform/NumberFormat.h"
#include "platform/QueryRowsModel.h"
#include "platform/ui/WindowKit.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vorlan {

using namespace ui;

namespace {

// Both columns are 15 characters wide.
constexpr int kColumnWidth = 15;

QList<ColumnSpec> historyColumns()
{
    // The date column shows its text through dateText and the amount column through amountText,
    // both kColumnWidth wide.
    ColumnSpec date("DateOPL", "Дата оплаты", Qt::AlignCenter,
                    [](const QVariant &v) { return TfrmHistoryOPL::dateText(v); });
    date.width = kColumnWidth;
    ColumnSpec amount("SummaOPL", "Сумма", Qt::AlignRight | Qt::AlignVCenter,
                      [](const QVariant &v) {
                          // A null amount shows as blank rather than as a formatted zero.
                          return v.isNull() ? QString() : TfrmHistoryOPL::amountText(v.toDouble());
                      });
    amount.width = kColumnWidth;
    return {
        {QStringLiteral("ID"), QStringLiteral("ID"), 0, true},
        {QStringLiteral("idDocZakaz"), QStringLiteral("idDocZakaz"), 0, true},
        date,
        amount,
    };
}

} // namespace

QString TfrmHistoryOPL::dateText(const QVariant &value)
{
    if (value.isNull())
        return {};
    // The value may arrive as a date-time, a date or text; each form is tried in turn until one
    // gives a valid date.
    QDate date = value.toDateTime().date();
    if (!date.isValid())
        date = value.toDate();
    if (!date.isValid())
        date = QDate::fromString(value.toString().left(10), Qt::ISODate);
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString TfrmHistoryOPL::amountText(double value)
{
    // "#,##0.00": grouped thousands, two decimals.
    return NumberFormat::formatMoney(value);
}

TfrmHistoryOPL::TfrmHistoryOPL(Connection &db, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_history(db, prompter)
    , m_prompter(prompter)
    , m_editPayment(&TfrmEditDateOPL::ask)
    , m_writeRefusal(db.isReadOnly() ? db.readOnlyMessage() : QString())
{
    setObjectName(QStringLiteral("TfrmHistoryOPL"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(1);
    auto tool = [this](const char *name, const QString &hint, OrderGlyph glyph) {
        auto *b = named(new QToolButton(this), name);
        b->setToolTip(hint);
        b->setIcon(orderIcon(glyph));
        b->setIconSize(QSize(20, 20));
        b->setAutoRaise(true);
        // The tool buttons never take focus, so the grid keeps it and its key filter stays in
        // effect.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    btnNewRec = tool("btnNewRec", QStringLiteral("Новая запись"), OrderGlyph::AddRow);
    btnEditRec = tool("btnEditRec", QStringLiteral("Редактировать запись"), OrderGlyph::EditRow);
    btnDelRec = tool("btnDelRec", QStringLiteral("Удалить запись"), OrderGlyph::DeleteRow);
    btnClose = named(new QPushButton(QStringLiteral("Закрыть")), "btnClose");
    btnClose->setFlat(true);
    btnClose->setAutoDefault(false);
    bar->addWidget(btnNewRec);
    bar->addWidget(btnEditRec);
    bar->addWidget(btnDelRec);
    bar->addStretch();
    bar->addWidget(btnClose);
    layout->addLayout(bar);

    dbGridSpr = named(new QTableView, "dbGridSpr");
    m_rows = new QueryRowsModel(historyColumns(), this);
    setUpGrid(dbGridSpr, m_rows);
    // The grid is as wide as its columns plus 24, never under 300, and tall enough for about 12
    // rows of text.
    dbGridSpr->setMinimumSize(std::max(columnsWidth(dbGridSpr) + 24, 300),
                              12 * (fontMetrics().height() + 6));
    dbGridSpr->installEventFilter(this);
    layout->addWidget(dbGridSpr, 1);

    connect(btnNewRec, &QToolButton::clicked, this, [this] { btnNewRecClick(); });
    connect(btnEditRec, &QToolButton::clicked, this, [this] { btnEditRecClick(); });
    connect(btnDelRec, &QToolButton::clicked, this, [this] { btnDelRecClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(dbGridSpr, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            btnEditRecClick();
    });
    connect(dbGridSpr->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Selection changes made while showRows resets the model are ignored, so they are
                // not written back into the history.
                if (!m_refreshing && current.isValid())
                    m_history.setCurrentRow(current.row());
            });
    if (!m_writeRefusal.isEmpty())
        for (QToolButton *b : {btnNewRec, btnEditRec, btnDelRec})
            b->setToolTip(b->toolTip() + QStringLiteral("\n(недоступно: ") + m_writeRefusal
                          + QLatin1Char(')'));
    // Calling this here means an empty history starts with edit and delete disabled.
    showRows();
    placeDialog(this, QStringLiteral("История платежей"));
}

void TfrmHistoryOPL::Load(qint64 orderId)
{
    // The grid is refreshed even when loading fails, showing whatever rows the history then holds.
    guarded(m_prompter, [&] { m_history.Load(orderId); });
    showRows();
}

void TfrmHistoryOPL::showRows()
{
    m_refreshing = true;
    m_rows->setRows(m_history.rows());
    // m_refreshing stays set through both the model reset and the row restore.
    setCurrentRow(dbGridSpr, m_history.currentRow());
    m_refreshing = false;
    const bool any = !m_history.rows().isEmpty();
    const bool writable = m_writeRefusal.isEmpty();
    btnNewRec->setEnabled(writable);
    btnEditRec->setEnabled(any && writable);
    btnDelRec->setEnabled(any && writable);
}

void TfrmHistoryOPL::btnNewRecClick()
{
    const std::optional<PaymentHistory::Payment> payment
        = m_editPayment(this, PaymentHistory::newPayment());
    if (!payment)
        return;
    guarded(m_prompter, [&] { m_history.addPayment(*payment); });
    showRows();
}

void TfrmHistoryOPL::btnEditRecClick()
{
    if (!m_writeRefusal.isEmpty())
        return; // a double click on a row of a history that cannot be changed
    // With no current payment, as in an empty list, there is nothing to edit.
    const std::optional<PaymentHistory::Payment> current = m_history.currentPayment();
    if (!current)
        return;
    const std::optional<PaymentHistory::Payment> payment = m_editPayment(this, *current);
    if (!payment)
        return;
    guarded(m_prompter, [&] { m_history.editPayment(*payment); });
    showRows();
}

void TfrmHistoryOPL::btnDelRecClick()
{
    // The Delete key reaches this even while the button is disabled, so emptiness and read-only
    // are checked again here.
    if (m_history.rows().isEmpty() || !m_writeRefusal.isEmpty())
        return;
    guarded(m_prompter, [&] { m_history.btnDelRec(); });
    showRows();
}

bool TfrmHistoryOPL::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dbGridSpr && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            btnEditRecClick();
            // The three keys are consumed so the grid does not act on them itself; other keys and
            // other objects fall through to QDialog.
            return true;
        case Qt::Key_Insert:
            btnNewRecClick();
            return true;
        case Qt::Key_Delete:
            btnDelRecClick();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vorlan
