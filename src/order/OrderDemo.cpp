#include "order/OrderDemo.h"

#include "order/SalePosting.h"
#include "order/TicketScans.h"

#include "order/OrderEditor.h"

#include "data/DataServices.h"
#include "data/DemoData.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"
#include "platform/Prompter.h"

#include <QDate>

#include <vector>

#include <algorithm>

namespace vorlan {

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// A row of the demo content by its name: its ID and the name as stored.
PickedRow named(Connection &db, const char *table, const char *name, const char *extra = "")
{
    Query q = db.query(QStringLiteral("SELECT ID, name FROM %1 WHERE (name=:pName)%2 ORDER BY ID;")
                           .arg(QLatin1String(table), QLatin1String(extra)));
    q.bindText(QStringLiteral(":pName"), u(name));
    q.exec();
    if (!q.next())
        throw DbError(QStringLiteral("Нет элемента демонстрационной базы: ") + u(name));
    PickedRow row{q.toInt(0), q.toText(1)};
    q.finish();
    return row;
}

// The user who types the demo orders: every warning is answered with Yes (a typed price makes
// its line manual, which the demo wants); any message means the order did not come out as
// planned and stops the demo database.
class DemoUser : public Prompter
{
public:
    void info(const QString &text) override { throw DbError(text); }
    bool confirm(const QString &) override { return true; }
    std::optional<QString> input(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<PickedRow> pickSelection(const PickRequest &) override { return {}; }
    std::optional<PickedRow> pickCatalogue(const PickRequest &) override { return {}; }
    void error(const QString &text) override { throw DbError(text); }
};

struct DemoMaterial
{
    const char *goods;
    double quantity;
};

struct DemoLine
{
    const char *product;
    double width; // mm, as the demo products' formulas take it
    double height;
    double quantity;
    const char *scheme = nullptr;             // a catalogue scheme attached to the line
    const char *price = nullptr;              // a price typed by hand: the line turns manual
    std::vector<DemoMaterial> materials = {}; // added by hand to the line
};

struct DemoOrder
{
    int daysAgo;
    int state; // 0 "Проект", 1 "В работе", 2 "Готово"
    const char *kontra;
    const char *proect;
    const char *typeCena; // nullptr: the user's default price type
    const char *skidka;
    bool modeSkd;
    const char *koment;
    const char *pometka;
    std::vector<DemoLine> lines;
    double paid = 0;   // the customer's payment; a negative value: paid in full
    bool sale = false; // the sale document written and posted
};

const char *const kMain = "Основная деятельность";
const char *const kBuilders = "Объекты застройщиков";
const char *const kLineWhite = "Вертикальные жалюзи Лайн белые";
const char *const kBlackout = "Вертикальные жалюзи Блэкаут серые";
const char *const kAluminium = "Горизонтальные жалюзи алюминиевые 25 мм";
const char *const kRoller = "Рулонная штора Омега белая";

const std::vector<DemoOrder> &demoOrders()
{
    static const std::vector<DemoOrder> orders = {
        {56,
         2,
         "Иванова Мария Петровна",
         kMain,
         nullptr,
         "0",
         false,
         "Кухня и спальня",
         "",
         {{kLineWhite, 1200, 1500, 1}, {kAluminium, 800, 1200, 2}},
         -1,
         true},
        {41,
         2,
         "ООО \"Светлый офис\"",
         kMain,
         nullptr,
         "5",
         false,
         "Офис, 3 этаж",
         "Монтаж до 10:00",
         {{kBlackout, 2400, 2200, 3}, {kRoller, 1000, 1600, 2, nullptr, "4200"}},
         -1,
         true},
        {29,
         1,
         "ООО \"СтройДекор\"",
         kBuilders,
         "Оптовая",
         "10",
         false,
         "Секция 2, типовые окна",
         "Опт",
         {{kAluminium, 600, 1400, 12, nullptr, nullptr, {{"Заглушка профиля", 8}}},
          {kRoller, 1200, 1800, 6, nullptr, nullptr, {{"Лента двусторонняя", 4.5}}}},
         10000},
        {16,
         1,
         "Сидоров Алексей Иванович",
         kMain,
         nullptr,
         "3",
         true,
         "Гостиная, эркер",
         "Позвонить за день",
         {{kLineWhite, 1800, 2500, 1, "Мультифактура «Волна»", nullptr, {{"Груз натяжителя", 2}}}},
         2000},
        {8,
         0,
         "ИП Кузнецов П.С.",
         kMain,
         nullptr,
         "0",
         false,
         "Магазин, витрина",
         "",
         {{kBlackout, 1500, 1700, 2}, {kLineWhite, 1800, 2400, 1, "Мультифактура «Горизонт»"}}},
        {2,
         0,
         "Розничный покупатель",
         kMain,
         nullptr,
         "0",
         false,
         "Замер в субботу",
         "",
         {{kRoller, 650, 1400, 1}}},
    };
    return orders;
}

QString typed(double value)
{
    return NumberFormat::formatNumber(value);
}

void addDemoLine(Connection &db, OrderEditor &doc, const DemoLine &l)
{
    doc.addLine(named(db, "t_PIn1Product", l.product).id);
    // A new line is not selected by the refresh: the user steps onto it.
    doc.setCurrentLine(doc.lines().count() - 1);
    doc.editLine(LineColumn::Width, typed(l.width));
    doc.editLine(LineColumn::Height, typed(l.height));
    doc.editLine(LineColumn::Kolvo, typed(l.quantity));
    if (l.scheme)
        doc.attachScheme(named(db, "t_PIn1_MF", l.scheme, " AND (type_mf=0)").id);
    if (l.price)
        doc.editLine(LineColumn::Cena, u(l.price));
    for (const DemoMaterial &m : l.materials) {
        const PickedRow goods = named(db, "tTovar", m.goods);
        doc.addMaterial(goods.id);
        // The new row is not selected either: the user clicks its quantity.
        const RowList &rows = doc.materials();
        int row = -1;
        for (int i = 0; i < rows.count() && row < 0; ++i)
            if (rows.text(i, QStringLiteral("name")) == goods.name
                && rows.value(i, QStringLiteral("type_calc")).toInt() == 2)
                row = i;
        if (row < 0)
            throw DbError(QStringLiteral("Материал не добавлен: ") + goods.name);
        doc.setCurrentMaterial(row);
        doc.editMaterial(typed(m.quantity));
    }
    // A row added by hand leaves the line's price as it was; the user recalculates the line so
    // that its price takes the row in, as any later recalculation would.
    if (!l.materials.empty() && !l.price)
        doc.recalcLine(doc.currentLineId());
}

// The orders in work have been through the workshop's first stages: their tickets scanned
// over the last days, so the journal's progress and the workshop screen have something to show.
void addDemoScans(DataServices &services, const QList<qint64> &ordersInWork)
{
    TicketScans scans(services);
    const QStringList stages = scans.stages();
    const QDate today = QDate::currentDate();
    auto earlier = [&](int daysAgo, int hour, int minute) {
        return QDateTime(today.addDays(-daysAgo), QTime(hour, 0)).addSecs(minute * 60);
    };
    auto scan = [&](const TicketState &t, int stage, const QDateTime &time) {
        const TicketScanResult r = scans.scan(t.key, stages.value(stage), time);
        if (!r.recorded())
            throw DbError(QStringLiteral("Демонстрационная отметка цеха не записана: ")
                          + r.message);
    };
    // The last hour and a half, but today's part of it only: a demo made just after midnight
    // still shows the workshop's day.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime recent = std::max(now.addSecs(-90 * 60), today.startOfDay());
    for (const qint64 orderId : ordersInWork) {
        const QList<TicketState> tickets = scans.tickets(orderId);
        for (int i = 0; i < tickets.size(); ++i) {
            scan(tickets[i], 0, earlier(2, 9, i * 4));
            scan(tickets[i], 1, earlier(1, 10, i * 6));
            // Half of them have gone further in the last hour and a half; none of an order of
            // one blind is ready, so every order in work stays in work.
            if (i % 2 == 0)
                scan(tickets[i], i % 4 == 0 && tickets.size() > 1 ? 3 : 2,
                     std::min(recent.addSecs(i * 3 * 60), now));
        }
    }
}

} // namespace

void createOrderDemo(Connection &db)
{
    Transaction tx(db);
    DataServices services(db, kDemoUserId);
    DemoUser user;
    OrderSettings settings;
    settings.userId = kDemoUserId;
    settings.gDefKassa = named(db, "tKassa", "Касса магазина").id;
    settings.gIDUslStorno = named(db, "tTovar", "Сторнирование").id;

    const QDate today = QDate::currentDate();
    QList<qint64> ordersInWork;
    for (const DemoOrder &o : demoOrders()) {
        OrderEditor doc(services, user, settings);
        doc.load(-1);
        const PickedRow kontra = named(db, "tKontra", o.kontra);
        const PickedRow proect = named(db, "tProect", o.proect);
        doc.setDate(today.addDays(-o.daysAgo));
        doc.setState(o.state);
        doc.setCounterparty(kontra.id, kontra.name);
        doc.setProject(proect.id, proect.name);
        if (o.typeCena) {
            const PickedRow typeCena = named(db, "tTypeCena", o.typeCena);
            doc.setPriceType(typeCena.id, typeCena.name);
        }
        doc.setComment(u(o.koment));
        doc.setNote(u(o.pometka));
        doc.setDiscount(u(o.skidka));
        doc.setInstallationWithoutDiscount(o.modeSkd);
        if (doc.save() != OrderEditor::SaveOutcome::SavedStayOpen)
            throw DbError(QStringLiteral("Демонстрационный заказ не сохранен"));
        for (const DemoLine &l : o.lines)
            addDemoLine(db, doc, l);
        // Paid in full or in advance; the payment history is written with the save.
        if (o.paid < 0)
            doc.setPaidInFull(true);
        else if (o.paid > 0) {
            doc.setPaidInFull(true);
            doc.setPaidAmount(o.paid);
        }
        // A finished order has its sale document, posted below once the order is closed.
        if (o.sale)
            doc.updateSaleDocument();
        const qint64 saleDocument = doc.header().idDocReal;
        const qint64 orderId = doc.orderId();
        if (o.state == 1)
            ordersInWork << orderId;
        // The total after the lines reaches the header with the second save.
        if (doc.save() != OrderEditor::SaveOutcome::SavedClose)
            throw DbError(QStringLiteral("Демонстрационный заказ не сохранен"));
        // Posted as the host would; the journal's mark of a posted sale document follows.
        if (o.sale && saleDocument > 0) {
            // The cost of the goods is their wholesale price.
            SalePosting(db).post(saleDocument, named(db, "tTypeCena", "Оптовая").id);
            Query mark = db.query(
                QStringLiteral("UPDATE t_PIn1GzDocZakaz SET flProvDocReal=1 WHERE ID=:pID;"));
            mark.bindInt(QStringLiteral(":pID"), orderId);
            mark.exec();
        }
    }
    addDemoScans(services, ordersInWork);
    tx.commit();
}

} // namespace vorlan
