/*
 * Reads a report project file: UTF-8 text of [project] and [report NAME] sections holding "key =
 * value" entries, where a value may span lines as a "<< MARKER" block. load() checks the file and
 * its encoding and passes the text to parse(). parse() fills one ReportLayout per report line by
 * line and stops at the first malformed line, naming it by number. Once all lines are read it
 * checks each report for a body and a usable page area. Page sizes, margins and spacing are read
 * in millimetres by the helpers here, and report() looks a finished layout up by name.
 */
#include "report_engine/ReportProject.h"

#include <QFile>
#include <QFileInfo>
#include <QRectF>
#include <QRegularExpression>
#include <QSet>
#include <QSizeF>
#include <QStringDecoder>

namespace vorlan {

namespace {

QString projectError(const QString &fileName, int line, const QString &text)
{
    return QStringLiteral("Ошибка в файле проекта отчетов %1, строка %2: %3")
        .arg(fileName)
        .arg(line)
        .arg(text);
}

// A comma is read as the decimal point, so "1,5" gives 1.5. The test !(v >= 0) also turns away
// NaN, values above 2000 fail, and *value is written only on success.
bool parseMillimetres(QString text, double *value)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !(v >= 0) || v > 2000)
        return false;
    *value = v;
    return true;
}

// "A4", "A5", ... or WIDTHxHEIGHT in millimetres ("58x30").
bool parsePageSize(const QString &text, QPageSize *size)
{
    static const QMap<QString, QPageSize::PageSizeId> named{
        {QStringLiteral("A3"), QPageSize::A3},         {QStringLiteral("A4"), QPageSize::A4},
        {QStringLiteral("A5"), QPageSize::A5},         {QStringLiteral("A6"), QPageSize::A6},
        {QStringLiteral("LETTER"), QPageSize::Letter}, {QStringLiteral("LEGAL"), QPageSize::Legal},
    };
    // The lookup is trimmed and upper-cased, so "a4 " and "letter" find their sizes.
    const QString upper = text.trimmed().toUpper();
    if (named.contains(upper)) {
        *size = QPageSize(named.value(upper));
        return true;
    }
    // The separator may be a Latin x or X, a Cyrillic х or Х, × or *, with optional spaces around
    // it. Each side may use a comma or a dot.
    static const QRegularExpression custom(
        QStringLiteral("^\\s*([0-9]+(?:[.,][0-9]+)?)\\s*[xXхХ×*]\\s*([0-9]+(?:[.,][0-9]+)?)\\s*$"));
    const auto m = custom.match(text);
    double w = 0, h = 0;
    // Each side must be at least 10 mm, so "58x30" passes and "8x30" fails. The size keeps the
    // captured texts as its name, so "58,5x30" is 58.5 by 30 mm named "58,5x30".
    if (!m.hasMatch() || !parseMillimetres(m.captured(1), &w)
        || !parseMillimetres(m.captured(2), &h) || w < 10 || h < 10)
        return false;
    *size = QPageSize(QSizeF(w, h), QPageSize::Millimeter,
                      QStringLiteral("%1x%2").arg(m.captured(1), m.captured(2)),
                      QPageSize::ExactMatch);
    return true;
}

// One, two or four lengths, in the order of CSS: all; vertical horizontal; top right bottom left.
bool parseMargins(const QString &text, QMarginsF *margins)
{
    // simplified() collapses runs of whitespace, so the split yields only the numbers.
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<double> v;
    for (const QString &p : parts) {
        double mm = 0;
        // Each margin is also capped at 200 mm, tighter than the 2000 mm limit of
        // parseMillimetres().
        if (!parseMillimetres(p, &mm) || mm > 200)
            return false;
        v << mm;
    }
    // QMarginsF takes left, top, right, bottom. So "10 15" gives top and bottom 10 and left and
    // right 15, and "5 6 7 8" gives top 5, right 6, bottom 7 and left 8. Three or more than four
    // values fail.
    if (v.size() == 1)
        *margins = QMarginsF(v[0], v[0], v[0], v[0]);
    else if (v.size() == 2)
        *margins = QMarginsF(v[1], v[0], v[1], v[0]);
    else if (v.size() == 4)
        *margins = QMarginsF(v[3], v[0], v[1], v[2]);
    else
        return false;
    return true;
}

} // namespace

QPageLayout ReportLayout::pageLayout() const
{
    return QPageLayout(pageSize, orientation, margins, QPageLayout::Millimeter);
}

ReportProject ReportProject::load(const QString &path)
{
    QFile file(path);
    // The path is checked as a regular file first, so a missing path or a directory gets the
    // not-found message instead of an open error.
    if (!QFileInfo(path).isFile())
        throw ReportError(QStringLiteral("Не найден файл проекта отчетов: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Не удалось прочитать файл проекта отчетов %1: %2")
                              .arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // The device error is checked after readAll(), because a failed read can still return partial
    // bytes.
    if (file.error() != QFileDevice::NoError)
        throw ReportError(QStringLiteral("Не удалось прочитать файл проекта отчетов %1: %2")
                              .arg(path, file.errorString()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw ReportError(projectError(path, 1, QStringLiteral("текст не в кодировке UTF-8")));
    return parse(text, path);
}

ReportProject ReportProject::parse(const QString &text, const QString &fileName)
{
    ReportProject project;
    project.m_fileName = fileName;

    enum class Section { None, Project, Report };
    Section section = Section::None;
    // Points at the layout of the current [report] section. It is used only while section is
    // Report.
    ReportLayout *report = nullptr;
    // Holds the keys of the current section and is cleared at each header, so a key may repeat
    // across sections but not within one.
    QSet<QString> keysSeen;

    static const QRegularExpression sectionRe(
        QStringLiteral("^\\[\\s*(project|report)(?:\\s+(\\S+))?\\s*\\]$"));
    static const QRegularExpression entryRe(
        QStringLiteral("^([A-Za-z][A-Za-z0-9_-]*(?:\\s+[A-Za-z0-9_]+)?)\\s*=\\s*(.*)$"));
    static const QRegularExpression blockRe(QStringLiteral("^<<\\s*([A-Za-z0-9_]+)$"));

    // The CR is stripped after splitting on LF, so CRLF files parse like LF files, and a leading
    // byte-order mark is removed from the first line.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);

    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        // Lines are trimmed for matching, so indentation is allowed, and a line starting with # is
        // a comment. Block content below is taken untrimmed.
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const auto m = sectionRe.match(line);
            if (!m.hasMatch())
                throw ReportError(projectError(
                    fileName, lineNo, QStringLiteral("неверный заголовок раздела «%1»").arg(line)));
            keysSeen.clear();
            if (m.captured(1) == QLatin1String("project")) {
                if (!m.captured(2).isEmpty())
                    throw ReportError(projectError(
                        fileName, lineNo, QStringLiteral("у раздела [project] нет имени")));
                section = Section::Project;
                report = nullptr;
            } else {
                const QString name = m.captured(2);
                if (name.isEmpty())
                    throw ReportError(
                        projectError(fileName, lineNo, QStringLiteral("отчету не дано имя")));
                if (project.m_reports.contains(name))
                    throw ReportError(projectError(
                        fileName, lineNo, QStringLiteral("отчет «%1» описан дважды").arg(name)));
                section = Section::Report;
                // operator[] creates the layout with its default page, margins and spacing, which
                // later entries override.
                report = &project.m_reports[name];
                report->name = name;
            }
            continue;
        }

        const auto m = entryRe.match(line);
        if (!m.hasMatch())
            throw ReportError(
                projectError(fileName, lineNo, QStringLiteral("ожидается «ключ = значение»")));
        // A key is one word, optionally followed by a second one, with the spaces collapsed:
        // "partial    row" becomes "partial row".
        const QString key = m.captured(1).simplified();
        QString value = m.captured(2).trimmed();
        if (section == Section::None)
            throw ReportError(projectError(
                fileName, lineNo,
                QStringLiteral("«%1» стоит до первого раздела [project] или [report ИМЯ]")
                    .arg(key)));
        // The duplicate check uses the collapsed key, so "partial row" and "partial  row" count as
        // the same key.
        if (keysSeen.contains(key))
            throw ReportError(
                projectError(fileName, lineNo, QStringLiteral("«%1» задан дважды").arg(key)));
        keysSeen.insert(key);

        // A value of "<< END" starts a block. The following lines, up to one whose trimmed text is
        // END, become the value unchanged and joined with LF. i then moves to the closing line, so
        // the loop resumes after it.
        const auto block = blockRe.match(value);
        if (block.hasMatch()) {
            const QString marker = block.captured(1);
            QStringList content;
            int j = i + 1;
            while (j < lines.size() && lines.at(j).trimmed() != marker)
                content << lines.at(j++);
            // When no closing line is found, the error points at the key's line and not at the end
            // of the file.
            if (j >= lines.size())
                throw ReportError(projectError(
                    fileName, lineNo,
                    QStringLiteral("блок «%1» не закрыт строкой «%2»").arg(key, marker)));
            value = content.join(QLatin1Char('\n'));
            i = j;
        }

        // bad() always throws, so a call to it ends parse() and nothing after the call runs.
        auto bad = [&](const QString &what) {
            throw ReportError(projectError(fileName, lineNo, what));
        };
        if (section == Section::Project) {
            if (key == QLatin1String("style"))
                project.m_style = value;
            else if (key.startsWith(QLatin1String("partial ")))
                project.m_partials.insert(key.mid(8), value);
            else
                bad(QStringLiteral("неизвестный ключ «%1» раздела [project]").arg(key));
            continue;
        }
        if (key == QLatin1String("title")) {
            report->title = value;
        } else if (key == QLatin1String("page")) {
            if (!parsePageSize(value, &report->pageSize))
                bad(QStringLiteral("неверный размер страницы «%1» (A4, A5 или ШИРИНАxВЫСОТА в мм)")
                        .arg(value));
        } else if (key == QLatin1String("orientation")) {
            if (value == QLatin1String("portrait"))
                report->orientation = QPageLayout::Portrait;
            else if (value == QLatin1String("landscape"))
                report->orientation = QPageLayout::Landscape;
            else
                bad(QStringLiteral("ориентация «%1»: portrait или landscape").arg(value));
        } else if (key == QLatin1String("margins")) {
            if (!parseMargins(value, &report->margins))
                bad(QStringLiteral("неверные поля «%1» (одно, два или четыре числа в мм)")
                        .arg(value));
        } else if (key == QLatin1String("spacing")) {
            // spacing passes the 0 to 2000 mm range of parseMillimetres() and is then limited to
            // 100 mm.
            if (!parseMillimetres(value, &report->spacing) || report->spacing > 100)
                bad(QStringLiteral("неверный отступ «%1» (число мм)").arg(value));
        } else if (key == QLatin1String("style")) {
            report->style = value;
        } else if (key == QLatin1String("header")) {
            report->header = value;
        } else if (key == QLatin1String("body")) {
            report->body = value;
        } else if (key == QLatin1String("footer")) {
            report->footer = value;
        } else {
            bad(QStringLiteral("неизвестный ключ «%1» отчета «%2»").arg(key, report->name));
        }
    }

    // These checks run after every line is read, so a report's keys may come in any order. Each
    // report needs a non-blank body and a paint area of at least 5 by 5 mm. For example, 15 mm top
    // and bottom margins on a page 30 mm tall leave no height and are refused.
    for (const ReportLayout &r : std::as_const(project.m_reports)) {
        if (r.body.trimmed().isEmpty())
            throw ReportError(QStringLiteral("В файле проекта отчетов %1 у отчета «%2» нет body")
                                  .arg(fileName, r.name));
        const QRectF paint = r.pageLayout().paintRect(QPageLayout::Millimeter);
        if (paint.width() < 5 || paint.height() < 5)
            throw ReportError(QStringLiteral("В файле проекта отчетов %1 у отчета «%2» поля "
                                             "больше страницы")
                                  .arg(fileName, r.name));
    }
    return project;
}

const ReportLayout &ReportProject::report(const QString &name) const
{
    // An unknown name throws rather than returning a default layout, so callers always get a
    // parsed report.
    const auto it = m_reports.constFind(name);
    if (it == m_reports.constEnd())
        throw ReportError(
            QStringLiteral("Отчет «%1» не найден в файле проекта %2").arg(name, m_fileName));
    return *it;
}

} // namespace vorlan
