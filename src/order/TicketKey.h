#pragma once

#include <QString>

#include <optional>

namespace vorlan {

// A job ticket travels with one blind of an order line: the line's ID and the blind's number
// on that line (from 1) make its key, printed as a barcode and typed back by the scanner.
struct TicketKey
{
    qint64 lineId = 0;
    int item = 0;

    friend bool operator==(const TicketKey &, const TicketKey &) = default;
};

// "Z<lineId>-<item>", for example "Z1042-2".
QString ticketKey(qint64 lineId, int item);
QString ticketKey(const TicketKey &key);

// Reads a key as a scanner types it: blanks around it are dropped, the letter may come in
// either case and, on a Russian keyboard layout, as the "Я" that shares the key with "Z".
// Anything else (no line, item 0, trailing characters) is not a key.
std::optional<TicketKey> parseTicketKey(const QString &text);

// The tickets of a line: one per blind, a fractional quantity counting as a whole blind, at
// least one however small the quantity.
int ticketItemCount(double quantity);

} // namespace vorlan
