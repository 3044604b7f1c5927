#pragma once

#include "LineFixture.h"

namespace vorlan::test {

// The order of the worked example: two lines summing to 900.00, one with an installation
// service of two items at 50.00, a discount of 10 %, material rows summing to 900.00; a default
// warehouse for the user; the calculation switched on.
class SaleFixture : public LineFixture
{
protected:
    void SetUp() override
    {
        LineFixture::SetUp();
        if (IsSkipped())
            return;
        m_service = goods(QStringLiteral("Монтаж"), 50);
        m_warehouse = named("tSklad", QStringLiteral("Основной склад"));
        db().execute(QStringLiteral("INSERT INTO tDefOptions (Id_user, Kod_Element, "
                                    "Id_def_Element) VALUES (1, 2, %1);")
                         .arg(m_warehouse));
        db().execute(QStringLiteral("UPDATE t_PIn1GzDocZakaz SET skidka=10, ModeCalcSkd=0, "
                                    "auto_calc=0 WHERE ID=%1;")
                         .arg(m_order));
        m_a = line(m_order, 600, 2, 50);
        db().execute(QStringLiteral("UPDATE t_PIn1GzZakTpro SET id_ustanovka=%1 WHERE ID=%2;")
                         .arg(m_service)
                         .arg(m_a));
        m_b = line(m_order, 300, 1, 0);
        materialRow(m_a, m_fabric, 2, 250, 0); // 500
        materialRow(m_b, m_fabric, 1, 250, 0); // 250: the same item and price, one row
        materialRow(m_b, m_tube, 1, 80, 0);    // 80
        materialRow(m_b, m_tube, 1, 70, 2);    // 70: another price, another row
    }
    QVariant order(const char *column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM t_PIn1GzDocZakaz WHERE ID=%2;")
                          .arg(QLatin1String(column))
                          .arg(m_order));
    }

    qint64 m_service = 0, m_warehouse = 0, m_a = 0, m_b = 0;
};

} // namespace vorlan::test
