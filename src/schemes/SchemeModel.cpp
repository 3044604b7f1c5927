/*
 * Builds, loads, saves and prunes schemes made of a horizontal strip (CellsGL) and a row of
 * vertical lamellas (CellsVL), where each segment is a count of grid steps with a fabric and a
 * plate. loadScheme reads the header row, then the strip's segments (type_seg 1, lamella 0) and
 * the vertical ones (type_seg 0), placed by their stored numbers, and drops segments without
 * length. saveScheme updates or inserts the header, then deletes and rewrites every segment row
 * inside one transaction, numbering the segments densely. removeCollapsedSegments prunes
 * zero-length segments after an edit while keeping a caller's selection indices on the same
 * segment.
 */
#include "schemes/SchemeModel.h"

#include "data/DataServices.h"
#include "platform/Connection.h"

#include <algorithm>

namespace vorlan {

namespace {

// The segment rows with the colours and names of their fabric and plate.
const char *const kSegmentSelect
    = "SELECT T1.* , (SELECT T2.color FROM t_PIn1_MatToColor T2 WHERE T2.id_mat=T1.id_mat_lam) "
      "as ColorLam, (SELECT T3.color FROM t_PIn1_MatToColor T3 WHERE T3.id_mat=T1.id_mat_pls) "
      "as ColorPLS, (SELECT T4.name FROM tTovar T4 WHERE T4.ID=T1.id_mat_lam) as MatLam, "
      "(SELECT T5.name FROM tTovar T5 WHERE T5.ID=T1.id_mat_pls) as MatPLS "
      "FROM t_PIn1_MF_Tab T1 ";

// A colour column that is null becomes kNoColor; the stored step count is narrowed to int.
TYacheika segmentOf(const Query &q)
{
    TYacheika y;
    y.count_delta = int(q.toInt(QStringLiteral("count_delta")));
    y.id_mat_lam = q.toInt(QStringLiteral("id_mat_lam"));
    y.ColorLam
        = q.isNull(QStringLiteral("ColorLam")) ? kNoColor : q.toInt(QStringLiteral("ColorLam"));
    y.MatLam = q.toText(QStringLiteral("MatLam"));
    y.id_mat_pls = q.toInt(QStringLiteral("id_mat_pls"));
    y.ColorPLS
        = q.isNull(QStringLiteral("ColorPLS")) ? kNoColor : q.toInt(QStringLiteral("ColorPLS"));
    y.MatPLS = q.toText(QStringLiteral("MatPLS"));
    return y;
}

// Shared by UPDATE and INSERT so that both bind the same parameter names. :pID and :pKod are bound
// by the callers.
void bindHeader(Query &q, const SchemeHeader &h)
{
    q.bindText(QStringLiteral(":pName"), h.name);
    q.bindInt(QStringLiteral(":pDelta_VL"), h.delta_VL);
    q.bindInt(QStringLiteral(":pWidth_VL"), h.width_VL);
    q.bindInt(QStringLiteral(":pDelta_GL"), h.delta_GL);
    q.bindInt(QStringLiteral(":pWidth_GL"), h.width_GL);
    q.bindInt(QStringLiteral(":pSizeShowV"), h.SizeShowV);
    q.bindInt(QStringLiteral(":pSizeShowM"), h.SizeShowM);
    q.bindInt(QStringLiteral(":pSizeShowN"), h.SizeShowN);
    q.bindInt(QStringLiteral(":pSizeLR_G"), h.SizeLR_G);
    q.bindDouble(QStringLiteral(":pKoef_PL"), h.koef_PL);
    q.bindDouble(QStringLiteral(":pKoef_Cena"), h.koef_Cena);
    q.bindDouble(QStringLiteral(":pKoef_EI"), h.koef_EI);
    q.bindText(QStringLiteral(":pKoment"), h.koment);
    q.bindInt(QStringLiteral(":pMode_rs"), h.mode_rs);
    q.bindInt(QStringLiteral(":pTCenaID"), h.id_TypeCena);
    q.bindInt(QStringLiteral(":pNumSRC"), h.NumSRC);
    q.bindText(QStringLiteral(":pDopUSLCena"), h.DopUSLCena);
    q.bindInt(QStringLiteral(":pRoundCena"), h.roundCena);
}

} // namespace

// One strip segment of 100 steps in kClWindow and no vertical lamellas. loadScheme starts from it,
// so a scheme without strip rows keeps this segment.
SchemeModel SchemeModel::newScheme()
{
    SchemeModel m;
    TYacheika first;
    first.count_delta = 100;
    first.ColorLam = kClWindow;
    m.CellsGL.append(first);
    return m;
}

// selLam and selSeg may be null; the selection is then not followed. When a selected segment
// collapses, both indices become -1.
bool removeCollapsedSegments(SchemeModel &scheme, int *selLam, int *selSeg, bool selIsGL)
{
    bool changed = false;
    auto collapsed = [](const TYacheika &y) {
        return y.count_delta <= 0;
    };
    // The place of a segment after the collapsed ones before it in its lamella are gone.
    auto follow = [&](const QList<TYacheika> &cells, int *index) {
        // An index out of range is left alone. Otherwise it drops by the collapsed segments before
        // it: counts 3, 0, 0, 4 with index 3 give 1.
        if (!index || *index < 0 || *index >= cells.size())
            return;
        if (collapsed(cells.at(*index))) {
            *selLam = *selSeg = -1;
            return;
        }
        *index -= int(std::count_if(cells.cbegin(), cells.cbegin() + *index, collapsed));
    };

    QList<TYacheika> &gl = scheme.CellsGL;
    if (!gl.isEmpty() && std::all_of(gl.cbegin(), gl.cend(), collapsed)) {
        // The strip is never without a segment: its first one stays, one step long.
        gl.resize(1);
        gl[0].count_delta = 1;
        if (selIsGL && selLam && selSeg && *selLam > 0)
            *selLam = *selSeg = -1;
        changed = true;
    }
    if (std::any_of(gl.cbegin(), gl.cend(), collapsed)) {
        if (selIsGL && selLam && selSeg)
            follow(gl, selLam);
        gl.removeIf(collapsed);
        changed = true;
    }
    // Runs backwards, so removeAt(i) shifts only lamellas that were already visited. A selection
    // in a later lamella moves down by one.
    for (int i = int(scheme.CellsVL.size()) - 1; i >= 0; --i) {
        TArYacheika &cells = scheme.CellsVL[i];
        if (!std::any_of(cells.cbegin(), cells.cend(), collapsed))
            continue;
        const bool selected = !selIsGL && selLam && selSeg && *selLam == i;
        if (selected)
            follow(cells, selSeg);
        cells.removeIf(collapsed);
        changed = true;
        if (!cells.isEmpty())
            continue;
        // A lamella left empty here is removed, and the lamellas after it are renumbered. If it
        // was the selected lamella, follow has already cleared the selection because every segment
        // in it collapsed.
        scheme.CellsVL.removeAt(i);
        if (!selIsGL && selLam && selSeg && *selLam > i)
            --*selLam;
    }
    return changed;
}

std::optional<SchemeModel> loadScheme(Connection &db, qint64 id)
{
    SchemeModel m = SchemeModel::newScheme();
    SchemeHeader &h = m.header;
    {
        Query q = db.query(QStringLiteral(
            "SELECT T1.*, (SELECT T2.name FROM tTypeCena T2 WHERE T2.ID=T1.id_TypeCena) as NameTC "
            "FROM t_PIn1_MF T1 WHERE T1.ID=:pID;"));
        q.bindInt(QStringLiteral(":pID"), id);
        q.exec();
        // No header row gives no model.
        if (!q.next())
            return std::nullopt;
        h.ID = q.toInt(QStringLiteral("ID"));
        h.kod = q.toInt(QStringLiteral("kod"));
        h.name = q.toText(QStringLiteral("name"));
        h.type_mf = q.toInt(QStringLiteral("type_mf"));
        h.delta_VL = int(q.toInt(QStringLiteral("delta_VL")));
        h.width_VL = int(q.toInt(QStringLiteral("width_VL")));
        h.delta_GL = int(q.toInt(QStringLiteral("delta_GL")));
        h.width_GL = int(q.toInt(QStringLiteral("width_GL")));
        h.SizeShowV = int(q.toInt(QStringLiteral("SizeShowV")));
        h.SizeShowM = int(q.toInt(QStringLiteral("SizeShowM")));
        h.SizeShowN = int(q.toInt(QStringLiteral("SizeShowN")));
        h.SizeLR_G = int(q.toInt(QStringLiteral("SizeLR_G")));
        h.koef_PL = q.toDouble(QStringLiteral("koef_PL"));
        h.koef_Cena = q.toDouble(QStringLiteral("koef_Cena"));
        h.koef_EI = q.toDouble(QStringLiteral("koef_EI"));
        h.koment = q.toText(QStringLiteral("koment"));
        h.mode_rs = int(q.toInt(QStringLiteral("mode_rs")));
        h.id_TypeCena = q.toInt(QStringLiteral("id_TypeCena"));
        h.NameTC = q.toText(QStringLiteral("NameTC"));
        h.NumSRC = q.toInt(QStringLiteral("NumSRC"));
        h.DopUSLCena = q.toText(QStringLiteral("DopUSLCena"));
        h.roundCena = int(q.toInt(QStringLiteral("roundCena")));
    }
    {
        Query q = db.query(QString::fromLatin1(kSegmentSelect)
                           + QStringLiteral("WHERE ((T1.id_MF=:pID) AND (T1.type_seg=1) AND "
                                            "T1.num_Lam=0) ORDER BY T1.num_Seg;"));
        q.bindInt(QStringLiteral(":pID"), id);
        q.exec();
        QList<TYacheika> cells;
        while (q.next())
            cells.append(segmentOf(q));
        // Strip rows replace the default segment only when at least one exists.
        if (!cells.isEmpty())
            m.CellsGL = cells;
    }
    {
        Query q = db.query(QString::fromLatin1(kSegmentSelect)
                           + QStringLiteral("WHERE ((T1.id_MF=:pID) AND (T1.type_seg=0)) "
                                            "ORDER BY T1.num_Lam, T1.num_Seg;"));
        q.bindInt(QStringLiteral(":pID"), id);
        q.exec();
        while (q.next()) {
            const qint64 lam = q.toInt(QStringLiteral("num_Lam"));
            const qint64 seg = q.toInt(QStringLiteral("num_Seg"));
            // A number outside the drawing (negative, or beyond any blind) is not a place to
            // grow the model to.
            if (lam < 0 || seg < 0 || lam >= kMaxSchemeIndex || seg >= kMaxSchemeIndex)
                continue;
            // Missing lamella or segment numbers leave default-built entries; missing lamellas
            // stay as empty lamellas and keep the later ones' positions.
            if (m.CellsVL.size() <= lam)
                m.CellsVL.resize(lam + 1);
            TArYacheika &lamella = m.CellsVL[lam];
            if (lamella.size() <= seg)
                lamella.resize(seg + 1);
            lamella[seg] = segmentOf(q);
        }
    }
    // What has no length is not drawn, priced or booked; the lamella numbers stay as stored.
    for (TArYacheika &lamella : m.CellsVL)
        lamella.removeIf([](const TYacheika &y) { return y.count_delta <= 0; });
    m.CellsGL.removeIf([](const TYacheika &y) { return y.count_delta <= 0; });
    // A strip whose every segment had no length gets the default segment back.
    if (m.CellsGL.isEmpty())
        m.CellsGL = SchemeModel::newScheme().CellsGL;
    return m;
}

qint64 saveScheme(DataServices &services, SchemeModel &scheme)
{
    Connection &db = services.connection();
    SchemeHeader &h = scheme.header;
    Transaction tx(db);
    // A positive ID updates the existing row; otherwise a new row is inserted.
    if (h.ID > 0) {
        Query q = db.query(QStringLiteral(
            "UPDATE t_PIn1_MF SET name=:pName, delta_VL=:pDelta_VL, width_VL=:pWidth_VL, "
            "delta_GL=:pDelta_GL, width_GL=:pWidth_GL, SizeShowV=:pSizeShowV, "
            "SizeShowM=:pSizeShowM, SizeShowN=:pSizeShowN, SizeLR_G=:pSizeLR_G, "
            "koef_PL=:pKoef_PL, koef_Cena=:pKoef_Cena, koef_EI=:pKoef_EI, koment=:pKoment, "
            "mode_rs=:pMode_rs, id_TypeCena=:pTCenaID, NumSRC=:pNumSRC, "
            "DopUSLCena=:pDopUSLCena, roundCena=:pRoundCena WHERE ID=:pID;"));
        bindHeader(q, h);
        q.bindInt(QStringLiteral(":pID"), h.ID);
        q.exec();
        services.LogUserAction(
            623, h.kod, QStringLiteral("СОХРАНЕН элемент справочника мультифактуры"), h.name);
    } else {
        // A new scheme takes its code from NextCode and type 0. The ID from execInsert is written
        // back into the header, so the next save of this model updates the row.
        h.kod = services.NextCode(KindSchemes);
        h.type_mf = 0;
        Query q = db.insertQuery(QStringLiteral(
            "INSERT INTO t_PIn1_MF (kod, name, type_mf, delta_VL, width_VL, delta_GL, width_GL, "
            "SizeShowV, SizeShowM, SizeShowN, SizeLR_G, koef_PL, koef_Cena, koef_EI, koment, "
            "mode_rs, id_TypeCena, NumSRC, DopUSLCena, roundCena) VALUES (:pKod, :pName, 0, "
            ":pDelta_VL, :pWidth_VL, :pDelta_GL, :pWidth_GL, :pSizeShowV, :pSizeShowM, "
            ":pSizeShowN, :pSizeLR_G, :pKoef_PL, :pKoef_Cena, :pKoef_EI, :pKoment, :pMode_rs, "
            ":pTCenaID, :pNumSRC, :pDopUSLCena, :pRoundCena);"));
        q.bindInt(QStringLiteral(":pKod"), h.kod);
        bindHeader(q, h);
        h.ID = q.execInsert();
        services.LogUserAction(623, h.kod,
                               QStringLiteral("СОЗДАН элемент справочника мультифактура"), h.name);
    }

    // All segment rows of the scheme are replaced. The insert query is built once and rebound for
    // each row.
    Query del = db.query(QStringLiteral("DELETE FROM t_PIn1_MF_Tab WHERE id_MF=:pID;"));
    del.bindInt(QStringLiteral(":pID"), h.ID);
    del.exec();
    Query ins = db.query(QStringLiteral(
        "INSERT INTO t_PIn1_MF_Tab (id_MF, type_seg, num_Lam, num_Seg, count_delta, id_mat_lam, "
        "id_mat_pls) VALUES (:pId_MF, :pType_seg, :pNum_Lam, :pNum_Seg, :pCount_delta, "
        ":pId_mat_lam, :pId_mat_pls);"));
    auto write = [&](int type, int lam, int seg, const TYacheika &y) {
        ins.bindInt(QStringLiteral(":pId_MF"), h.ID);
        ins.bindInt(QStringLiteral(":pType_seg"), type);
        ins.bindInt(QStringLiteral(":pNum_Lam"), lam);
        ins.bindInt(QStringLiteral(":pNum_Seg"), seg);
        ins.bindInt(QStringLiteral(":pCount_delta"), y.count_delta);
        ins.bindInt(QStringLiteral(":pId_mat_lam"), y.id_mat_lam);
        ins.bindInt(QStringLiteral(":pId_mat_pls"), y.id_mat_pls);
        ins.exec();
    };
    // A segment of no length is no part of the blind: it is not written, and the ones after it
    // take its number.
    auto writeLamella = [&](int type, int lam, const QList<TYacheika> &cells) {
        int seg = 0;
        for (const TYacheika &y : cells)
            if (y.count_delta > 0)
                write(type, lam, seg++, y);
    };
    // The strip is written as lamella 0 of type SegHorizontal. Each vertical lamella keeps its
    // index i, so an empty lamella writes no rows but the lamellas after it keep their numbers.
    writeLamella(SegHorizontal, 0, scheme.CellsGL);
    for (int i = 0; i < scheme.CellsVL.size(); ++i)
        writeLamella(SegVertical, i, scheme.CellsVL.at(i));
    tx.commit();
    // The ID is returned for a new or an existing scheme alike.
    return h.ID;
}

} // namespace vorlan
