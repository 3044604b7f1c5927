/*
 * Counts and cuts texts by character rather than by UTF-16 unit. Both functions step through a
 * text with nextCharacter, so a surrogate pair counts as one character and is never split.
 */
#include "platform/TextWidth.h"

namespace vorlan {

namespace {
// Where the character that begins at `i` ends.
qsizetype nextCharacter(QStringView text, qsizetype i)
{
    // A high surrogate at the end of the text, or one not followed by a low surrogate, is taken as
    // a character of its own.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return i + 2;
    return i + 1;
}
} // namespace

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); i = nextCharacter(text, i))
        ++count;
    return count;
}

QString leftCharacters(const QString &text, qsizetype width)
{
    // A text of no more units than `width` cannot hold more characters than that, so it is
    // returned whole without walking it.
    if (text.size() <= width)
        return text;
    qsizetype end = 0;
    for (qsizetype count = 0; count < width && end < text.size(); ++count)
        end = nextCharacter(text, end);
    return text.left(end);
}

} // namespace vorlan
