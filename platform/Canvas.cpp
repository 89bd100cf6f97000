#include "platform/Canvas.h"

#include <QMouseEvent>
#include <QPainter>

Canvas::Canvas(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::SetBackdrop(const QPixmap& backdrop)
{
    backdrop_ = backdrop;
    update();
}

void Canvas::Invalidate(bool)
{
    update();
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!backdrop_.isNull())
        painter.drawPixmap(0, 0, backdrop_);
    if (Paint)
        Paint(painter);
}

void Canvas::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (MouseEnter)
        MouseEnter();
}

void Canvas::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (MouseExit)
        MouseExit();
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    // Taken either way: a click on a canvas does not reach the window below.
    event->accept();
    if (MouseDown && event->button() == Qt::LeftButton)
        MouseDown(int(event->position().x()), int(event->position().y()));
}
