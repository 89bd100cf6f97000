#pragma once

#include <QImage>
#include <QPointF>
#include <QString>

class QPainter;

// The colour emoji come from the "Noto Color Emoji" font, a bitmap font: each
// glyph is drawn once at the font's own bitmap size, cropped to its visible
// pixels and then scaled smoothly to the size a picture asks for.

// "1F9B8+200D+2640+FE0F" -> the emoji text. Throws ToolError on bad hex.
QString EmojiFromCodePoints(const QString& recipe, const QString& where);

// The emoji as one cropped glyph image (premultiplied ARGB). Throws ToolError
// when the font is missing or does not draw the text as a single glyph of its
// own (an unknown code point or sequence would otherwise fall back silently to
// another font or split into several glyphs).
QImage EmojiGlyph(const QString& emoji, const QString& where);

// Draws the emoji with its larger side `size` pixels long, centred on centre,
// mirrored left-right when asked.
void DrawEmoji(QPainter& painter, const QString& emoji, QPointF centre, double size,
               bool mirrored, const QString& where);
