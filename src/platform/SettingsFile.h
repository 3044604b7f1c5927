#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

class QSettings;

namespace vorlan {

// An ordinary INI file, read and written by section and key. Sections and keys of other
// programs in the same file are kept. An unreadable value reads as the default given.
class SettingsFile
{
public:
    explicit SettingsFile(const QString &path);
    ~SettingsFile();

    qint64 readInteger(const QString &section, const QString &key, qint64 def) const;
    QDateTime readDate(const QString &section, const QString &key, const QDateTime &def) const;
    QString readString(const QString &section, const QString &key, const QString &def) const;

    void writeInteger(const QString &section, const QString &key, qint64 value);
    void writeDate(const QString &section, const QString &key, const QDate &value);
    void writeString(const QString &section, const QString &key, const QString &value);

    // Writes pending changes to disk; returns false when the file could not be written.
    bool flush();

    static QString dateFormat() { return QStringLiteral("dd.MM.yyyy"); }

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace vorlan
