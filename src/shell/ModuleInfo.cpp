/*
 * Supplies the module's identity texts and its menu table: the version string built from
 * kModuleBuild, the display name over it, the note lines, and fillMenuItem, which copies one table
 * entry into the host's record per index.
 */
#include "shell/ModuleInfo.h"

#include "platform/Cp1251.h"

namespace vorlan {

QString moduleVersionText()
{
    return QStringLiteral("v.1.1.9.") + QString::number(kModuleBuild);
}

QString moduleDisplayName()
{
    return QStringLiteral("Vorlan ") + moduleVersionText();
}

QStringList moduleNote()
{
    return {QStringLiteral("Модуль предназначен для расчета"),
            QStringLiteral("расходных материалов при производстве"),
            QStringLiteral("жалюзи и оформлению заказов от покупателей."),
            QString(31, QLatin1Char('-'))};
}

void fillMenuItem(quint32 index, MenuItemRecord *item)
{
    struct Entry
    {
        int itemId;
        const char *caption;
        const char *procName;
    };
    // Entry 0 heads the menu, its procedure slot holding the count 12 of entries after it; entries
    // with id 0 and caption "-" are separators.
    static const Entry entries[] = {
        {100, "Жалюзи", "12"},
        {200, "Новый заказ", "CreateNewSakaz"},
        {0, "-", "NoProcedure"},
        {300, "Журнал заказов", "OpenGurnalSakaz"},
        {350, "Цех: этапы заказов", "OpenWorkshop"},
        {0, "-", "NoProcedure"},
        {400, "Справочник жалюзи", "OpenSprIzd"},
        {500, "Справочник: МУЛЬТИФАКТУРА", "OpenSprMF"},
        {0, "-", "NoProcedure"},
        {600, "ОТЧЕТ ПРОИЗВОДСТВА", "OpenRepProizvodstvo"},
        {700, "ОТЧЕТ ПО ОПЛАТЕ", "OpenRepOPLATA"},
        {0, "-", "NoProcedure"},
        {800, "О модуле...", "AboutBox"},
    };
    // A null record or an index above kMenuEntryCount is ignored, so indexes 0 through 12 reach
    // the 13 entries.
    if (!item || index > kMenuEntryCount)
        return;
    const Entry &e = entries[index];
    // The head entry keeps whatever Kind the record already holds.
    if (index > 0)
        item->Kind = 10;
    item->ItemID = e.itemId;
    writeShortString(item->Caption, 100, QString::fromUtf8(e.caption));
    writeShortString(item->ProcName, 19, QString::fromLatin1(e.procName));
}

} // namespace vorlan
