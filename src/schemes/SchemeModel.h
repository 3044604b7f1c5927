#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace vorlan {

class Connection;
class DataServices;

// Segment kinds of t_PIn1_MF_Tab.type_seg.
enum SegmentType { SegVertical = 0, SegHorizontal = 1 };

// The system colour of an empty segment: the window colour constant as the host's graphics
// library stores it (0xFF000005 as a signed 32-bit value).
constexpr qint64 kClWindow = -16777211;
// The colour a material is drawn with when it has no row in t_PIn1_MatToColor (also no
// material at all): the window's colour, not black, which is a colour a row may hold.
constexpr qint64 kNoColor = kClWindow;

// The scheme header, one row of t_PIn1_MF.
struct SchemeHeader
{
    qint64 ID = 0;
    qint64 kod = 0;
    QString name;
    qint64 type_mf = 0; // 0 a catalogue scheme, otherwise the owning order's ID
    int delta_VL = 20;
    int width_VL = 100;
    int delta_GL = 10;
    int width_GL = 100;
    int SizeShowV = 0;
    int SizeShowM = 0;
    int SizeShowN = 0;
    int SizeLR_G = 0;
    double koef_PL = 20;
    double koef_Cena = 1;
    double koef_EI = 0.001;
    QString koment;
    int mode_rs = 0; // 0 "По документу", 1 "Доп. схема №1"
    qint64 id_TypeCena = 0;
    QString NameTC; // name of the price type, read with the header
    qint64 NumSRC = 0;
    QString DopUSLCena;
    int roundCena = 0;

    bool operator==(const SchemeHeader &) const = default;
};

// One segment: its length in grid steps, its fabric and its plate with their colours and names.
// The rectangles are the drawing's (worked out by the layout, not stored).
struct TYacheika
{
    int count_delta = 0;
    qint64 id_mat_lam = 0;
    qint64 ColorLam = kNoColor;
    QString MatLam;
    QRect RectSeg;
    qint64 id_mat_pls = 0;
    qint64 ColorPLS = kNoColor;
    QString MatPLS;
    QRect RectPL;
};

// Lamella and segment numbers a stored scheme may use; rows beyond are not loaded.
constexpr qint64 kMaxSchemeIndex = 4096;

// One vertical lamella, top segment first; an empty one is a gap.
using TArYacheika = QList<TYacheika>;

// A whole scheme as the editor holds it: the header, the horizontal lamella (left segment
// first) and the vertical lamellas (left first).
struct SchemeModel
{
    SchemeHeader header;
    QList<TYacheika> CellsGL;
    QList<TArYacheika> CellsVL;

    // A new scheme: the proposed parameters, one empty horizontal segment of 100 steps and no
    // vertical lamellas.
    static SchemeModel newScheme();
};

// Removes the segments that have no length left (0 steps or fewer), each with its plate; the
// segments after one move up a place. A vertical lamella that loses its last segment this way is
// removed with it, as deleting its only segment does; the horizontal lamella keeps its only
// segment, at one step at least. The selected segment (lamella and segment, or for the
// horizontal lamella *selLam the segment's index), when given, follows its new place, or
// becomes -1/-1 when it was removed. True when anything changed.
bool removeCollapsedSegments(SchemeModel &scheme, int *selLam = nullptr, int *selSeg = nullptr,
                             bool selIsGL = false);

// Reads a stored scheme: the header with the name of its price type, the horizontal lamella
// (kept as newScheme() gives it when the scheme has no horizontal segment) and the vertical
// lamellas, a missing lamella number coming back as an empty lamella (numbers from
// kMaxSchemeIndex on are skipped). Segments of no length an older editor left behind are not
// taken: the segments below move up, and a lamella of nothing else is an empty one. Nothing when no
// header row has that ID.
std::optional<SchemeModel> loadScheme(Connection &db, qint64 id);

// Writes a scheme: a header with an ID above 0 is updated (its code and owner stay), any other
// is inserted with the next scheme code as a catalogue scheme; the segments are replaced, empty
// lamellas and segments of no length writing no rows (the others numbered without gaps); the action
// is logged (623). One transaction. Returns the scheme's ID and sets header.ID and header.kod.
qint64 saveScheme(DataServices &services, SchemeModel &scheme);

} // namespace vorlan
