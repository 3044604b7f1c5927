/*
 * Test fixture that writes scheme data straight into the database tables, bypassing the editor.
 * SetUp creates one retail price type and forces '.' as the decimal separator, and TearDown clears
 * it again. goods, scheme, segment and markupTable each insert rows directly. scheme binds the
 * price type created in SetUp, so it is meant to be called only after SetUp.
 */
#pragma once

#include "support/TestDatabase.h"

#include "platform/NumberFormat.h"
#include "platform/Prompter.h"

namespace vorlan::test {

// Goods with prices, scheme headers, segments and markup tables written straight into the
// tables, as the editor or another desk would have left them.
class SchemeFixture : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped database test returns before any table is touched; TearDown still clears the
        // forced separator.
        if (IsSkipped())
            return;
        NumberFormat::forceDecimalSeparator(QChar('.'));
        Query q = db().insertQuery("INSERT INTO tTypeCena (name, ndsVSumme) VALUES (:pN, 1);");
        q.bindText(":pN", QString::fromUtf8("Розничная"));
        // Every price that goods writes, and every header that scheme writes, refers to this id.
        m_priceType = q.execInsert();
    }
    void TearDown() override
    {
        NumberFormat::forceDecimalSeparator(QChar());
        DbTest::TearDown();
    }

    qint64 count(const QString &sql) { return scalar(sql).toLongLong(); }

    // A goods item priced for the fixture's price type (no price row when price < 0).
    qint64 goods(const QString &name, double price = -1)
    {
        Query q = db().insertQuery("INSERT INTO tTovar (kod, name) VALUES (:pKod, :pN);");
        // Pre-increment gives codes 1, 2, 3… in order of creation within one test.
        q.bindInt(":pKod", ++m_goodsCode).bindText(":pN", name);
        const qint64 id = q.execInsert();
        // The default price of -1 writes no price row, but a price of 0 does.
        if (price >= 0)
            services().SetPrice(id, m_priceType, price, QDate(2026, 1, 10).startOfDay());
        return id;
    }

    struct Header
    {
        int delta_VL = 20, delta_GL = 10;
        int showV = 0, showM = 0, showN = 0, showLR = 0;
        double koef_PL = 0, koef_EI = 1;
        int roundCena = 0;
        // Bound to NumSRC; markupTable's kod is the value to pass here to link a header to its
        // table.
        qint64 table = 1;
        qint64 kod = 0;
    };
    qint64 scheme(const Header &h)
    {
        Query q = db().insertQuery(
            "INSERT INTO t_PIn1_MF (kod, name, type_mf, delta_VL, width_VL, delta_GL, width_GL, "
            "SizeShowV, SizeShowM, SizeShowN, SizeLR_G, koef_PL, koef_Cena, koef_EI, koment, "
            "mode_rs, id_TypeCena, NumSRC, DopUSLCena, roundCena) VALUES (:pKod, :pName, 0, "
            ":pDV, 89, :pDG, 100, :pV, :pM, :pN, :pLR, :pPL, 1.5, :pEI, :pKom, 1, :pTC, :pSRC, "
            "'w*2', :pRC);");
        // A kod of 0 takes the next fixture code; a nonzero kod is used as given and leaves the
        // counter unchanged.
        q.bindInt(":pKod", h.kod ? h.kod : ++m_schemeCode)
            .bindText(":pName", QString::fromUtf8("Схема"))
            .bindInt(":pDV", h.delta_VL)
            .bindInt(":pDG", h.delta_GL)
            .bindInt(":pV", h.showV)
            .bindInt(":pM", h.showM)
            .bindInt(":pN", h.showN)
            .bindInt(":pLR", h.showLR)
            .bindDouble(":pPL", h.koef_PL)
            .bindDouble(":pEI", h.koef_EI)
            .bindText(":pKom", QString::fromUtf8("комментарий"))
            .bindInt(":pTC", m_priceType)
            .bindInt(":pSRC", h.table)
            .bindInt(":pRC", h.roundCena);
        return q.execInsert();
    }
    void segment(qint64 scheme, int type, int lam, int seg, int steps, qint64 fabric,
                 qint64 plate = 0)
    {
        // No id is read back, so this uses a plain query rather than insertQuery.
        Query q = db().query(
            "INSERT INTO t_PIn1_MF_Tab (id_MF, type_seg, num_Lam, num_Seg, count_delta, "
            "id_mat_lam, id_mat_pls) VALUES (:pS, :pT, :pL, :pG, :pC, :pF, :pP);");
        q.bindInt(":pS", scheme).bindInt(":pT", type).bindInt(":pL", lam).bindInt(":pG", seg);
        q.bindInt(":pC", steps).bindInt(":pF", fabric).bindInt(":pP", plate);
        q.exec();
    }
    // A stored N × N markup table: cells[row][column], columns in the thresholds' order.
    void markupTable(qint64 kod, const QList<double> &thresholds, const QList<QList<double>> &cells)
    {
        // For thresholds {100, 200} this writes four rows, (0,100), (0,200), (1,100), (1,200).
        // cells needs at least that many rows and columns, or at() fails.
        for (int r = 0; r < thresholds.size(); ++r) {
            for (int c = 0; c < thresholds.size(); ++c) {
                Query q = db().query("INSERT INTO t_PIn1_MFCena (Kod, StrNum, GranCenaM, Nacenka) "
                                     "VALUES (:pK, :pR, :pG, :pN);");
                q.bindInt(":pK", kod).bindInt(":pR", r).bindDouble(":pG", thresholds.at(c));
                q.bindDouble(":pN", cells.at(r).at(c));
                q.exec();
            }
        }
    }

    qint64 m_priceType = 0;
    int m_goodsCode = 0;
    int m_schemeCode = 0;
};

} // namespace vorlan::test
