#include "platform/Label.h"

#include "platform/TextFit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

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

void Label::SetShrinkToFit(bool shrink)
{
    shrinkToFit_ = shrink;
    update();
}

void Label::SetFitText(const QString& text)
{
    fitText_ = text;
    update();
}

void Label::paintEvent(QPaintEvent* event)
{
    const QString text = this->text();
    const QRect contents = contentsRect();
    if (!shrinkToFit_ || text.isEmpty() || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    const int size = FittingPixelSize(font(), fitText_.isEmpty() ? text : fitText_, contents.width());
    if (size == font().pixelSize()) {
        QLabel::paintEvent(event);
        return;
    }
    QFont smaller = font();
    smaller.setPixelSize(size);
    QPainter painter(this);
    painter.setFont(smaller);
    style()->drawItemText(&painter, contents, int(alignment()), palette(), isEnabled(), text, foregroundRole());
}
