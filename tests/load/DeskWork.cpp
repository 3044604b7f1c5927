/*
 * Gives the load desks the building blocks of their work: parsing their arguments, opening a
 * shared connection, picking products and catalogue elements through the same lists a user sees,
 * making repeatable line inputs, and entering an order through OrderEditor. Any failure is thrown
 * as DeskFailure, and DeskPrompter::expectSilence turns any message the editors showed into such a
 * failure. editCount and withEditCount keep a counter at the end of a record's comment, which
 * editCounters in Checks.cpp reads back.
 */
#include "DeskWork.h"

#include "catalogues/CatalogueBrowser.h"
#include "catalogues/SelectionList.h"
#include "data/HostSchema.h"
#include "platform/NumberFormat.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstdio>

namespace vorlan::load {

// Clears the collected messages before throwing, so a caller that catches the failure continues
// with an empty prompter.
void DeskPrompter::expectSilence(const QString &what)
{
    if (shown.isEmpty())
        return;
    const QString texts = ConsolePrompter::plainLines(shown.join(QStringLiteral(" | ")));
    shown.clear();
    infos.clear();
    errors.clear();
    throw DeskFailure(QStringLiteral("%1: %2").arg(what, texts));
}

// Every argument must be a known "--name" followed by a value, e.g. "--db path --desks 4";
// anything else throws.
DeskOptions::DeskOptions(const QStringList &args, const QStringList &known)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (!a.startsWith(QLatin1String("--")) || !known.contains(a.mid(2)))
            throw DeskFailure(QStringLiteral("unknown argument '%1'").arg(a));
        if (i + 1 >= args.size())
            throw DeskFailure(QStringLiteral("%1 needs a value").arg(a));
        m_values.insert(a.mid(2), args.at(++i));
    }
}

QString DeskOptions::text(const QString &name, const QString &fallback) const
{
    return m_values.value(name, fallback);
}

// An absent option returns the fallback without checking it against the minimum. A present one
// must parse as a whole number and be at least the minimum.
qint64 DeskOptions::number(const QString &name, qint64 fallback, qint64 minimum) const
{
    if (!has(name))
        return fallback;
    bool ok = false;
    const qint64 value = m_values.value(name).toLongLong(&ok);
    if (!ok || value < minimum)
        throw DeskFailure(QStringLiteral("--%1 needs a whole number of at least %2, not '%3'")
                              .arg(name)
                              .arg(minimum)
                              .arg(m_values.value(name)));
    return value;
}

// Empty pieces are skipped, so "3,,7" gives {3, 7}; every other piece must be a positive whole
// number.
QList<qint64> DeskOptions::ids(const QString &name) const
{
    QList<qint64> out;
    for (const QString &piece : text(name).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = piece.toLongLong(&ok);
        if (!ok || id < 1)
            throw DeskFailure(QStringLiteral("--%1: '%2' is not a row ID").arg(name, piece));
        out << id;
    }
    return out;
}

// Opens the connection in shared mode on an existing target, and refuses one that lacks the host
// tables.
std::unique_ptr<Connection> openDesk(const QString &target)
{
    if (target.isEmpty())
        throw DeskFailure(QStringLiteral("--db is missing"));
    Connection::OpenOptions options;
    options.target = target;
    options.requested = ShareMode::Shared;
    options.mustExist = true;
    auto db = Connection::open(options);
    if (!hasHostTables(*db))
        throw DeskFailure(QStringLiteral("no host database: %1").arg(db->displayName()));
    return db;
}

OrderSettings deskSettings()
{
    OrderSettings settings;
    settings.userId = kDeskUser;
    return settings;
}

QList<PickedRow> pickProducts(Connection &db, Prompter &prompter)
{
    SelectionList list(db, prompter);
    if (!list.setMode(SelectionList::Products))
        throw DeskFailure(QStringLiteral("the product picker does not open"));
    // Fetches every row first, so rowCount covers the whole list and not just the first batch.
    list.rows().fetchAll();
    QList<PickedRow> products;
    // Rows for which select returns nothing are skipped.
    for (int row = 0; row < list.rows().rowCount(); ++row)
        if (const auto picked = list.select(row))
            products << *picked;
    if (products.isEmpty())
        throw DeskFailure(QStringLiteral("the product picker lists no product"));
    return products;
}

QList<PickedRow> pickElements(DataServices &services, Prompter &prompter, int kind, int count)
{
    ModuleSettings settings;
    CatalogueBrowser catalogue(services, prompter, settings);
    // Goods are opened in the editor from the catalogue; counterparties are chosen from it.
    catalogue.setModeSpr(kind == KindGoods ? CatalogueBrowser::ModeBrowse
                                           : CatalogueBrowser::ModeSelect);
    catalogue.setTypeSpr(kind);
    catalogue.setGroupsOn(false);
    catalogue.rows().fetchAll();
    QList<PickedRow> picked;
    // Stops once `count` elements are picked. Rows whose activation is neither a selection nor an
    // edit are skipped.
    for (int row = 0; row < catalogue.rows().rowCount() && picked.size() < count; ++row) {
        switch (catalogue.activate(row)) {
        case CatalogueBrowser::Activation::Selected:
            picked << catalogue.selectedElement();
            break;
        case CatalogueBrowser::Activation::EditElement:
            picked << PickedRow{catalogue.rowId(row),
                                catalogue.rows().field(row, QStringLiteral("name")).toString()};
            break;
        default:
            break;
        }
    }
    return picked;
}

// Inputs are derived from desk and order only, so a rerun types the same lines. For example, desk
// 1, order 2 gives 1 line with product index 9 modulo the product count, width 2000, height 1600
// and quantity 1. Odd orders get 2 lines.
QList<LineInput> linesFor(const QList<PickedRow> &products, int desk, int order)
{
    static const double widths[] = {600, 800, 1000, 1200, 1400, 1600, 1800, 2000, 2200, 2400};
    static const double heights[] = {1000, 1300, 1600, 1900, 2200};
    QList<LineInput> lines;
    const int count = 1 + (order % 2);
    for (int l = 0; l < count; ++l) {
        const int k = desk * 7 + order + l;
        LineInput line;
        line.product = products.at(k % products.size()).id;
        line.width = widths[(desk * 3 + order * 7 + l) % 10];
        line.height = heights[(order + l * 2) % 5];
        line.quantity = 1 + (order + desk) % 3;
        lines << line;
    }
    return lines;
}

void typeLine(OrderEditor &doc, const LineInput &line)
{
    const int before = doc.lines().count();
    doc.addLine(line.product);
    // The count check confirms that addLine actually produced a line.
    if (doc.lines().count() != before + 1)
        throw DeskFailure(QStringLiteral("order %1: the line was not added").arg(doc.orderId()));
    // A new line is not selected by the refresh: the user steps onto it.
    doc.setCurrentLine(doc.lines().count() - 1);
    doc.editLine(LineColumn::Width, NumberFormat::formatNumber(line.width));
    doc.editLine(LineColumn::Height, NumberFormat::formatNumber(line.height));
    doc.editLine(LineColumn::Kolvo, NumberFormat::formatNumber(line.quantity));
}

// Saves the empty order first to obtain its ID and number, and only this first save is timed. It
// then types the lines, recalculates them all, saves and closes, and releases the locks. After
// each step any shown message becomes a failure.
NewOrder enterNewOrder(DataServices &services, DeskPrompter &prompter, const PickedRow &kontra,
                       const QList<LineInput> &lines, bool calcWhileTyping)
{
    NewOrder made;
    OrderEditor doc(services, prompter, deskSettings());
    doc.load(-1);
    prompter.expectSilence(QStringLiteral("new order"));
    doc.setCounterparty(kontra.id, kontra.name);
    QElapsedTimer save;
    save.start();
    const auto saved = doc.save();
    made.saveMicros = save.nsecsElapsed() / 1000;
    prompter.expectSilence(QStringLiteral("saving a new order"));
    if (saved != OrderEditor::SaveOutcome::SavedStayOpen || doc.orderId() < 1)
        throw DeskFailure(QStringLiteral("a new order was not saved"));
    const qint64 id = doc.orderId();
    made.id = id;
    made.number = doc.header().numDoc.toLongLong();
    // With the calculation switched off while typing, only the recalculation below works the
    // lines out, as after a long list typed with the switch pressed.
    if (!calcWhileTyping)
        doc.setCalculationOff(true);
    for (const LineInput &line : lines)
        typeLine(doc, line);
    prompter.expectSilence(QStringLiteral("order %1: typing its lines").arg(id));
    doc.recalcAll();
    prompter.expectSilence(QStringLiteral("order %1: recalculating every line").arg(id));
    if (doc.save() != OrderEditor::SaveOutcome::SavedClose)
        throw DeskFailure(QStringLiteral("order %1 was not saved with its lines").arg(id));
    prompter.expectSilence(QStringLiteral("order %1: saving").arg(id));
    doc.releaseLocks();
    return made;
}

namespace {
const QRegularExpression &counterPattern()
{
    // The counter is only recognised at the very end of the comment.
    static const QRegularExpression pattern(QStringLiteral("\\[edits (\\d+)\\]$"));
    return pattern;
}
} // namespace

// A comment without a counter reads as 0 edits.
int editCount(const QString &comment)
{
    const QRegularExpressionMatch m = counterPattern().match(comment);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Replaces a trailing counter or appends a new one. For example, "note [edits 2]" with 3 gives
// "note [edits 3]", "note" gives "note [edits 3]", and an empty comment gives "[edits 3]".
QString withEditCount(const QString &comment, int count)
{
    QString text = comment;
    const QRegularExpressionMatch m = counterPattern().match(text);
    if (m.hasMatch())
        text.truncate(m.capturedStart());
    else if (!text.isEmpty())
        text += QLatin1Char(' ');
    return text + QStringLiteral("[edits %1]").arg(count);
}

// Writes UTF-8 and flushes after each line, so the output appears at once.
void say(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace vorlan::load
