/*
 * Maps each named parameter of one INSERT … VALUES or UPDATE … SET statement to the table and
 * column it is written into. A Reader walks the text keyword by keyword, findTopLevel finds
 * separators outside brackets and quoted literals, and splitList cuts the column, value and
 * assignment lists. For "INSERT INTO T (A, B) VALUES (:a, 1)" the result maps ":a" to T and A. A
 * value that is not a plain parameter is skipped, and any other statement, or a shape that does
 * not fit, gives an empty hash.
 */
#include "platform/BoundColumns.h"

#include <QList>
#include <QStringView>

#include <optional>

namespace vorlan {

namespace {
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Reads the cursor's way through a statement text: blanks, words, bracketed lists.
// The first place from `from` on, outside brackets and quoted literals, where `stop` holds;
// -1 when there is none. A closing bracket of the level scanning started at can stop it.
template<typename Stop>
qsizetype findTopLevel(QStringView text, qsizetype from, Stop stop)
{
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            // A doubled quote inside a literal toggles twice and so leaves the literal open.
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (depth == 0 && stop(text, i, c)) {
            return i;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        }
    }
    return -1;
}

struct Reader
{
    QStringView sql;
    qsizetype pos = 0;

    void skipBlanks()
    {
        while (pos < sql.size() && sql.at(pos).isSpace())
            ++pos;
    }
    bool keyword(QLatin1StringView word)
    {
        skipBlanks();
        // The match is case-insensitive and only on a whole word, so "INSERTS" is not "INSERT"; a
        // failed match leaves the cursor after the skipped blanks.
        if (sql.mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = pos + word.size();
        if (end < sql.size() && isNameChar(sql.at(end)))
            return false;
        pos = end;
        return true;
    }
    QString name()
    {
        skipBlanks();
        const qsizetype start = pos;
        // Only letters, digits and underscores count, so a name like s.t stops at the dot, and the
        // name may be empty.
        while (pos < sql.size() && isNameChar(sql.at(pos)))
            ++pos;
        return sql.mid(start, pos - start).toString();
    }
    // The text up to the bracket that closes the one at the cursor, quoted literals skipped.
    std::optional<QStringView> bracketed()
    {
        skipBlanks();
        if (pos >= sql.size() || sql.at(pos) != QLatin1Char('('))
            return std::nullopt;
        // The search starts after the opening bracket, so nested brackets inside are passed over;
        // an unbalanced list gives nothing.
        const qsizetype start = ++pos;
        const qsizetype end = findTopLevel(
            sql, start, [](QStringView, qsizetype, QChar c) { return c == QLatin1Char(')'); });
        if (end < 0)
            return std::nullopt;
        pos = end + 1;
        return sql.mid(start, end - start);
    }
};

// The pieces of a list between the commas outside brackets and quoted literals, each trimmed.
QList<QStringView> splitList(QStringView list)
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    for (;;) {
        const qsizetype comma = findTopLevel(
            list, start, [](QStringView, qsizetype, QChar c) { return c == QLatin1Char(','); });
        // An empty list gives one empty piece and a trailing comma gives an empty last piece, so
        // both lists of an INSERT are counted the same way.
        pieces << list.mid(start, (comma < 0 ? list.size() : comma) - start).trimmed();
        if (comma < 0)
            return pieces;
        start = comma + 1;
    }
}

bool isParameter(QStringView piece)
{
    // A parameter is a colon, then a letter, then name characters: ":a1" qualifies, while ":1" and
    // ":" do not.
    if (piece.size() < 2 || piece.at(0) != QLatin1Char(':') || !piece.at(1).isLetter())
        return false;
    for (const QChar c : piece.mid(1))
        if (!isNameChar(c))
            return false;
    return true;
}

bool isName(QStringView piece)
{
    // Rejects empty text, a leading digit and anything with dots, quotes or blanks.
    if (piece.isEmpty() || piece.at(0).isDigit())
        return false;
    for (const QChar c : piece)
        if (!isNameChar(c))
            return false;
    return true;
}

bool startsWhere(QStringView text, qsizetype at)
{
    const QStringView word = text.mid(at, 5);
    // WHERE counts only as a whole word, at the end of the text or before a character that is not
    // a name character.
    return word.compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0
           && (at + 5 == text.size() || !isNameChar(text.at(at + 5)));
}

// The SET list of an UPDATE: up to its WHERE (or the end), outside brackets and literals.
QStringView assignments(QStringView rest)
{
    const qsizetype end = findTopLevel(rest, 0, [](QStringView text, qsizetype i, QChar c) {
        // The list ends at a ';' or at a blank followed by WHERE: " A = :a WHERE ID = :id" yields
        // " A = :a".
        return c == QLatin1Char(';') || (c.isSpace() && startsWhere(text, i + 1));
    });
    return end < 0 ? rest : rest.left(end);
}
} // namespace

QHash<QString, BoundColumn> boundColumns(const QString &sql)
{
    QHash<QString, BoundColumn> bound;
    Reader r{sql};
    if (r.keyword(QLatin1StringView("INSERT")) && r.keyword(QLatin1StringView("INTO"))) {
        const QString table = r.name();
        const auto columns = r.bracketed();
        if (table.isEmpty() || !columns || !r.keyword(QLatin1StringView("VALUES")))
            return bound;
        const auto values = r.bracketed();
        if (!values)
            return bound;
        const QList<QStringView> names = splitList(*columns);
        const QList<QStringView> pieces = splitList(*values);
        // A count mismatch means the lists were not read in step, so nothing is bound.
        if (names.size() != pieces.size())
            return bound;
        // Keys keep the colon, and a parameter used twice keeps its last column.
        for (qsizetype i = 0; i < names.size(); ++i)
            if (isParameter(pieces.at(i)) && isName(names.at(i)))
                bound.insert(pieces.at(i).toString(), {table, names.at(i).toString()});
        return bound;
    }
    // The INSERT attempt may have moved the cursor, so reading starts over for UPDATE.
    r.pos = 0;
    if (r.keyword(QLatin1StringView("UPDATE"))) {
        const QString table = r.name();
        if (table.isEmpty() || !r.keyword(QLatin1StringView("SET")))
            return bound;
        for (const QStringView piece : splitList(assignments(r.sql.mid(r.pos)))) {
            // Each assignment is split at its first '='; pieces without one are skipped.
            const qsizetype eq = piece.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QStringView column = piece.left(eq).trimmed();
            const QStringView value = piece.mid(eq + 1).trimmed();
            if (isParameter(value) && isName(column))
                bound.insert(value.toString(), {table, column.toString()});
        }
    }
    return bound;
}

} // namespace vorlan
