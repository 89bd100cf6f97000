#include "game/GameSupport.h"

#include "platform/Exceptions.h"
#include "platform/Wait.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

namespace game {

void PlayToEnd(const SoundRef& sound)
{
    sound->Play();
    WaitWhilePlaying(sound);
}

Picture Fetch(Picture (*getter)())
{
    try {
        return getter();
    } catch (const RuntimeException&) {
        return {};
    }
}

QPixmap PixmapOf(Picture (*getter)())
{
    return Fetch(getter).Pixmap();
}

void SetTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void DrawFrame(QPainter& g, const QWidget* canvas, const QColor& color)
{
    QPen pen(color);
    pen.setWidth(10);
    pen.setJoinStyle(Qt::MiterJoin);
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    g.drawRect(QRectF(5, 5, canvas->width() - 10, canvas->height() - 10));
}

} // namespace game
