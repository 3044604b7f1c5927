#include "report_engine/Barcode.h"

#include <zint.h>

#include <cstring>
#include <memory>

namespace vorlan {

namespace {

struct SymbolDeleter
{
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

} // namespace

QImage code128Image(const QString &text, int moduleWidth, int height)
{
    if (moduleWidth < 1 || height < 1)
        throw BarcodeError(QStringLiteral("Неверный размер штрихкода «%1»").arg(text));
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw BarcodeError(QStringLiteral("Не удалось построить штрихкод «%1»").arg(text));
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    // One pixel per module and a short symbol: only one row of the library's raster is read,
    // and the image is drawn from it at the size asked for.
    symbol->scale = 0.5f;
    symbol->height = 4;
    const QByteArray data = text.toUtf8();
    const int result = ZBarcode_Encode_and_Buffer(
        symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()),
        0);
    if (result >= ZINT_ERROR || !symbol->bitmap || symbol->bitmap_width < 1
        || symbol->bitmap_height < 1)
        throw BarcodeError(QStringLiteral("Штрихкод «%1» не построен: %2")
                               .arg(text, QString::fromUtf8(symbol->errtxt)));

    const int modules = symbol->bitmap_width;
    const unsigned char *row = symbol->bitmap + qsizetype(symbol->bitmap_height / 2) * modules * 3;
    QImage image(modules * moduleWidth, height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    uchar *first = image.scanLine(0);
    for (int m = 0; m < modules; ++m) {
        // The raster is RGB, the bars in the foreground colour (black).
        const bool bar = row[m * 3] < 128;
        if (!bar)
            continue;
        for (int x = m * moduleWidth; x < (m + 1) * moduleWidth; ++x)
            first[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    for (int y = 1; y < height; ++y)
        std::memcpy(image.scanLine(y), first, size_t(image.bytesPerLine()));
    return image;
}

} // namespace vorlan
