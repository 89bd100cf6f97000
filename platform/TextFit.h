#pragma once
// Texts that must be read whole (the phrase a child copies, the game's end
// message) and that may be wider than their control on a small screen: they
// are drawn at the largest size, up to the control's own text size, at which
// they fit its width. The control's font keeps its text size: only the
// drawing is smaller.

#include <QLineEdit>
#include <QString>

class QFont;

// The largest pixel size, at most font's own, at which text drawn in font
// is no wider than width pixels (never under 8).
int FittingPixelSize(const QFont& font, const QString& text, int width);

// A text field that shows its text at a size that fits. What must fit is its
// own text, or, once set with SetFitText, a longer text that its text is the
// start of (the phrase being typed): the size then stays the same while the
// text grows. A font set from outside gives the text size; the field draws
// with that font, smaller when the text would not fit.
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
    // The width its text has between the field's frame and margins.
    int TextWidth() const;

    QString fitText_;
    int textSize_ = 0;
    bool fitting_ = false;
};
