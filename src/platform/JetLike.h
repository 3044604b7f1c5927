#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

struct sqlite3;

namespace vorlan {

// LIKE as the host's database does it: '%' any run, '_' any one character, letters compared
// without regard to case (all alphabets, not only Latin). `escape` (if not null) makes the
// next pattern character literal.
bool jetLikeMatch(QStringView pattern, QStringView text, QChar escape = QChar());

// The escape character of the module's search patterns, and the clause that names it after a
// LIKE. With an ESCAPE clause PostgreSQL takes a backslash as an ordinary character too.
inline constexpr QChar kLikeEscape = QLatin1Char('!');
inline constexpr const char *kLikeEscapeClause = " ESCAPE '!'";
// A typed text as a piece of a LIKE pattern that matches only itself: '%', '_' and the escape
// character stand for themselves (the statement must carry kLikeEscapeClause).
QString likeLiteral(QStringView typed);

// Makes LIKE on this SQLite connection behave so (SQLite's own ignores case for Latin only).
void installJetLike(sqlite3 *db);

} // namespace vorlan
