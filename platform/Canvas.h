#pragma once
// The framework's drawing area: it shows a backdrop picture at its top-left
// corner, at the picture's own size, over its parent's background (a canvas
// has no background of its own), and hands its Paint, MouseEnter, MouseExit
// and MouseDown events to the handlers its owner sets.

#include <QPixmap>
#include <QWidget>
#include <functional>

class QPainter;

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    // The backdrop; a null pixmap shows nothing. Drawing into Backdrop()
    // shows once the canvas is invalidated.
    const QPixmap& Backdrop() const { return backdrop_; }
    QPixmap& Backdrop() { return backdrop_; }
    void SetBackdrop(const QPixmap& backdrop);

    // Asks for a repaint (the backdrop, then the Paint handler).
    void Invalidate(bool eraseBackground = true);

    // Handlers; an empty one is no handler. MouseDown gets the click's
    // position in the canvas; its answer (always false in this program)
    // says whether the canvas keeps the mouse for the release.
    std::function<void(QPainter& g)> Paint;
    std::function<void()> MouseEnter;
    std::function<void()> MouseExit;
    std::function<bool(int x, int y)> MouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPixmap backdrop_;
};
