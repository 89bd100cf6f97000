#pragma once
// Small things the game's windows do alike.

#include "platform/Picture.h"
#include "platform/Sound.h"

#include <QColor>
#include <QPixmap>

#include <functional>

class QPainter;
class QWidget;

namespace game {

// Plays a sound and returns once it has ended (a wait: the child's input is
// held or dropped meanwhile, see platform/WaitGate.h). A missing sound raises
// NilObjectException.
void PlayToEnd(const SoundRef& sound);

// Runs an event handler that Qt calls in the middle of its own work (a
// resize, a paint) so that no failure leaves it: a failure is raised again
// from the event loop, once the event is over, where the application's
// handling of unhandled failures shows it and the program goes on.
void RunGuarded(const std::function<void()>& handler);

// A resource picture, or nothing when its file cannot be had (a damaged
// installation): a control is then built without its picture.
Picture Fetch(Picture (*getter)());
QPixmap PixmapOf(Picture (*getter)());

// The colour of a label's or a field's text.
void SetTextColor(QWidget* widget, const QColor& color);

// A picture button's hover frame: a pen 10 pixels wide along the canvas's
// edges, inside it.
void DrawFrame(QPainter& g, const QWidget* canvas, const QColor& color);

} // namespace game
