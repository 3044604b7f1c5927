#pragma once

#include "data/DataServices.h"
#include "platform/Connection.h"
#include "platform/HostApplication.h"
#include "platform/Prompter.h"
#include "context/PluginAbi.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace vorlan {

struct CurrencyRecord
{
    qint32 Kod = 0;
    QString wNameKurc = QStringLiteral("руб");
    QString wSokrKopName = QStringLiteral("коп");
    qint32 wRod = 0;
    QString wIP, wRP, wMC, wKopIP, wKopRP, wKopMC;
};

// The user's working settings kept in "AplConf.ini".
struct ModuleSettings
{
    qint64 gSelGroupID_KA = 0;
    qint64 gSelGroupID_Tov = 0;
    qint64 gSelGroupID_Tov_DT = 0;
    qint64 gSelGroupID_Ust = 0;
    QDateTime gDateFirstG = QDateTime::currentDateTime();
    QDateTime gDateEndG = QDateTime::currentDateTime();
    qint64 gSelSearchMode = 0;
    qint16 gSelGurnalGMF = 1;
    qint64 gIDUslStorno = 0;
    qint64 gDefKassa = 1;
};

// The module-wide variables, filled by InitDLL and read by every window.
struct ModuleContext
{
    Connection *gConnection = nullptr;
    HostApplication *gApplication = nullptr; // the application the module's windows belong to
    HintWindowClass *gHintWindowClass = nullptr;
    HostApplication *gSavedApplication = nullptr;
    HintWindowClass *gSavedHintWindowClass = nullptr;
    HostRecord gHostRecord{};
    QString gHostDir;
    bool gExclusiveMode = false;
    ModuleSettings settings;
    QString gNameSvTov1, gNameSvTov2, gNameSvTov3;
    QString gNameSvIzd1, gNameSvIzd2;
    CurrencyRecord gCurrency;
    Prompter *prompter = nullptr;
    std::unique_ptr<DataServices> services;

    qint64 userId() const { return gHostRecord.UserID; }
    qint32 userLevel() const { return gHostRecord.UserLevel; }
    QString userName() const;
};

ModuleContext &gContext();

QString settingsFilePath(const QString &hostDir);
ModuleSettings loadSettings(const QString &hostDir);
// Returns false when the file could not be written.
bool saveSettings(const QString &hostDir, const ModuleSettings &settings);

CurrencyRecord loadCurrency(DataServices &services);

// The goods and product property names from host parameters 26, 27, 28, 36, 37.
void loadPropertyNames(ModuleContext &context);

HostRecord makeHostRecord(qint32 userId, qint32 userLevel, const QString &userName);

// The host record of a user of tUser; the lowest ID when id is 0 or less. Throws DbError
// when there is no such user.
HostRecord loadHostUser(Connection &db, qint64 id);

} // namespace vorlan
