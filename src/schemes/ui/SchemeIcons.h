#pragma once

#include <QIcon>

namespace vorlan {

// The glyphs of the scheme editor's tool bars, painted so that they stay sharp at any scale.
enum class SchemeGlyph {
    Save,         // a diskette
    SaveAs,       // a diskette with a plus
    Print,        // a printer
    SavePicture,  // a picture with an arrow into a file
    Close,        // a door with an arrow out
    NewScheme,    // a blind of several fabrics with a magic star
    SplitSegment, // a segment cut in two by a dashed line
    DelSegment,   // a segment crossed out
    AddLamella,   // a lamella with a plus
    DelLamella,   // a lamella with a minus
    ZoomIn,       // a magnifier with a plus
    ZoomOut,      // a magnifier with a minus
    ZoomAll,      // a frame with four corner arrows
    Proportions,  // a square with arrows along both axes
    Panel,        // a window with a side panel
    Refresh,      // a turning arrow
    Values,       // a segment with a number on it
    Plates,       // segments with joining bands
    Colour,       // three colour drops
    Mirror,       // a figure and its mirror image about a dashed axis
    Shift,        // a figure repeated beside itself
    Line,         // a straight line through two points
    Curve,        // a curve through its points
    Finish,       // a tick
    Pick,         // three dots: choose from the catalogue
    FitSize,      // a blind with arrows pulling its corners in
};

// The icon of a glyph for tool buttons, in the usual sizes and a greyed form when disabled.
QIcon schemeIcon(SchemeGlyph glyph);

} // namespace vorlan
