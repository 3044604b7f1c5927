#include "report_engine/Barcode.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace vorlan;

namespace {

// The texts zbarimg reads from a picture file, one per symbol found; empty when it finds none.
QStringList decoded(const QString &file)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    if (!zbar.waitForFinished(60000))
        return {};
    return QString::fromUtf8(zbar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(Barcode, ReadsBackAsItsTextAtEveryModuleWidth)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    QTemporaryDir dir;
    struct Case
    {
        const char *text;
        int moduleWidth;
    };
    const Case cases[]
        = {{"Z1-1", 1}, {"Z1042-2", 2}, {"Z987654321-500", 3}, {"z77-12", 4}, {"ORDER 17/3", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QImage image = code128Image(QString::fromLatin1(c.text), c.moduleWidth, 60);
        // zbar wants room around the symbol beyond its own quiet zone only to find it.
        QImage page(image.width() + 40, image.height() + 40, QImage::Format_RGB32);
        page.fill(Qt::white);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                page.setPixel(x + 20, y + 20, image.pixel(x, y));
        const QString file = dir.filePath(QStringLiteral("code.png"));
        ASSERT_TRUE(page.save(file));
        EXPECT_EQ(decoded(file), QStringList{QString::fromLatin1(c.text)});
    }
}

TEST(Barcode, BarsAreWholeModulesInsideAQuietZone)
{
    const int module = 3;
    const QImage image = code128Image(QStringLiteral("Z1042-2"), module, 12);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.height(), 12);
    ASSERT_EQ(image.width() % module, 0);
    const int modules = image.width() / module;
    // Start, 4 symbols, check symbol and stop take at least 68 modules; 10 of quiet zone each side.
    EXPECT_GE(modules, 68 + 20);

    // Only black and white, every row the same, and every run of a colour whole modules.
    QList<bool> bars;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb top = image.pixel(x, 0);
        ASSERT_TRUE(top == qRgb(0, 0, 0) || top == qRgb(255, 255, 255)) << x;
        for (int y = 1; y < image.height(); ++y)
            ASSERT_EQ(image.pixel(x, y), top) << x << "," << y;
        bars << (top == qRgb(0, 0, 0));
    }
    for (int m = 0; m < modules; ++m)
        for (int x = m * module + 1; x < (m + 1) * module; ++x)
            ASSERT_EQ(bars[x], bars[m * module]) << "module " << m << " is split";
    for (int m = 0; m < 10; ++m) {
        EXPECT_FALSE(bars[m * module]) << "left quiet zone, module " << m;
        EXPECT_FALSE(bars[(modules - 1 - m) * module]) << "right quiet zone, module " << m;
    }
    EXPECT_TRUE(bars[10 * module]) << "the start character begins with a bar";
    EXPECT_TRUE(bars[(modules - 11) * module]) << "the stop character ends with a bar";

    // Twice the module width is the same symbol twice as wide.
    const QImage wide = code128Image(QStringLiteral("Z1042-2"), module * 2, 12);
    EXPECT_EQ(wide.width(), image.width() * 2);
}

TEST(Barcode, TextsTheLibraryRefusesAreErrorsNamingTheText)
{
    const QString tooLong(200, QLatin1Char('7'));
    for (const QString &text : {QString(), tooLong}) {
        try {
            code128Image(text, 2, 20);
            ADD_FAILURE() << "no error for a text of " << text.size() << " characters";
        } catch (const BarcodeError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Штрихкод «") + text + "»"))
                << e.message().toStdString();
            EXPECT_GT(e.message().size(), text.size() + 30) << "the library's reason is given";
        }
    }
    EXPECT_THROW(code128Image(QStringLiteral("Z1-1"), 0, 20), BarcodeError);
}

} // namespace
