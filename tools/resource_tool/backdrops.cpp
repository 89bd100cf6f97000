/*
 * Paints one of a fixed set of backdrop recipes over a whole picture. PaintBackdrop splits the
 * recipe on ':' and picks a branch: flat colour, gradient and badge read their colours with
 * ParseRgb, and each landscape stacks sky, sun or moon, clouds, hills and scattered details from
 * back to front. Every size comes from a Frame that holds the picture size and a detail scale, so
 * one recipe fits any picture. The scattered details take their positions, sizes and colours from
 * the caller's Rng, so the draws depend on the generator's state. The painter state is saved on
 * entry and restored on every exit, including the throw for an unknown recipe.
 */
#include "backdrops.h"

#include "manifest.h"
#include "rng.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// Picture width and height in pixels, plus s, which multiplies every fixed pixel size (radii, pen
// widths, lengths). PaintBackdrop sets s to the smaller of width/800 and height/640, so 400 x 640
// gives min(0.5, 1.0) = 0.5 and every detail is half size.
struct Frame {
    double w;
    double h;
    double s; // scale of details: 1 at 800 x 640
};

// Builds an opaque QColor from a 0xRRGGBB integer.
QColor Rgb(unsigned rgb) { return QColor::fromRgb(rgb); }

// The gradient runs only from the top edge down to horizon times the height, and the rectangle
// below is padded with the bottom colour. With horizon 0.62 on a 640 px picture, the lowest 243 px
// are flat.
void Sky(QPainter& p, const Frame& f, QColor top, QColor bottom, double horizon)
{
    QLinearGradient g(0, 0, 0, f.h * horizon);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(QRectF(0, 0, f.w, f.h), g);
}

// Draws in three layers: a halo of 2.4 r that fades to transparent, then the optional rays, then
// the outlined disc. The rays start at 1.28 r, so they stand clear of the disc edge and are not
// hidden by it.
void Sun(QPainter& p, const Frame& f, QPointF c, double r, QColor core = Rgb(0xFFE34D),
         QColor rim = Rgb(0xFFB627), bool rays = true)
{
    QRadialGradient glow(c, r * 2.4);
    QColor halo = core;
    halo.setAlpha(110);
    glow.setColorAt(0, halo);
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, r * 2.4, r * 2.4);
    if (rays) {
        QPen pen(rim, r * 0.16, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        for (int i = 0; i < 12; ++i) {
            // Twelve rays 30 degrees apart (pi/6), all turned by 0.13 rad so that none lies
            // exactly horizontal or vertical.
            const double a = i * M_PI / 6 + 0.13;
            p.drawLine(QPointF(c.x() + std::cos(a) * r * 1.28, c.y() + std::sin(a) * r * 1.28),
                       QPointF(c.x() + std::cos(a) * r * 1.62, c.y() + std::sin(a) * r * 1.62));
        }
    }
    // The gradient centre sits 0.3 r up and to the left, which gives the disc a lit side. The
    // outline pen is never thinner than 1 px, even when s is small.
    QRadialGradient disc(c - QPointF(r * 0.3, r * 0.3), r * 1.3);
    disc.setColorAt(0, core.lighter(115));
    disc.setColorAt(1, rim);
    p.setPen(QPen(rim.darker(110), std::max(1.0, 3 * f.s)));
    p.setBrush(disc);
    p.drawEllipse(c, r, r);
}

// All offsets are in units u = width / 10. The lumps reach from -5.4 u to +5.2 u, so a cloud is
// about as wide as asked; width 170 gives u = 17.
void Cloud(QPainter& p, QPointF c, double width, QColor colour = Qt::white)
{
    const double u = width / 10.0;
    QPainterPath path;
    path.addEllipse(c + QPointF(-3.2 * u, 0.6 * u), 2.2 * u, 1.6 * u);
    path.addEllipse(c + QPointF(-1.0 * u, -0.6 * u), 2.6 * u, 2.4 * u);
    path.addEllipse(c + QPointF(1.8 * u, -0.2 * u), 2.3 * u, 2.0 * u);
    path.addEllipse(c + QPointF(3.6 * u, 0.8 * u), 1.6 * u, 1.3 * u);
    path.addRoundedRect(QRectF(c.x() - 4.6 * u, c.y() + 0.2 * u, 9.6 * u, 1.9 * u), u, u);
    // Winding fill makes the overlapping lumps all count as inside, and simplified() turns them
    // into one outline. That outline is drawn twice: first as a translucent shade 0.35 u lower,
    // then in the cloud colour on top.
    path.setFillRule(Qt::WindingFill);
    const QPainterPath cloud = path.simplified();
    QColor shade = colour.darker(112);
    shade.setAlpha(120);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawPath(cloud.translated(0, 0.35 * u));
    p.setBrush(colour);
    p.drawPath(cloud);
}

// A band of ground whose top edge is a soft wave around height y (0..1).
void Hill(QPainter& p, const Frame& f, double y, double amplitude, double waves, double phase,
          QColor top, QColor bottom)
{
    // The outline starts at the bottom-left corner, runs through 65 points along a sine edge and
    // returns along the bottom. Here waves is the number of full periods across the width. With y
    // 0.6 and amplitude 0.035 on 640 px, the edge swings between 361.6 and 406.4.
    QPainterPath path;
    path.moveTo(0, f.h);
    const int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const double x = f.w * i / steps;
        const double t = double(i) / steps;
        const double yy = f.h * (y + amplitude * std::sin(t * waves * 2 * M_PI + phase));
        path.lineTo(x, yy);
    }
    path.lineTo(f.w, f.h);
    path.closeSubpath();
    // The gradient starts at the highest point the edge can reach (y minus amplitude), so the top
    // colour sits on the crests.
    QLinearGradient g(0, f.h * (y - amplitude), 0, f.h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path);
}

// The stem runs 2.6 r down from the centre, and a leaf sits to its right. Five petals are set 72
// degrees apart, starting straight up at -pi/2, at 0.62 r from the centre. The heart is drawn
// last, over the petal bases.
void Flower(QPainter& p, QPointF c, double r, QColor petals, QColor heart = Rgb(0xFFD23F))
{
    p.setPen(QPen(Rgb(0x3F9A3A), std::max(1.0, r * 0.28), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(0, r * 2.6));
    p.setPen(Qt::NoPen);
    p.setBrush(Rgb(0x4FB34A));
    p.drawEllipse(c + QPointF(r * 0.55, r * 1.7), r * 0.55, r * 0.25);
    p.setBrush(petals);
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2 * M_PI / 5 - M_PI / 2;
        p.drawEllipse(c + QPointF(std::cos(a) * r * 0.62, std::sin(a) * r * 0.62), r * 0.5, r * 0.5);
    }
    p.setBrush(heart);
    p.drawEllipse(c, r * 0.38, r * 0.38);
}

// For each flower the draws come in order: x, y, radius, colour. Changing that order changes every
// later flower. The radius grows with depth by 0.7 + 0.5 times the height fraction, so a flower at
// 0.96 is 1.18 times its base size and one at 0.76 is 1.08 times.
void Flowers(QPainter& p, const Frame& f, Rng& rng, int count, double yTop, double yBottom)
{
    static const unsigned colours[] = {0xFF6B8B, 0xFFFFFF, 0xB77CFF, 0xFF9F43, 0x5AB8FF, 0xFF5E5E};
    for (int i = 0; i < count; ++i) {
        const QPointF c(rng.Uniform(0.02, 0.98) * f.w, rng.Uniform(yTop, yBottom) * f.h);
        const double r = rng.Uniform(9, 14) * f.s * (0.7 + 0.5 * (c.y() / f.h));
        Flower(p, c, r, Rgb(colours[rng.Range(0, 5)]));
    }
}

// Each tuft is three strokes from one base point: leaning left, straight up at 1.2 times the
// length, and leaning right. The length is 10 to 18 times s.
void GrassTufts(QPainter& p, const Frame& f, Rng& rng, int count, double yTop, double yBottom,
                QColor colour)
{
    p.setPen(QPen(colour, std::max(1.0, 3 * f.s), Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < count; ++i) {
        const QPointF c(rng.Uniform(0, 1) * f.w, rng.Uniform(yTop, yBottom) * f.h);
        const double l = rng.Uniform(10, 18) * f.s;
        p.drawLine(c, c + QPointF(-l * 0.4, -l));
        p.drawLine(c, c + QPointF(0, -l * 1.2));
        p.drawLine(c, c + QPointF(l * 0.4, -l));
    }
}

void Stars(QPainter& p, const Frame& f, Rng& rng, int count, double yBottom)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF c(rng.Uniform(0, 1) * f.w, rng.Uniform(0, yBottom) * f.h);
        const double r = rng.Uniform(1.2, 3.2) * f.s;
        p.setBrush(QColor(255, 250, 215, rng.Range(150, 255)));
        if (r > 2.6 * f.s) {
            QPainterPath star;
            for (int k = 0; k < 10; ++k) {
                const double a = k * M_PI / 5 - M_PI / 2;
                const double rr = (k % 2 == 0) ? r * 2.4 : r;
                const QPointF pt(c.x() + std::cos(a) * rr, c.y() + std::sin(a) * rr);
                k == 0 ? star.moveTo(pt) : star.lineTo(pt);
            }
            star.closeSubpath();
            p.drawPath(star);
        } else {
            p.drawEllipse(c, r, r);
        }
    }
}

// The crescent is the disc minus a 0.9 r circle moved up and to the right. The glow of 2.5 r is
// painted first, so the crescent sits on top of it.
void Moon(QPainter& p, QPointF c, double r)
{
    QPainterPath disc;
    disc.addEllipse(c, r, r);
    QPainterPath bite;
    bite.addEllipse(c + QPointF(r * 0.55, -r * 0.25), r * 0.9, r * 0.9);
    QRadialGradient glow(c, r * 2.5);
    glow.setColorAt(0, QColor(255, 250, 200, 90));
    glow.setColorAt(1, QColor(255, 250, 200, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, r * 2.5, r * 2.5);
    p.setBrush(Rgb(0xFFF1A8));
    p.drawPath(disc.subtracted(bite));
}

// Draws six concentric upper-half arcs; Qt arc angles are in 1/16 degree, so 0 to 180*16 is the
// top half. Each band is 0.075 r wide, and each arc steps inward by one band, so the innermost has
// radius 0.625 r. The pen is half a pixel wider than the band, so neighbouring bands overlap and
// no gap shows between them.
void Rainbow(QPainter& p, QPointF c, double r)
{
    static const unsigned bands[] = {0xFF5A5A, 0xFFA23A, 0xFFE14D, 0x6BD36B, 0x4FA8FF, 0x8C6BFF};
    const double band = r * 0.075;
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 6; ++i) {
        QColor colour = Rgb(bands[i]);
        colour.setAlpha(200);
        p.setPen(QPen(colour, band + 0.5, Qt::SolidLine, Qt::FlatCap));
        const double rr = r - i * band;
        p.drawArc(QRectF(c.x() - rr, c.y() - rr, 2 * rr, 2 * rr), 0, 180 * 16);
    }
}

// The two rails are drawn first, at 25% and 65% of the fence height, so the pickets cover them. At
// s = 1, pickets are 26 px wide and start every 38 px from x = 6. Each picket has a point at the
// top that rises half a picket width, and the last one may run past the right edge.
void Fence(QPainter& p, const Frame& f, double y, double height)
{
    const QColor wood = Rgb(0xE8C48E);
    const QColor edge = Rgb(0xB88952);
    const double picket = 26 * f.s;
    const double gap = 12 * f.s;
    p.setPen(QPen(edge, std::max(1.0, 2 * f.s)));
    p.setBrush(wood);
    p.drawRect(QRectF(0, f.h * y + height * 0.25, f.w, height * 0.14));
    p.drawRect(QRectF(0, f.h * y + height * 0.65, f.w, height * 0.14));
    for (double x = gap / 2; x < f.w; x += picket + gap) {
        QPainterPath post;
        post.moveTo(x, f.h * y + height);
        post.lineTo(x, f.h * y + picket * 0.5);
        post.lineTo(x + picket / 2, f.h * y);
        post.lineTo(x + picket, f.h * y + picket * 0.5);
        post.lineTo(x + picket, f.h * y + height);
        post.closeSubpath();
        p.drawPath(post);
    }
}

// The water gradient spreads from the centre out to half the width. The rim and highlight pen
// widths follow the area's height.
void Pond(QPainter& p, QRectF area)
{
    QRadialGradient water(area.center(), area.width() / 2);
    water.setColorAt(0, Rgb(0x9EDCFF));
    water.setColorAt(1, Rgb(0x4AA6E0));
    p.setPen(QPen(Rgb(0x8A7A5A), area.height() * 0.04));
    p.setBrush(water);
    p.drawEllipse(area);
    p.setPen(QPen(QColor(255, 255, 255, 150), area.height() * 0.025, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // Using (i - 1) places the three highlights at -0.25, 0 and +0.25 of the width. Using (i %
        // 2) lowers only the middle one, giving vertical offsets of -0.05, +0.10 and -0.05 of the
        // height.
        const QPointF c = area.center() + QPointF((i - 1) * area.width() * 0.25, (i % 2) * area.height() * 0.15 - area.height() * 0.05);
        p.drawArc(QRectF(c.x() - area.width() * 0.08, c.y() - area.height() * 0.06, area.width() * 0.16, area.height() * 0.12), 20 * 16, 140 * 16);
    }
}

// Each bubble is a faintly filled ring with a small bright highlight up and to the left. Positions
// stay between 5% and 80% of the height.
void Bubbles(QPainter& p, const Frame& f, Rng& rng, int count)
{
    p.setBrush(QColor(255, 255, 255, 40));
    for (int i = 0; i < count; ++i) {
        const QPointF c(rng.Uniform(0, 1) * f.w, rng.Uniform(0.05, 0.8) * f.h);
        const double r = rng.Uniform(4, 13) * f.s;
        p.setPen(QPen(QColor(255, 255, 255, 170), std::max(1.0, 2 * f.s)));
        p.drawEllipse(c, r, r);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(c + QPointF(-r * 0.35, -r * 0.35), r * 0.22, r * 0.22);
        // The highlight switched the brush to near-opaque white, so the faint fill is set again
        // here for the next ring.
        p.setBrush(QColor(255, 255, 255, 40));
    }
}

// Each stalk is a six-segment line rising from the bottom edge. It reaches 18 to 34% of the height
// above a point 5% up. The sway is sin(t*3pi + i) times 12 s, so the stalk index shifts each
// stalk's phase, and the colour alternates by the index's parity.
void Seaweed(QPainter& p, const Frame& f, Rng& rng, int count)
{
    for (int i = 0; i < count; ++i) {
        const double x = rng.Uniform(0.03, 0.97) * f.w;
        const double height = rng.Uniform(0.18, 0.34) * f.h;
        QPainterPath stalk;
        stalk.moveTo(x, f.h);
        const int segments = 6;
        for (int k = 1; k <= segments; ++k) {
            const double t = double(k) / segments;
            stalk.lineTo(x + std::sin(t * 3 * M_PI + i) * 12 * f.s, f.h - 0.05 * f.h - height * t);
        }
        p.setPen(QPen(i % 2 ? Rgb(0x3FB07A) : Rgb(0x2E9A5E), 9 * f.s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(stalk);
    }
}

// Draws four fixed slanted beams starting at 12%, 38%, 64% and 90% of the width. Each fades to
// transparent at 80% of the height, and none of this uses the Rng.
void LightRays(QPainter& p, const Frame& f)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        const double x = f.w * (0.12 + i * 0.26);
        QPainterPath ray;
        ray.moveTo(x, 0);
        ray.lineTo(x + 60 * f.s, 0);
        ray.lineTo(x + 160 * f.s, f.h * 0.8);
        ray.lineTo(x + 40 * f.s, f.h * 0.8);
        ray.closeSubpath();
        QLinearGradient g(0, 0, 0, f.h * 0.8);
        g.setColorAt(0, QColor(255, 255, 255, 60));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(g);
        p.drawPath(ray);
    }
}

// Each leaf is an ellipse r by r/2, turned by a random 0 to 180 degrees about its own centre. The
// save/restore pair undoes that leaf's translate and rotate before the next leaf.
void Leaves(QPainter& p, const Frame& f, Rng& rng, int count, double yTop, double yBottom)
{
    static const unsigned colours[] = {0xE8772E, 0xD9502B, 0xF2B234, 0xB5562A};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF c(rng.Uniform(0, 1) * f.w, rng.Uniform(yTop, yBottom) * f.h);
        const double r = rng.Uniform(6, 11) * f.s;
        p.save();
        p.translate(c);
        p.rotate(rng.Uniform(0, 180));
        p.setBrush(Rgb(colours[rng.Range(0, 3)]));
        p.drawEllipse(QPointF(0, 0), r, r * 0.5);
        p.restore();
    }
}

// Round flakes spread over the top 95% of the height, each with a random alpha.
void Snowflakes(QPainter& p, const Frame& f, Rng& rng, int count)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF c(rng.Uniform(0, 1) * f.w, rng.Uniform(0, 0.95) * f.h);
        const double r = rng.Uniform(2.5, 6) * f.s;
        p.setBrush(QColor(255, 255, 255, rng.Range(170, 240)));
        p.drawEllipse(c, r, r);
    }
}

// The ring is the lower half of a flat ellipse (180 to 360 degrees) drawn after turning the
// painter by -18 degrees, so only the front part crosses the body. The save/restore pair undoes
// the transform.
void Planet(QPainter& p, QPointF c, double r)
{
    QRadialGradient body(c - QPointF(r * 0.4, r * 0.4), r * 1.6);
    body.setColorAt(0, Rgb(0xFFB3D9));
    body.setColorAt(1, Rgb(0xB3569B));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(c, r, r);
    p.save();
    p.translate(c);
    p.rotate(-18);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 225, 150, 220), r * 0.12));
    p.drawArc(QRectF(-r * 1.7, -r * 0.42, r * 3.4, r * 0.84), 180 * 16, 180 * 16);
    p.restore();
}

// Shared base for meadow, garden, farm and pond: sky, sun, two clouds, two hills and 26 grass
// tufts. The other scenes pass flowers = false and paint their own layers on top afterwards.
void Meadow(QPainter& p, const Frame& f, Rng& rng, bool flowers)
{
    Sky(p, f, Rgb(0x7FCBFF), Rgb(0xE4F6FF), 0.62);
    Sun(p, f, QPointF(f.w * 0.12, f.h * 0.17), 48 * f.s);
    Cloud(p, QPointF(f.w * 0.46, f.h * 0.13), 170 * f.s);
    Cloud(p, QPointF(f.w * 0.82, f.h * 0.24), 130 * f.s);
    Hill(p, f, 0.6, 0.035, 1.3, 0.8, Rgb(0xB8E68A), Rgb(0x9AD66E));
    Hill(p, f, 0.7, 0.025, 0.8, 2.4, Rgb(0x86CF5F), Rgb(0x5DAF45));
    GrassTufts(p, f, rng, 26, 0.74, 0.99, Rgb(0x4E9E3A));
    if (flowers)
        Flowers(p, f, rng, 14, 0.76, 0.96);
}

} // namespace

// Example: 1600 x 640 gives s = min(2.0, 1.0) = 1, so details keep their base size on the wider
// picture. Colour recipes must have exactly the number of parts their branch checks;
// "color:RRGGBB:00" falls through to the unknown-recipe error. Landscape names check only the
// first part.
void PaintBackdrop(QPainter& p, QSize size, const QString& recipe, Rng& rng, const QString& where)
{
    const Frame f{double(size.width()), double(size.height()),
                  std::min(size.width() / 800.0, size.height() / 640.0)};
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QStringList parts = recipe.split(u':');
    const QString name = parts.value(0);

    if (name == "none") {
        // transparent: the picture was cleared before
    } else if (name == "color" && parts.size() == 2) {
        // ParseRgb gets where as well, presumably for its own error messages.
        p.fillRect(QRectF(0, 0, f.w, f.h), Rgb(ParseRgb(parts[1], where)));
    } else if (name == "gradient" && parts.size() == 3) {
        Sky(p, f, Rgb(ParseRgb(parts[1], where)), Rgb(ParseRgb(parts[2], where)), 1.0);
    } else if (name == "badge" && parts.size() == 2) {
        const QColor colour = Rgb(ParseRgb(parts[1], where));
        const QPointF c(f.w / 2, f.h / 2);
        // The radius is half the shorter side minus 2 px. The ellipse is drawn 0.035 r smaller,
        // which is half the 0.07 r pen, so the outer edge of the white rim lands exactly on r. For
        // 128 x 128, r = 62 and the rim ends 2 px inside the picture.
        const double r = std::min(f.w, f.h) / 2 - 2;
        QRadialGradient g(c - QPointF(r * 0.3, r * 0.35), r * 1.4);
        g.setColorAt(0, colour.lighter(125));
        g.setColorAt(1, colour);
        p.setPen(QPen(Qt::white, r * 0.07));
        p.setBrush(g);
        p.drawEllipse(c, r - r * 0.035, r - r * 0.035);
    } else if (name == "meadow") {
        Meadow(p, f, rng, true);
    } else if (name == "garden") {
        Meadow(p, f, rng, false);
        // Layers go back to front: the meadow base, then the fence, then a lower hill in front of
        // the fence, then flowers on that hill.
        Fence(p, f, 0.55, 90 * f.s);
        Hill(p, f, 0.74, 0.012, 1.0, 0.3, Rgb(0x8AD465), Rgb(0x61B34A));
        Flowers(p, f, rng, 20, 0.78, 0.97);
    } else if (name == "farm") {
        Meadow(p, f, rng, false);
        Fence(p, f, 0.62, 70 * f.s);
        Hill(p, f, 0.77, 0.01, 1.0, 1.0, Rgb(0xC9E07A), Rgb(0xA8C95A));
        GrassTufts(p, f, rng, 20, 0.8, 0.99, Rgb(0x7FA63A));
    } else if (name == "pond") {
        Meadow(p, f, rng, false);
        Pond(p, QRectF(f.w * 0.18, f.h * 0.74, f.w * 0.64, f.h * 0.22));
        Flowers(p, f, rng, 6, 0.72, 0.78);
    } else if (name == "rainbow") {
        Sky(p, f, Rgb(0x9AD8FF), Rgb(0xF2FAFF), 0.65);
        Rainbow(p, QPointF(f.w * 0.5, f.h * 0.72), f.w * 0.42);
        Cloud(p, QPointF(f.w * 0.13, f.h * 0.66), 190 * f.s);
        Cloud(p, QPointF(f.w * 0.87, f.h * 0.66), 190 * f.s);
        Hill(p, f, 0.72, 0.02, 1.1, 0.5, Rgb(0x9BDB74), Rgb(0x68B84E));
        Flowers(p, f, rng, 16, 0.78, 0.97);
    } else if (name == "sunset") {
        Sky(p, f, Rgb(0xFF9A8B), Rgb(0xFFE0A3), 0.66);
        Sun(p, f, QPointF(f.w * 0.72, f.h * 0.56), 70 * f.s, Rgb(0xFFD36B), Rgb(0xFF8A3D), false);
        Cloud(p, QPointF(f.w * 0.25, f.h * 0.2), 160 * f.s, Rgb(0xFFE9E0));
        Hill(p, f, 0.62, 0.04, 1.2, 2.0, Rgb(0xC98BB9), Rgb(0xA86BA0));
        Hill(p, f, 0.73, 0.02, 0.7, 0.7, Rgb(0x8CBF5E), Rgb(0x5F9A45));
        GrassTufts(p, f, rng, 20, 0.76, 0.99, Rgb(0x4A8537));
    } else if (name == "night") {
        Sky(p, f, Rgb(0x1C2657), Rgb(0x4A5DA8), 0.7);
        Stars(p, f, rng, 70, 0.6);
        Moon(p, QPointF(f.w * 0.8, f.h * 0.18), 48 * f.s);
        Hill(p, f, 0.66, 0.04, 1.1, 1.2, Rgb(0x3A6B5A), Rgb(0x2B5447));
        Hill(p, f, 0.76, 0.02, 0.8, 2.8, Rgb(0x2F7A4C), Rgb(0x1E5A37));
    } else if (name == "snow") {
        Sky(p, f, Rgb(0xA9D4F5), Rgb(0xEAF5FF), 0.64);
        Hill(p, f, 0.6, 0.05, 1.2, 0.2, Rgb(0xF4F9FF), Rgb(0xDCEAF7));
        Hill(p, f, 0.72, 0.025, 0.9, 1.9, Rgb(0xFFFFFF), Rgb(0xD6E6F5));
        Snowflakes(p, f, rng, 80);
    } else if (name == "sea") {
        Sky(p, f, Rgb(0x3FA9E8), Rgb(0x1B5E9E), 1.0);
        LightRays(p, f);
        Hill(p, f, 0.86, 0.02, 1.2, 0.5, Rgb(0xF4DDA0), Rgb(0xD9BC78));
        Seaweed(p, f, rng, 7);
        Bubbles(p, f, rng, 22);
    } else if (name == "savannah") {
        Sky(p, f, Rgb(0xFFC971), Rgb(0xFFF1CC), 0.62);
        Sun(p, f, QPointF(f.w * 0.2, f.h * 0.2), 58 * f.s, Rgb(0xFFF07A), Rgb(0xFFB23F));
        Hill(p, f, 0.62, 0.02, 0.6, 1.5, Rgb(0xE3C46A), Rgb(0xD1A94F));
        Hill(p, f, 0.74, 0.015, 1.4, 0.4, Rgb(0xD7B45A), Rgb(0xB98F3E));
        GrassTufts(p, f, rng, 40, 0.7, 0.99, Rgb(0xA27A2F));
    } else if (name == "autumn") {
        Sky(p, f, Rgb(0xBFE3F5), Rgb(0xFFF3DD), 0.62);
        Cloud(p, QPointF(f.w * 0.7, f.h * 0.15), 160 * f.s);
        Hill(p, f, 0.6, 0.03, 1.0, 1.1, Rgb(0xE7B066), Rgb(0xD4914A));
        Hill(p, f, 0.72, 0.02, 1.5, 0.1, Rgb(0xC98A44), Rgb(0xA86A33));
        Leaves(p, f, rng, 45, 0.05, 0.97);
    } else if (name == "jungle") {
        Sky(p, f, Rgb(0x9BE3C7), Rgb(0xEFFFF5), 0.6);
        Sun(p, f, QPointF(f.w * 0.85, f.h * 0.13), 44 * f.s);
        Hill(p, f, 0.58, 0.05, 2.0, 0.3, Rgb(0x5FC27A), Rgb(0x3E9E5E));
        Hill(p, f, 0.72, 0.02, 1.0, 1.7, Rgb(0x77C94A), Rgb(0x4E9E32));
        GrassTufts(p, f, rng, 30, 0.75, 0.99, Rgb(0x2F7A2A));
    } else if (name == "beach") {
        Sky(p, f, Rgb(0x7FD0FF), Rgb(0xE6F8FF), 0.55);
        Sun(p, f, QPointF(f.w * 0.86, f.h * 0.15), 46 * f.s);
        Cloud(p, QPointF(f.w * 0.3, f.h * 0.16), 150 * f.s);
        // A band of sea spans 52% to 72% of the height, with six short white wave strokes on two
        // alternating rows. The sand hill at 0.7 then covers the lower edge of the band.
        p.fillRect(QRectF(0, f.h * 0.52, f.w, f.h * 0.2), Rgb(0x3FB4E5));
        p.setPen(QPen(QColor(255, 255, 255, 170), 4 * f.s, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 6; ++i) {
            const double x = f.w * (0.08 + i * 0.16);
            p.drawLine(QPointF(x, f.h * (0.57 + (i % 2) * 0.06)), QPointF(x + 50 * f.s, f.h * (0.57 + (i % 2) * 0.06)));
        }
        Hill(p, f, 0.7, 0.015, 1.0, 0.9, Rgb(0xFBE3A8), Rgb(0xEBC77F));
    } else if (name == "space") {
        Sky(p, f, Rgb(0x140C3A), Rgb(0x40277A), 1.0);
        Stars(p, f, rng, 110, 1.0);
        Planet(p, QPointF(f.w * 0.16, f.h * 0.2), 44 * f.s);
    } else if (name == "sky") {
        Sky(p, f, Rgb(0x86CDFF), Rgb(0xEAF7FF), 1.0);
        Cloud(p, QPointF(f.w * 0.2, f.h * 0.78), 200 * f.s);
        Cloud(p, QPointF(f.w * 0.82, f.h * 0.22), 170 * f.s);
    } else {
        // The painter is restored before throwing, so the caller's save/restore stack stays
        // balanced.
        p.restore();
        throw ToolError(where + ": unknown backdrop \"" + recipe + "\"");
    }
    p.restore();
}
