/*
 * Edits one multi-fabric scheme held as a SchemeModel: its header, a strip of horizontal segments
 * and a list of vertical lamellas of segments. OpenScheme takes a catalogue lock for the scheme
 * and reads it; without the lock the editor is read-only. Commands act on the segment named by
 * m_selection, which cell() resolves, set m_saved to false and return a SchemeChange that tells
 * the caller what to redraw. Save and SaveAs write the scheme together with the markup table typed
 * into the grid in one transaction. Every question, message and catalogue pick goes through the
 * Prompter.
 */
#include "schemes/SchemeEditor.h"

#include "data/DataServices.h"
#include "platform/Connection.h"
#include "platform/Prompter.h"
#include "platform/TextWidth.h"
#include "schemes/SchemeFit.h"
#include "schemes/SchemeServices.h"
#include "schemes/SchemeWizard.h"

#include <QHash>

#include <algorithm>

namespace vorlan {

// caption() appends " *" to this while there are unsaved changes.
const QString SchemeEditor::kCaption = QStringLiteral("Редактор мультифактуры");

namespace {
using Redraw = SchemeChange::Redraw;

// The characters t_PIn1_MF.name holds.
constexpr int kSchemeNameLength = 50;

// A cancelled pick, or a picked row with an ID of 0 or below, gives no material.
std::optional<PickedRow> pickGoods(Prompter &prompter, qint64 currentId)
{
    PickRequest request;
    request.mode = KindGoods;
    request.currentId = currentId;
    std::optional<PickedRow> row = prompter.pickCatalogue(request);
    if (row && row->id <= 0)
        return std::nullopt;
    return row;
}

// The change of one segment's lamella: the vertical lamella or the horizontal one.
SchemeChange lamellaOf(const SchemeSelection &s)
{
    // The vertical case names its lamella; the horizontal strip is passed with -1 in that place.
    if (s.SelIsGL)
        return {Redraw::Horizontal, -1, true, false};
    return {Redraw::Lamella, s.SelLam, true, false};
}
} // namespace

// The lock is made for catalogue elements of the schemes kind and holds nothing until take()
// succeeds.
SchemeEditor::SchemeEditor(DataServices &services, Prompter &prompter)
    : m_services(services)
    , m_prompter(prompter)
    , m_lock(services, LockCatalogueElement, KindSchemes)
    , m_model(SchemeModel::newScheme())
{
}

// The lock goes with the editor.
SchemeEditor::~SchemeEditor() = default;

// --- opening, state, saving and closing

void SchemeEditor::OpenScheme(qint64 schemeId)
{
    // The previous scheme's lock is released first, and every field is reset so nothing from that
    // scheme carries over.
    close();
    m_schemeId = schemeId;
    m_selection = {};
    m_readOnly = false;
    m_schemeSaved = false;
    m_tableCodes.clear();
    m_tableIndex = -1;
    m_tableShown = false;
    m_model = SchemeModel::newScheme();
    // An ID of 0 or below is a new scheme: no lock is taken and nothing is read.
    if (schemeId <= 0) {
        // Closing asks to save even an untouched new scheme.
        m_saved = false;
        m_canSaveAs = false;
        return;
    }
    // The lock comes before the scheme is read: an editor that gets it only after another one
    // saved and let go reads that save. Another window holding it makes this one read-only.
    // A database open read-only takes no lock: the editor opens read-only.
    const bool locked = m_lock.take(schemeId);
    std::optional<SchemeModel> loaded = loadScheme(m_services.connection(), schemeId);
    if (!loaded) {
        // Nothing to edit: a save would write segments under an ID that names no scheme.
        m_lock.refuseMissingRecord(m_prompter);
        // Read-only and saved, so closeQuery lets the window close without asking.
        m_readOnly = true;
        m_saved = true;
        m_canSaveAs = false;
        return;
    }
    m_model = std::move(*loaded);
    // Editable only when this editor got the lock.
    m_readOnly = !locked;
    m_saved = true;
    m_canSaveAs = true;
}

void SchemeEditor::setHeader(const SchemeHeader &header)
{
    if (m_readOnly)
        return;
    SchemeHeader h = header;
    // The identity fields stay as the model has them, so a header from the form cannot change
    // which scheme is saved; an otherwise equal header leaves the saved state alone.
    h.ID = m_model.header.ID;
    h.kod = m_model.header.kod;
    h.type_mf = m_model.header.type_mf;
    if (h == m_model.header)
        return;
    m_model.header = h;
    m_saved = false;
}

QString SchemeEditor::caption() const
{
    return hasUnsavedChanges() ? kCaption + QStringLiteral(" *") : kCaption;
}

void SchemeEditor::writeScheme(SchemeModel &scheme, qint64 tableCode)
{
    Connection &db = m_services.connection();
    // The scheme and the markup table are committed together or not at all; a code of 0 or below
    // writes no table.
    Transaction tx(db);
    saveScheme(m_services, scheme);
    if (tableCode > 0)
        m_tabGrid.write(db, tableCode);
    tx.commit();
}

SchemeEditor::SaveResult SchemeEditor::Save()
{
    if (m_readOnly)
        return SaveResult::Refused;
    // The markup table typed into the grid goes with the scheme, or nothing is written.
    const qint64 tableCode = unsavedTableCode();
    // Checked before anything is written, so a bad grid text refuses the whole save.
    if (tableCode > 0 && !m_tabGrid.badCell().isEmpty()) {
        m_prompter.info(m_tabGrid.badCellMessage());
        return SaveResult::Refused;
    }
    const bool created = m_schemeId <= 0;
    const SchemeHeader before = m_model.header;
    // A new scheme is written with ID 0; the header carries the ID it was saved under when the
    // write returns, and that ID becomes m_schemeId.
    m_model.header.ID = created ? 0 : m_schemeId;
    try {
        writeScheme(m_model, tableCode);
    } catch (...) {
        // Rolled back: a new scheme has no ID and no code yet.
        m_model.header = before;
        // The caller reports the error, as closeQuery does for a DbError.
        throw;
    }
    // The grid counts as saved only once the transaction committed.
    if (tableCode > 0)
        m_tabGrid.setChanged(false);
    m_schemeId = m_model.header.ID;
    m_saved = true;
    m_schemeSaved = true;
    m_canSaveAs = true;
    if (!created)
        return SaveResult::Saved;
    // A new scheme can be locked only now that it has an ID; failing that, the editor turns
    // read-only.
    m_readOnly = !m_lock.take(m_schemeId);
    return SaveResult::Created;
}

SchemeEditor::SaveResult SchemeEditor::SaveAs()
{
    const std::optional<QString> typed
        = m_prompter.input(QStringLiteral("Сохранить как новую схему"),
                           QStringLiteral("Наименование мультифактуры:"), saveAsName());
    // Cancelling the name prompt refuses without writing anything.
    if (!typed)
        return SaveResult::Refused;
    // The grid's table is written with the new scheme; a read-only editor writes none.
    const qint64 tableCode = unsavedTableCode();
    if (tableCode > 0 && !m_tabGrid.badCell().isEmpty()) {
        m_prompter.info(m_tabGrid.badCellMessage());
        return SaveResult::Refused;
    }
    SchemeModel copy = m_model;
    copy.header.ID = 0;
    // The copy starts with type_mf 0 whatever the original had.
    copy.header.type_mf = 0;
    copy.header.name = leftCharacters(typed->trimmed(), kSchemeNameLength);
    // Until the new scheme is written this editor stays on the first one, holding its lock: a
    // failed insert throws from here with nothing changed.
    writeScheme(copy, tableCode);
    if (tableCode > 0)
        m_tabGrid.setChanged(false);
    // The old scheme's lock is released only after the copy is safely written.
    close();
    m_model.header = copy.header;
    m_schemeId = copy.header.ID;
    // The new scheme is this editor's own, whoever holds the lock of the one it came from.
    m_readOnly = !m_lock.take(m_schemeId);
    m_saved = true;
    m_schemeSaved = true;
    m_canSaveAs = true;
    return SaveResult::Created;
}

QString SchemeEditor::saveAsName() const
{
    const QString suffix = QStringLiteral(" (копия)");
    // The name is shortened so the suffix still fits: " (копия)" is 8 characters, leaving 42 of
    // the name within the limit of 50.
    return leftCharacters(header().name, kSchemeNameLength - suffix.size()) + suffix;
}

bool SchemeEditor::closeQuery()
{
    // Nothing to ask when nothing is unsaved or the editor is read-only.
    if (!hasUnsavedChanges() || m_readOnly)
        return true;
    const qint64 table = unsavedTableCode();
    const QString question = QStringLiteral("Сохранить изменения?");
    // Answering no closes without saving; answering yes closes only when the save is not refused.
    if (!m_prompter.confirm(
            table > 0 ? QStringLiteral("Таблица категорий %1 не сохранена.\r").arg(table) + question
                      : question))
        return true;
    try {
        return Save() != SaveResult::Refused;
    } catch (const DbError &e) {
        // A DbError is shown and keeps the window open; other exceptions pass to the caller.
        m_prompter.error(e.message());
        return false;
    }
}

void SchemeEditor::close()
{
    m_lock.release();
}

// --- selection

TYacheika *SchemeEditor::cell(const SchemeSelection &s)
{
    // On the horizontal strip SelLam indexes the segment and SelSeg must be 0; any index out of
    // range gives null.
    if (!s.isValid())
        return nullptr;
    if (s.SelIsGL)
        return s.SelSeg == 0 && s.SelLam < m_model.CellsGL.size() ? &m_model.CellsGL[s.SelLam]
                                                                  : nullptr;
    if (s.SelLam >= m_model.CellsVL.size() || s.SelSeg >= m_model.CellsVL.at(s.SelLam).size())
        return nullptr;
    return &m_model.CellsVL[s.SelLam][s.SelSeg];
}

bool SchemeEditor::select(const SchemeSelection &selection)
{
    m_selection = cell(selection) ? selection : SchemeSelection();
    return m_selection.isValid();
}

const TYacheika *SchemeEditor::selectedCell() const
{
    // Reuses the non-const lookup; the pointer handed out is const.
    return const_cast<SchemeEditor *>(this)->cell(m_selection);
}

int SchemeEditor::segmentLength(const TYacheika &cell, bool horizontal) const
{
    // Steps times the grid step of its direction: 125 vertical steps of 20 mm are 2500 mm.
    return cell.count_delta * (horizontal ? header().delta_GL : header().delta_VL);
}

SegmentProperties SchemeEditor::properties() const
{
    SegmentProperties p;
    const TYacheika *c = selectedCell();
    if (!c)
        return p;
    p.sizeMm = segmentLength(*c, m_selection.SelIsGL);
    p.fabricId = c->id_mat_lam;
    p.fabricName = c->MatLam;
    p.fabricColor = c->ColorLam;
    p.plateId = c->id_mat_pls;
    p.plateName = c->MatPLS;
    p.plateColor = c->ColorPLS;
    // Positions are shown counted from 1.
    p.x = m_selection.SelLam + 1;
    p.y = m_selection.SelSeg + 1;
    return p;
}

// --- segment and lamella commands

SchemeChange SchemeEditor::btnGutSegClick()
{
    const SchemeSelection s = m_selection;
    TYacheika *c = cell(s);
    if (!c)
        return {};
    // The strip's segments are CellsGL itself, indexed by SelLam; a vertical segment's list is its
    // lamella.
    QList<TYacheika> &lamella = s.SelIsGL ? m_model.CellsGL : m_model.CellsVL[s.SelLam];
    const int index = s.SelIsGL ? s.SelLam : s.SelSeg;
    // A segment of one step has no halves: a half of no steps would be no part of the blind.
    if (lamella.size() >= kMaxSchemeIndex || c->count_delta < 2)
        return {};
    TYacheika second = *c;
    // On an odd count the second half gets the extra step: 7 steps split into 3 and 4.
    second.count_delta = c->count_delta - c->count_delta / 2;
    c->count_delta /= 2;
    // The new half goes after the first; the selection stays on the first half.
    lamella.insert(index + 1, second);
    m_saved = false;
    return lamellaOf(s);
}

SchemeChange SchemeEditor::btnDelSegClick()
{
    const SchemeSelection s = m_selection;
    if (!cell(s))
        return {};
    if (s.SelIsGL) {
        // The strip's last segment is kept.
        if (m_model.CellsGL.size() < 2)
            return {};
        m_model.CellsGL.removeAt(s.SelLam);
    } else if (m_model.CellsVL.at(s.SelLam).size() < 2) {
        m_model.CellsVL.removeAt(s.SelLam);
    } else {
        m_model.CellsVL[s.SelLam].removeAt(s.SelSeg);
    }
    // The indices have shifted, so the selection is cleared.
    m_selection = {};
    m_saved = false;
    return SchemeChange::all();
}

SchemeChange SchemeEditor::btnAddLamClick(int extentY)
{
    QList<TArYacheika> &lamellas = m_model.CellsVL;
    if (lamellas.size() >= kMaxSchemeIndex)
        return {};
    if (lamellas.isEmpty()) {
        const SchemeHeader &h = header();
        TYacheika first;
        // The first lamella fills the height left under the strip, less one step, and is at least
        // 1 step; a delta_VL below 1 counts as 1. With extentY 600, width_GL 89 and delta_VL 20:
        // 511 / 20 = 25, minus 1 gives 24 steps.
        first.count_delta = std::max((extentY - h.width_GL) / std::max(h.delta_VL, 1) - 1, 1);
        first.ColorLam = kClWindow;
        lamellas.append(TArYacheika{first});
    } else if (m_selection.isVertical() && cell(m_selection)) {
        // The selected lamella's copy goes right after it.
        const TArYacheika copy = lamellas.at(m_selection.SelLam);
        lamellas.insert(m_selection.SelLam + 1, copy);
    } else {
        // With nothing selected, or a segment of the horizontal lamella, the last one repeats.
        const TArYacheika copy = lamellas.last();
        lamellas.append(copy);
    }
    m_saved = false;
    SchemeChange change = SchemeChange::all();
    change.selection = false;
    return change;
}

SchemeChange SchemeEditor::deleteLamella(int lamella)
{
    QList<TArYacheika> &lamellas = m_model.CellsVL;
    // The segment index is kept so the same segment of the lamella that moves into place can stay
    // selected.
    const int segment = m_selection.SelSeg;
    lamellas.removeAt(lamella);
    m_selection = {};
    // The selection passes to the lamella now at that index when it has that segment; otherwise
    // nothing is selected.
    if (lamella < lamellas.size() && segment < lamellas.at(lamella).size())
        m_selection = SchemeSelection::vertical(lamella, segment);
    m_saved = false;
    return SchemeChange::all();
}

SchemeChange SchemeEditor::btnDelLamClick()
{
    if (!m_selection.isVertical() || !cell(m_selection))
        return {};
    return deleteLamella(m_selection.SelLam);
}

SchemeChange SchemeEditor::deleteLamellaAsked()
{
    if (!m_selection.isVertical() || !cell(m_selection))
        return {};
    // The same deletion as btnDelLamClick, after the user confirms.
    if (!m_prompter.confirm(QStringLiteral("Хотите удалить ламель?")))
        return {};
    return deleteLamella(m_selection.SelLam);
}

SchemeChange SchemeEditor::applyWizard(const SchemeWizard &wizard)
{
    const int fabrics = wizard.MaterialCount();
    const int lamellas = wizard.lamellaCount();
    // No fabrics, no lamellas or more lamellas than the cap leave the scheme untouched.
    if (fabrics < 1 || lamellas < 1 || lamellas > kMaxSchemeIndex)
        return {};
    const SchemeHeader &h = header();
    // Every step of the height is drawn: the steps the fabrics cannot share go to the last
    // row, and a height that leaves part of a step is refused with the remainder named.
    const QString problem = wizardHeightProblem(wizard.height(), h.width_GL, h.delta_VL, fabrics);
    if (!problem.isEmpty()) {
        m_prompter.info(problem);
        return {};
    }
    // Every fabric gets rows.steps except the last, which gets rows.lastSteps.
    const WizardRows rows = wizardRows(wizard.height(), h.width_GL, h.delta_VL, fabrics);
    if (!m_prompter.confirm(QStringLiteral("Предыдущая схема будет удалена.\rПродолжить?")))
        return {};

    QHash<qint64, qint64> colors;
    // Caches colours so each material's colour is queried only once.
    auto colorOf = [&](qint64 id) {
        auto it = colors.constFind(id);
        if (it == colors.cend())
            it = colors.insert(id, MaterialColor(id));
        return *it;
    };
    TArYacheika lamella;
    for (int i = 0; i < fabrics; ++i) {
        TYacheika y;
        y.count_delta = i == fabrics - 1 ? rows.lastSteps : rows.steps;
        y.id_mat_lam = wizard.MaterialID(i);
        y.MatLam = wizard.MaterialName(i);
        y.ColorLam = colorOf(y.id_mat_lam);
        y.id_mat_pls = wizard.plateId();
        y.MatPLS = wizard.plateName();
        y.ColorPLS = colorOf(y.id_mat_pls);
        lamella.append(y);
    }
    // Every lamella is the same list of segments, one per fabric.
    m_model.CellsVL = QList<TArYacheika>(lamellas, lamella);
    if (wizard.fullWidthStrip && h.delta_GL > 0)
        fitStripSteps(m_model, int((qint64(lamellas) * h.width_VL + h.delta_GL / 2) / h.delta_GL));
    m_selection = {};
    m_saved = false;
    SchemeChange change = SchemeChange::all();
    change.showAll = true;
    return change;
}

// --- materials of the selected segment

qint64 SchemeEditor::MaterialColor(qint64 materialId)
{
    Query q = m_services.connection().query(
        QStringLiteral("SELECT color FROM t_PIn1_MatToColor WHERE id_mat=:pID ORDER BY ID;"));
    q.bindInt(QStringLiteral(":pID"), materialId);
    q.exec();
    // The first stored row by ID gives the colour; with none it is kNoColor.
    const qint64 color = q.next() ? q.toInt(0) : kNoColor;
    q.finish();
    return color;
}

SchemeChange SchemeEditor::setMaterial(bool plate, qint64 id, const QString &name,
                                       MaterialScope scope)
{
    const SchemeSelection s = m_selection;
    TYacheika *c = cell(s);
    // A material ID of 0 or below changes nothing.
    if (!c || id <= 0)
        return {};
    const qint64 color = MaterialColor(id);
    auto give = [&](TYacheika &y) {
        if (plate) {
            y.id_mat_pls = id;
            y.MatPLS = name;
            y.ColorPLS = color;
        } else {
            y.id_mat_lam = id;
            y.MatLam = name;
            y.ColorLam = color;
        }
    };
    m_saved = false;
    if (scope == MaterialScope::Segment) {
        give(*c);
        return lamellaOf(s);
    }
    // Every segment of the strip and of all lamellas that has the selected segment's current
    // material, including the selected one, gets the new one; when the current plate ID is 0,
    // every plate-less segment receives the plate.
    const qint64 current = plate ? c->id_mat_pls : c->id_mat_lam;
    auto replace = [&](QList<TYacheika> &cells) {
        for (TYacheika &y : cells) {
            if ((plate ? y.id_mat_pls : y.id_mat_lam) == current)
                give(y);
        }
    };
    replace(m_model.CellsGL);
    for (TArYacheika &lamella : m_model.CellsVL)
        replace(lamella);
    return SchemeChange::all();
}

SchemeChange SchemeEditor::setFabric(qint64 id, const QString &name, MaterialScope scope)
{
    return setMaterial(false, id, name, scope);
}

SchemeChange SchemeEditor::setPlate(qint64 id, const QString &name, MaterialScope scope)
{
    return setMaterial(true, id, name, scope);
}

SchemeChange SchemeEditor::btnSelectMatLamClick(MaterialScope scope)
{
    const TYacheika *c = selectedCell();
    if (!c)
        return {};
    const std::optional<PickedRow> row = pickGoods(m_prompter, c->id_mat_lam);
    return row ? setFabric(row->id, row->name, scope) : SchemeChange();
}

SchemeChange SchemeEditor::btnSelMatPLClick(MaterialScope scope)
{
    const TYacheika *c = selectedCell();
    if (!c)
        return {};
    const std::optional<PickedRow> row = pickGoods(m_prompter, c->id_mat_pls);
    return row ? setPlate(row->id, row->name, scope) : SchemeChange();
}

SchemeChange SchemeEditor::btnDelMatPLClick()
{
    TYacheika *c = cell(m_selection);
    if (!c)
        return {};
    // The plate is removed from the selected segment only.
    c->id_mat_pls = 0;
    c->MatPLS.clear();
    c->ColorPLS = kNoColor;
    m_saved = false;
    return lamellaOf(m_selection);
}

SchemeChange SchemeEditor::setMaterialColor(qint64 materialId, qint64 color)
{
    if (materialId <= 0)
        return {};
    Connection &db = m_services.connection();
    {
        // One row per material, also when two desks colour the same material at once.
        Transaction tx(db);
        // update-then-insert under the named lock keeps one row per material.
        db.lockName(QStringLiteral("t_PIn1_MatToColor:%1").arg(materialId));
        Query update = db.query(
            QStringLiteral("UPDATE t_PIn1_MatToColor SET color=:pColor WHERE id_mat=:pID;"));
        update.bindInt(QStringLiteral(":pColor"), color);
        update.bindInt(QStringLiteral(":pID"), materialId);
        update.exec();
        if (update.rowsAffected() == 0) {
            Query insert = db.query(QStringLiteral(
                "INSERT INTO t_PIn1_MatToColor (id_mat, color) VALUES (:pID, :pColor);"));
            insert.bindInt(QStringLiteral(":pID"), materialId);
            insert.bindInt(QStringLiteral(":pColor"), color);
            insert.exec();
        }
        tx.commit();
    }
    // The loaded model is recoloured only after the commit, for fabrics and plates alike.
    auto paint = [&](QList<TYacheika> &cells) {
        for (TYacheika &y : cells) {
            if (y.id_mat_lam == materialId)
                y.ColorLam = color;
            if (y.id_mat_pls == materialId)
                y.ColorPLS = color;
        }
    };
    paint(m_model.CellsGL);
    for (TArYacheika &lamella : m_model.CellsVL)
        paint(lamella);
    return SchemeChange::all();
}

} // namespace vorlan
