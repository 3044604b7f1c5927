#include "demo/DemoDatabase.h"

#include "data/DemoData.h"
#include "data/HostSchema.h"
#include "data/SchemaUpgrade.h"
#include "order/OrderDemo.h"
#include "products/ProductDemo.h"
#include "schemes/SchemeDemo.h"

namespace vorlan {

namespace {
// Collects the upgrade's messages instead of showing them.
class QuietPrompter : public Prompter
{
public:
    void info(const QString &text) override { m_texts << text; }
    bool confirm(const QString &) override { return false; }
    std::optional<QString> input(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<PickedRow> pickSelection(const PickRequest &) override { return {}; }
    std::optional<PickedRow> pickCatalogue(const PickRequest &) override { return {}; }
    void error(const QString &text) override { m_texts << text; }
    QStringList m_texts;
};
} // namespace

void createDemoDatabase(Connection &db)
{
    registerSchemaNames();
    if (!db.tableNames().isEmpty())
        throw DbError(QStringLiteral("База данных уже содержит таблицы; создание отменено: %1")
                          .arg(db.displayName()));
    // One transaction from the first table to the last order: a start or an init that is
    // stopped half-way leaves an empty database, never one with a part of the demo. Both
    // engines take the schema statements inside it; the journal mode is set before it.
    db.useWriteAheadLog();
    Transaction tx(db);
    createHostDatabase(db);
    createHostDemo(db);
    DataServices services(db, kDemoUserId);
    QuietPrompter quiet;
    const SchemaUpgrade::Result r = SchemaUpgrade(services, quiet, true).run();
    if (r.failed || r.version != SchemaUpgrade::kCurrentVersion)
        throw DbError(quiet.m_texts.join(QLatin1Char('\n')));
    createProductDemo(db);
    createSchemeDemo(db);
    createOrderDemo(db);
    tx.commit();
}

bool isUnfinishedDemo(Connection &db)
{
    if (!hasHostTables(db))
        return false;
    DataServices services(db, 0);
    if (services.ReadParam(12).toString() != demoOrganisationName())
        return false;
    // The demo's orders came last, each logged when it was saved; a workshop that has worked
    // in the database has logged its orders too, and the deletion of any it removed.
    auto any = [&](const QString &sql) {
        Query q = db.query(sql);
        q.exec();
        return q.next();
    };
    return !any(QStringLiteral("SELECT ID FROM t_PIn1GzDocZakaz LIMIT 1;"))
           && !any(QStringLiteral("SELECT ID FROM tListActionUsers WHERE kod_action IN (350, 450) "
                                  "LIMIT 1;"));
}

QString unfinishedDemoMessage(const Connection &db)
{
    const QString what
        = db.engine() == Engine::SQLite
              ? QStringLiteral("Удалите файл базы данных %1 и создайте базу заново командой "
                               "«vorlan init --demo».")
                    .arg(db.displayName())
              : QStringLiteral("Удалите таблицы базы данных %1 (например, пересоздайте ее схему) "
                               "и создайте базу заново командой «vorlan init --demo».")
                    .arg(db.displayName());
    return QStringLiteral("База данных создана не полностью: ее создание было прервано, "
                          "демонстрационных заказов в ней нет.\n")
           + what;
}

} // namespace vorlan
