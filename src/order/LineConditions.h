#pragma once

#include "platform/RowList.h"

#include <QtGlobal>

#include <optional>

namespace vorlan {

class DataServices;

// The extra conditions of an order line's product (t_PIn1DUSpr, t_PIn1DUName), the values each
// condition offers (t_PIn1DUZnach) and the values chosen on a line (t_PIn1DUDoc). The single
// condition (show_one 1) shows beside the line; the others on the panel "Дополнительно...".
// The writes run inside the caller's transaction; database errors propagate (DbError).
class LineConditions
{
public:
    explicit LineConditions(DataServices &services)
        : m_services(services)
    {
    }

    // Whether the product has conditions for the panel.
    bool hasPanelConditions(qint64 productId);
    // ID, NameDu of the product's single conditions, in the order they were given to it.
    RowList singleConditions(qint64 productId);
    // ID, NameDu of the product's panel conditions, in the order they were given to it.
    RowList panelConditions(qint64 productId);
    // ID, NameZnachDU of the values a condition offers, by ID.
    RowList values(qint64 conditionId);
    // The value of the condition chosen on the line (the first one chosen); nothing when none.
    std::optional<qint64> chosenValue(qint64 line, qint64 conditionId);
    // The line's value of a condition becomes `value` (0: none): the value chosen before goes,
    // the new one is written.
    void choose(qint64 line, qint64 valueBefore, qint64 value);
    // The older free text of the single condition (mech_uprav) goes from the line.
    void clearOlderText(qint64 line);

private:
    RowList conditions(qint64 productId, bool single);

    DataServices &m_services;
};

} // namespace vorlan
