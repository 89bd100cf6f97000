/*
 * Turns code-point recipes into emoji text and draws each emoji as a cropped colour image from one
 * colour-emoji font. EmojiGlyph first uses CheckSingleGlyph to confirm that the font is installed
 * and that it shapes the text into exactly one real glyph of its own. It then paints the text
 * centred on a canvas three times the native size and crops away fully transparent borders. The
 * result is cached per emoji string for the rest of the run. DrawEmoji takes that image, mirrors
 * it if asked, scales its larger side to the requested size and places it on whole pixels.
 */
#include "emoji.h"

#include "manifest.h"

#include <QFont>
#include <QFontInfo>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

namespace {

const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");
// The font's colour bitmaps are made for this pixel size; drawing at it keeps
// every glyph pixel as designed, and all scaling is then done by us.
constexpr int kNativePixelSize = 109;

QFont EmojiFont()
{
    QFont font(kEmojiFamily);
    font.setPixelSize(kNativePixelSize);
    // NoFontMerging stops Qt from borrowing glyphs from other fonts, so a missing emoji shows up
    // below as a foreign run or glyph index 0 instead of a silent fallback.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

void CheckSingleGlyph(const QString& emoji, const QString& where)
{
    const QFont font = EmojiFont();
    // QFontInfo reports the family actually matched, so a different name means the requested font
    // is not available.
    if (QFontInfo(font).family() != kEmojiFamily)
        throw ToolError(where + ": font \"" + kEmojiFamily
                        + "\" not found (install the Debian package fonts-noto-color-emoji)");
    // A single laid-out line is enough to get the glyph runs after shaping; a multi-code-point
    // sequence counts as one glyph only when the font combines it.
    QTextLayout layout(emoji, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : runs) {
        glyphs += run.glyphIndexes().size();
        if (run.rawFont().familyName() != kEmojiFamily)
            throw ToolError(where + ": emoji not drawn by " + kEmojiFamily);
        // Glyph index 0 is a font's missing-glyph slot.
        for (quint32 index : run.glyphIndexes())
            if (index == 0)
                throw ToolError(where + ": emoji has no glyph in " + kEmojiFamily);
    }
    // The count covers all runs, so an empty string (0 glyphs) and a sequence the font splits (2
    // or more) are both refused.
    if (glyphs != 1)
        throw ToolError(where + QStringLiteral(": emoji sequence gives %1 glyphs, not one").arg(glyphs));
}

QImage CropToVisible(const QImage& image)
{
    // The bounds start inverted so that the first opaque pixel sets all four; right stays -1 when
    // no pixel is opaque.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    // Example: opaque pixels spanning x 10..20 and y 5..9 give an 11 x 5 copy.
    return image.copy(left, top, right - left + 1, bottom - top + 1);
}

} // namespace

QString EmojiFromCodePoints(const QString& recipe, const QString& where)
{
    QString text;
    // Each '+'-separated part is read as hex; an empty part from a leading, trailing or doubled
    // '+' fails toUInt and is refused.
    for (const QString& part : recipe.split(u'+')) {
        bool ok = false;
        const uint code = part.toUInt(&ok, 16);
        if (!ok || code == 0 || code > 0x10FFFF)
            throw ToolError(where + ": bad code point \"" + part + "\" in " + recipe);
        const char32_t c = code;
        text += QString::fromUcs4(&c, 1);
    }
    return text;
}

QImage EmojiGlyph(const QString& emoji, const QString& where)
{
    // The cache is keyed by the emoji text and lives for the whole process; a hit skips the font
    // check, so `where` only matters on the first call.
    static QHash<QString, QImage> cache;
    const auto found = cache.constFind(emoji);
    if (found != cache.constEnd())
        return *found;

    CheckSingleGlyph(emoji, where);
    // The canvas is three times the native size, which leaves room around the centred glyph before
    // cropping.
    const int side = kNativePixelSize * 3;
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setFont(EmojiFont());
        painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, emoji);
    }
    QImage glyph = CropToVisible(canvas);
    if (glyph.isNull())
        throw ToolError(where + ": emoji drew no visible pixel");
    cache.insert(emoji, glyph);
    return glyph;
}

void DrawEmoji(QPainter& painter, const QString& emoji, QPointF centre, double size,
               bool mirrored, const QString& where)
{
    QImage glyph = EmojiGlyph(emoji, where);
    if (mirrored)
        glyph = glyph.mirrored(true, false);
    // Example: a 120 x 100 glyph asked for at size 60 gets scale 0.5, giving 60 x 50; max(1, …)
    // keeps a tiny size from yielding an empty image.
    const double scale = size / std::max(glyph.width(), glyph.height());
    const int w = std::max(1, qRound(glyph.width() * scale));
    const int h = std::max(1, qRound(glyph.height() * scale));
    const QImage scaled = glyph.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // whole pixels: a fractional offset would blur the glyph once more
    painter.drawImage(QPointF(std::round(centre.x() - w / 2.0), std::round(centre.y() - h / 2.0)), scaled);
}
