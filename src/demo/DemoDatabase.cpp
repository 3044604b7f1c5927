#include "DemoDatabase.h"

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
}

} // namespace vorlan
