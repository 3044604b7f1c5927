/*
 * Wraps a QSettings INI file so that values are read and written as text under "section/key"
 * paths. Reads fall back to the caller's default when a value is absent or does not parse. Writes
 * stay pending in QSettings until flush() syncs them and reports the file's status.
 */
#include "platform/SettingsFile.h"

#include <QSettings>

namespace vorlan {

namespace {
QString keyPath(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}
} // namespace

SettingsFile::SettingsFile(const QString &path)
    : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

SettingsFile::~SettingsFile() = default;

qint64 SettingsFile::readInteger(const QString &section, const QString &key, qint64 def) const
{
    // An absent key gives an invalid variant and returns def. A value that is present but not
    // numeric, such as "12a", fails toLongLong and also returns def.
    const QVariant v = m_settings->value(keyPath(section, key));
    if (!v.isValid())
        return def;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : def;
}

QDateTime SettingsFile::readDate(const QString &section, const QString &key,
                                 const QDateTime &def) const
{
    const QString text = m_settings->value(keyPath(section, key)).toString().trimmed();
    if (text.isEmpty())
        return def;
    // Tries the program's own format first, then the same format with a time, then two year-first
    // forms. The first format that gives a valid date-time wins.
    for (const QString &format :
         {dateFormat(), QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("yyyy-MM-dd"),
          QStringLiteral("yyyy-MM-dd HH:mm:ss")}) {
        const QDateTime dt = QDateTime::fromString(text, format);
        if (dt.isValid())
            return dt;
    }
    return def;
}

QString SettingsFile::readString(const QString &section, const QString &key,
                                 const QString &def) const
{
    return m_settings->value(keyPath(section, key), def).toString();
}

void SettingsFile::writeInteger(const QString &section, const QString &key, qint64 value)
{
    // Integers are stored as plain decimal text, which readInteger parses back after trimming.
    m_settings->setValue(keyPath(section, key), QString::number(value));
}

void SettingsFile::writeDate(const QString &section, const QString &key, const QDate &value)
{
    m_settings->setValue(keyPath(section, key), value.toString(dateFormat()));
}

void SettingsFile::writeString(const QString &section, const QString &key, const QString &value)
{
    m_settings->setValue(keyPath(section, key), value);
}

bool SettingsFile::flush()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

} // namespace vorlan
