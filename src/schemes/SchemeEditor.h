#pragma once

#include "data/RecordEditLock.h"
#include "report_engine/ReportData.h"
#include "schemes/MarkupTable.h"
#include "schemes/SchemeModel.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

class QImage;

namespace vorlan {

class DataServices;
class Prompter;
class SchemeWizard;

// The selected segment: for a vertical lamella its lamella and segment index; for the
// horizontal lamella SelLam is the segment's index, SelSeg 0 and SelIsGL true. Nothing is
// selected while SelLam or SelSeg is below 0.
struct SchemeSelection
{
    int SelLam = -1;
    int SelSeg = -1;
    bool SelIsGL = false;

    bool isValid() const { return SelLam >= 0 && SelSeg >= 0; }
    bool isVertical() const { return isValid() && !SelIsGL; }
    bool operator==(const SchemeSelection &) const = default;

    static SchemeSelection vertical(int lamella, int segment) { return {lamella, segment, false}; }
    static SchemeSelection horizontal(int segment) { return {segment, 0, true}; }
};

// What an editor command changed, so that the window lays out and redraws only that.
struct SchemeChange
{
    enum class Redraw {
        Nothing,
        Lamella,    // the vertical lamella `lamella`, laid out again from its top
        Horizontal, // the horizontal lamella
        All         // everything laid out again (Relayout)
    };
    Redraw redraw = Redraw::Nothing;
    int lamella = -1;
    bool selection = false; // the selection moved or was cleared: show it (or none) again
    bool showAll = false;   // the view goes back to the whole scheme ("Показать все")

    bool any() const { return redraw != Redraw::Nothing || selection || showAll; }
    static SchemeChange all() { return {Redraw::All, -1, true, false}; }
};

// What the property panel shows for the selected segment.
struct SegmentProperties
{
    int sizeMm = 0; // seSizeLam: the length in millimetres
    qint64 fabricId = 0;
    QString fabricName;
    qint64 fabricColor = kNoColor;
    qint64 plateId = 0;
    QString plateName;
    qint64 plateColor = kNoColor;
    int x = 0; // stX: the lamella's number (the segment's for the horizontal lamella)
    int y = 0; // stY: the segment's number (1 for the horizontal lamella)
};

// How a report is shown: the preview in the windows, a recorder in tests. Called with the
// report's data and the preview's title.
using SchemeReportViewer = std::function<void(const ReportData &data, const QString &title)>;

// The scheme editor ("Редактор мультифактуры") without its window: the scheme being edited,
// its record lock, whether it has unsaved changes, the selected segment and every command of the
// editor's tool bars and panels. Each command returns what it changed. The drawing, the layout
// and the mouse tools work on model() and selection().
class SchemeEditor
{
public:
    static const QString kCaption; // "Редактор мультифактуры"

    SchemeEditor(DataServices &services, Prompter &prompter);
    ~SchemeEditor(); // releases the lock it took
    SchemeEditor(const SchemeEditor &) = delete;
    SchemeEditor &operator=(const SchemeEditor &) = delete;

    // --- opening, state, saving and closing

    // A new scheme (schemeId <= 0: the proposed parameters, one horizontal segment of 100 steps,
    // unsaved) or a stored one, locked for this editor or opened read-only when another window
    // holds its lock. A scheme that is not there is said so and opened read-only and empty.
    void OpenScheme(qint64 schemeId);
    qint64 SchemeID() const { return m_schemeId; }
    bool isNew() const { return m_schemeId <= 0; }

    const SchemeModel &model() const { return m_model; }
    // For the mouse tools, which change the segments directly and then call SetSaved(false).
    SchemeModel &model() { return m_model; }
    const SchemeHeader &header() const { return m_model.header; }
    // The fields of the tab "Параметры": a different header marks the scheme changed. Its ID
    // and code stay the editor's. Nothing in a read-only editor.
    void setHeader(const SchemeHeader &header);

    bool Saved() const { return m_saved; }
    void SetSaved(bool saved) { m_saved = saved; }
    // The number of the markup table typed into the grid and not written yet (the save writes
    // it with the scheme); 0 when there is none, or the editor is read-only.
    qint64 unsavedTableCode() const;
    // Unsaved changes of the scheme, or of the markup table in the grid.
    bool hasUnsavedChanges() const { return !m_saved || unsavedTableCode() > 0; }
    // "Редактор мультифактуры", with " *" while there are unsaved changes.
    QString caption() const;
    // What the price settings should tell about the markup table the scheme is priced by: that
    // it is not there (the order line then cannot take the scheme's price) or not saved yet.
    // Empty when the scheme is priced by the document or its table is stored.
    QString markupTableProblem() const;
    // Another window holds the scheme's lock: it cannot be saved (only saved as new).
    bool ReadOnlyMF() const { return m_readOnly; }
    bool holdsLock() const { return m_lock.held(); }
    // The scheme was written while the editor was open (the order line then takes it again).
    bool SchemeSaved() const { return m_schemeSaved; }
    bool canSaveAs() const { return m_canSaveAs; }

    enum class SaveResult { Refused, Created, Saved };
    // btnSave: header, segments and the markup table typed into the grid in one transaction; a
    // new scheme gets the next code, its ID from the insert, and this editor's lock. Refused in
    // a read-only editor, and with a message naming the cell when the grid holds a markup that
    // is not a number. A database error is thrown with nothing written and the editor as it was.
    SaveResult Save();
    // btnSaveAs: asks the new scheme's name (proposing the name with " (копия)") and saves the
    // scheme as a new one (also from a read-only editor). Only once it is written does the
    // editor let go of the scheme it came from and take the new one's lock; a failure is thrown
    // with the editor still on the first scheme, its lock and its unsaved edits kept.
    SaveResult SaveAs();
    // The name SaveAs proposes: the scheme's own with " (копия)", cut to what the column holds.
    QString saveAsName() const;
    // FormCloseQuery: true when the window may close. With unsaved changes asks
    // "Сохранить изменения?" (naming an unsaved markup table first): Yes saves (a database error
    // is shown and the window stays), No closes without saving.
    bool closeQuery();
    // FormClose: releases the lock when this editor holds it.
    void close();

    // --- selection

    const SchemeSelection &selection() const { return m_selection; }
    // Selects a segment; false (and nothing selected) when there is no such segment.
    bool select(const SchemeSelection &selection);
    void clearSelection() { m_selection = {}; }
    const TYacheika *selectedCell() const;
    SegmentProperties properties() const; // of the selected segment; zeros without one
    // The length of a segment in millimetres: its steps times the grid step of its lamella.
    int segmentLength(const TYacheika &cell, bool horizontal) const;

    // --- segment and lamella commands (tab "Схема")

    // btnGutSeg: the selected segment of c steps becomes c div 2 and c - c div 2, the second
    // half a copy of the first in fabric and plate; the first half stays selected. A segment of
    // one step is not split.
    SchemeChange btnGutSegClick();
    // btnDelSeg: removes the selected segment (a vertical lamella's only segment removes the
    // lamella; the horizontal lamella keeps its only segment); nothing stays selected.
    SchemeChange btnDelSegClick();
    // btnAddLam (Ins): the first lamella, one segment of (extentY - WidthGL) div DeltaY - 1
    // steps (at least 1); with a vertical segment selected a copy of its lamella right after
    // it; otherwise a copy of the last lamella at the end.
    SchemeChange btnAddLamClick(int extentY);
    // btnDelLam: removes the selected vertical lamella; the same place stays selected when the
    // lamella that moves into it has such a segment.
    SchemeChange btnDelLamClick();
    // Del on the tab "Схема": with a vertical segment selected asks "Хотите удалить ламель?"
    // and on Yes removes the lamella.
    SchemeChange deleteLamellaAsked();
    // btnNewSHM, btnMasterNewSHM after the wizard closed with OK: asks whether to replace the
    // scheme, then every one of the wizard's lamellas gets the wizard's fabrics top to bottom,
    // (height - WidthGL) div (fabrics * DeltaY) steps each, the last one also the steps left,
    // with its plate; the horizontal lamella is scaled to the row's width when the wizard asks
    // (fullWidthStrip), else it stays. Refused with a message when the height leaves no whole
    // step, or part of a step (wizardHeightProblem).
    SchemeChange applyWizard(const SchemeWizard &wizard);

    // --- materials of the selected segment

    // Whether a material choice applies to the selected segment only, or to every segment that
    // has the selected segment's current material, none included ("По всему изделию").
    enum class MaterialScope { Segment, Product };
    // btnSelectMatLam, btnSelMatPL: the goods catalogue as a picker.
    SchemeChange btnSelectMatLamClick(MaterialScope scope);
    SchemeChange btnSelMatPLClick(MaterialScope scope);
    // The same with a goods item already chosen.
    SchemeChange setFabric(qint64 id, const QString &name, MaterialScope scope);
    SchemeChange setPlate(qint64 id, const QString &name, MaterialScope scope);
    // btnDelMatPL ("X"): the selected segment loses its plate.
    SchemeChange btnDelMatPLClick();
    // The drawing colour of a material (t_PIn1_MatToColor), 0 when it has none.
    qint64 MaterialColor(qint64 materialId);
    // pColorLam, pColorPL: stores the colour of the material (one row per material) and gives
    // it to every segment whose fabric or plate it is. Nothing for "no material".
    SchemeChange setMaterialColor(qint64 materialId, qint64 color);

    // --- price settings (tab "Параметры")

    // cbTRCena: 0 "По документу" (no markup table), 1 "Доп. схема №1" (the markup table
    // numbers are listed and the scheme's is selected).
    void cbTRCenaChange(int mode);
    // btnAddTypeCena: the selection dialog of price types.
    bool btnAddTypeCenaClick();
    // cbNumSRC: the items (markup table numbers) and the selected one (-1 none).
    const QList<qint64> &tableCodes() const { return m_tableCodes; }
    int tableIndex() const { return m_tableIndex; }
    void LoadListRTC();
    void SetItemIndexSRC(qint64 kod);
    bool cbNumSRCChange(int index);
    // btnAddSRC: asks the number of price groups and opens a new table of that many
    // categories under the next free number. False when cancelled or refused.
    bool btnAddSRCClick();
    // btnShowHideTabSRC: while the grid is hidden, loads the selected table into it and shows
    // it (0); while it is shown, saves it (1 saved, 0 nothing to save, -1 failed: the grid
    // stays) and hides it.
    int btnShowHideTabSRCClick();
    bool tableShown() const { return m_tableShown; }
    // cbNumSRC, btnAddSRC, cbTRCena and btnAddTypeCena are disabled while the grid is shown.
    bool tableControlsEnabled() const { return !m_tableShown; }
    MarkupTableModel &tabGrid() { return m_tabGrid; }

    // --- picture export and printing

    // btnSavePaint: writes the picture as a JPEG file of quality 100 (whole, or no file);
    // false after a message when it cannot be written.
    bool btnSavePaintClick(const QImage &picture, const QString &path);
    // The file the save dialog proposes: the scheme's name in folder, with the characters a
    // file name cannot hold replaced by "_" ("Схема" for a scheme without a name), ".jpeg".
    QString pictureFileName(const QString &folder) const;
    // btnPrintSHM: the data of the report "SchemaMF" with the picture in a temporary file of
    // its own, shown by the viewer under the title "Схема мультифактуры"; the file is removed
    // when the viewer returns, also when it throws. ReportError when the picture cannot be
    // written.
    void btnPrintSHMClick(const QImage &picture, const SchemeReportViewer &viewer,
                          const QDate &today = QDate::currentDate());

private:
    // Writes the scheme (and the grid's unsaved table) in one transaction.
    void writeScheme(SchemeModel &scheme, qint64 tableCode);
    SchemeChange changed(SchemeChange change);
    TYacheika *cell(const SchemeSelection &s);
    SchemeChange deleteLamella(int lamella);
    SchemeChange setMaterial(bool plate, qint64 id, const QString &name, MaterialScope scope);

    DataServices &m_services;
    Prompter &m_prompter;
    RecordEditLock m_lock;
    SchemeModel m_model;
    qint64 m_schemeId = -1;
    bool m_saved = false;
    bool m_readOnly = false;
    bool m_schemeSaved = false;
    bool m_canSaveAs = false;
    SchemeSelection m_selection;

    QList<qint64> m_tableCodes;
    int m_tableIndex = -1;
    bool m_tableShown = false;
    MarkupTableModel m_tabGrid;
};

// The data of the report "SchemaMF" of "DizudRep.rav": the parameters "NameOrg", "AdresOrg",
// "DateReport" and "NameSHM", and the data set "RvDSSchemaMF" of one row whose field
// "PhotoFile" is the picture's file as a file: URL.
ReportData schemePrintData(DataServices &services, const QString &schemeName,
                           const QString &pictureFile, const QDate &today);

} // namespace vorlan
