#pragma once

#include <QByteArray>
#include <QString>

namespace vorlan {

// Windows-1251 is used only at the binary plug-in boundary. Characters without a code in it
// become '?'.
QByteArray toCp1251(const QString &text);
QString fromCp1251(const QByteArray &bytes);

// Short strings of the boundary records: a length byte followed by that many characters.
// Writes at most maxChars characters and touches no byte beyond them.
void writeShortString(unsigned char *dest, int maxChars, const QString &text);
QString readShortString(const unsigned char *src, int maxChars);

} // namespace vorlan
