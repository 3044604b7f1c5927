#include "schemes/SchemeDemo.h"

#include "schemes/MarkupTable.h"
#include "schemes/SchemeModel.h"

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

// The demo blinds' lamellas, and the wave of «Волна»: the steps of its top segment and of the
// band under it, lamella by lamella (one and a half periods across the blind).
constexpr int kDemoLamellas = 20;
constexpr int kWaveTop[kDemoLamellas]
    = {50, 56, 61, 63, 62, 58, 52, 46, 40, 37, 37, 40, 46, 52, 58, 62, 63, 61, 56, 50};
constexpr int kWaveBand[kDemoLamellas]
    = {33, 33, 31, 28, 25, 22, 20, 19, 20, 23, 26, 29, 32, 33, 32, 30, 27, 24, 21, 19};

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

    // Drawing colours (0x00BBGGRR) a clerk can tell apart on the white picture and that read
    // together: warm white, sand, peach, blue-grey silver, graphite; the profile darker still.
    for (const auto &[material, color] : {std::pair{white, 0xEEF5F7},
                                          {beige, 0xA5CFE3},
                                          {peach, 0x8AB3F2},
                                          {silver, 0xBFB3A9},
                                          {grey, 0x70665F},
                                          {profile, 0x3B3B3B}}) {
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

    // Both schemes are blinds of 20 lamellas of 89 mm (1780 mm across) on a 20 mm grid under a
    // valance strip of the same width (178 steps of 10 mm). The fabrics are sold by the square
    // metre: a millimetre of an 89 mm lamella is 0.000089 m², and a plate, 89 mm of profile sold
    // by the metre, is booked as 1000 of those (0.089 m).
    const auto blind = [&](const char *name, const char *comment) {
        SchemeModel m = SchemeModel::newScheme();
        SchemeHeader &h = m.header;
        h.name = u(name);
        h.koment = u(comment);
        h.delta_VL = 20;
        h.width_VL = 89;
        h.delta_GL = 10;
        h.width_GL = 89;
        h.SizeShowV = 30;
        h.SizeShowM = 10;
        h.SizeShowN = 40;
        h.SizeLR_G = 15;
        h.koef_PL = 1000;
        h.koef_EI = 0.000089;
        // The markup table prices a square metre; the blind's price is that times its area,
        // with the workshop's margin for sewing a scheme.
        h.mode_rs = 1;
        h.DopUSLCena = u("w*s/1000000");
        h.id_TypeCena = retail;
        h.NumSRC = 1;
        m.CellsVL.resize(kDemoLamellas);
        m.CellsGL.clear();
        return m;
    };

    // 2500 mm high: white above, silver below, and between them a peach band whose edges run
    // as a wave across the lamellas; a profile plate under every white segment follows the
    // upper edge.
    SchemeModel wave = blind("Мультифактура «Волна»", "20 ламелей, 3 ткани волной");
    wave.header.koef_Cena = 1.8;
    wave.header.roundCena = 0;
    const int waveSteps = 2500 / 20;
    for (int i = 0; i < kDemoLamellas; ++i) {
        const int band = kWaveBand[i];
        wave.CellsVL[i] = {seg(kWaveTop[i], white, profile), seg(band, peach),
                           seg(waveSteps - kWaveTop[i] - band, silver)};
    }
    wave.CellsGL = {seg(178, silver)};
    saveScheme(services, wave);

    // 2400 mm high, sand with a graphite band across every lamella between two rows of plates;
    // the valance repeats it as a graphite insert between plates in its middle.
    SchemeModel horizon = blind("Мультифактура «Горизонт»", "горизонтальная полоса и вставка");
    horizon.header.koef_Cena = 1.9;
    horizon.header.roundCena = 1;
    for (int i = 0; i < kDemoLamellas; ++i)
        horizon.CellsVL[i] = {seg(70, beige, profile), seg(16, grey, profile), seg(34, beige)};
    horizon.CellsGL = {seg(69, beige, profile), seg(40, grey, profile), seg(69, beige)};
    saveScheme(services, horizon);

    tx.commit();
}

} // namespace vorlan
