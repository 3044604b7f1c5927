#pragma once

#include <QString>
#include <QStringView>

namespace vorlan {

// Texts measured as the text columns of the database measure them: in characters, a character
// outside the basic plane (an emoji) being one character of two UTF-16 units.
qsizetype characterCount(QStringView text);

// The first `width` characters of a text: what a text column of that width keeps. A pair of
// UTF-16 units that makes one character is never split.
QString leftCharacters(const QString &text, qsizetype width);

} // namespace vorlan
