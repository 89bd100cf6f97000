#include "platform/Label.h"

#include <QMouseEvent>

Label::Label(QWidget* parent)
    : QLabel(parent)
{
}

void Label::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    if (MouseEnter)
        MouseEnter();
}

void Label::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (MouseExit)
        MouseExit();
}

void Label::mousePressEvent(QMouseEvent* event)
{
    if (!MouseDown) {
        QLabel::mousePressEvent(event);
        return;
    }
    event->accept();
    if (event->button() == Qt::LeftButton)
        MouseDown(int(event->position().x()), int(event->position().y()));
}
