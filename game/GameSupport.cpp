/*
 * Helpers the game's windows share. RunGuarded catches any failure of a handler and posts it,
 * wrapped in a FailureEvent, to one FailureRaiser object made on first use; that object's event()
 * rethrows it when the event loop delivers the event, after Qt's resize or paint work is over.
 * PlayToEnd plays a sound and then waits on it. Fetch and PixmapOf turn a RuntimeException from a
 * picture getter into an empty picture. The last two helpers set a widget's text colour and paint
 * a hover frame.
 */
#include "game/GameSupport.h"

#include "platform/Exceptions.h"
#include "platform/Wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

#include <exception>

namespace game {

namespace {
// A failure caught in an event handler, raised again when its event comes.
class FailureEvent : public QEvent {
public:
    explicit FailureEvent(std::exception_ptr failure)
        : QEvent(Type())
        , failure_(std::move(failure))
    {
    }
    static QEvent::Type Type()
    {
        // The type is registered once, on the first call, so every FailureEvent and the check in
        // FailureRaiser::event compare against the same value.
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    std::exception_ptr failure_;
};

class FailureRaiser : public QObject {
public:
    bool event(QEvent* event) override
    {
        // Only failure events are rethrown here; every other event goes to QObject's normal
        // handling.
        if (event->type() == FailureEvent::Type())
            std::rethrow_exception(static_cast<FailureEvent*>(event)->failure_);
        return QObject::event(event);
    }
};

FailureRaiser* Raiser()
{
    // Made on first use with no parent, so every posted failure has the same receiver.
    static FailureRaiser* raiser = new FailureRaiser;
    return raiser;
}
} // namespace

void RunGuarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        // postEvent takes ownership of the event; the exception leaves the event loop later, not
        // the caller of RunGuarded.
        QCoreApplication::postEvent(Raiser(), new FailureEvent(std::current_exception()));
    }
}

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
    // The 10-pixel pen is centred on the rectangle's edges, so a 5-pixel inset keeps the whole
    // stroke inside: on a 128×128 canvas the edges lie at 5 and 123, and the stroke covers 0 to
    // 128.
    g.drawRect(QRectF(5, 5, canvas->width() - 10, canvas->height() - 10));
}

} // namespace game
