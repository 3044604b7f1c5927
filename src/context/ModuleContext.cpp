/*
 * Holds the module's shared context and its setup helpers. A single ModuleContext is made on first
 * use. The helpers read and write the user's settings file in the host directory, load the
 * currency record from tValuta and the property names from host parameters, and build the host
 * record of a tUser user. Reading settings falls back to a default key by key. The currency lookup
 * returns the default record when there is no row or a DbError, while the user lookup throws
 * DbError.
 */
#include "context/ModuleContext.h"

#include "platform/Cp1251.h"
#include "platform/RowId.h"
#include "platform/SettingsFile.h"

#include <QDir>

#include <cstring>

namespace vorlan {

namespace {
// Section names inside AplConf.ini.
const QString kWork = QStringLiteral("ParamWork");
const QString kWorkG = QStringLiteral("ParamWorkG");
const QString kKassa = QStringLiteral("ParamKassa");
} // namespace

ModuleContext &gContext()
{
    // A function-local static, built on the first call and shared by every caller after that.
    static ModuleContext context;
    return context;
}

QString ModuleContext::userName() const
{
    // UserName is a fixed 250-byte field of the host record, read through readShortString.
    return readShortString(gHostRecord.UserName, 250);
}

QString settingsFilePath(const QString &hostDir)
{
    return QDir(hostDir).filePath(QStringLiteral("AplConf.ini"));
}

ModuleSettings loadSettings(const QString &hostDir)
{
    const SettingsFile f(settingsFilePath(hostDir));
    ModuleSettings s;
    const QDateTime now = QDateTime::currentDateTime();
    // A row ID that no row can have reads as the default, as a text that is no number does.
    const auto readId = [&f](const QString &section, const QString &key, qint64 def) {
        const qint64 id = f.readInteger(section, key, def);
        return namesNoRow(id) ? def : id;
    };
    s.gSelGroupID_KA = readId(kWork, QStringLiteral("gSelGroupID_KA"), 0);
    s.gSelGroupID_Tov = readId(kWork, QStringLiteral("gSelGroupID_Tov"), 0);
    // Unlike the other group IDs, this one is read without the no-row check.
    s.gSelGroupID_Tov_DT = f.readInteger(kWork, QStringLiteral("gSelGroupID_Tov_DT"), 0);
    s.gSelGroupID_Ust = readId(kWork, QStringLiteral("gSelGroupID_Ust"), 0);
    s.gDateFirstG = f.readDate(kWorkG, QStringLiteral("gDateFirstG"), now);
    s.gDateEndG = f.readDate(kWorkG, QStringLiteral("gDateEndG"), now);
    s.gSelSearchMode = f.readInteger(kWork, QStringLiteral("gSelSearchMode"), 0);
    // Cut down to 16 bits to fit the field.
    s.gSelGurnalGMF = qint16(f.readInteger(kWork, QStringLiteral("gSelGurnalGMF"), 1));
    s.gIDUslStorno = readId(kWork, QStringLiteral("gIDUslStorno"), 0);
    // The host's default cash desk; the module keeps its own copy under another key.
    s.gDefKassa = readId(kKassa, QStringLiteral("gDefKassa"), 1);
    return s;
}

bool saveSettings(const QString &hostDir, const ModuleSettings &s)
{
    // Creates the host directory when missing, so the file can be written there.
    QDir().mkpath(hostDir);
    SettingsFile f(settingsFilePath(hostDir));
    f.writeInteger(kWork, QStringLiteral("gSelGroupID_KA"), s.gSelGroupID_KA);
    f.writeInteger(kWork, QStringLiteral("gSelGroupID_Tov"), s.gSelGroupID_Tov);
    f.writeInteger(kWork, QStringLiteral("gSelGroupID_Tov_DT"), s.gSelGroupID_Tov_DT);
    f.writeInteger(kWork, QStringLiteral("gSelGroupID_Ust"), s.gSelGroupID_Ust);
    // Only the date part is stored; loading yields it back as a QDateTime.
    f.writeDate(kWorkG, QStringLiteral("gDateFirstG"), s.gDateFirstG.date());
    f.writeDate(kWorkG, QStringLiteral("gDateEndG"), s.gDateEndG.date());
    f.writeInteger(kWork, QStringLiteral("gSelSearchMode"), s.gSelSearchMode);
    f.writeInteger(kWork, QStringLiteral("gSelGurnalGMF"), s.gSelGurnalGMF);
    f.writeInteger(kWork, QStringLiteral("gIDUslStorno"), s.gIDUslStorno);
    // Written under gDefKassaM, so the host's own gDefKassa key is left as the host wrote it.
    f.writeInteger(kKassa, QStringLiteral("gDefKassaM"), s.gDefKassa);
    // The result of writing the file to disk is what the caller gets.
    return f.flush();
}

CurrencyRecord loadCurrency(DataServices &services)
{
    CurrencyRecord c;
    // Host parameter 40 holds the code that is looked up in tValuta.
    const qint64 code = services.ReadParamInt(40);
    try {
        Query q
            = services.connection().query(QStringLiteral("SELECT * FROM tValuta WHERE Kod=:pKod;"));
        q.bindInt(QStringLiteral(":pKod"), code);
        q.exec();
        // With no currency row, the record keeps its defaults, with Kod 0 and "руб"/"коп".
        if (!q.next())
            return c;
        auto text = [&](const char *col) {
            // Each text column is cut to 20 characters.
            return q.toText(QString::fromLatin1(col)).left(20);
        };
        c.Kod = qint32(code);
        c.wNameKurc = text("wNameKurc");
        c.wSokrKopName = text("wSokrKopName");
        c.wIP = text("wIP");
        c.wRP = text("wRP");
        c.wMC = text("wMC");
        c.wKopIP = text("wKopIP");
        c.wKopRP = text("wKopRP");
        c.wKopMC = text("wKopMC");
        c.wRod = qint32(q.toInt(QStringLiteral("wRod")));
    } catch (const DbError &) {
        // On a database error a fresh default record is returned, dropping any fields already
        // copied.
        return CurrencyRecord{};
    }
    return c;
}

void loadPropertyNames(ModuleContext &context)
{
    auto name = [&](int code) {
        const QVariant v = context.services->ReadParam(code);
        // A numeric parameter is written through QString::number, so 2.0 becomes "2"; any other
        // type uses its string form.
        return v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString();
    };
    context.gNameSvTov1 = name(26);
    context.gNameSvTov2 = name(27);
    context.gNameSvTov3 = name(28);
    context.gNameSvIzd1 = name(36);
    context.gNameSvIzd2 = name(37);
}

HostRecord makeHostRecord(qint32 userId, qint32 userLevel, const QString &userName)
{
    HostRecord r;
    // Zeroes every byte of the record, unused name bytes included, before the fields are set.
    std::memset(&r, 0, sizeof r);
    r.UserID = userId;
    r.UserLevel = userLevel;
    writeShortString(r.UserName, 250, userName);
    return r;
}

HostRecord loadHostUser(Connection &db, qint64 id)
{
    // An ID that cannot name a row fails at once, without a query.
    if (namesNoRow(id))
        throw DbError(QStringLiteral("Пользователь с кодом %1 не найден").arg(id));
    Query q
        = db.query(id > 0 ? QStringLiteral("SELECT ID, name, UserLevel FROM tUser WHERE ID=:pID;")
                          : QStringLiteral("SELECT ID, name, UserLevel FROM tUser ORDER BY ID;"));
    if (id > 0)
        q.bindInt(QStringLiteral(":pID"), id);
    q.exec();
    if (!q.next()) {
        if (id > 0)
            throw DbError(QStringLiteral("Пользователь с кодом %1 не найден").arg(id));
        // With no users at all, the record gets ID 0, level 1 and an empty name.
        return makeHostRecord(0, 1, QString());
    }
    // A NULL UserLevel counts as level 1.
    return makeHostRecord(qint32(q.toInt(0)), qint32(q.isNull(2) ? 1 : q.toInt(2)), q.toText(1));
}

} // namespace vorlan
