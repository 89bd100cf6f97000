#pragma once
// The sizing arithmetic of the numeric-entry controls, apart from their
// widgets: the self-sizing label's width, the numeric field's size, and how
// the combined entry places its caption, field and arrows. Every term d / 2
// is worked out in real arithmetic, added to the whole number before it, and
// the sum truncated to Int32 (ToInt32), the same everywhere.

#include <QPoint>
#include <QSize>
#include <QtGlobal>

// STText: the label's width for a text of the measured string width in a
// font of the given text height; bold text gets 0.3 times the height more
// (a string 100 wide, bold, 15 high: 104.5, so 104).
qint32 MeasuredLabelWidth(double stringWidth, qint32 textHeight, bool bold);

// CEditNum's Resize: the margin (never below 5), the field's height (1.5
// times the text height) and the container around the field.
struct EditNumGeometry {
    qint32 margin = 0;
    qint32 fieldHeight = 0;
    QSize container;
};
EditNumGeometry EditNumResize(qint32 margin, qint32 width, qint32 textHeight);

namespace combi {

// The sizes of the three children of CombiEditNumStd at the time of a layout.
struct Sizes {
    QSize caption; // Lw x Lh
    QSize field;   // Fw x Fh
    QSize arrows;  // Aw x Ah
};

// Where the children stand (relative to the container) and its size.
struct Places {
    QPoint caption;
    QPoint field;
    QPoint arrows;
    QSize container;
};

// Places the children for the arrangement dispoLeg (0 caption above, 1 left
// of the field, 2 right of it, 3 below) and dispoArrow (with 0 and 3: 0
// arrows right of the field, 1 left of it) inside margin; starts from the
// current places and changes only what the arrangement sets (a dispoLeg
// outside 0 to 3 changes nothing; a dispoArrow other than 0 or 1 leaves every
// Left and the width). Sizes never change.
Places Dispose(qint32 dispoLeg, qint32 dispoArrow, qint32 margin, const Sizes& sizes, Places current);

// The vertical placement of a one-row arrangement: the tallest child (the
// caption before the field before the arrows on a tie) at margin + 1, the
// others centred on it; the container's height from the tallest.
Places AjusteHeight(qint32 margin, const Sizes& sizes, Places current);

} // namespace combi
