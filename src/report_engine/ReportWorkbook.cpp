/*
 * Writes a report's data sets and parameters into an .xlsx file through libxlsxwriter.
 * exportWorkbook makes one Workbook, adds a sheet per data set and then the parameters sheet, and
 * calls close, which is the step that writes the file. The Workbook creates its shared formats
 * once and keeps the lower-cased names of the sheets it has added, so each new sheet gets a name
 * not yet taken. Each column's kind from reportColumns decides whether its cells are written as
 * dates, numbers or text.
 */
#include "report_engine/ReportWorkbook.h"

#include "report_engine/ReportValues.h"

#include <xlsxwriter.h>

#include <QFileInfo>
#include <QSet>

namespace vorlan {

namespace {

// Longest text a cell holds.
constexpr int kMaxCellText = 32767;

QByteArray cellText(const QString &text)
{
    // Cuts the text to kMaxCellText UTF-16 units before encoding it as UTF-8 for libxlsxwriter.
    return text.left(kMaxCellText).toUtf8();
}

// Sheet names: at most 31 characters, none of []:*?/\, unique regardless of case.
QString sheetName(const QString &wanted, QSet<QString> &taken)
{
    // Forbidden characters become "_", then the name is trimmed and cut to 31 characters, and an
    // empty result becomes "Лист".
    QString base = wanted;
    for (const QChar ch : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        base.replace(ch, QLatin1Char('_'));
    base = base.trimmed().left(31);
    if (base.isEmpty())
        base = QStringLiteral("Лист");
    QString name = base;
    // On a clash, compared lower-cased, " (n)" is appended from n = 2 and the base is shortened so
    // the whole stays at 31: a second "Оплата" becomes "Оплата (2)", a 31-character name loses 4
    // characters.
    for (int n = 2; taken.contains(name.toLower()); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = base.left(31 - suffix.size()) + suffix;
    }
    taken.insert(name.toLower());
    return name;
}

// Copies the fields one by one; milliseconds are dropped.
lxw_datetime excelDate(const QDateTime &dt)
{
    lxw_datetime v{};
    v.year = dt.date().year();
    v.month = dt.date().month();
    v.day = dt.date().day();
    v.hour = dt.time().hour();
    v.min = dt.time().minute();
    v.sec = dt.time().second();
    return v;
}

class Workbook
{
public:
    explicit Workbook(const QString &path)
        : m_path(path)
    {
        lxw_workbook_options options{};
        // Without constant-memory mode the whole book stays in memory until close, so cells need
        // not be written strictly row by row.
        options.constant_memory = LXW_FALSE;
        const QByteArray file = QFile::encodeName(path);
        m_book = workbook_new_opt(file.constData(), &options);
        if (!m_book)
            fail(QStringLiteral("нет памяти"));
        // The header, integer, date and date-time formats are made once and shared by every sheet.
        m_header = workbook_add_format(m_book);
        format_set_bold(m_header);
        format_set_bottom(m_header, LXW_BORDER_THIN);
        m_integer = numberFormat("0");
        m_date = numberFormat("dd.mm.yyyy");
        m_dateTime = numberFormat("dd.mm.yyyy hh:mm");
    }
    ~Workbook()
    {
        if (m_book)
            lxw_workbook_free(m_book); // only after a failure: nothing is written then
    }

    void addDataSet(const QString &name, const ReportDataSet &set)
    {
        lxw_worksheet *sheet = addSheet(name);
        const QList<ReportColumn> columns = reportColumns(set);
        // Widths are counted in characters, starting from each header's length.
        QList<int> widths;
        for (int c = 0; c < columns.size(); ++c) {
            worksheet_write_string(sheet, 0, lxw_col_t(c),
                                   cellText(columns.at(c).field).constData(), m_header);
            widths << int(columns.at(c).field.size());
        }
        for (int r = 0; r < set.rows.count(); ++r) {
            const QVariantList &values = set.rows.rows.at(r);
            const lxw_row_t row = lxw_row_t(r + 1);
            for (int c = 0; c < columns.size(); ++c) {
                // A NULL value, or one missing from a row shorter than the columns, leaves the
                // cell empty.
                const QVariant &v = values.value(c);
                if (v.isNull())
                    continue;
                const ReportColumn &column = columns.at(c);
                const lxw_col_t col = lxw_col_t(c);
                switch (column.kind) {
                case ReportColumn::Kind::Date: {
                    const QDateTime dt = reportDateValue(v);
                    lxw_datetime value = excelDate(dt);
                    worksheet_write_datetime(sheet, row, col, &value,
                                             dt.time() == QTime(0, 0) ? m_date : m_dateTime);
                    widths[c] = qMax(widths[c], 16);
                    break;
                }
                case ReportColumn::Kind::Integer:
                case ReportColumn::Kind::Fixed:
                case ReportColumn::Kind::General:
                    worksheet_write_number(sheet, row, col, v.toDouble(), numberFormat(column));
                    // The number is stored as a double, but the width comes from the text the
                    // report shows, e.g. "1 234,50" counts 8.
                    widths[c] = qMax(widths[c], int(reportValueText(v, column).size()));
                    break;
                case ReportColumn::Kind::Text: {
                    const QString text = reportValueText(v, column);
                    worksheet_write_string(sheet, row, col, cellText(text).constData(), nullptr);
                    widths[c] = qMax(widths[c], int(text.size()));
                    break;
                }
                }
            }
        }
        setWidths(sheet, widths);
        // Freezing the first row keeps the header in view while scrolling.
        worksheet_freeze_panes(sheet, 1, 0);
    }

    void addParameters(const QMap<QString, QString> &params)
    {
        lxw_worksheet *sheet = addSheet(QStringLiteral("Параметры"));
        worksheet_write_string(sheet, 0, 0, "Параметр", m_header);
        worksheet_write_string(sheet, 0, 1, "Значение", m_header);
        // Both widths start at 8, the length of "Параметр" and of "Значение"; rows follow the
        // map's key order.
        QList<int> widths{8, 8};
        lxw_row_t row = 1;
        for (auto it = params.cbegin(); it != params.cend(); ++it, ++row) {
            worksheet_write_string(sheet, row, 0, cellText(it.key()).constData(), nullptr);
            worksheet_write_string(sheet, row, 1, cellText(it.value()).constData(), nullptr);
            widths[0] = qMax(widths[0], int(it.key().size()));
            widths[1] = qMax(widths[1], int(it.value().size()));
        }
        setWidths(sheet, widths);
    }

    void close()
    {
        const lxw_error error = workbook_close(m_book);
        // m_book is cleared before the error is checked, so the destructor never frees a book that
        // was closed.
        m_book = nullptr;
        if (error != LXW_NO_ERROR)
            fail(QString::fromUtf8(lxw_strerror(error)));
    }

private:
    [[noreturn]] void fail(const QString &why)
    {
        throw ReportError(
            QStringLiteral("Не удалось записать книгу Excel %1: %2").arg(m_path, why));
    }

    lxw_worksheet *addSheet(const QString &wanted)
    {
        const QByteArray name = sheetName(wanted, m_sheetNames).toUtf8();
        lxw_worksheet *sheet = workbook_add_worksheet(m_book, name.constData());
        if (!sheet)
            fail(QStringLiteral("лист «%1»").arg(wanted));
        return sheet;
    }

    lxw_format *numberFormat(const char *code)
    {
        lxw_format *format = workbook_add_format(m_book);
        format_set_num_format(format, code);
        return format;
    }

    lxw_format *numberFormat(const ReportColumn &column)
    {
        // Integer columns share "0", General ones get no format; fixed decimals are clamped to
        // 0..10 and each count's format is made once and cached in m_fixed: 3 gives "#,##0.000", 0
        // gives "#,##0".
        if (column.kind == ReportColumn::Kind::Integer)
            return m_integer;
        if (column.kind == ReportColumn::Kind::General)
            return nullptr;
        const int decimals = qBound(0, column.decimals, 10);
        lxw_format *&format = m_fixed[decimals];
        if (!format) {
            const QByteArray code
                = decimals == 0 ? QByteArray("#,##0") : "#,##0." + QByteArray(decimals, '0');
            format = numberFormat(code.constData());
        }
        return format;
    }

    static void setWidths(lxw_worksheet *sheet, const QList<int> &widths)
    {
        for (int c = 0; c < widths.size(); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qBound(6, widths.at(c) + 2, 60),
                                 nullptr);
    }

    QString m_path;
    lxw_workbook *m_book = nullptr;
    lxw_format *m_header = nullptr;
    lxw_format *m_integer = nullptr;
    lxw_format *m_date = nullptr;
    lxw_format *m_dateTime = nullptr;
    QMap<int, lxw_format *> m_fixed;
    QSet<QString> m_sheetNames;
};

} // namespace

void exportWorkbook(const ReportData &data, const QString &path)
{
    Workbook book(path);
    for (auto it = data.dataSets.cbegin(); it != data.dataSets.cend(); ++it)
        book.addDataSet(it.key(), it.value());
    book.addParameters(data.params);
    // If any earlier step throws, close is never reached, nothing is written, and the destructor
    // frees the book.
    book.close();
}

} // namespace vorlan
