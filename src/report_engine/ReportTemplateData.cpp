/*
 * Builds the mustache data tree that report templates are rendered against, and renders templates
 * over it. ContextBuilder works out each data set's columns and indexes the detail rows of each
 * link by the text of their key. It then writes every set as a top-level list and nests the linked
 * detail groups inside each master row, with totals and counts for every group. ReportTemplateData
 * adds parameters, extra texts and partials to the same root. render parses a template, escapes
 * values as HTML and turns the parser's byte offsets into line numbers.
 */
#include "report_engine/ReportTemplateData.h"

#include "report_engine/ReportValues.h"

#include "platform/Money.h"

#include <kainjow/mustache.hpp>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace vorlan {

namespace mst = kainjow::mustache;

namespace {

// A value of a column with fixed decimals in whole units of its last shown digit (kopecks for
// money): the value as it is printed. A total summed in these units is the sum of the printed
// values, whatever noise the doubles carry.
qint64 shownUnits(double value, int decimals)
{
    // Two decimals go through toKopecks; other counts are rounded to the nearest unit. For
    // example, 0.1 and 0.2 with one decimal give 1 + 2 = 3 units, which is 0.3 exactly.
    return decimals == 2 ? toKopecks(value)
                         : qint64(std::nearbyint(value * std::pow(10.0, decimals)));
}

// The inverse of shownUnits: 3 units with one decimal give 0.3.
double fromShownUnits(qint64 units, int decimals)
{
    return decimals == 2 ? fromKopecks(units) : double(units) / std::pow(10.0, decimals);
}

std::string utf8(const QString &text)
{
    // The mustache library works on std::string, and toStdString gives UTF-8.
    return text.toStdString();
}

// A text that is false in a section when empty.
mst::data textData(const QString &text)
{
    // An empty text becomes false rather than an empty string, so {{#name}} hides its section.
    if (text.isEmpty())
        return mst::data(false);
    return mst::data(utf8(text));
}

std::string escapeHtml(const std::string &s)
{
    std::string out;
    out.reserve(s.size() + 16);
    // Works byte by byte. UTF-8 continuation bytes never equal these ASCII characters, so they
    // pass through unchanged.
    for (const char ch : s) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '\r':
            // Dropping \r makes \r\n a single <br>.
            break;
        case '\n':
            out += "<br>";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// The parser's message with the line of the template it points at ("... at 120": a byte offset).
QString parserMessage(const std::string &message, const std::string &source)
{
    QString text = QString::fromStdString(message);
    // Takes the text after the last " at " as the offset.
    const auto at = message.rfind(" at ");
    if (at == std::string::npos)
        return text;
    bool ok = false;
    const qsizetype offset = QString::fromStdString(message.substr(at + 4)).toLongLong(&ok);
    // A tail that is not a number, or an offset beyond the source, leaves the message unchanged.
    if (!ok || offset < 0 || size_t(offset) > source.size())
        return text;
    const auto line = std::count(source.begin(), source.begin() + offset, '\n') + 1;
    return QStringLiteral("%1 (строка %2)").arg(text).arg(line);
}

// One data set prepared for nesting: its columns, and per link from it the detail rows of each
// key text.
struct PreparedSet
{
    const ReportDataSet *set = nullptr;
    QList<ReportColumn> columns;
};

struct PreparedLink
{
    ReportLink link;
    // Stays -1 when the field is missing, and then the link is dropped.
    int masterColumn = -1;
    QHash<QString, QList<int>> detailRows; // key text -> rows of the detail set
};

class ContextBuilder
{
public:
    explicit ContextBuilder(const ReportData &data)
        : m_data(data)
    {
        for (auto it = data.dataSets.cbegin(); it != data.dataSets.cend(); ++it)
            m_sets.insert(it.key(), PreparedSet{&it.value(), reportColumns(it.value())});
        for (const ReportLink &link : data.links) {
            const auto master = m_sets.constFind(link.master);
            const auto detail = m_sets.constFind(link.detail);
            // A link that names a set not in the data is skipped.
            if (master == m_sets.constEnd() || detail == m_sets.constEnd())
                continue;
            PreparedLink prepared;
            prepared.link = link;
            prepared.masterColumn = master->set->rows.fieldIndex(link.masterField);
            const int detailColumn = detail->set->rows.fieldIndex(link.detailField);
            if (prepared.masterColumn < 0 || detailColumn < 0)
                continue;
            const RowList &rows = detail->set->rows;
            for (int r = 0; r < rows.count(); ++r)
                prepared.detailRows[rows.rows.at(r).value(detailColumn).toString()] << r;
            // Links are kept under the master set's name, so addGroup finds them for each row of
            // that set.
            m_links[link.master] << prepared;
        }
    }

    void addTo(mst::data &root)
    {
        for (auto it = m_sets.cbegin(); it != m_sets.cend(); ++it) {
            QList<int> all;
            all.reserve(it->set->rows.count());
            for (int r = 0; r < it->set->rows.count(); ++r)
                all << r;
            // The set's own name starts the path, so a link from a set to itself is not followed.
            QSet<QString> path{it.key()};
            addGroup(root, it.key(), all, path);
        }
    }

private:
    // Puts `<name>`, `<name>_total` and `<name>_count` of the given rows of a set into `target`.
    void addGroup(mst::data &target, const QString &name, const QList<int> &rowIndexes,
                  QSet<QString> &path)
    {
        const PreparedSet &prepared = *m_sets.constFind(name);
        const RowList &rows = prepared.set->rows;
        const QList<ReportColumn> &columns = prepared.columns;
        const QList<PreparedLink> links = m_links.value(name);

        // Integers and fixed decimals are summed as whole numbers: integers as they are, fixed
        // decimals in units of their last shown digit; numbers in the general form as doubles.
        QList<double> sums(columns.size(), 0.0);
        QList<qint64> intSums(columns.size(), 0);
        mst::data list{mst::data::type::list};
        const int n = int(rowIndexes.size());
        for (int i = 0; i < n; ++i) {
            const QVariantList &values = rows.rows.at(rowIndexes.at(i));
            mst::data row{mst::data::type::object};
            for (int c = 0; c < columns.size(); ++c) {
                // A row shorter than the fields gives a null QVariant, so that field reads as
                // empty.
                const QVariant &v = values.value(c);
                const ReportColumn &column = columns.at(c);
                row.set(utf8(column.field), textData(reportValueText(v, column)));
                // Null values add nothing to the sums.
                if (column.isNumber() && !v.isNull()) {
                    if (column.kind == ReportColumn::Kind::Integer)
                        intSums[c] += v.toLongLong();
                    else if (column.kind == ReportColumn::Kind::Fixed)
                        intSums[c] += shownUnits(v.toDouble(), column.decimals);
                    else
                        sums[c] += v.toDouble();
                }
            }
            // _index is 1-based, so _odd is true for the 1st, 3rd and following rows.
            row.set("_index", mst::data(std::to_string(i + 1)));
            row.set("_first", mst::data(i == 0));
            row.set("_last", mst::data(i == n - 1));
            row.set("_odd", mst::data(i % 2 == 0));
            row.set("_even", mst::data(i % 2 == 1));
            for (const PreparedLink &link : links) {
                if (path.contains(link.link.detail))
                    continue; // a link back up the chain would nest without end
                // The master row's key text selects the detail rows. A key with no match gives an
                // empty list and a _count of "0".
                const QString key = values.value(link.masterColumn).toString();
                // The path only blocks the current chain, so sibling rows can still nest the same
                // detail set.
                path.insert(link.link.detail);
                addGroup(row, link.link.detail, link.detailRows.value(key), path);
                path.remove(link.link.detail);
            }
            list.push_back(row);
        }

        mst::data total{mst::data::type::object};
        // Only number columns get a key in the total.
        for (int c = 0; c < columns.size(); ++c) {
            const ReportColumn &column = columns.at(c);
            if (!column.isNumber())
                continue;
            QVariant sum;
            if (column.kind == ReportColumn::Kind::Integer)
                sum = QVariant(intSums.at(c));
            else if (column.kind == ReportColumn::Kind::Fixed)
                sum = QVariant(fromShownUnits(intSums.at(c), column.decimals));
            else
                sum = QVariant(sums.at(c));
            // Totals are formatted like the column's values, so a Fixed total shows the same
            // number of decimals.
            total.set(utf8(column.field), mst::data(utf8(reportValueText(sum, column))));
        }
        // The group goes into target: the root for a top-level set, or a master row for a nested
        // one.
        target.set(utf8(name), list);
        target.set(utf8(name + QStringLiteral("_total")), total);
        target.set(utf8(name + QStringLiteral("_count")), mst::data(std::to_string(n)));
    }

    const ReportData &m_data;
    QMap<QString, PreparedSet> m_sets;
    QHash<QString, QList<PreparedLink>> m_links;
};

} // namespace

struct ReportTemplateData::Private
{
    mst::data root{mst::data::type::object};
};

ReportTemplateData::ReportTemplateData(const ReportData &data)
    : d(std::make_unique<Private>())
{
    // Data sets go in first, then the parameters.
    ContextBuilder(data).addTo(d->root);
    for (auto it = data.params.cbegin(); it != data.params.cend(); ++it) {
        d->root.set(utf8(it.key()), textData(it.value()));
        // A section on NAME=VALUE shows when the parameter has that value: {{#PrintRS=1}}.
        if (it.value().size() <= 40)
            d->root.set(utf8(it.key() + QLatin1Char('=') + it.value()), mst::data(true));
    }
}

ReportTemplateData::~ReportTemplateData() = default;

void ReportTemplateData::setText(const QString &key, const QString &value)
{
    d->root.set(utf8(key), textData(value));
}

void ReportTemplateData::setPartials(const QMap<QString, QString> &partials)
{
    for (auto it = partials.cbegin(); it != partials.cend(); ++it) {
        const std::string text = utf8(it.value());
        // The text is captured by value, so the partial does not depend on the map passed in.
        d->root.set(utf8(it.key()), mst::data(mst::partial([text] { return text; })));
    }
}

bool ReportTemplateData::render(const QString &templateText, QString *result, QString *error) const
{
    const std::string source = utf8(templateText);
    // The template is parsed anew on every call.
    mst::mustache tmpl(source);
    if (!tmpl.is_valid()) {
        if (error)
            *error = parserMessage(tmpl.error_message(), source);
        return false;
    }
    // The custom escape replaces the library's HTML escaping for escaped tags.
    tmpl.set_custom_escape(escapeHtml);
    const std::string out = tmpl.render(d->root);
    // Errors found while rendering are reported after it, with the library's message unchanged.
    if (!tmpl.is_valid()) {
        if (error)
            *error = QString::fromStdString(tmpl.error_message());
        return false;
    }
    if (result)
        *result = QString::fromStdString(out);
    return true;
}

} // namespace vorlan
