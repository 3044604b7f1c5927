#pragma once

#include "context/ModuleContext.h"
#include "report_engine/ReportData.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <stdexcept>

namespace vorlan {

// What the module's reports are built with: the data services (and through them the
// connection), the current user's name and rights level, the base currency and the day the
// report is made on.
struct ReportContext
{
    DataServices &services;
    QString userName;
    qint32 userLevel = 0;
    CurrencyRecord currency;
    QDate today = QDate::currentDate();

    Connection &db() const { return services.connection(); }
    // The module-wide context of a window: its services, host record and currency.
    static ReportContext fromModule(ModuleContext &context);
};

// A report the user may not make with these options (the profit for a user whose rights hide
// it). The message says why; nothing was read.
class ReportRefused : public std::runtime_error
{
public:
    explicit ReportRefused(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A counterparty or project filter of a report dialog: the chosen row's ID (0 for all) and the
// text its edit shows ("По всем" for all).
struct ReportFilter
{
    static const QString kAll; // "По всем"
    qint64 id = 0;
    QString text = kAll;

    bool chosen() const { return id > 0; }
    void pick(qint64 pickedId, const QString &name);
    void clear(); // "X": 0 and "По всем"
};

// The period of a report dialog: whole days, the start at 00:00:00 and the end at 23:59:59.
struct ReportPeriod
{
    static QDateTime startOf(const QDate &day); // 00:00:00
    static QDateTime endOf(const QDate &day);   // 23:59:59
    // "Период:  " + the first day + " - " + the last day, short dates.
    static QString caption(const QDateTime &from, const QDateTime &to);
};

// The short date of the reports' texts, "dd.MM.yyyy".
QString reportDate(const QDate &date);

// A module parameter as the reports' text: an empty text when the parameter is missing.
QString paramText(DataServices &services, int code);

} // namespace vorlan
