#include "CliRun.h"

#include "support/ReadOnlyCopy.h"
#include "support/TestApplication.h"
#include "support/TestDatabase.h"

#include "data/SchemaUpgrade.h"
#include "demo/DemoDatabase.h"
#include "platform/NumberFormat.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace vorlan::test {

// The demo database copied where the commands cannot write it (a read-only file in a read-only
// folder; run as the user nobody when the tests run as root). The commands that read serve it;
// those that write refuse it with the file and the reason, and leave it as it was.
TEST(ReadOnlyDatabaseCommands, ReadingOnesServeItWritingOnesRefuseIt)
{
    testApplication();
    NumberFormat::forceDecimalSeparator(QChar('.'));
    HostHome home; // the desk's own folder, where the report projects are installed
    ::chmod(QFile::encodeName(home.path()).constData(), 0777);
    TestDatabase database("sqlite");
    createDemoDatabase(*database.open(ShareMode::Shared)); // closed: no -wal left beside it
    ReadOnlyCopy copy(database.target());
    const QByteArray before = copy.contents();
    const QString pdf = QDir(copy.outputDir()).filePath(QStringLiteral("order.pdf"));
    const QString why = QStringLiteral("файл базы данных доступен только для чтения");

    struct Case
    {
        QStringList args;
        int code;
        QString said; // on standard output for the readers, on standard error for the others
    } cases[] = {
        // The window would open the order read-only, and so does the show.
        {{"order", "show", "1"}, 0, QStringLiteral("(Только чтение)")},
        {{"order", "show", "1", "--format", "json"}, 0, QStringLiteral("\"readOnly\": true")},
        {{"order", "check", "1"}, 0, QStringLiteral("ограничения соблюдены")},
        {{"order", "payments", "1"}, 0, QString()},
        {{"journal", "--from", "2000-01-01", "--to", "2099-12-31"}, 0, QString()},
        {{"report", "order", "1", "--pdf", pdf}, 0, QString()},
        {{"param", "get", "101"}, 0, QString::number(SchemaUpgrade::kCurrentVersion)},
        {{"order", "recalc", "1"}, 1, why},
        {{"order", "pay", "1", "100"}, 1, why},
        {{"order", "set", "1", "--comment", "x"}, 1, why},
        {{"order", "delete", "1"}, 1, why},
        {{"param", "set", "101", "9"}, 1, why},
        // The explanation is the calculation run and rolled back: it needs to write.
        {{"order", "explain", "1"}, 1, why},
    };
    for (const Case &c : cases) {
        const ChildRun r = runUnprivileged([&] {
            return runCli(QStringList{"--db", copy.path()} + c.args);
        });
        const std::string &text = c.code == 0 ? r.out : r.err;
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << "\n" << r.out << r.err;
        EXPECT_TRUE(contains(text, c.said)) << c.args.join(' ').toStdString() << "\n" << text;
        if (c.code != 0) {
            EXPECT_TRUE(contains(r.err, QStringLiteral("только для чтения"))
                        && contains(r.err, copy.path()))
                << r.err;
        }
    }
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_EQ(copy.contents(), before);
    NumberFormat::forceDecimalSeparator(QChar());
}

} // namespace vorlan::test
