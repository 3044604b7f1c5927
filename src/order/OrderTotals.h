#pragma once

#include <QtGlobal>

namespace vorlan {

class Connection;

// The order total after discount: the lines' sums and their installation, less the discount
// (a percentage of both, or of the lines alone when installation is outside it) rounded to
// whole units; the result in kopecks. Every amount is taken in kopecks first, so the noise of
// a sum of doubles never tips a rounding.
double orderTotalAfterDiscount(double lines, double installation, double discountPercent,
                               bool installationOutsideDiscount);

// The order's lines and installation summed in kopecks.
struct OrderLineSums
{
    double lines = 0;
    double installation = 0;
};
OrderLineSums orderLineSums(Connection &db, qint64 orderId);

// The total the stored lines give with the stored header's discount, written to
// t_PIn1GzDocZakaz.summadoc when it differs; the caller's transaction holds it together with the
// lines it wrote. Returns the total.
double storeOrderTotal(Connection &db, qint64 orderId);

} // namespace vorlan
