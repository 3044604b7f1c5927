/*
 * Builds a report context from a window's module context and holds the helpers the report dialogs
 * share: the filter reset, whole-day period bounds, the period caption and a parameter's text.
 */
#include "report_engine/ReportContext.h"

namespace vorlan {

const QString ReportFilter::kAll = QStringLiteral("По всем");

ReportContext ReportContext::fromModule(ModuleContext &context)
{
    // today is fixed when this context is built and is not read again later.
    return ReportContext{*context.services, context.userName(), context.userLevel(),
                         context.gCurrency, QDate::currentDate()};
}

void ReportFilter::pick(qint64 pickedId, const QString &name)
{
    id = pickedId;
    text = name;
}

void ReportFilter::clear()
{
    id = 0;
    text = kAll;
}

QDateTime ReportPeriod::startOf(const QDate &day)
{
    return QDateTime(day, QTime(0, 0, 0));
}

QDateTime ReportPeriod::endOf(const QDate &day)
{
    return QDateTime(day, QTime(23, 59, 59));
}

QString ReportPeriod::caption(const QDateTime &from, const QDateTime &to)
{
    return QStringLiteral("Период:  ") + reportDate(from.date()) + QStringLiteral(" - ")
           + reportDate(to.date());
}

QString reportDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString paramText(DataServices &services, int code)
{
    const QVariant value = services.ReadParam(code);
    // paramMissing() is checked right after ReadParam(), so a missing parameter yields an empty
    // text rather than the returned value.
    return services.paramMissing() ? QString() : value.toString();
}

} // namespace vorlan
