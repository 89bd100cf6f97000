#include "game/GameSupport.h"

#include "platform/Exceptions.h"
#include "platform/Wait.h"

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

} // namespace game
