#pragma once

// What every desk of the load test does the way a user does it at the order window, the
// catalogues and the editors: the picks, typing a line, entering an order, and the edit counter
// kept in a record's comment. Shared by the driver and the desk processes it starts.

#include "data/DataServices.h"
#include "order/OrderEditor.h"
#include "platform/Connection.h"
#include "platform/Prompter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace vorlan::load {

// The desk user of the demo content, whose default counterparty, project and price type a new
// order proposes.
constexpr qint64 kDeskUser = 1;

// A desk that cannot go on: what went wrong, in the system's words where it showed a message.
class DeskFailure : public std::runtime_error
{
public:
    explicit DeskFailure(const QString &text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The user at a desk: confirms whatever he started (Yes to every question) and keeps every
// other text shown, so that the desk can tell that a command showed a message it should not have.
class DeskPrompter : public CollectingPrompter
{
public:
    bool confirm(const QString &text) override
    {
        // A line written against a restriction of the demo catalogue (a fabric roll narrower
        // than a wide blind) is accepted as it comes, like any other question he started.
        if (!text.endsWith(QStringLiteral("Записать, несмотря на ограничение?")))
            info(text);
        return true;
    }
    // Throws DeskFailure naming `what` when any text was shown since the last call.
    void expectSilence(const QString &what);
};

// "--name value" pairs after the mode.
class DeskOptions
{
public:
    // Throws DeskFailure for a word that is not an option or an option without its value.
    DeskOptions(const QStringList &args, const QStringList &known);
    bool has(const QString &name) const { return m_values.contains(name); }
    QString text(const QString &name, const QString &fallback = {}) const;
    // A whole number of at least `minimum`; throws DeskFailure otherwise.
    qint64 number(const QString &name, qint64 fallback, qint64 minimum = 1) const;
    // A comma-separated list of positive IDs.
    QList<qint64> ids(const QString &name) const;

private:
    QHash<QString, QString> m_values;
};

// Opens the database shared, as a desk does (every desk has a connection of its own).
std::unique_ptr<Connection> openDesk(const QString &target);

OrderSettings deskSettings();

// The products the order window's product picker lists, in its order.
QList<PickedRow> pickProducts(Connection &db, Prompter &prompter);
// The first `count` elements (or fewer) the goods or counterparty catalogue lists with its
// groups off, by name: for goods the rows the catalogue opens the goods editor on, for
// counterparties the rows its picker returns.
QList<PickedRow> pickElements(DataServices &services, Prompter &prompter, int kind, int count);

// A product line as the user types it.
struct LineInput
{
    qint64 product = 0;
    double width = 0; // mm
    double height = 0;
    double quantity = 1;
};

// The lines of new order `order` of desk `desk`: one or two, of the picked products, with
// dimensions from a small set so that many lines of the run are typed alike.
QList<LineInput> linesFor(const QList<PickedRow> &products, int desk, int order);

// Adds a line, steps onto it and types its width, height and quantity into the grid.
void typeLine(OrderEditor &doc, const LineInput &line);

struct NewOrder
{
    qint64 id = 0;
    qint64 number = 0;
    qint64 saveMicros = 0; // the save that numbered it
};

// A new order as the order window makes it: the new document, the counterparty, the save that
// numbers it, the lines, every line recalculated, the closing save and the lock given back.
// `calcWhileTyping` false presses the switch that turns the calculation off while typing.
NewOrder enterNewOrder(DataServices &services, DeskPrompter &prompter, const PickedRow &kontra,
                       const QList<LineInput> &lines, bool calcWhileTyping = true);

// The edit counter the editors keep in a record's comment: 0 when the comment holds none.
int editCount(const QString &comment);
QString withEditCount(const QString &comment, int count);

// One line to standard output, flushed at once (the driver reads it while the desk works).
void say(const QString &line);

} // namespace vorlan::load
