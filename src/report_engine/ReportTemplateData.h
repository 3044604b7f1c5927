#pragma once

#include "report_engine/ReportData.h"

#include <QMap>
#include <QString>

#include <memory>

namespace vorlan {

// What a report's templates see, built once from its ReportData (docs/report-projects.md lists
// every key): each parameter as a top-level text, each data set as a list of rows keyed by
// field with their display texts, the detail rows nested under their master rows by the links,
// `<set>_total` and `<set>_count` for every set and every nested group, and the row flags
// `_index`, `_first`, `_last`, `_odd`, `_even`; `NAME=VALUE` is true for each parameter's value
// (`{{#PrintRS=1}}`). An empty or NULL value is false in a section.
class ReportTemplateData
{
public:
    explicit ReportTemplateData(const ReportData &data);
    ~ReportTemplateData();
    ReportTemplateData(const ReportTemplateData &) = delete;
    ReportTemplateData &operator=(const ReportTemplateData &) = delete;

    // Sets (or replaces) a top-level text; an empty text is false in a section.
    void setText(const QString &key, const QString &value);
    // Templates a template may include with {{> name}}.
    void setPartials(const QMap<QString, QString> &partials);

    // Renders a template. Values are HTML-escaped, their line breaks become <br>. False with
    // the parser's message in `error` when the template is not valid.
    bool render(const QString &templateText, QString *result, QString *error) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vorlan
