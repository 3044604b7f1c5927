/*
 * Shows what recalculating the open orders that use a product or condition value would do before
 * that change is saved, then recalculates the orders the user picks. compute finds the orders
 * through openOrders. For each one, previewOrder reads the lines, material rows and total, runs
 * the line calculation inside a transaction that is rolled back, reads them again and compares.
 * apply and applyOrder do the same work for real through OrderEditor under the order's locks and
 * may refresh the sale document. saveWithPreview ties these steps together around the caller's
 * write, and the optional m_progress callback sees each step and can stop either loop.
 */
#include "order/ProductChangePreview.h"

#include "order/LineCalculation.h"
#include "platform/NumberFormat.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <map>
#include <tuple>

namespace vorlan {

namespace {

// Figures read back from the database compare equal when they are the same to a thousandth of
// a hundredth: what is left is the noise of summing in another order.
bool same(double a, double b)
{
    // Example: 10.0000001 and 10 are the same; 10.00001 and 10 are not.
    return std::abs(a - b) < 1e-6;
}

// One order line's figures as read before or after the calculation.
struct LineRow
{
    qint64 id = 0;
    int flAuto = 0;
    QString name;
    double width = 0, height = 0, quantity = 0, price = 0, sum = 0;
};

// A material's figures for one line, possibly merged from several rows (see readState).
struct MaterialSum
{
    double kolvo = 0, price = 0, summa = 0;
};
// The material rows of a line by their kind and goods item.
using LineMaterials = std::map<std::pair<int, qint64>, MaterialSum>;

// One snapshot of an order, taken before the calculation and again after it.
struct OrderState
{
    QList<LineRow> lines;
    QHash<qint64, LineMaterials> materials; // by line
    double total = 0;
};

struct OrderHead
{
    qint64 numDoc = 0;
    QDateTime date;
    int state = 0;
    qint64 priceType = 0;
    double discount = 0;
    bool modeSkd = false;
    bool calculationOff = false;
    qint64 saleDocument = 0;
    QString kontra;
};

std::optional<OrderHead> readHead(Connection &db, qint64 orderId)
{
    Query q = db.query(QStringLiteral(
        "SELECT T1.numdoc, T1.dt_doc, T1.fl_state, (SELECT C.ID FROM tTypeCena C WHERE "
        "C.ID=T1.id_typeCena), T1.skidka, T1.ModeCalcSkd, T1.auto_calc, T1.id_DocReal, (SELECT "
        "K.name FROM tKontra K WHERE K.ID=T1.id_kontra) FROM t_PIn1GzDocZakaz T1 WHERE "
        "T1.ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), orderId);
    q.exec();
    // When the order row is gone there is no head, and the caller returns a preview holding only
    // the order's ID.
    if (!q.next())
        return std::nullopt;
    OrderHead h;
    h.numDoc = q.toInt(0);
    h.date = q.toDateTime(1);
    h.state = int(q.toInt(2));
    // A price type that is gone prices nothing, as the order window loads it.
    h.priceType = q.isNull(3) ? 0 : q.toInt(3);
    h.discount = q.toDouble(4);
    // Only the value 1 turns on either flag.
    h.modeSkd = q.toInt(5) == 1;
    h.calculationOff = q.toInt(6) == 1;
    h.saleDocument = q.toInt(7);
    h.kontra = q.toText(8);
    q.finish();
    return h;
}

// The order's lines, their material rows and the order total as the order window works it out.
OrderState readState(Connection &db, qint64 orderId, const OrderHead &head)
{
    OrderState s;
    const SqlParams doc{{QStringLiteral(":pDoc"), orderId}};
    // Lines come in ID order. Each takes its own new name when it has one and the product's name
    // otherwise.
    const RowList lines = loadRows(
        db,
        QStringLiteral("SELECT L.ID, L.fl_auto, CASE WHEN L.new_name_prod IS NULL THEN TP.name "
                       "ELSE L.new_name_prod END AS name, L.a_param, L.b_param, L.kolvo, L.cena, "
                       "L.summa FROM t_PIn1GzZakTpro L LEFT JOIN t_PIn1Product TP ON "
                       "(TP.ID=L.id_product) WHERE L.id_doc=:pDoc ORDER BY L.ID;"),
        doc);
    for (int r = 0; r < lines.count(); ++r) {
        LineRow l;
        l.id = lines.id(r);
        l.flAuto = lines.value(r, QStringLiteral("fl_auto")).toInt();
        l.name = lines.text(r, QStringLiteral("name"));
        l.width = lines.value(r, QStringLiteral("a_param")).toDouble();
        l.height = lines.value(r, QStringLiteral("b_param")).toDouble();
        l.quantity = lines.value(r, QStringLiteral("kolvo")).toDouble();
        l.price = lines.value(r, QStringLiteral("cena")).toDouble();
        l.sum = lines.value(r, QStringLiteral("summa")).toDouble();
        s.lines << l;
    }
    Query m
        = db.query(QStringLiteral("SELECT id_poduct_str, type_calc, id_tovar, kolvo, cena, "
                                  "summa FROM t_PIn1GzZakTmat WHERE id_doc=:pDoc ORDER BY ID;"));
    m.bindAll(doc);
    m.exec();
    while (m.next()) {
        // Keyed by line (id_poduct_str), then kind and goods item. Rows sharing a key are merged:
        // kolvo and summa add up, and price is that of the last row read.
        MaterialSum &sum = s.materials[m.toInt(0)][{int(m.toInt(1)), m.toInt(2)}];
        sum.kolvo += m.toDouble(3);
        sum.price = m.toDouble(4);
        sum.summa += m.toDouble(5);
    }
    m.finish();
    Query t = db.query(QStringLiteral(
        "SELECT SUM(summa), SUM(kolvo*cena_ustanov) FROM t_PIn1GzZakTpro WHERE id_doc=:pDoc;"));
    t.bindAll(doc);
    t.exec();
    // With no result row both sums are taken as 0; the discount rule is the order window's,
    // through OrderEditor::totalAfterDiscount.
    const bool any = t.next();
    s.total = OrderEditor::totalAfterDiscount(any ? t.toDouble(0) : 0, any ? t.toDouble(1) : 0,
                                              head.discount, head.modeSkd);
    t.finish();
    return s;
}

QSet<qint64> linesInScope(Connection &db, qint64 orderId, const PreviewScope &scope)
{
    // A product scope selects lines by product; otherwise it selects lines carrying the condition
    // value, with DISTINCT so that a line joined to several t_PIn1DUDoc rows appears once.
    const RowList rows
        = scope.productId > 0
              ? loadRows(
                  db,
                  QStringLiteral("SELECT ID FROM t_PIn1GzZakTpro WHERE ((id_doc=:pDoc) AND "
                                 "(id_product=:pProd));"),
                  {{QStringLiteral(":pDoc"), orderId}, {QStringLiteral(":pProd"), scope.productId}})
              : loadRows(db,
                         QStringLiteral("SELECT DISTINCT L.ID FROM t_PIn1GzZakTpro L, t_PIn1DUDoc "
                                        "V WHERE ((L.id_doc=:pDoc) AND (V.id_str_prod=L.ID) AND "
                                        "(V.id_DU_Znach=:pValue));"),
                         {{QStringLiteral(":pDoc"), orderId},
                          {QStringLiteral(":pValue"), scope.conditionValueId}});
    QSet<qint64> ids;
    for (int r = 0; r < rows.count(); ++r)
        ids.insert(rows.id(r));
    return ids;
}

// Sums the material sums of one line; an empty map gives 0.
double materialsTotal(const LineMaterials &materials)
{
    double total = 0;
    for (const auto &[key, sum] : materials)
        total += sum.summa;
    return total;
}

QList<MaterialChange> compareMaterials(Connection &db, const LineMaterials &before,
                                       const LineMaterials &after)
{
    std::map<std::pair<int, qint64>, MaterialChange> changes;
    // First pass: every material present before is marked Removed, with its before figures.
    for (const auto &[key, sum] : before) {
        MaterialChange &c = changes[key];
        c.kind = MaterialChange::Removed;
        c.kolvoBefore = sum.kolvo;
        c.priceBefore = sum.price;
        c.summaBefore = sum.summa;
    }
    // Second pass: a key left Removed by the first pass is compared field by field with same();
    // any other key is new and marked Added.
    for (const auto &[key, sum] : after) {
        MaterialChange &c = changes[key];
        const bool was = c.kind == MaterialChange::Removed;
        c.kolvoAfter = sum.kolvo;
        c.priceAfter = sum.price;
        c.summaAfter = sum.summa;
        if (!was)
            c.kind = MaterialChange::Added;
        else
            c.kind = same(c.kolvoBefore, c.kolvoAfter) && same(c.priceBefore, c.priceAfter)
                             && same(c.summaBefore, c.summaAfter)
                         ? MaterialChange::Unchanged
                         : MaterialChange::Changed;
    }
    QList<MaterialChange> list;
    // std::map keeps the result ordered by kind, then goods ID. Name and unit are looked up for
    // each entry and stay empty when the goods row is gone.
    for (auto &[key, c] : changes) {
        c.typeCalc = key.first;
        c.goodsId = key.second;
        Query q = db.query(QStringLiteral("SELECT T.name, E.name FROM tTovar T LEFT JOIN tOKEI E "
                                          "ON (E.ID=T.id_bas_ei) WHERE T.ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), c.goodsId);
        q.exec();
        if (q.next()) {
            c.name = q.toText(0);
            c.unit = q.toText(1);
        }
        q.finish();
        list << c;
    }
    return list;
}

// Selects orders whose fl_state is 0 or 1, with no linked tDocRaschod row whose fl_proved is TRUE,
// and with at least one line matching the subquery put in for %1. They come oldest first, with
// ties broken by ID.
const QString kOpenOrders = QStringLiteral(
    "SELECT T1.ID FROM t_PIn1GzDocZakaz T1 WHERE (((T1.fl_state=0) OR (T1.fl_state=1)) AND "
    "(NOT EXISTS (SELECT D.ID FROM tDocRaschod D WHERE ((D.ID=T1.id_DocReal) AND "
    "(D.fl_proved=TRUE)))) AND EXISTS (%1)) ORDER BY T1.dt_doc, T1.ID;");

} // namespace

QString lineStatusText(LinePreview::Status status)
{
    switch (status) {
    case LinePreview::Recalculated:
        return QStringLiteral("пересчитывается");
    case LinePreview::Manual:
        return QStringLiteral("изменена вручную");
    case LinePreview::CalculationOff:
        return QStringLiteral("расчет в заказе отключен");
    case LinePreview::NoComposition:
        return QStringLiteral("нет списка материалов");
    case LinePreview::Failed:
        return QStringLiteral("не рассчитывается");
    }
    // Reached only for a value outside the enumeration, which gives empty text.
    return {};
}

QString materialsSummary(const LinePreview &line)
{
    QStringList parts;
    // Kinds are listed in this order, and Unchanged is not counted. Example: two changed and one
    // removed material give "изменено 2, удалено 1".
    const std::pair<MaterialChange::Kind, const char *> kinds[]
        = {{MaterialChange::Changed, "изменено %1"},
           {MaterialChange::Added, "добавлено %1"},
           {MaterialChange::Removed, "удалено %1"}};
    for (const auto &[kind, text] : kinds) {
        if (const int n = line.materialsChanged(kind))
            parts << QString::fromUtf8(text).arg(n);
    }
    return parts.isEmpty() ? QStringLiteral("без изменений") : parts.join(QStringLiteral(", "));
}

QString signedTotal(double difference)
{
    // The value is rounded before the sign is chosen, so a difference that rounds to zero shows
    // with no sign.
    const double rounded = RoundTo(difference, -2);
    const QString text = OrderEditor::formatTotal(std::abs(rounded));
    if (rounded > 0)
        return QLatin1Char('+') + text;
    if (rounded < 0)
        return QLatin1Char('-') + text;
    return text;
}

int LinePreview::materialsChanged(MaterialChange::Kind kind) const
{
    int n = 0;
    for (const MaterialChange &m : materials)
        n += m.kind == kind ? 1 : 0;
    return n;
}

bool LinePreview::changed() const
{
    // Failed and NoComposition lines count as changed whatever their figures, so they always reach
    // the user; Manual and CalculationOff lines count only through their figures.
    if (status == Failed || status == NoComposition)
        return true;
    if (!same(priceBefore, priceAfter) || !same(sumBefore, sumAfter))
        return true;
    for (const MaterialChange &m : materials) {
        if (m.kind != MaterialChange::Unchanged)
            return true;
    }
    return false;
}

bool OrderPreview::changed() const
{
    // Lines outside the scope count too: the calculation runs over every line of the order, and
    // any of them changing makes the order changed.
    if (!same(totalBefore, totalAfter) || otherLinesChanged > 0)
        return true;
    for (const LinePreview &l : lines) {
        if (l.changed())
            return true;
    }
    return false;
}

bool ChangePreview::affected() const
{
    for (const OrderPreview &o : orders) {
        if (o.changed())
            return true;
    }
    return false;
}

QList<qint64> ChangePreview::proposedOrders() const
{
    QList<qint64> ids;
    for (const OrderPreview &o : orders) {
        // Only orders that changed and whose canApply() holds are proposed.
        if (o.changed() && o.canApply())
            ids << o.orderId;
    }
    return ids;
}

QList<qint64> ApplyReport::saleOutOfDate() const
{
    QList<qint64> ids;
    // A sale document that could not be refreshed is still out of date, so both states are listed.
    for (const OrderApplyResult &o : orders)
        if (o.sale == OrderApplyResult::SaleOutOfDate
            || o.sale == OrderApplyResult::SaleNotRefreshed)
            ids << o.orderId;
    return ids;
}

int ApplyReport::count(OrderApplyResult::Status status) const
{
    int n = 0;
    for (const OrderApplyResult &o : orders)
        n += o.status == status ? 1 : 0;
    return n;
}

QString ApplyReport::text() const
{
    QStringList out;
    for (const OrderApplyResult &o : orders) {
        // Uses the document number when it is known, otherwise the order's ID.
        const QString order = QStringLiteral("Заказ № %1").arg(o.numDoc > 0 ? o.numDoc : o.orderId);
        switch (o.status) {
        case OrderApplyResult::Recalculated:
            out << QStringLiteral("%1: пересчитан, сумма %2 -> %3 руб")
                       .arg(order, OrderEditor::formatTotal(o.totalBefore),
                            OrderEditor::formatTotal(o.totalAfter));
            break;
        case OrderApplyResult::Skipped:
            out << QStringLiteral("%1: не пересчитан: %2").arg(order, o.note);
            break;
        case OrderApplyResult::Failed:
            out << QStringLiteral("%1: ошибка, ничего не записано: %2").arg(order, o.note);
            break;
        }
        for (const QString &m : o.messages)
            out << QStringLiteral("    ") + QString(m).replace(QLatin1Char('\r'), QLatin1Char(' '));
        switch (o.sale) {
        case OrderApplyResult::SaleOutOfDate:
            out << QStringLiteral("    документ расхода заказа устарел: обновите его («Расход» в "
                                  "окне заказа, vorlan order sale %1)")
                       .arg(o.orderId);
            break;
        case OrderApplyResult::SaleRefreshed:
            out << QStringLiteral("    документ расхода заказа обновлен");
            break;
        case OrderApplyResult::SaleNotRefreshed:
            out << QStringLiteral("    документ расхода заказа устарел и не обновлен: ")
                       + QString(o.saleNote).replace(QLatin1Char('\r'), QLatin1Char(' '));
            break;
        case OrderApplyResult::SaleNone:
        case OrderApplyResult::SaleCurrent:
            break;
        }
    }
    if (cancelled)
        out << QStringLiteral("Пересчет остановлен: остальные заказы не пересчитаны.");
    return out.join(QLatin1Char('\n'));
}

ProductChangePreview::ProductChangePreview(DataServices &services, OrderSettings settings)
    : m_services(services)
    , m_db(services.connection())
    , m_settings(settings)
{
}

QList<qint64> ProductChangePreview::openOrders(const PreviewScope &scope)
{
    // An invalid scope yields no orders and runs no query.
    if (!scope.valid())
        return {};
    // Matching lines are tested through EXISTS, so each order appears once however many of its
    // lines match.
    const RowList rows
        = scope.productId > 0
              ? loadRows(m_db,
                         kOpenOrders.arg(QStringLiteral(
                             "SELECT L.ID FROM t_PIn1GzZakTpro L WHERE ((L.id_doc=T1.ID) AND "
                             "(L.id_product=:pProd))")),
                         {{QStringLiteral(":pProd"), scope.productId}})
              : loadRows(m_db,
                         kOpenOrders.arg(QStringLiteral(
                             "SELECT L.ID FROM t_PIn1GzZakTpro L, t_PIn1DUDoc V WHERE "
                             "((L.id_doc=T1.ID) AND (V.id_str_prod=L.ID) AND "
                             "(V.id_DU_Znach=:pValue))")),
                         {{QStringLiteral(":pValue"), scope.conditionValueId}});
    QList<qint64> ids;
    for (int r = 0; r < rows.count(); ++r)
        ids << rows.id(r);
    return ids;
}

QString ProductChangePreview::scopeName(const PreviewScope &scope, bool *found)
{
    // found must point to a flag. It is set from whether the row exists, and the name is empty
    // when it does not.
    Query q = m_db.query(
        scope.productId > 0
            ? QStringLiteral("SELECT Name FROM t_PIn1Product WHERE ID=:pID;")
            : QStringLiteral("SELECT N.NameDu || ': ' || V.NameZnachDU FROM t_PIn1DUZnach V LEFT "
                             "JOIN t_PIn1DUName N ON (N.ID=V.id_DU) WHERE V.ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"),
              scope.productId > 0 ? scope.productId : scope.conditionValueId);
    q.exec();
    *found = q.next();
    const QString name = *found ? q.toText(0) : QString();
    q.finish();
    return name;
}

ChangePreview ProductChangePreview::compute(const PreviewScope &scope)
{
    ChangePreview preview;
    preview.scope = scope;
    // An invalid scope returns a preview with only its scope set.
    if (!scope.valid())
        return preview;
    preview.scopeName = scopeName(scope, &preview.found);
    const QList<qint64> orders = openOrders(scope);
    for (int i = 0; i < orders.size(); ++i) {
        // Progress is reported before each order as (done, total). A false answer stops the loop
        // and keeps the orders previewed so far, marked cancelled; a final call reports (total,
        // total).
        if (m_progress && !m_progress(i, int(orders.size()))) {
            preview.cancelled = true;
            return preview;
        }
        preview.orders << previewOrder(orders.at(i), scope);
    }
    if (m_progress)
        m_progress(int(orders.size()), int(orders.size()));
    return preview;
}

OrderPreview ProductChangePreview::previewOrder(qint64 orderId, const PreviewScope &scope)
{
    OrderPreview o;
    o.orderId = orderId;
    // Everything below, the calculation's writes included, is rolled back.
    Transaction tx(m_db);
    const std::optional<OrderHead> head = readHead(m_db, orderId);
    // An order gone since openOrders gives a preview holding only its ID.
    if (!head)
        return o;
    o.numDoc = head->numDoc;
    o.date = head->date;
    o.state = head->state;
    o.kontra = head->kontra;
    o.calculationOff = head->calculationOff;
    // A lock held elsewhere is noted for the user, but the preview still goes on.
    if (m_services.IsBlocked(LockDocument, DocOrder, orderId))
        o.blocked = QStringLiteral("заказ открыт в другом окне");
    else if (head->saleDocument > 0
             && m_services.IsBlocked(LockDocument, DocSale, head->saleDocument))
        o.blocked = QStringLiteral("документ расхода заказа открыт в другом окне");

    // The scoped lines are read before the calculation changes anything.
    const QSet<qint64> scoped = linesInScope(m_db, orderId, scope);
    const OrderState before = readState(m_db, orderId, *head);
    QHash<qint64, LinePreview::Status> status;
    QHash<qint64, QString> notes;
    if (!head->calculationOff) {
        // As "Пересчитать все изделия": every line from the first to the last, the scheme rows
        // rebuilt, a line the calculation cannot take left as it was.
        for (const LineRow &l : before.lines) {
            try {
                const LineCalcOutcome outcome
                    = LineCalculation(m_services)
                          .run(lineCalcInput(orderId, l.id, head->priceType, head->date, true));
                // Only Skipped and NoComposition outcomes are recorded. Any other outcome leaves
                // the line to default to Recalculated below, and a LineCalcError marks it Failed
                // with its text.
                if (outcome.status == LineCalcOutcome::Skipped) {
                    status[l.id] = LinePreview::Manual;
                    notes[l.id] = QStringLiteral("строка изменена вручную и не пересчитывается");
                } else if (outcome.status == LineCalcOutcome::NoComposition) {
                    status[l.id] = LinePreview::NoComposition;
                    notes[l.id] = QStringLiteral("у изделия нет списка материалов");
                }
            } catch (const LineCalcError &e) {
                status[l.id] = LinePreview::Failed;
                notes[l.id] = QString(e.text()).replace(QLatin1Char('\r'), QLatin1Char(' '));
            }
        }
    }
    // With the calculation off nothing ran, so the before state is reused and no line can differ.
    const OrderState after = head->calculationOff ? before : readState(m_db, orderId, *head);
    o.totalBefore = before.total;
    o.totalAfter = after.total;

    // These are pointers into after.lines, which lives until the end of the method.
    QHash<qint64, const LineRow *> afterLines;
    for (const LineRow &l : after.lines)
        afterLines.insert(l.id, &l);
    for (const LineRow &b : before.lines) {
        // A line missing afterwards is compared with itself, so it shows no change.
        const LineRow &a = *afterLines.value(b.id, &b);
        const LineMaterials mBefore = before.materials.value(b.id);
        const LineMaterials mAfter = after.materials.value(b.id);
        // A line outside the scope is not listed, only counted when its price, sum or materials
        // moved. Material rows are compared by key, kolvo and summa, with the two sorted maps
        // walked in step once their sizes are equal.
        if (!scoped.contains(b.id)) {
            bool changed
                = !same(b.price, a.price) || !same(b.sum, a.sum) || mBefore.size() != mAfter.size();
            for (auto i = mBefore.begin(), j = mAfter.begin(); !changed && i != mBefore.end();
                 ++i, ++j) {
                changed = i->first != j->first || !same(i->second.kolvo, j->second.kolvo)
                          || !same(i->second.summa, j->second.summa);
            }
            o.otherLinesChanged += changed ? 1 : 0;
            continue;
        }
        LinePreview l;
        l.lineId = b.id;
        l.name = b.name;
        l.width = b.width;
        l.height = b.height;
        l.quantity = b.quantity;
        // Calculation off overrides everything; otherwise a line with no recorded status was
        // recalculated.
        l.status = head->calculationOff ? LinePreview::CalculationOff
                                        : status.value(b.id, LinePreview::Recalculated);
        l.note = head->calculationOff ? QStringLiteral("расчет материалов и цены в заказе отключен")
                                      : notes.value(b.id);
        l.priceBefore = b.price;
        l.priceAfter = a.price;
        l.sumBefore = b.sum;
        l.sumAfter = a.sum;
        l.materialsBefore = materialsTotal(mBefore);
        l.materialsAfter = materialsTotal(mAfter);
        l.materials = compareMaterials(m_db, mBefore, mAfter);
        o.lines << l;
    }
    return o; // the transaction rolls back
}

ApplyReport ProductChangePreview::apply(const PreviewScope &scope, const QList<qint64> &orders)
{
    ApplyReport report;
    // The open orders are read again now, so an order that left the open set since the preview is
    // skipped rather than recalculated.
    const QList<qint64> open = openOrders(scope);
    for (int i = 0; i < orders.size(); ++i) {
        if (m_progress && !m_progress(i, int(orders.size()))) {
            report.cancelled = true;
            return report;
        }
        // Progress and cancelling work as in compute; cancelling keeps the results of the orders
        // already applied.
        report.orders << applyOrder(orders.at(i), open);
    }
    if (m_progress)
        m_progress(int(orders.size()), int(orders.size()));
    return report;
}

OrderApplyResult ProductChangePreview::applyOrder(qint64 orderId, const QList<qint64> &open)
{
    OrderApplyResult r;
    r.orderId = orderId;
    // An order no longer among the open ones gets only a note.
    if (!open.contains(orderId)) {
        r.note = QStringLiteral("нет среди открытых заказов с этими строками");
        return r;
    }
    CollectingPrompter prompter;
    try {
        // The order is taken as its window takes it: under its lock, given back at the end.
        OrderEditor doc(m_services, prompter, m_settings);
        // load takes the order as its window does; when it fails, the messages it showed become
        // the note.
        doc.load(orderId);
        if (!doc.loaded()) {
            r.status = OrderApplyResult::Failed;
            r.note = prompter.shown.join(QStringLiteral("; "));
            return r;
        }
        r.numDoc = doc.header().numDoc.toLongLong();
        if (doc.readOnly()) {
            // The reason is chosen in this order: a posted sale document, a sale document held
            // elsewhere, then the order itself held.
            r.note = doc.saleDocumentPosted() ? QStringLiteral("документ расхода заказа проведен")
                     : doc.saleDocumentHeld()
                         ? QStringLiteral("документ расхода заказа открыт в другом окне")
                         : QStringLiteral("заказ открыт в другом окне");
            return r;
        }
        if (doc.calculationOff()) {
            r.note = QStringLiteral("расчет материалов и цены в заказе отключен");
            return r;
        }
        r.totalBefore = doc.total();
        // Cleared so that the messages kept are only those of the recalculation.
        prompter.shown.clear();
        prompter.infos.clear();
        prompter.errors.clear();
        // The lines, the order total they give and the log entry: one transaction.
        doc.recalcAll();
        r.totalAfter = doc.total();
        r.messages = prompter.shown;
        r.status = OrderApplyResult::Recalculated;
        // An empty answer leaves the sale status as it was initialized.
        if (const std::optional<bool> outOfDate = doc.saleDocumentOutOfDate())
            r.sale = *outOfDate ? OrderApplyResult::SaleOutOfDate : OrderApplyResult::SaleCurrent;
        if (r.sale == OrderApplyResult::SaleOutOfDate && m_refreshSale) {
            prompter.shown.clear();
            // The refresh counts as done only when it changed something and showed no message;
            // otherwise its messages become the note.
            if (doc.updateSaleDocument() != ChangedNothing && prompter.shown.isEmpty()) {
                r.sale = OrderApplyResult::SaleRefreshed;
            } else {
                r.sale = OrderApplyResult::SaleNotRefreshed;
                r.saleNote = prompter.shown.join(QStringLiteral("; "));
            }
        }
        doc.releaseLocks();
    } catch (const DbError &e) {
        r.status = OrderApplyResult::Failed;
        r.note = e.message();
    }
    return r;
}

void ProductChangePreview::refreshSaleDocuments(ApplyReport *report)
{
    for (OrderApplyResult &r : report->orders) {
        // Only sale documents still out of date are tried, and each order is loaded again under
        // its own editor.
        if (r.sale != OrderApplyResult::SaleOutOfDate
            && r.sale != OrderApplyResult::SaleNotRefreshed)
            continue;
        CollectingPrompter prompter;
        try {
            OrderEditor doc(m_services, prompter, m_settings);
            doc.load(r.orderId);
            // Messages from loading are dropped so that only the refresh's own messages can
            // explain a failure.
            prompter.shown.clear();
            if (!doc.loaded() || doc.readOnly()) {
                r.sale = OrderApplyResult::SaleNotRefreshed;
                r.saleNote = doc.loaded() ? QStringLiteral("заказ только для чтения: ")
                                                + doc.readOnlyReason()
                                          : QStringLiteral("заказ не найден");
                continue;
            }
            if (doc.updateSaleDocument() != ChangedNothing && prompter.shown.isEmpty()) {
                r.sale = OrderApplyResult::SaleRefreshed;
                r.saleNote.clear();
            } else {
                r.sale = OrderApplyResult::SaleNotRefreshed;
                r.saleNote = prompter.shown.join(QStringLiteral("; "));
            }
        } catch (const DbError &e) {
            r.sale = OrderApplyResult::SaleNotRefreshed;
            r.saleNote = e.message();
        }
    }
}

bool ProductChangePreview::saveWithPreview(
    const PreviewScope &scope, const std::function<bool()> &write,
    const std::function<ChangeDecision(const ChangePreview &)> &decide, ApplyReport *applied)
{
    ChangePreview preview;
    {
        // The change as it would be saved, seen by the preview, and then undone.
        Transaction rehearsal(m_db);
        // A failed write ends here with nothing saved and no preview shown.
        if (!write())
            return false;
        preview = compute(scope);
    }
    // Leaving the block above has undone the rehearsal; a cancelled preview saves nothing.
    if (preview.cancelled)
        return false;
    ChangeDecision decision;
    // When no order would change, the change is saved without asking.
    if (!preview.affected())
        decision.save = true;
    else
        decision = decide(preview);
    // The write runs a second time, now for real; a refusal or a failed write returns false.
    if (!decision.save || !write())
        return false;
    // Orders are recalculated only after the save, and only those the decision names; the report
    // goes to applied when that pointer is given. True is returned even when some orders fail,
    // since their failures are in the report.
    if (!decision.recalculate.isEmpty()) {
        const ApplyReport report = apply(scope, decision.recalculate);
        if (applied)
            *applied = report;
    }
    return true;
}

} // namespace vorlan
