#pragma once

#include <QImage>
#include <QString>

#include <stdexcept>

namespace vorlan {

// A text the barcode library will not encode (empty, too long, a character the symbology
// lacks). The message names the text and gives the library's reason.
class BarcodeError : public std::runtime_error
{
public:
    explicit BarcodeError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A Code 128 symbol of the text as a black and white image: every module `moduleWidth` pixels
// wide, the bars `height` pixels tall, the quiet zone of ten modules kept on both sides and no
// human-readable line (the forms print the text themselves). Drawn module by module, never
// scaled, so the bars keep sharp edges however the image is placed. BarcodeError when the text
// cannot be encoded.
QImage code128Image(const QString &text, int moduleWidth = 4, int height = 160);

} // namespace vorlan
