#pragma once
// Small things the game's windows do alike.

#include "platform/Picture.h"
#include "platform/Sound.h"

#include <QColor>
#include <QPixmap>

class QPainter;
class QWidget;

namespace game {

// Plays a sound and returns once it has ended (a wait: the child's input is
// held or dropped meanwhile, see platform/WaitGate.h). A missing sound raises
// NilObjectException.
void PlayToEnd(const SoundRef& sound);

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
