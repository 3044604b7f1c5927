#pragma once

#include "context/ModuleContext.h"
#include "order/TicketScans.h"
#include "platform/QueryRowsModel.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QString>

#include <functional>

namespace vorlan {

// The journal of the module's documents over a period: the rows of every shown document kind
// whose date lies in the period (a block of the statement per kind), their refresh, the search
// that narrows them, and the commands on a row — which order to open, deleting an order with
// everything that depends on it, and refreshing the flags of posted sale documents. The period
// and the shown kinds are the module's settings (gDateFirstG, gDateEndG, gSelGurnalGMF).
class OrderJournal
{
public:
    enum SearchField { SearchNumber = 0, SearchCounterparty = 1 };

    enum class DeleteOutcome {
        Deleted,
        NotAsked,  // no row, or the user said No
        NoReason,  // a reason is required (parameter 24) and none was given
        Forbidden, // "Установлен запрет на удаление документов!"
        Locked, // "Документ используется!\rУдаление запрещено!"
        NotFound, // the order is gone already (nothing is shown)
        HasSaleDocument, // "Имеется ссылка на документ!\rУдаление запрещено!"
        NotDeletable, // a kind this journal does not delete
        Failed, // "Ошибка при удалении документа!" after the rollback
    };

    // The period as the statements bind it: from the first moment of the first day up to, not
    // including, the first moment of the day after the last.
    struct Period
    {
        QDateTime from;
        QDateTime before;
    };
    static Period periodOf(const ModuleSettings &settings);

    // Called between the steps of a long command with the steps done and their number; false
    // stops the command (and undoes what it did).
    using Progress = std::function<bool(int done, int total)>;

    OrderJournal(DataServices &services, Prompter &prompter, ModuleSettings &settings,
                 qint32 userLevel);

    // "Журнал МОДУЛЯ: Vorlan [01.03.2026 - 31.03.2026]".
    QString caption() const;
    // The grid's columns; ID, KVD and flProvDocReal stay in the rows, unseen.
    static QList<ColumnSpec> columns();
    // The journal's rows, read as the grid scrolls.
    QueryRowsModel &rows() { return m_rows; }

    // A stored date-time as the date and the time of day it was written with: read without the
    // workstation's time zone, so a moment the clocks skip or repeat shows as it is stored.
    struct DateAndTime
    {
        QDate date;
        QTime time;
        bool isValid() const { return date.isValid(); }
    };
    // One row of the journal as its statement gives it.
    struct Row
    {
        qint64 id = 0;
        int kind = 0;
        QString kindName;
        int stateImage = 0; // as stateImageOf shows it
        QVariant number;
        DateAndTime dt;
        QVariant sum;
        QString counterparty;
        QString user;
        QString comment;
    };
    // Called with each row as it is read; false stops the reading.
    using RowVisitor = std::function<bool(const Row &row)>;
    // Runs the grid's statement anew and hands its rows to `visit` one by one, oldest first,
    // keeping none of them: a listing of any period takes the memory of one row. The grid's rows
    // are closed. Returns the rows handed over.
    qint64 forEachRow(const RowVisitor &visit);

    // The statement of the shown kinds (bit i of `kinds` shows kind i; none known: orders)
    // with the search's condition when `searching`. Its parameters for kind block N are
    // ":pDateBeg_dN", ":pDateEnd_dN" and ":pFind_dN".
    // With `byStage`, only orders with a ticket whose latest stage is ":pStage_dN".
    static QString journalSql(const SqlDialect &dialect, qint16 kinds, SearchField field,
                              bool searching, bool byStage = false);
    // The pattern the search binds for a typed text.
    static QString searchPattern(SearchField field, const QString &text);

    // Builds the statement anew from the settings and opens it; returns the newest (last) row,
    // -1 for an empty journal.
    int RefreshWork();
    // Runs the statement again and returns the row of the same number, or the last row when
    // there are fewer now (-1 for none).
    int refreshKeepingPosition(int row);

    // Search: the rows whose number begins with the text, or whose counterparty's name holds
    // it, letters of any case. Each change re-runs the statement and returns the newest row.
    SearchField searchField() const { return m_searchField; }
    int setSearchField(int field);
    QString searchText() const { return m_searchText; }
    int setSearchText(const QString &text);

    // The filter by stage: orders with a ticket whose latest scan is at that stage (all orders
    // for an empty name). Re-runs the statement and returns the newest row.
    QString stageFilter() const { return m_stageFilter; }
    int setStageFilter(const QString &stage);
    // The workshop's stages, read again.
    QStringList stages();

    // A ticket scanned into the journal's scan box (an empty stage: the next one). The caller
    // reads the rows again.
    TicketScanResult scanTicket(const QString &key, const QString &stage = {});
    // The tickets of an order as the rows were last read: "3/5 готово" (empty without scans),
    // the stages with their tickets, and whether every ticket is ready.
    QString progressText(qint64 orderId) const;
    QString progressHint(qint64 orderId) const;
    bool readyByTickets(qint64 orderId) const;
    // The state icon of a row (stateImage), «Готово» once every ticket is ready; -1 for none.
    int stateImageOf(int row);

    // The row's document kind (KVD) and ID; 0 without such a row.
    int kindOf(int row);
    qint64 idOf(int row);
    // Why nothing can be written from the journal (new orders, deletes, the sale flags, ticket
    // scans): the database is open read-only. Empty when it can be written.
    QString writeRefusal() const;
    // "Новый": allowed on an empty journal or when the current row is an order, and when the
    // database can be written (else the refusal is shown).
    bool canCreate(int currentRow);
    // "Редактировать": the order of the row, 0 when the row is not an order.
    qint64 orderToEdit(int row);

    // "Удалить" on a row (nothing on an empty journal), as deleteDocument.
    DeleteOutcome deleteRow(int row);
    // Asks "Хотите действительно удалить элемент?" and, when parameter 24 says so, the reason
    // (unless one is given beforehand, as the command line does); refuses for the rights (a
    // user above level 1 with parameter 19), a document held by a window, or an order with a
    // sale document; deletes the order, its schemes, replacement table, materials and lines in
    // one transaction with the action log entry (450). The order's payments and the lines'
    // condition values stay. Refusals and the failure are shown; the rows are not re-read.
    DeleteOutcome deleteDocument(int kind, qint64 id, const QString &givenReason = {});
    // The action log's text of the last document deleted.
    QString deletedText() const { return m_deletedText; }

    // Asks, then sets flProvDocReal of every order of the period from its sale document
    // (1 posted, 0 otherwise) in one transaction, a month at a time with progress; orders
    // outside the period keep theirs. Returns false when not asked to or stopped (nothing is
    // changed then).
    bool updateSaleFlags(const Progress &progress = {});
    // The same without the question; the number of orders whose flag changed, -1 when stopped.
    int refreshSaleFlags(const Progress &progress = {});

    // Value texts of the grid.
    static QDateTime dateTimeOf(const QVariant &value);
    static DateAndTime dateAndTimeOf(const QVariant &value);
    static QString dateText(const QVariant &value);   // the short date, "dd.MM.yyyy"
    static QString timeText(const QVariant &value);   // "hh:mm:ss"
    static QString amountText(const QVariant &value); // "#,##0.00"
    // The state icon of a row: fl_state (0..2), plus 3 when the sale document is posted.
    static int stateImage(const QVariant &flState, const QVariant &flProvDocReal);
    static QString stateName(int image);

private:
    void open();
    // The statement of the settings, bound and run, with the tickets' progress of its period.
    Query statement();
    int stateImageOf(int kind, qint64 id, const QVariant &flState,
                     const QVariant &flProvDocReal) const;
    QString deleteOrder(qint64 id, const QString &reason, DeleteOutcome *outcome);

    DataServices &m_services;
    Prompter &m_prompter;
    ModuleSettings &m_settings;
    qint32 m_userLevel = 0;
    SearchField m_searchField = SearchCounterparty;
    QString m_searchText;
    QString m_stageFilter;
    QString m_deletedText;
    QueryRowsModel m_rows;
    TicketScans m_scans;
    QHash<qint64, OrderProgress> m_progress;
};

} // namespace vorlan
