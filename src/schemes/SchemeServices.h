#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vorlan {

class Connection;
class DataServices;

// One material a scheme consumes, in the units of the documents.
struct SchemeMaterial
{
    qint64 goodsId = 0;
    double quantity = 0;
};
// Every material at most once, in the order the scheme first uses it.
using SchemeMaterials = QList<SchemeMaterial>;

// Adds the quantity to the entry of the material, appending one when it is not listed yet.
void AddSchemeMaterial(SchemeMaterials &materials, qint64 materialId, double quantity);

// The consumption of a stored scheme: every segment's fabric by its length with the seam
// allowances (both ends of a lamella get their own, every inner joint the middle seam on each
// side), a plate's koef_PL per segment that has one, each sum times koef_EI and rounded to
// 4 decimal places. The horizontal lamella comes first, then the vertical lamellas from the
// left, each from the top. A stored segment of no length counts for nothing: its neighbours
// are joined as if it were not there. Nothing when no header row has that ID.
std::optional<SchemeMaterials> CalcSchemeMaterials(Connection &db, qint64 schemeId);

// Copies a scheme for an order: a new header with the next scheme code, the given name and the
// order as its owner (every other column, the price rounding included, as in the source), and
// all of the source's segments. One transaction, the order's existence checked in it: a copy
// without its order would belong to nobody and never be deleted. Nothing is written when the
// source or the order does not exist.
struct SchemeCopy
{
    enum Outcome { Copied, NoSource, NoOrder };
    Outcome outcome = NoSource;
    qint64 id = 0; // the new scheme's ID when copied
};
SchemeCopy copySchemeForOrder(DataServices &services, qint64 sourceId, qint64 orderId,
                              const QString &name);
// The new scheme's ID, or 0 when nothing was copied.
qint64 CopyScheme(DataServices &services, qint64 sourceId, qint64 ownerDocId, const QString &name);

// The base price by the markup table (price scheme 1). The fabrics of the vertical lamellas (of
// their segments that have a length) are
// priced for the price type as of the date; the dearest is the first place, the runner-up (the
// second-highest price, equal prices keeping the lower material ID first) the second. Each
// place gets the category of its price among the table's thresholds taken ascending: category i
// for t(i) < price <= t(i+1), the last one above the last threshold; a price at or below the
// first threshold, or any price when the table has fewer than two thresholds, category 0 with
// threshold 0. The result is the first price plus the markup in the column of the first place's
// threshold and the row of the second place's category; 0 without a vertical fabric or without
// that cell.
struct SchemeBasePrice
{
    double price = 0;
    int fabricCount = 0; // distinct fabrics of the vertical lamellas
};
SchemeBasePrice CalcSchemeBasePrice(DataServices &services, qint64 schemeId, qint64 tableKod,
                                    qint64 priceTypeId, const QDateTime &date);

// Why a base price by markup table kod (t_PIn1_MFCena.Kod) cannot be had: the table has no row
// (or no table is chosen). Empty when it is there.
QString MarkupTableRefusal(Connection &db, qint64 tableKod);

// Why a base price cannot be asked for with this markup table (t_PIn1_MFCena.Kod) and price
// type (tTypeCena.ID): the table has no row or the price type does not exist. Empty when both
// are there. The price itself takes either as it finds it (0 without a cell, fabrics without a
// price), as the line calculation does; a command that is asked for a price checks first.
QString SchemePriceRefusal(Connection &db, qint64 tableKod, qint64 priceTypeId);

// The category of a price among thresholds sorted ascending: its index and threshold value.
struct PriceCategory
{
    int category = 0;
    double threshold = 0;
};
PriceCategory priceCategory(const QList<double> &ascendingThresholds, double price);

} // namespace vorlan
