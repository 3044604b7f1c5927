/*
 * Builds and reads the "Z<lineId>-<item>" keys of job tickets and counts a line's tickets from its
 * quantity. parseTicketKey accepts what ticketKey writes, plus the variants a scanner types.
 */
#include "order/TicketKey.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace vorlan {

QString ticketKey(qint64 lineId, int item)
{
    return QStringLiteral("Z%1-%2").arg(lineId).arg(item);
}

QString ticketKey(const TicketKey &key)
{
    return ticketKey(key.lineId, key.item);
}

std::optional<TicketKey> parseTicketKey(const QString &text)
{
    // Eighteen digits at most keep the line ID inside qint64, and six keep the item inside int. A
    // leading 1-9 rejects zero and leading zeros, so "Z0-1" and "Z1042-02" are not keys.
    static const QRegularExpression pattern(
        QStringLiteral("^[ZzЯя]([1-9][0-9]{0,17})-([1-9][0-9]{0,5})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    bool lineOk = false;
    bool itemOk = false;
    TicketKey key;
    key.lineId = match.captured(1).toLongLong(&lineOk);
    key.item = match.captured(2).toInt(&itemOk);
    if (!lineOk || !itemOk)
        return std::nullopt;
    return key;
}

int ticketItemCount(double quantity)
{
    if (!std::isfinite(quantity) || quantity <= 1.0)
        return 1;
    // A quantity worked out by a formula may carry a trace of rounding (2.0000000001 blinds).
    const double whole = std::ceil(quantity - 1e-9);
    if (whole >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(whole);
}

} // namespace vorlan
