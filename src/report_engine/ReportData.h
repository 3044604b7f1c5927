#pragma once

#include "platform/RowList.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace vorlan {

// A named data set of a report: the rows of one query, and how many digits after the decimal
// separator each fractional column shows (2 for a column not listed; a listed column shows its
// digits even when it holds only integers; a negative count shows the general number form).
struct ReportDataSet
{
    RowList rows;
    QMap<QString, int> decimals;
};

// A detail data set nested under the rows of a master data set: each master row carries the
// detail rows whose `detailField` equals its `masterField` (compared as texts).
struct ReportLink
{
    QString detail;
    QString master;
    QString detailField;
    QString masterField;
};

// A bar chart a report shows beside its tables: one bar per label.
struct ReportChart
{
    QString name;
    QString title;
    QStringList labels;
    QList<double> values;
};

// Everything a report is run with: the report's name in its project file, the named text
// parameters (a parameter that is not set is absent, not empty), the named data sets, how they
// nest, the charts, and the pictures the program draws (a barcode, a scheme) by name: a
// template shows one with <img src="image:NAME">, and a field may name it per row. Built by the reports' core classes from the database, independent of any
// window; the engine turns it into pages.
struct ReportData
{
    QString projectFile; // "DizudRep.rav" or "RepCenniks.rav", in the host directory
    QString reportName;  // "Sakaz_F1", "SakazM_F5", ...
    QMap<QString, QString> params;
    QMap<QString, ReportDataSet> dataSets;
    QList<ReportLink> links;
    QList<ReportChart> charts;
    QMap<QString, QImage> images;
};

// A report that cannot be run: its project file or the report is missing or unreadable. The
// message names the file and the report.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Called between the steps of long report work with the steps done and their number; false
// stops the work.
using ReportProgress = std::function<bool(int done, int total)>;

} // namespace vorlan
