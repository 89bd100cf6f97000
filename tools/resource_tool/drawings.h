#pragma once

#include <QSize>
#include <QString>

class QPainter;

// Draws one of the hand-made pictures (buttons, signs, icon) over the
// backdrop. ids: arrow, repeat, door, replay, gears, speaker-on, speaker-off,
// error-mark, go-sign, keyboard. The square ones are designed on a 128 x 128
// grid and scaled to the picture. Throws ToolError for an unknown id.
void PaintDrawing(QPainter& painter, QSize size, const QString& id, const QString& where);

// The font the tool writes letters with ("Liberation Sans", bold): the
// metric twin of the game's own print letters. Throws ToolError when missing.
QString CheckedFontFamily(const QString& family, const QString& where);
