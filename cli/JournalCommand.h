#pragma once

#include <QString>
#include <QStringList>

namespace vorlan {

// vorlan [--db D] [--user ID] journal [--from DATE] [--to DATE] [--format csv|json]: the
// journal's rows of the period (the desk's settings' period when none is given). args are
// those after "journal". Returns 0, 1 on a database failure, 2 on a usage error.
int runJournalCommand(const QString &database, qint64 user, const QStringList &args);

// vorlan [--db D] [--user ID] order delete ORDER_ID [--reason TEXT]: "Удалить" of the journal
// for that order. args are those after the verb. Returns 0 when the order was deleted, 1 on a
// refusal, a missing order or reason, or a failure, 2 on a usage error.
int runOrderDelete(const QString &database, qint64 user, const QStringList &args);

} // namespace vorlan
