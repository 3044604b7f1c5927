#pragma once

#include "context/PluginAbi.h"

#include <QString>
#include <QStringList>

namespace vorlan {

constexpr int kModuleBuild = 5;
QString moduleVersionText(); // "v.1.1.9.5"
QString moduleDisplayName(); // "Vorlan v.1.1.9.5"
QStringList moduleNote();

// The menu table: entry 0 names the menu and the count of further entries, entries 1..11
// name the procedures. Indexes outside 0..11 leave the record untouched.
void fillMenuItem(quint32 index, MenuItemRecord *item);
constexpr quint32 kMenuEntryCount = 12;

} // namespace vorlan
