#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vorlan {

class Prompter;

// A typed count or size as a whole number from 1 to max. Otherwise nothing, after the message:
// "Ошибка преобразования числа!" for a text that is not an integer, "Указаны нулевые значения!"
// for 0, and one for a negative or a too large number.
std::optional<int> checkedPositiveNumber(Prompter &prompter, const QString &text, int max);

// How the wizard's height becomes grid steps under a horizontal lamella of widthGL: every
// segment gets `steps`, the last segment of each lamella (the last row) also the whole steps
// the fabrics cannot share evenly (`lastSteps`). What is left below one grid step cannot be
// drawn: `remainderMm` names it.
struct WizardRows
{
    int steps = 0;     // steps of every segment but the last; below 1: the height is too small
    int lastSteps = 0; // steps of the last segment of each lamella
    int remainderMm = 0;
};
WizardRows wizardRows(int height, int widthGL, int deltaY, int fabrics);

// The answers of the new scheme wizard ("Мастер новой схемы"): the product's height, the number
// of vertical lamellas, the fabrics that follow each other down every lamella and one plate
// material. It only collects and checks them; the editor builds the scheme
// (SchemeEditor::applyWizard).
class SchemeWizard
{
public:
    struct Material
    {
        qint64 id = 0;
        QString name;
    };

    // The largest height in millimetres the wizard accepts: far beyond any blind, and small
    // enough that no length of the scheme overflows.
    static constexpr int kMaxHeight = 1000000;

    explicit SchemeWizard(Prompter &prompter);

    // The texts of leHeight and leKolvoVL, as typed.
    QString heightText = QStringLiteral("1200");
    QString lamellasText = QStringLiteral("20");
    // The horizontal lamella is made as long as the row of vertical lamellas (cbFullStrip).
    bool fullWidthStrip = true;

    // The editor's grid: the horizontal lamella's width and the vertical grid step, mm. With
    // them "Выполнить" refuses a height that does not divide into whole steps, naming the
    // remainder and the nearest heights that do.
    void setGrid(int widthGL, int deltaY);
    // Proposes the size of an order line: its height, and as many lamellas of widthVL as
    // cover its width best.
    void proposeSize(int width, int height, int widthVL);

    // The fabrics, top to bottom (the same fabric may be listed more than once).
    const QList<Material> &materials() const { return m_materials; }
    int MaterialCount() const { return int(m_materials.size()); }
    qint64 MaterialID(int i) const; // 0 beyond the list
    QString MaterialName(int i) const;
    void addMaterial(qint64 id, const QString &name);
    // The goods catalogue as a picker; the chosen goods item is appended. False when nothing
    // was chosen.
    bool btnAddTovarClick();
    // Removes the fabric of that row; false when no row is selected (row < 0 or beyond).
    bool btnDelTovarClick(int row);

    // The plate material of every segment (0: none).
    qint64 plateId() const { return m_plate.id; }
    QString plateName() const { return m_plate.name; }
    bool btnSelMatPLClick(); // the goods catalogue as a picker
    void btnDelMatPLClick(); // no plate

    // "Выполнить": checks the answers; false (the dialog stays) after the message of the first
    // one that fails: a missing fabric, count or height; a count, then a height, that is not an
    // integer, zero, negative or too large; with the grid known, a height that leaves no whole
    // step per fabric or a part of a step over.
    bool btnOkClick();
    // The checked values (after btnOkClick returned true).
    int height() const { return m_height; }
    int lamellaCount() const { return m_lamellas; }

private:
    Prompter &m_prompter;
    QList<Material> m_materials;
    Material m_plate;
    int m_height = 0;
    int m_lamellas = 0;
    int m_widthGL = 0;
    int m_deltaY = 0;
};

// The refusals of a height the grid cannot hold (empty when it can): no whole step per fabric,
// or millimetres left below one step.
QString wizardHeightProblem(int height, int widthGL, int deltaY, int fabrics);

} // namespace vorlan
