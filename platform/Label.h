#pragma once
// The framework's label: a line of text that hands its MouseEnter, MouseExit
// and MouseDown events to the handlers its owner sets (most labels have
// none), and may draw a text that would not show whole smaller.

#include <QLabel>
#include <functional>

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

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool shrinkToFit_ = false;
    QString fitText_;
};

