#pragma once
// The framework's label: a line of text that hands its MouseEnter, MouseExit
// and MouseDown events to the handlers its owner sets (most labels have
// none), may draw a text that would not show whole smaller, and may show a
// blank as a mark.

#include <QLabel>
#include <functional>

class QPainter;

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    std::function<void()> MouseEnter;
    std::function<void()> MouseExit;
    std::function<bool(int x, int y)> MouseDown;

    // A text that would not show whole in the label, too wide for it or
    // with letters reaching beyond its top or bottom, is drawn smaller and
    // moved up or down, so that all of its ink shows (platform/TextFit.h);
    // the label's font keeps its size.
    void SetShrinkToFit(bool shrink);
    // The text whose size is drawn, when it is not the label's own: a text
    // shown a character at a time keeps the size of the whole. Empty: the
    // label's own text.
    void SetFitText(const QString& text);
    const QString& FitText() const { return fitText_; }
    // The pixel size its text is drawn at: the font's, or the smaller one
    // that shows it whole.
    int DrawnPixelSize() const;

    // A text that is one blank (the space) is drawn as an open box, so that
    // a blank asked for is seen. The text stays the blank.
    void SetMarksBlank(bool marks);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // How a text shrunk to fit is drawn: its pixel size, and how far its
    // line is moved down (positive) or up from where the label centres it.
    struct Fit {
        int size = 0;
        int shift = 0;
    };
    // Whether its text is drawn by the fitting (a text of its own, no
    // picture, no blank mark).
    bool DrawsFitted() const;
    Fit Fitted() const;

    bool shrinkToFit_ = false;
    bool marksBlank_ = false;
    QString fitText_;
};

// The open box that stands for a blank (the shape of U+2423, which neither
// face of the game has), drawn in the painter's pen colour with about the
// weight of the strokes of font: wider than its small n, its sides more than
// half as high as its small x (and a quarter of the size, for a script
// face's small x), standing on the baseline at baselineY, centred on
// centreX.
void DrawBlankMark(QPainter& painter, const QFont& font, qreal centreX, qreal baselineY);
