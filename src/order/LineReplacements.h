#pragma once

#include "platform/RowList.h"

#include <QtGlobal>

namespace vorlan {

class DataServices;

// The replacement table of an order line (t_PIn1GzZakTZ): each row swaps the material the
// calculation gives (id_mat_old, "Расчетный материал") for the one actually used (id_mat_new,
// "Действительный материал"); a row without the actual one (0, "НЕТ") drops the material. The
// line's calculation reads the table; recalculating the line after a change is the caller's.
// The writes run inside the caller's transaction; database errors propagate (DbError).
class LineReplacements
{
public:
    explicit LineReplacements(DataServices &services)
        : m_services(services)
    {
    }

    // ID, id_mat_old, NameOLD, id_mat_new, NameNEW of the line's rows, by ID.
    RowList rows(qint64 line);
    // A new row for the calculated material: it drops the material until the actual one is set.
    void add(qint64 orderId, qint64 line, qint64 goodsId);
    void setCalculated(qint64 row, qint64 goodsId);
    void setActual(qint64 row, qint64 goodsId);
    // The row keeps its calculated material and drops it again.
    void clearActual(qint64 row);
    void remove(qint64 row);

private:
    DataServices &m_services;
};

} // namespace vorlan
