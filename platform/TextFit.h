#pragma once
// Texts that must be read whole (the phrase a child copies, the game's end
// message) and that may not fit their control as they are: wider than it on
// a small screen, or with letters whose ink reaches beyond its top or bottom
// (the loops of a script g, j, p or f below a label only a little taller
// than the font's line). They are drawn at the largest size, up to the
// control's own text size, at which all of their ink fits, and moved up or
// down within the control so that it does. The control's font keeps its
// text size: only the drawing is smaller.

#include <QLineEdit>
#include <QRect>
#include <QString>

class QFont;

// Where a line's ink lies, at one pixel size, from the start of its baseline:
// left and right of the ink (left may be below 0, right beyond the advance,
// for letters that overhang), its top (negative: above the baseline) and its
// bottom, and the advance.
struct LineInk {
    qreal left = 0;
    qreal right = 0;
    qreal top = 0;
    qreal bottom = 0;
    qreal advance = 0;

    // The width the line takes when it is centred by its advance, as the
    // controls centre it: the advance, with room on both sides for the
    // larger overhang.
    qreal CentredWidth() const;
    qreal Height() const { return bottom - top; }
};

// The ink of text drawn in font at pixelSize. Its height always takes in the
// ascenders and descenders of the ordinary small letters (b, d, f, g, j...),
// so that the line sits at the same height whatever its letters, and a
// letter typed that the text lacks is not cut.
LineInk MeasureLineInk(QFont font, int pixelSize, const QString& text);

// The largest pixel size, at most font's own (never under 8), at which the
// text's ink fits a room of room's size when centred by its advance; an
// empty room height leaves the height out.
int FittingPixelSize(const QFont& font, const QString& text, QSize room);
// The same for the width alone.
int FittingPixelSize(const QFont& font, const QString& text, int width);

// How far to move a line down (positive) or up (negative), whole pixels,
// from the baseline it would have, so that its ink lies between top and
// bottom (the rows, both included); 0 when it does already. A line taller
// than the room is moved so that its ink ends at the room's bottom.
int InkShift(const LineInk& ink, qreal baseline, int top, int bottom);

// A text field that shows its text at a size that fits, whole. What must
// fit is its own text, or, once set with SetFitText, a longer text that its
// text is the start of (the phrase being typed): the size then stays the
// same while the text grows. A font set from outside gives the text size;
// the field draws with that font, smaller when the text would not fit, and
// moves its line up or down (through its text margins) so that the loops and
// tops of its letters stay inside its frame.
class FitLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FitLineEdit(QWidget* parent = nullptr);

    // The text to fit; empty: the field's own text.
    void SetFitText(const QString& text);
    // The text size set from outside, in pixels.
    int TextSize() const { return textSize_; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();
    // The rectangle its text is drawn and clipped in, before text margins.
    QRect TextRect() const;
    // The width its text has between the field's frame and margins.
    int TextWidth() const;

    QString fitText_;
    int textSize_ = 0;
    bool fitting_ = false;
};
