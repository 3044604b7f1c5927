// The scheme editor's price settings with the markup table grid, its picture export and its
// printing.
#include "schemes/SchemeEditor.h"

#include "data/DataServices.h"
#include "platform/Connection.h"
#include "platform/Prompter.h"
#include "report_engine/ReportContext.h"
#include "schemes/SchemeServices.h"
#include "schemes/SchemeWizard.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

namespace vorlan {

namespace {
// The selection dialog's mode of price types.
constexpr int kPriceTypeSelection = 7;
// The most price groups a new markup table may have (its grid has that many squared cells).
constexpr int kMaxPriceGroups = 100;
} // namespace

// --- price settings

void SchemeEditor::cbTRCenaChange(int mode)
{
    SchemeHeader h = header();
    // Any mode other than 0 counts as 1. Leaving the table mode drops the table number and hides
    // the grid in the same header change.
    h.mode_rs = mode == 0 ? 0 : 1;
    if (h.mode_rs == 0) {
        h.NumSRC = 0;
        m_tableShown = false;
    }
    setHeader(h);
    // The header is read back instead of h because in a read-only editor setHeader keeps the old
    // one, and the list follows the mode that actually stands.
    if (header().mode_rs != 0)
        LoadListRTC();
}

qint64 SchemeEditor::unsavedTableCode() const
{
    // A code is reported only when the grid has edits with at least one threshold and the combo
    // index points into the list. With codes {3,5}, index 1 and a changed grid, the result is 5.
    if (m_readOnly || header().mode_rs == 0 || !m_tabGrid.isChanged()
        || m_tabGrid.thresholds().isEmpty() || m_tableIndex < 0
        || m_tableIndex >= m_tableCodes.size())
        return 0;
    return m_tableCodes.at(m_tableIndex);
}

QString SchemeEditor::markupTableProblem() const
{
    if (header().mode_rs == 0)
        return {};
    const qint64 kod = header().NumSRC;
    // This check comes before the database check, so a table that exists only in the grid gets
    // this note and not the stored table's verdict.
    if (kod > 0 && unsavedTableCode() == kod)
        return QStringLiteral("Таблица категорий %1 не сохранена: она будет записана вместе со "
                              "схемой.")
            .arg(kod);
    const QString refusal = MarkupTableRefusal(m_services.connection(), kod);
    // An empty refusal means the stored table can price the scheme.
    if (refusal.isEmpty())
        return {};
    return QStringLiteral("Цена изделия по схеме не будет рассчитана: %1.").arg(refusal);
}

bool SchemeEditor::btnAddTypeCenaClick()
{
    if (m_readOnly)
        return false;
    PickRequest request;
    request.mode = kPriceTypeSelection;
    request.currentId = header().id_TypeCena;
    const std::optional<PickedRow> row = m_prompter.pickSelection(request);
    // A cancelled dialog, or a row without a positive id, keeps the current price type.
    if (!row || row->id <= 0)
        return false;
    SchemeHeader h = header();
    // The id and its name are stored together so that the panel can show the name.
    h.id_TypeCena = row->id;
    h.NameTC = row->name;
    setHeader(h);
    return true;
}

void SchemeEditor::LoadListRTC()
{
    m_tableCodes = vorlan::LoadListRTC(m_services.connection());
    // The index is reset first because SetItemIndexSRC leaves it alone when NumSRC is not in the
    // reloaded list.
    m_tableIndex = -1;
    if (!m_tableCodes.isEmpty())
        SetItemIndexSRC(header().NumSRC);
}

void SchemeEditor::SetItemIndexSRC(qint64 kod)
{
    const int index = indexOfTableCode(m_tableCodes, kod);
    if (index >= 0)
        m_tableIndex = index;
}

bool SchemeEditor::cbNumSRCChange(int index)
{
    if (m_readOnly || index < 0 || index >= m_tableCodes.size())
        return false;
    m_tableIndex = index;
    SchemeHeader h = header();
    h.NumSRC = m_tableCodes.at(index);
    setHeader(h);
    return true;
}

bool SchemeEditor::btnAddSRCClick()
{
    if (m_readOnly || m_tableShown)
        return false;
    const std::optional<QString> text
        = m_prompter.input(QStringLiteral("Запрос дополнительной информации"),
                           QStringLiteral("Количествово ценовых групп:"), QStringLiteral("3"));
    if (!text)
        return false;
    // Nothing changes unless the text passes checkedPositiveNumber with the cap kMaxPriceGroups.
    const std::optional<int> groups = checkedPositiveNumber(m_prompter, *text, kMaxPriceGroups);
    if (!groups)
        return false;
    // The next number after every stored one and every one listed: a number already in use
    // would have its table replaced when the new one is saved.
    qint64 code = 0;
    // Numbers from unsaved tables added earlier are counted too. With stored {1,4} and listed
    // {1,4,6}, the new number is 7.
    for (const qint64 kod : vorlan::LoadListRTC(m_services.connection()) + m_tableCodes)
        code = std::max(code, kod);
    ++code;
    // The new number is listed and selected before anything is stored; once the grid is edited,
    // unsavedTableCode reports it for Save to write.
    m_tableCodes.append(code);
    m_tableIndex = int(m_tableCodes.size()) - 1;
    SchemeHeader h = header();
    h.NumSRC = code;
    setHeader(h);
    // The grid opens already shown, which disables the price controls.
    m_tabGrid.newTable(*groups);
    m_tableShown = true;
    return true;
}

int SchemeEditor::btnShowHideTabSRCClick()
{
    const qint64 code = m_tableIndex >= 0 && m_tableIndex < m_tableCodes.size()
                            ? m_tableCodes.at(m_tableIndex)
                            : 0;
    if (!m_tableShown) {
        // With no table selected, the grid stays hidden.
        if (code <= 0)
            return 0;
        m_tabGrid.LoadSChemaCena(m_services.connection(), code);
        m_tableShown = true;
        return 0;
    }
    const int saved
        = m_readOnly ? 0 : m_tabGrid.SaveSChemaCena(m_services.connection(), m_prompter, code);
    // On failure the grid stays shown, so its edits are still there.
    if (saved < 0)
        return saved;
    m_tableShown = false;
    return saved;
}

// --- picture export and printing

QString SchemeEditor::pictureFileName(const QString &folder) const
{
    QString name = m_model.header.name.trimmed();
    // Control characters and the characters a file name cannot hold become "_", so "A/B: v1" gives
    // "A_B_ v1.jpeg".
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    // An empty name, or one starting with a dot, gets "Схема" in front: "" gives "Схема.jpeg" and
    // ".x" gives "Схема.x.jpeg".
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(QStringLiteral("Схема"));
    return QDir(folder).filePath(name + QStringLiteral(".jpeg"));
}

bool SchemeEditor::btnSavePaintClick(const QImage &picture, const QString &path)
{
    QSaveFile file(path);
    // A null picture fails without the file being opened.
    bool written = !picture.isNull() && file.open(QIODevice::WriteOnly);
    if (written) {
        QImageWriter writer(&file, "jpeg");
        writer.setQuality(100);
        // QSaveFile replaces the target only on commit, so a failed write leaves no partial file.
        written = writer.write(picture) && file.commit();
    }
    if (!written)
        m_prompter.info(QStringLiteral("Не удалось сохранить схему в файл %1").arg(path));
    return written;
}

void SchemeEditor::btnPrintSHMClick(const QImage &picture, const SchemeReportViewer &viewer,
                                    const QDate &today)
{
    // A folder of our own, removed with the picture when this ends, however it ends.
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("vorlan-scheme-XXXXXX")));
    if (!dir.isValid())
        throw ReportError(QStringLiteral("Не удалось создать временную папку для рисунка "
                                         "схемы: %1")
                              .arg(dir.errorString()));
    const QString file = dir.filePath(QStringLiteral("scheme.png"));
    if (picture.isNull() || !picture.save(file, "PNG"))
        throw ReportError(QStringLiteral("Не удалось записать рисунок схемы в файл %1").arg(file));
    // The viewer runs while the temporary folder still exists, so the picture is there for the
    // whole preview.
    viewer(schemePrintData(m_services, header().name, file, today),
           QStringLiteral("Схема мультифактуры"));
}

ReportData schemePrintData(DataServices &services, const QString &schemeName,
                           const QString &pictureFile, const QDate &today)
{
    ReportData data;
    data.projectFile = QStringLiteral("DizudRep.rav");
    data.reportName = QStringLiteral("SchemaMF");
    data.params.insert(QStringLiteral("NameOrg"), paramText(services, 12));
    data.params.insert(QStringLiteral("AdresOrg"), paramText(services, 17));
    data.params.insert(QStringLiteral("DateReport"), reportDate(today));
    data.params.insert(QStringLiteral("NameSHM"), schemeName);
    ReportDataSet picture;
    picture.rows.fields = QStringList{QStringLiteral("PhotoFile")};
    // The picture's path is passed as a file: URL string.
    picture.rows.rows = {QVariantList{QUrl::fromLocalFile(pictureFile).toString()}};
    data.dataSets.insert(QStringLiteral("RvDSSchemaMF"), picture);
    return data;
}

} // namespace vorlan
