/*
 * Gives SQLite a LIKE that ignores case in every alphabet. It registers a UTF-16 function named
 * "like" for two and three arguments. The function checks for nulls and the escape, then calls
 * jetLikeMatch. jetLikeMatch case-folds both strings and runs a greedy wildcard matcher that
 * backtracks only to the last '%'. likeLiteral escapes typed text so it can be used inside such
 * patterns.
 */
#include "platform/JetLike.h"

#include <QString>

#include <sqlite3.h>

namespace vorlan {

namespace {
// Only the last '%' needs to be remembered. For example, "a%c" against "abxc": '%' is recorded at
// t=1, then 'c' fails on 'b' and on 'x', the '%' takes one more character each time, and 'c'
// matches at t=3.
bool matchFolded(QStringView pattern, QStringView text, QChar escape)
{
    qsizetype p = 0, t = 0;
    qsizetype starP = -1, starT = 0; // the last '%' seen and where its run ends for now
    while (t < text.size()) {
        if (p < pattern.size()) {
            const QChar c = pattern.at(p);
            // An escape character at the very end of the pattern has nothing to escape, so it is
            // compared as an ordinary character.
            if (!escape.isNull() && c == escape && p + 1 < pattern.size()) {
                if (pattern.at(p + 1) == text.at(t)) {
                    p += 2;
                    ++t;
                    continue;
                }
            } else if (c == QLatin1Char('%')) {
                starP = p++;
                starT = t;
                continue;
            } else if (c == QLatin1Char('_') || c == text.at(t)) {
                ++p;
                ++t;
                continue;
            }
        }
        if (starP < 0)
            return false;
        // Let the last '%' take one more character and try again from there.
        p = starP + 1;
        t = ++starT;
    }
    // Trailing '%' characters match the empty rest of the text.
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('%'))
        ++p;
    return p == pattern.size();
}

QStringView textOf(sqlite3_value *value)
{
    const auto *data = static_cast<const char16_t *>(sqlite3_value_text16(value));
    // The text is fetched before the byte count, and half the bytes give the number of UTF-16 code
    // units.
    return QStringView(data, sqlite3_value_bytes16(value) / 2);
}

void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        // As with SQL LIKE, any NULL argument gives NULL.
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    QChar escape;
    if (argc == 3) {
        const QStringView e = textOf(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.at(0);
    }
    // like(pattern, text): "text LIKE pattern".
    const QStringView pattern = textOf(argv[0]);
    const QStringView text = textOf(argv[1]);
    sqlite3_result_int(context, jetLikeMatch(pattern, text, escape) ? 1 : 0);
}
} // namespace

bool jetLikeMatch(QStringView pattern, QStringView text, QChar escape)
{
    const QString p = pattern.toString().toCaseFolded();
    const QString t = text.toString().toCaseFolded();
    // The escape character is folded too, so it still matches itself in the folded pattern.
    return matchFolded(p, t, escape.isNull() ? escape : QString(escape).toCaseFolded().at(0));
}

QString likeLiteral(QStringView typed)
{
    QString escaped;
    escaped.reserve(typed.size() + 4);
    for (const QChar c : typed) {
        // For example, "50%_!" becomes "50!%!_!!".
        if (c == kLikeEscape || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += kLikeEscape;
        escaped += c;
    }
    return escaped;
}

void installJetLike(sqlite3 *db)
{
    // DETERMINISTIC tells SQLite that the same arguments always give the same result.
    const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr,
                               nullptr);
}

} // namespace vorlan
