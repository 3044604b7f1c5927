#include "SchemeDemo.h"

#include "MarkupTable.h"
#include "SchemeModel.h"

#include "data/DataServices.h"
#include "data/DemoData.h"
#include "platform/Connection.h"
#include "platform/Prompter.h"

namespace vorlan {

namespace {
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

qint64 idByName(Connection &db, const QString &table, const QString &name)
{
    Query q = db.query(QStringLiteral("SELECT ID FROM ") + table
                       + QStringLiteral(" WHERE name=:pName ORDER BY ID;"));
    q.bindText(QStringLiteral(":pName"), name);
    q.exec();
    if (!q.next())
        throw DbError(QStringLiteral("Нет элемента демонстрационной базы: ") + name);
    return q.toInt(0);
}

TYacheika seg(int steps, qint64 fabric, qint64 plate = 0)
{
    TYacheika y;
    y.count_delta = steps;
    y.id_mat_lam = fabric;
    y.id_mat_pls = plate;
    return y;
}
} // namespace

void createSchemeDemo(Connection &db)
{
    Transaction tx(db);
    DataServices services(db, kDemoUserId);
    const qint64 retail = idByName(db, QStringLiteral("tTypeCena"), u("Розничная"));
    const qint64 wholesale = idByName(db, QStringLiteral("tTypeCena"), u("Оптовая"));

    const qint64 white = idByName(db, QStringLiteral("tTovar"), u("Ткань Лайн белая 89 мм"));
    const qint64 beige = idByName(db, QStringLiteral("tTovar"), u("Ткань Лайн бежевая 89 мм"));
    const qint64 peach = idByName(db, QStringLiteral("tTovar"), u("Ткань Магнолия персик 89 мм"));
    const qint64 silver = idByName(db, QStringLiteral("tTovar"), u("Ткань Жаккард серебро 89 мм"));
    const qint64 grey = idByName(db, QStringLiteral("tTovar"), u("Ткань Блэкаут серая 89 мм"));

    // The joining profile the plates are cut from: a goods item in metres beside the
    // vertical blinds' fittings, priced like them.
    const qint64 fitting = idByName(db, QStringLiteral("tTovar"), u("Цепь соединительная нижняя"));
    const qint64 kod = services.NextCode(KindGoods);
    Query add = db.insertQuery(QStringLiteral(
        "INSERT INTO tTovar (kod, artikul, shtrich, name, vid_nom, id_bas_ei, id_osn_ei, koef_ei, "
        "ndsStavka, koment, prorisv, typefields, ParentID, note_work) SELECT :pKod, :pArt, "
        ":pShtrich, :pName, vid_nom, id_bas_ei, id_osn_ei, koef_ei, ndsStavka, koment, prorisv, "
        "typefields, ParentID, note_work FROM tTovar WHERE ID=:pID;"));
    add.bindInt(QStringLiteral(":pKod"), kod);
    add.bindText(QStringLiteral(":pArt"), QStringLiteral("PS-089"));
    add.bindText(QStringLiteral(":pShtrich"), MakeBarcode(kod, 0));
    add.bindText(QStringLiteral(":pName"), u("Профиль соединительный 89 мм"));
    add.bindInt(QStringLiteral(":pID"), fitting);
    const qint64 profile = add.execInsert();
    const QDate today = QDate::currentDate();
    const QDateTime first = QDate(today.year() - 1, 9, 1).startOfDay();
    const QDateTime rise = QDate(today.year(), 1, 10).startOfDay();
    services.SetPrice(profile, retail, 110.0 * 0.92, first);
    services.SetPrice(profile, retail, 110.0, rise);
    services.SetPrice(profile, wholesale, 92.0 * 0.92, first);
    services.SetPrice(profile, wholesale, 92.0, rise);

    // Drawing colours (0x00BBGGRR).
    for (const auto &[material, color] : {std::pair{white, 0xFFFFFF},
                                          {beige, 0xDCF5F5},
                                          {peach, 0xB9DAFF},
                                          {silver, 0xC0C0C0},
                                          {grey, 0x808080},
                                          {profile, 0x404040}}) {
        Query q = db.query(QStringLiteral(
            "INSERT INTO t_PIn1_MatToColor (id_mat, color) VALUES (:pMat, :pColor);"));
        q.bindInt(QStringLiteral(":pMat"), material).bindInt(QStringLiteral(":pColor"), color);
        q.exec();
    }

    // Markup table 1: categories from 0, 350 and 450 by the retail price of a fabric; the row
    // is the runner-up's category, the column the dearest fabric's.
    MarkupTableModel table;
    table.newTable(3);
    const char *const thresholds[] = {"0", "350", "450"};
    const char *const markups[3][3]
        = {{"60", "80", "110"}, {"90", "120", "150"}, {"130", "160", "200"}};
    for (int c = 0; c < 3; ++c)
        table.setThreshold(c, u(thresholds[c]));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            table.setCell(r, c, u(markups[r][c]));
    {
        // Quiet: the texts above are numbers, so the save cannot ask anything.
        struct NoPrompts : Prompter
        {
            void info(const QString &text) override { throw DbError(text); }
            bool confirm(const QString &) override { return false; }
            std::optional<QString> input(const QString &, const QString &, const QString &) override
            {
                return std::nullopt;
            }
            std::optional<PickedRow> pickSelection(const PickRequest &) override { return {}; }
            std::optional<PickedRow> pickCatalogue(const PickRequest &) override { return {}; }
            void error(const QString &text) override { throw DbError(text); }
        } prompts;
        table.SaveSChemaCena(db, prompts, 1);
    }

    // Three vertical lamellas: white with a peach hem, the middle one of three fabrics; a
    // profile plate under every joint.
    SchemeModel wave = SchemeModel::newScheme();
    wave.CellsGL.clear();
    SchemeHeader &w = wave.header;
    w.name = u("Мультифактура «Волна»");
    w.koment = u("3 ламели, 2–3 ткани");
    w.delta_VL = 20;
    w.width_VL = 89;
    w.SizeShowV = 30;
    w.SizeShowM = 10;
    w.SizeShowN = 40;
    w.koef_PL = 89;
    w.koef_EI = 0.001;
    // The markup table prices a square metre; the blind's price is that times its area,
    // with the workshop's margin for sewing a scheme.
    w.mode_rs = 1;
    w.DopUSLCena = u("w*s/1000000");
    w.koef_Cena = 1.8;
    w.id_TypeCena = retail;
    w.NumSRC = 1;
    w.roundCena = 0;
    wave.CellsVL = {
        {seg(60, white, profile), seg(40, peach)},
        {seg(30, white, profile), seg(40, silver, profile), seg(30, peach)},
        {seg(60, white, profile), seg(40, peach)},
    };
    saveScheme(services, wave);

    // A horizontal lamella of three segments over four plain vertical lamellas.
    SchemeModel horizon = SchemeModel::newScheme();
    SchemeHeader &h = horizon.header;
    h.name = u("Мультифактура «Горизонт»");
    h.koment = u("горизонтальная ламель с вставкой");
    h.delta_VL = 20;
    h.width_VL = 89;
    h.delta_GL = 10;
    h.width_GL = 100;
    h.SizeShowV = 30;
    h.SizeShowM = 10;
    h.SizeShowN = 40;
    h.SizeLR_G = 15;
    h.koef_PL = 100;
    h.koef_EI = 0.001;
    h.koef_Cena = 1.9;
    h.DopUSLCena = u("w*s/1000000");
    h.mode_rs = 1;
    h.id_TypeCena = retail;
    h.NumSRC = 1;
    h.roundCena = 1;
    horizon.CellsGL = {seg(12, beige, profile), seg(12, grey, profile), seg(12, beige)};
    horizon.CellsVL = {{seg(90, beige)}, {seg(90, grey)}, {seg(90, grey)}, {seg(90, beige)}};
    saveScheme(services, horizon);

    tx.commit();
}

} // namespace vorlan
