/*
 * Paints fixed icon drawings chosen by id. PaintDrawing lays out "go-sign" in the picture's own
 * pixels. Every other id is drawn in 128 x 128 units, scaled uniformly and centred in the picture.
 * Most shapes follow the same order: a Shadow copy, then a gradient fill with an outline, then
 * highlights. CheckedFontFamily makes sure a requested font really resolves, and the two drawings
 * with text use it.
 */
#include "drawings.h"

#include "manifest.h"

#include <QFont>
#include <QFontInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// Builds an opaque QColor from a 0xRRGGBB integer.
QColor Rgb(unsigned rgb) { return QColor::fromRgb(rgb); }

QFont Bold(const QString& family, double pixels)
{
    QFont font(family);
    // Pixel sizes are rounded and never below 1. Hinting is turned off so the glyph outlines
    // follow the scaled painter.
    font.setPixelSize(std::max(1, qRound(pixels)));
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// A soft shadow: the shape drawn a little lower and to the right.
void Shadow(QPainter& p, const QPainterPath& shape, QPointF offset = {3, 4})
{
    // Leaves the pen off and the brush set to the shadow colour, so each caller sets its own pen
    // and brush afterwards.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 55));
    p.drawPath(shape.translated(offset));
}

// A right-pointing block arrow: the shaft spans x 14 to 64 and y 48 to 80, and the head reaches
// its tip at (116, 64). Two white strokes along the upper edges act as highlights.
void Arrow(QPainter& p)
{
    QPainterPath arrow;
    arrow.moveTo(14, 48);
    arrow.lineTo(64, 48);
    arrow.lineTo(64, 20);
    arrow.lineTo(116, 64);
    arrow.lineTo(64, 108);
    arrow.lineTo(64, 80);
    arrow.lineTo(14, 80);
    arrow.closeSubpath();
    Shadow(p, arrow);
    QLinearGradient fill(0, 20, 0, 108);
    fill.setColorAt(0, Rgb(0xFFBE5C));
    fill.setColorAt(0.5, Rgb(0xFF8A1F));
    fill.setColorAt(1, Rgb(0xF06B00));
    p.setPen(QPen(Rgb(0xB84E00), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(arrow);
    p.setPen(QPen(QColor(255, 255, 255, 150), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 54), QPointF(60, 54));
    p.drawLine(QPointF(70, 32), QPointF(96, 54));
}

// An arrow head at the end of an arc, pointing along the arc's direction.
void ArcHead(QPainter& p, QPointF c, double r, double angleDegrees, bool clockwise, double size,
             const QColor& colour)
{
    // The angle counts counter-clockwise from +x. Screen y grows downward, hence the minus on the
    // sine term.
    const double a = angleDegrees * M_PI / 180.0;
    const QPointF tip(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
    // tangent of the arc at that point, in screen coordinates
    const double sign = clockwise ? -1.0 : 1.0;
    // For counter-clockwise travel on screen the direction is (-sin a, -cos a), the derivative of
    // the tip position; clockwise flips the sign. The triangle's point sits size ahead along the
    // tangent, and its base corners sit 0.85 size to either side along the normal, 0.2 size back.
    const QPointF tangent(-std::sin(a) * sign, -std::cos(a) * sign);
    const QPointF normal(std::cos(a), -std::sin(a));
    QPainterPath head;
    head.moveTo(tip + tangent * size);
    head.lineTo(tip + normal * size * 0.85 - tangent * size * 0.2);
    head.lineTo(tip - normal * size * 0.85 - tangent * size * 0.2);
    head.closeSubpath();
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPath(head);
}

// Body and cone are united so the outline is stroked once around the combined shape, not along the
// seam between them.
void Speaker(QPainter& p, QPointF at, double scale, const QColor& colour)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(at.x(), at.y() - 10 * scale, 14 * scale, 20 * scale), 3 * scale, 3 * scale);
    QPainterPath cone;
    cone.moveTo(at.x() + 10 * scale, at.y() - 10 * scale);
    cone.lineTo(at.x() + 30 * scale, at.y() - 26 * scale);
    cone.lineTo(at.x() + 30 * scale, at.y() + 26 * scale);
    cone.lineTo(at.x() + 10 * scale, at.y() + 10 * scale);
    cone.closeSubpath();
    p.setPen(QPen(colour.darker(140), 2.5 * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPath(body.united(cone));
}

// The two arcs cover 110 to 250 and 290 to 430 (that is, 70) degrees, leaving 40-degree gaps at
// top and bottom. Each ArcHead sits at the end angle of its counter-clockwise arc. Shadow arcs
// offset by (2, 3) are drawn first.
void Repeat(QPainter& p)
{
    const QColor blue = Rgb(0x2F7DE1);
    const QPointF c(64, 64);
    const double r = 44;
    p.setBrush(Qt::NoBrush);
    QPen ring(blue, 11, Qt::SolidLine, Qt::FlatCap);
    QPen shadow(QColor(0, 0, 0, 50), 11, Qt::SolidLine, Qt::FlatCap);
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.setPen(shadow);
    p.drawArc(box.translated(2, 3), 110 * 16, 140 * 16);
    p.drawArc(box.translated(2, 3), 290 * 16, 140 * 16);
    p.setPen(ring);
    p.drawArc(box, 110 * 16, 140 * 16);  // upper left to lower left, counter-clockwise
    p.drawArc(box, 290 * 16, 140 * 16);  // lower right to upper right
    ArcHead(p, c, r, 250, false, 15, blue);
    ArcHead(p, c, r, 70, false, 15, blue);
    // the loudspeaker in the middle says "hear it again"
    Speaker(p, QPointF(46, 64), 0.85, Rgb(0x35424F));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Rgb(0x35424F), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(62, 52, 24, 24), -50 * 16, 100 * 16);
    p.drawArc(QRectF(60, 44, 36, 40), -50 * 16, 100 * 16);
}

// Layers go back to front: frame, dark room, light on the floor, open leaf with panels and knob,
// then the exit arrow in front.
void Door(QPainter& p)
{
    // frame and the dark room behind the open door
    QPainterPath frame;
    frame.addRoundedRect(QRectF(22, 8, 64, 112), 4, 4);
    Shadow(p, frame);
    p.setPen(QPen(Rgb(0x5A3A1E), 3));
    p.setBrush(Rgb(0x8B5A2B));
    p.drawPath(frame);
    QLinearGradient inside(0, 14, 0, 116);
    inside.setColorAt(0, Rgb(0x2B3550));
    inside.setColorAt(1, Rgb(0x4E6A8F));
    p.setPen(Qt::NoPen);
    p.setBrush(inside);
    p.drawRect(QRectF(30, 16, 48, 102));
    // light falling on the floor through the door
    p.setBrush(QColor(255, 236, 160, 200));
    QPainterPath light;
    light.moveTo(30, 118);
    light.lineTo(78, 118);
    light.lineTo(70, 96);
    light.lineTo(38, 96);
    light.closeSubpath();
    p.drawPath(light);
    // the door leaf, swung open towards us
    QPainterPath leaf;
    // The free edge of the leaf spans y 26 to 124, beyond the frame's bottom at 120, while the
    // hinge side stays at 16 to 118. That reads as the door swung towards the viewer.
    leaf.moveTo(30, 16);
    leaf.lineTo(56, 26);
    leaf.lineTo(56, 124);
    leaf.lineTo(30, 118);
    leaf.closeSubpath();
    QLinearGradient wood(30, 0, 56, 0);
    wood.setColorAt(0, Rgb(0xC98B4E));
    wood.setColorAt(1, Rgb(0xE6AE6C));
    p.setPen(QPen(Rgb(0x6B4423), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(wood);
    p.drawPath(leaf);
    p.setPen(QPen(Rgb(0x9C6B3A), 1.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath panel;
    panel.moveTo(35, 28);
    panel.lineTo(51, 34);
    panel.lineTo(51, 66);
    panel.lineTo(35, 62);
    panel.closeSubpath();
    p.drawPath(panel);
    // The second panel is the first one moved 42 units down.
    p.drawPath(panel.translated(0, 42));
    p.setPen(QPen(Rgb(0x7A5A00), 1));
    p.setBrush(Rgb(0xFFD43B));
    p.drawEllipse(QPointF(51, 76), 3.2, 3.8);
    // the way out
    QPainterPath arrow;
    arrow.moveTo(66, 58);
    arrow.lineTo(96, 58);
    arrow.lineTo(96, 44);
    arrow.lineTo(122, 68);
    arrow.lineTo(96, 92);
    arrow.lineTo(96, 78);
    arrow.lineTo(66, 78);
    arrow.closeSubpath();
    Shadow(p, arrow, {2, 3});
    QLinearGradient green(0, 44, 0, 92);
    green.setColorAt(0, Rgb(0x6FE07A));
    green.setColorAt(1, Rgb(0x25A73A));
    p.setPen(QPen(Rgb(0x17762A), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(green);
    p.drawPath(arrow);
}

void Replay(QPainter& p)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(64, 64), 58, 58);
    Shadow(p, disc);
    QRadialGradient fill(QPointF(48, 44), 80);
    fill.setColorAt(0, Rgb(0x7BE38A));
    fill.setColorAt(1, Rgb(0x24A33F));
    p.setPen(QPen(Rgb(0x1B7A30), 3));
    p.setBrush(fill);
    p.drawPath(disc);
    // a round arrow around a "play" triangle: play once more
    const QPointF c(64, 64);
    const double r = 38;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
    // The arc starts at 120 degrees and runs 285 degrees counter-clockwise, so it ends at 405,
    // which is 45 degrees. That is where the head is placed.
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 120 * 16, 285 * 16);
    ArcHead(p, c, r, 45, false, 13, Qt::white);
    QPainterPath play;
    play.moveTo(54, 46);
    play.lineTo(82, 64);
    play.lineTo(54, 82);
    play.closeSubpath();
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(play);
}

// Builds all teeth as one closed polyline. Each tooth uses four points: two on the inner radius at
// plus or minus a quarter step, and two on the outer radius at plus or minus 0.15 step. With 10
// teeth, step is 36 degrees, each tooth top spans 10.8 degrees and its base 18. The bore is then
// subtracted, and teeth must be positive.
QPainterPath Gear(QPointF c, double outer, double inner, double hole, int teeth, double phase)
{
    QPainterPath gear;
    const double step = 2 * M_PI / teeth;
    for (int i = 0; i < teeth; ++i) {
        const double a = phase + i * step;
        const double pts[][2] = {{a - step * 0.25, inner}, {a - step * 0.15, outer},
                                 {a + step * 0.15, outer}, {a + step * 0.25, inner}};
        for (int k = 0; k < 4; ++k) {
            const QPointF pt(c.x() + std::cos(pts[k][0]) * pts[k][1], c.y() + std::sin(pts[k][0]) * pts[k][1]);
            (i == 0 && k == 0) ? gear.moveTo(pt) : gear.lineTo(pt);
        }
    }
    gear.closeSubpath();
    QPainterPath bore;
    bore.addEllipse(c, hole, hole);
    return gear.subtracted(bore);
}

void Gears(QPainter& p)
{
    const QPainterPath big = Gear(QPointF(50, 54), 44, 34, 12, 10, 0.1);
    const QPainterPath small = Gear(QPointF(96, 94), 28, 20, 7, 8, 0.35);
    // The union casts one shadow where the two gears overlap. The small gear is drawn after the
    // big one, so it lies on top.
    Shadow(p, big.united(small));
    QLinearGradient steel(0, 10, 0, 100);
    steel.setColorAt(0, Rgb(0x9DB3CC));
    steel.setColorAt(1, Rgb(0x56708F));
    p.setPen(QPen(Rgb(0x344A63), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(steel);
    p.drawPath(big);
    QLinearGradient brass(0, 66, 0, 122);
    brass.setColorAt(0, Rgb(0xFFC95C));
    brass.setColorAt(1, Rgb(0xE48A1E));
    p.setPen(QPen(Rgb(0x9A5A0E), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(brass);
    p.drawPath(small);
    p.setPen(QPen(QColor(255, 255, 255, 120), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(50, 54), 22, 22);
}

void LoudSpeaker(QPainter& p, bool on)
{
    // The body is blue when on and grey when muted. Three arcs of plus or minus 55 degrees,
    // growing outward from x 58, show sound for the on state.
    const QColor body = on ? Rgb(0x2F6FD6) : Rgb(0x7D8896);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(14, 46, 26, 36), 5, 5);
    QPainterPath cone;
    cone.moveTo(34, 46);
    cone.lineTo(66, 18);
    cone.lineTo(66, 110);
    cone.lineTo(34, 82);
    cone.closeSubpath();
    shape = shape.united(cone);
    Shadow(p, shape);
    QLinearGradient fill(0, 18, 0, 110);
    fill.setColorAt(0, body.lighter(135));
    fill.setColorAt(1, body);
    p.setPen(QPen(body.darker(150), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(shape);
    if (on) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Rgb(0x2F6FD6), 7, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(58, 44, 28, 40), -55 * 16, 110 * 16);
        p.drawArc(QRectF(56, 28, 50, 72), -55 * 16, 110 * 16);
        p.drawArc(QRectF(54, 12, 70, 104), -55 * 16, 110 * 16);
    } else {
        // muted: a red cross where the sound waves would be
        p.setPen(QPen(Rgb(0xE0302A), 11, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(80, 46), QPointF(114, 82));
        p.drawLine(QPointF(114, 46), QPointF(80, 82));
    }
}

void ErrorMark(QPainter& p)
{
    // Light on purpose: the game draws the wrong character in the middle.
    p.setBrush(Qt::NoBrush);
    // A ring of radius 57 around the centre, plus four small crosses with 6-unit arms, one in each
    // corner.
    p.setPen(QPen(Rgb(0xF7B9B9), 7));
    p.drawEllipse(QPointF(64, 64), 57, 57);
    p.setPen(QPen(Rgb(0xF29A9A), 5, Qt::SolidLine, Qt::RoundCap));
    const QPointF corners[] = {{11, 11}, {117, 11}, {11, 117}, {117, 117}};
    for (QPointF c : corners) {
        p.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
        p.drawLine(c + QPointF(6, -6), c + QPointF(-6, 6));
    }
}

void GoSign(QPainter& p, QSizeF size, const QString& where)
{
    // The plate takes 88% by 84% of the picture, its corners round at 28% of its height, and the
    // text is 62% of its height. For 200 x 80, the plate is 176 x 67.2 and the font is 42 px. A
    // dark copy of the text offset by (2, 3) is drawn before the white text.
    const QRectF sign(size.width() * 0.05, size.height() * 0.06, size.width() * 0.88, size.height() * 0.84);
    QPainterPath plate;
    plate.addRoundedRect(sign, sign.height() * 0.28, sign.height() * 0.28);
    Shadow(p, plate);
    QLinearGradient fill(0, sign.top(), 0, sign.bottom());
    fill.setColorAt(0, Rgb(0x6EE27B));
    fill.setColorAt(1, Rgb(0x1E9E35));
    p.setPen(QPen(Rgb(0x14702A), 4));
    p.setBrush(fill);
    p.drawPath(plate);
    p.setPen(QPen(QColor(255, 255, 255, 110), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(sign.adjusted(6, 6, -6, -6), sign.height() * 0.22, sign.height() * 0.22);
    const QFont font = Bold(CheckedFontFamily("Liberation Sans", where), sign.height() * 0.62);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 70));
    p.drawText(sign.translated(2, 3), Qt::AlignCenter, "Go");
    p.setPen(Qt::white);
    p.drawText(sign, Qt::AlignCenter, "Go");
}

void Keyboard(QPainter& p, const QString& where)
{
    // the keyboard, smiling
    QPainterPath body;
    body.addRoundedRect(QRectF(6, 34, 116, 82), 14, 14);
    Shadow(p, body);
    QLinearGradient fill(0, 34, 0, 116);
    fill.setColorAt(0, Rgb(0x5CC6F2));
    fill.setColorAt(1, Rgb(0x2C8FC9));
    p.setPen(QPen(Rgb(0x1B5E86), 3));
    p.setBrush(fill);
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(22, 50), 6.5, 7.5);
    p.drawEllipse(QPointF(106, 50), 6.5, 7.5);
    p.setBrush(Rgb(0x1F2A36));
    p.drawEllipse(QPointF(23, 51), 3.4, 4);
    p.drawEllipse(QPointF(105, 51), 3.4, 4);
    p.setBrush(QColor(255, 120, 140, 150));
    p.drawEllipse(QPointF(16, 64), 5, 3);
    p.drawEllipse(QPointF(112, 64), 5, 3);
    p.setPen(QPen(Rgb(0x1F2A36), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(50, 92, 28, 16), 200 * 16, 140 * 16);
    // three rows of keys
    p.setPen(QPen(Rgb(0x9BB2C4), 1));
    p.setBrush(Rgb(0xF4F8FB));
    // Row 0 places 7 keys from x 32 to 89.6. Row 1 shifts by half a key, so its seventh key at
    // 94.4 passes 92 and is skipped, leaving 6. A wide bar follows below.
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 7; ++k) {
            const double x = 32 + k * 9.6 + (row ? 4.8 : 0);
            if (x > 92)
                continue;
            p.drawRoundedRect(QRectF(x, 68 + row * 10, 8, 8), 1.5, 1.5);
        }
    p.drawRoundedRect(QRectF(44, 88, 40, 6), 2, 2);
    // the big key with its letter, popping out of the top
    QPainterPath key;
    // The big key is drawn last, so it overlaps the top edge of the keyboard body.
    key.addRoundedRect(QRectF(40, 6, 48, 48), 9, 9);
    Shadow(p, key, {2, 3});
    QLinearGradient cap(0, 6, 0, 54);
    cap.setColorAt(0, Qt::white);
    cap.setColorAt(1, Rgb(0xDDE6EE));
    p.setPen(QPen(Rgb(0x5F7A91), 2.5));
    p.setBrush(cap);
    p.drawPath(key);
    p.setFont(Bold(CheckedFontFamily("Liberation Sans", where), 38));
    p.setPen(Rgb(0xE8382F));
    p.drawText(QRectF(40, 6, 48, 46), Qt::AlignCenter, "A");
}

} // namespace

QString CheckedFontFamily(const QString& family, const QString& where)
{
    // QFontInfo reports the family actually matched. Any substitute makes the names differ, and
    // the error names where it was needed.
    if (QFontInfo(QFont(family)).family() != family)
        throw ToolError(where + ": font \"" + family + "\" not found (install the Debian package fonts-liberation2)");
    return family;
}

void PaintDrawing(QPainter& p, QSize size, const QString& id, const QString& where)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (id == "go-sign") {
        GoSign(p, size, where);
        p.restore();
        return;
    }
    // square drawings: the 128-unit grid fitted and centred in the picture
    const double scale = std::min(size.width(), size.height()) / 128.0;
    p.translate((size.width() - 128 * scale) / 2, (size.height() - 128 * scale) / 2);
    p.scale(scale, scale);
    if (id == "arrow")
        Arrow(p);
    else if (id == "repeat")
        Repeat(p);
    else if (id == "door")
        Door(p);
    else if (id == "replay")
        Replay(p);
    else if (id == "gears")
        Gears(p);
    else if (id == "speaker-on")
        LoudSpeaker(p, true);
    else if (id == "speaker-off")
        LoudSpeaker(p, false);
    else if (id == "error-mark")
        ErrorMark(p);
    else if (id == "keyboard")
        Keyboard(p, where);
    else {
        // The painter is restored before throwing so the caller's save stack stays balanced.
        p.restore();
        throw ToolError(where + ": unknown drawing \"" + id + "\"");
    }
    p.restore();
}
