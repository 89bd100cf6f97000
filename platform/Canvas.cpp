#include "platform/Canvas.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

namespace {
// A canvas that takes clicks is a button to screen readers and GUI tests;
// one that only shows a picture is a picture. (Its handlers are set after it
// is made, and the interface may be asked for before: it looks each time.)
class CanvasAccessible : public QAccessibleWidget {
public:
    explicit CanvasAccessible(Canvas* canvas)
        : QAccessibleWidget(canvas, QAccessible::Graphic)
    {
    }
    QAccessible::Role role() const override
    {
        return static_cast<Canvas*>(widget())->MouseDown ? QAccessible::Button : QAccessible::Graphic;
    }
};

QAccessibleInterface* CanvasAccessibleFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("Canvas") || !object || !object->isWidgetType())
        return nullptr;
    return new CanvasAccessible(static_cast<Canvas*>(object));
}
} // namespace

Canvas::Canvas(QWidget* parent)
    : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(CanvasAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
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
