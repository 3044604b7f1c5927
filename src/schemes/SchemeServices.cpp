/*
 * Database calculations over stored schemes: material consumption, copying a scheme under an
 * order, the base price from a markup table, and the checks to run before pricing. Each
 * calculation reads its rows inside one Transaction, so the header, segments, prices and table
 * come from one snapshot. The work then continues in memory after the commit. Material lists hold
 * each material once, in first-use order, whether built through AddSchemeMaterial's linear search
 * or through MaterialSums' hash index. The copy reuses INSERT … SELECT statements so every column
 * the code does not override comes straight from the source rows.
 */
#include "schemes/SchemeServices.h"

#include "schemes/SchemeModel.h"

#include "data/DataServices.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"
#include "platform/RowId.h"
#include "platform/TextWidth.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace vorlan {

void AddSchemeMaterial(SchemeMaterials &materials, qint64 materialId, double quantity)
{
    // A linear search, so each add costs the length of the list. MaterialSums below avoids this
    // for long schemes.
    for (SchemeMaterial &m : materials) {
        if (m.goodsId == materialId) {
            m.quantity += quantity;
            return;
        }
    }
    materials.append({materialId, quantity});
}

namespace {

struct SegmentRow
{
    // The lamella number: rows of a vertical lamella share it, and the horizontal rows ignore it.
    qint64 numLam;
    // The segment's position within its lamella.
    qint64 numSeg;
    qint64 countDelta;
    // The material IDs of the segment's fabric and its plate; a plate ID of 0 or less means no
    // plate.
    qint64 fabric;
    qint64 plate;
};

// Adds to the list through an index by material, so a scheme of many segments stays linear.
class MaterialSums
{
public:
    explicit MaterialSums(SchemeMaterials &list)
        : m_list(list)
    {
    }
    void add(qint64 materialId, double quantity)
    {
        const auto it = m_index.constFind(materialId);
        if (it != m_index.constEnd()) {
            // The index stores positions in m_list, so the list may grow only through add while
            // this object lives, and it must outlive the object.
            m_list[*it].quantity += quantity;
            return;
        }
        m_index.insert(materialId, int(m_list.size()));
        m_list.append({materialId, quantity});
    }

private:
    SchemeMaterials &m_list;
    QHash<qint64, int> m_index;
};

} // namespace

std::optional<SchemeMaterials> CalcSchemeMaterials(Connection &db, qint64 schemeId)
{
    Transaction tx(db); // one snapshot for the header and its segments
    int deltaVL = 0, deltaGL = 0, showV = 0, showM = 0, showN = 0, showLR = 0;
    double koefPL = 0, koefEI = 0;
    {
        Query q = db.query(QStringLiteral(
            "SELECT delta_VL, delta_GL, SizeShowV, SizeShowM, SizeShowN, SizeLR_G, koef_PL, "
            "koef_EI FROM t_PIn1_MF WHERE ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), schemeId);
        q.exec();
        if (!q.next())
            return std::nullopt;
        deltaVL = int(q.toInt(0));
        deltaGL = int(q.toInt(1));
        showV = int(q.toInt(2));
        showM = int(q.toInt(3));
        showN = int(q.toInt(4));
        showLR = int(q.toInt(5));
        koefPL = q.toDouble(6);
        koefEI = q.toDouble(7);
    }
    std::vector<SegmentRow> horizontal, vertical;
    {
        Query q = db.query(
            QStringLiteral("SELECT type_seg, num_Lam, num_Seg, count_delta, id_mat_lam, id_mat_pls "
                           "FROM t_PIn1_MF_Tab WHERE ((id_MF=:pID) AND (type_seg IN (0, 1))) "
                           "ORDER BY type_seg DESC, num_Lam, num_Seg, ID;"));
        q.bindInt(QStringLiteral(":pID"), schemeId);
        q.exec();
        while (q.next()) {
            // The columns map by position: num_Lam, num_Seg, count_delta, id_mat_lam, id_mat_pls.
            // Column 0, type_seg, only picks the list.
            const SegmentRow row{q.toInt(1), q.toInt(2), q.toInt(3), q.toInt(4), q.toInt(5)};
            // A segment of no length (an older editor could leave one) is no part of the
            // blind: no fabric, no plate, and no seam of its own; its neighbours join.
            if (row.countDelta <= 0)
                continue;
            (q.toInt(0) == SegHorizontal ? horizontal : vertical).push_back(row);
        }
    }
    tx.commit();
    // The horizontal lamella is one strip whatever num_Lam its rows carry.
    std::stable_sort(horizontal.begin(), horizontal.end(),
                     [](const SegmentRow &a, const SegmentRow &b) { return a.numSeg < b.numSeg; });

    SchemeMaterials result;
    MaterialSums sums(result);
    // One lamella of K rows: the end allowances at its first and last segment, the middle seam
    // on both sides of every inner joint.
    auto lamella = [&](const SegmentRow *rows, qint64 k, int delta, int first, int last) {
        for (qint64 i = 0; i < k; ++i) {
            const SegmentRow &r = rows[i];
            // For example, with k = 3, delta 10, first 30, last 40, showM 5 and count_delta 4, 2,
            // 6, the lengths are 40+30+5 = 75, 20+5+5 = 30 and 60+5+40 = 105. A single-row lamella
            // gets both ends.
            const qint64 length
                = r.countDelta * delta + (i == 0 ? first : showM) + (i == k - 1 ? last : showM);
            // A length of 0 or less can still occur when the allowances are negative; such a
            // segment adds no fabric, but its plate still counts.
            if (length > 0)
                sums.add(r.fabric, double(length));
            if (r.plate > 0)
                sums.add(r.plate, koefPL);
        }
    };
    // Both ends of the horizontal lamella take SizeLR_G. An empty list makes k = 0 and adds
    // nothing.
    lamella(horizontal.data(), qint64(horizontal.size()), deltaGL, showLR, showLR);
    // The grouping relies on the query's order, num_Lam then num_Seg then ID: each run of equal
    // numLam is one lamella, top to bottom.
    for (size_t begin = 0; begin < vertical.size();) {
        size_t end = begin;
        while (end < vertical.size() && vertical[end].numLam == vertical[begin].numLam)
            ++end;
        lamella(vertical.data() + begin, qint64(end - begin), deltaVL, showV, showN);
        begin = end;
    }
    for (SchemeMaterial &m : result)
        m.quantity = RoundTo(m.quantity * koefEI, -4);
    return result;
}

qint64 CopyScheme(DataServices &services, qint64 sourceId, qint64 ownerDocId, const QString &name)
{
    return copySchemeForOrder(services, sourceId, ownerDocId, name).id;
}

SchemeCopy copySchemeForOrder(DataServices &services, qint64 sourceId, qint64 ownerDocId,
                              const QString &name)
{
    Connection &db = services.connection();
    Transaction tx(db);
    {
        Query order = db.query(QStringLiteral("SELECT ID FROM t_PIn1GzDocZakaz WHERE ID=:pID;"));
        order.bindInt(QStringLiteral(":pID"), ownerDocId);
        order.exec();
        // The query runs even for an ID of 0 or less, but such an ID never counts as found. finish
        // releases the statement before the inserts.
        const bool found = ownerDocId > 0 && order.next();
        order.finish();
        if (!found)
            return {SchemeCopy::NoOrder, 0};
    }
    const qint64 kod = services.NextCode(KindSchemes);
    Query header = db.insertQuery(QStringLiteral(
        "INSERT INTO t_PIn1_MF (kod, name, type_mf, delta_VL, width_VL, delta_GL, width_GL, "
        "SizeShowV, SizeShowM, SizeShowN, SizeLR_G, koef_PL, koef_Cena, koef_EI, koment, mode_rs, "
        "id_TypeCena, NumSRC, DopUSLCena, roundCena) "
        "SELECT :pKod as kod, :pName as name, :pTypeMF as type_mf, delta_VL, width_VL, delta_GL, "
        "width_GL, SizeShowV, SizeShowM, SizeShowN, SizeLR_G, koef_PL, koef_Cena, koef_EI, "
        "koment, mode_rs, id_TypeCena, NumSRC, DopUSLCena, roundCena "
        "FROM t_PIn1_MF T1 WHERE T1.ID=:pSource;"));
    header.bindInt(QStringLiteral(":pKod"), kod);
    // The name is cut to 50 characters to fit the column.
    header.bindText(QStringLiteral(":pName"), leftCharacters(name, 50)); // the column holds 50
    // The order's ID goes into type_mf, which makes the order the copy's owner.
    header.bindInt(QStringLiteral(":pTypeMF"), ownerDocId);
    header.bindInt(QStringLiteral(":pSource"), sourceId);
    const qint64 id = header.execInsert();
    // The SELECT finds no row when the source is missing, so nothing is inserted. Returning here
    // skips the commit.
    if (id <= 0)
        return {SchemeCopy::NoSource, 0};
    Query segments = db.query(QStringLiteral(
        "INSERT INTO t_PIn1_MF_Tab (id_MF, type_seg, num_Lam, num_Seg, count_delta, id_mat_lam, "
        "id_mat_pls) SELECT :pIdMF as id_MF, type_seg, num_Lam, num_Seg, count_delta, "
        "id_mat_lam, id_mat_pls FROM t_PIn1_MF_Tab T1 WHERE T1.id_MF=:pSource ORDER BY T1.ID;"));
    segments.bindInt(QStringLiteral(":pIdMF"), id);
    segments.bindInt(QStringLiteral(":pSource"), sourceId);
    segments.exec();
    tx.commit();
    return {SchemeCopy::Copied, id};
}

PriceCategory priceCategory(const QList<double> &t, double price)
{
    const int n = int(t.size());
    // For example, with thresholds {100, 200, 500}: 100 gives {0, 0}, 150 and 200 give {0, 100},
    // 300 gives {1, 200}, and 600 gives {2, 500}. The thresholds must be ascending for
    // lower_bound.
    if (n < 2 || price <= t.at(0))
        return {};
    if (price > t.at(n - 1))
        return {n - 1, t.at(n - 1)};
    // t(i) < price <= t(i+1): the first threshold not below the price closes the category.
    const int upper = int(std::lower_bound(t.begin(), t.end(), price) - t.begin());
    return {upper - 1, t.at(upper - 1)};
}

namespace {
bool rowExists(Connection &db, const QString &sql, qint64 id)
{
    // A number no row can have is not looked for: PostgreSQL would refuse to bind it.
    if (namesNoRow(id))
        return false;
    Query q = db.query(sql);
    q.bindInt(QStringLiteral(":pID"), id);
    q.exec();
    const bool found = q.next();
    q.finish();
    return found;
}
} // namespace

QString MarkupTableRefusal(Connection &db, qint64 tableKod)
{
    // A non-positive kod is refused without a query.
    if (tableKod <= 0)
        return QStringLiteral("таблица наценок не выбрана");
    if (!rowExists(db, QStringLiteral("SELECT ID FROM t_PIn1_MFCena WHERE Kod=:pID;"), tableKod))
        return QStringLiteral("таблица наценок %1 не найдена").arg(tableKod);
    return {};
}

QString SchemePriceRefusal(Connection &db, qint64 tableKod, qint64 priceTypeId)
{
    // The table is checked first; the price type is looked up only once the table is there.
    if (const QString table = MarkupTableRefusal(db, tableKod); !table.isEmpty())
        return table;
    if (!rowExists(db, QStringLiteral("SELECT ID FROM tTypeCena WHERE ID=:pID;"), priceTypeId))
        return QStringLiteral("тип цен %1 не найден").arg(priceTypeId);
    return {};
}

SchemeBasePrice CalcSchemeBasePrice(DataServices &services, qint64 schemeId, qint64 tableKod,
                                    qint64 priceTypeId, const QDateTime &date)
{
    Connection &db = services.connection();
    Transaction tx(db); // one snapshot for the fabrics, their prices and the table
    SchemeBasePrice result;
    struct Fabric
    {
        qint64 id;
        double price;
    };
    std::vector<Fabric> fabrics;
    {
        // The rows come distinct and ordered by ID, so the stable sort below leaves equal prices
        // in ascending ID order.
        Query q = db.query(QStringLiteral("SELECT DISTINCT id_mat_lam FROM t_PIn1_MF_Tab "
                                          "WHERE ((id_MF=:pID) AND (type_seg=0) AND "
                                          "(count_delta>0)) ORDER BY id_mat_lam;"));
        q.bindInt(QStringLiteral(":pID"), schemeId);
        q.exec();
        while (q.next())
            fabrics.push_back({q.toInt(0), 0.0});
    }
    // The count is set before the early return, so a scheme without vertical fabric still reports
    // 0 fabrics at price 0.
    result.fabricCount = int(fabrics.size());
    if (fabrics.empty())
        return result;
    for (Fabric &f : fabrics)
        f.price = services.GetPrice(f.id, priceTypeId, date);
    // The dearest first; equal prices keep the lower material ID first.
    std::stable_sort(fabrics.begin(), fabrics.end(),
                     [](const Fabric &a, const Fabric &b) { return a.price > b.price; });
    const double firstPrice = fabrics[0].price;
    // With a single fabric, the second price is 0, which falls to category 0 whenever the first
    // threshold is not negative.
    const double secondPrice = fabrics.size() > 1 ? fabrics[1].price : 0.0;

    // The whole table at once: the thresholds are the row-0 values, the cells every row.
    struct Cell
    {
        qint64 row;
        double threshold;
        double markup;
    };
    std::vector<Cell> cells;
    QList<double> thresholds;
    {
        Query q = db.query(QStringLiteral("SELECT StrNum, GranCenaM, Nacenka FROM t_PIn1_MFCena "
                                          "WHERE Kod=:pKod ORDER BY ID;"));
        q.bindInt(QStringLiteral(":pKod"), tableKod);
        q.exec();
        while (q.next()) {
            cells.push_back({q.toInt(0), q.toDouble(1), q.toDouble(2)});
            if (cells.back().row == 0)
                thresholds.append(cells.back().threshold);
        }
    }
    tx.commit();
    std::sort(thresholds.begin(), thresholds.end());
    const PriceCategory first = priceCategory(thresholds, firstPrice);
    const PriceCategory second = priceCategory(thresholds, secondPrice);
    for (const Cell &c : cells) {
        // Thresholds {100, 200, 500} with a first price of 300 select the column of threshold 200.
        // A second price of 150 selects row 0. The result is 300 plus that cell's Nacenka, taking
        // the first matching cell in ID order.
        if (c.row == second.category && c.threshold == first.threshold) {
            result.price = firstPrice + c.markup;
            break;
        }
    }
    return result;
}

} // namespace vorlan
