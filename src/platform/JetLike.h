#pragma once

#include <QChar>
#include <QStringView>

struct sqlite3;

namespace vorlan {

// LIKE as the host's database does it: '%' any run, '_' any one character, letters compared
// without regard to case (all alphabets, not only Latin). `escape` (if not null) makes the
// next pattern character literal.
bool jetLikeMatch(QStringView pattern, QStringView text, QChar escape = QChar());

// Makes LIKE on this SQLite connection behave so (SQLite's own ignores case for Latin only).
void installJetLike(sqlite3 *db);

} // namespace vorlan
