#include "platform/ProcessIdentity.h"

#include <QFile>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace vorlan {

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString bootId()
{
    static const QString id
        = QString::fromLatin1(readAll(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
    return id;
}

// Field 22 of /proc/PID/stat, counted after the command name's closing bracket (the name
// itself may hold spaces and brackets).
QString startTick(qint64 pid)
{
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name: state is field 3, so start time (22) is at index 19.
    if (fields.size() < 20)
        return {};
    return QString::fromLatin1(fields.at(19));
}

QString loginName()
{
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

QString ProcessIdentity::startOf(qint64 pid)
{
    if (pid <= 0)
        return {};
    const QString tick = startTick(pid);
    if (tick.isEmpty())
        return {};
    return bootId() + QLatin1Char(':') + tick;
}

const ProcessIdentity &ProcessIdentity::current()
{
    static const ProcessIdentity self = [] {
        ProcessIdentity p;
        p.host = QSysInfo::machineHostName();
        p.pid = ::getpid();
        p.start = startOf(p.pid);
        p.login = loginName();
        return p;
    }();
    return self;
}

bool ProcessIdentity::isRunning(qint64 pid, const QString &start)
{
    if (pid <= 0)
        return false;
    if (start.isEmpty())
        return ::access("/proc/self/stat", R_OK) != 0 || !startOf(pid).isEmpty();
    const QString now = startOf(pid);
    // A reboot (another boot ID) or another process under the same ID: the holder is gone.
    return !now.isEmpty() ? now == start : ::access("/proc/self/stat", R_OK) != 0;
}

} // namespace vorlan
