/*
 * Converts text between Qt strings and Windows-1251 bytes with iconv, and packs such bytes into
 * length-prefixed short strings. Both directions go through UTF-8 and one helper that drives
 * iconv. The helper puts '?' where a character cannot be converted and skips the bad input. If
 * iconv cannot open the conversion, the helper returns an empty array.
 */
#include "platform/Cp1251.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace vorlan {

namespace {
QByteArray convert(const char *to, const char *from, const QByteArray &in, char replacement,
                   int inUnit)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return {};
    // Four bytes per input byte plus four leaves room for any UTF-8 result, since one CP1251 byte
    // needs at most three UTF-8 bytes; for example, 10 input bytes get a 44-byte buffer.
    QByteArray out(in.size() * 4 + 4, Qt::Uninitialized);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        // A result other than -1 means iconv converted all the input, so the loop stops.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            // Not representable (or cut short): put a replacement and skip one input unit,
            // or a whole UTF-8 sequence.
            size_t skip = size_t(inUnit);
            if (inUnit == 1) {
                const auto lead = static_cast<unsigned char>(*src);
                // The UTF-8 lead byte gives the sequence length. For example, 0xD0 (a Cyrillic
                // letter) skips 2 bytes and 0xE2 skips 3, capped at what is left.
                skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                skip = std::min(skip, srcLeft);
            }
            src += skip;
            srcLeft -= skip;
            if (dstLeft == 0)
                break;
            *dst++ = replacement;
            --dstLeft;
        } else {
            // Any other error, such as a full output buffer, stops here and keeps what was
            // converted so far.
            break;
        }
    }
    // Flushes any pending shift state before the descriptor is closed.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    iconv_close(cd);
    out.truncate(int(dst - out.data()));
    return out;
}
} // namespace

QByteArray toCp1251(const QString &text)
{
    return convert("CP1251", "UTF-8", text.toUtf8(), '?', 1);
}

QString fromCp1251(const QByteArray &bytes)
{
    return QString::fromUtf8(convert("UTF-8", "CP1251", bytes, '?', 1));
}

void writeShortString(unsigned char *dest, int maxChars, const QString &text)
{
    const QByteArray bytes = toCp1251(text).left(maxChars);
    // The length byte comes first, so dest must hold maxChars + 1 bytes.
    dest[0] = static_cast<unsigned char>(bytes.size());
    std::memcpy(dest + 1, bytes.constData(), size_t(bytes.size()));
}

QString readShortString(const unsigned char *src, int maxChars)
{
    // Capping the length byte keeps a damaged record inside its field: a length of 200 with
    // maxChars 40 reads 40 bytes.
    const int len = std::min<int>(src[0], maxChars);
    return fromCp1251(QByteArray(reinterpret_cast<const char *>(src + 1), len));
}

} // namespace vorlan
