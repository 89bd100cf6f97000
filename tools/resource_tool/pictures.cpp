/*
 * Turns a picture line of the manifest into an image and writes it as JPEG or PNG. RenderPicture
 * checks the file name and the background first, then paints the recipe words in their order onto
 * a transparent canvas; any scattered detail comes from an Rng seeded by the file name.
 * WritePicture reads the recipe again for the JPEG quality, flattens or strips alpha as the format
 * needs, and encodes to memory before anything reaches the disk.
 */
#include "pictures.h"

#include "backdrops.h"
#include "drawings.h"
#include "emoji.h"
#include "rng.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// 96 dots per inch over 0.0254 metres per inch gives 3779.5, rounded to 3780.
constexpr int kDotsPerMeter = 3780; // 96 dots per inch, written into both formats
constexpr int kDefaultJpegQuality = 90;

bool IsJpeg(const QString& name) { return name.endsWith(".jpg", Qt::CaseInsensitive); }
bool IsPng(const QString& name) { return name.endsWith(".png", Qt::CaseInsensitive); }

void DrawEmojiWord(QPainter& painter, const QString& value, const QString& where)
{
    // Flags may come in any order and may repeat. For example, "1F412@120,-8.5,64,shadow,flip"
    // gives centre (120, -8.5), size 64, a shadow and a mirror.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9A-Fa-f+]+)@(-?\\d+(?:\\.\\d+)?),(-?\\d+(?:\\.\\d+)?),(\\d+(?:\\.\\d+)?)((?:,flip|,shadow)*)$"));
    const auto match = pattern.match(value);
    if (!match.hasMatch())
        throw ToolError(where + ": bad emoji word (expected CODES@x,y,size[,flip][,shadow]): " + value);
    const QString emoji = EmojiFromCodePoints(match.captured(1), where);
    const QPointF centre(match.captured(2).toDouble(), match.captured(3).toDouble());
    const double size = match.captured(4).toDouble();
    const QString modifiers = match.captured(5);
    if (modifiers.contains(",shadow")) {
        // a soft shadow on the ground under the figure's feet
        const QImage glyph = EmojiGlyph(emoji, where);
        // Fits the glyph's larger side to size: a 136x128 glyph at size 64 gives scale 0.47, so w
        // = 64 and h is about 60.2. The ellipse sits 0.47h below the centre, near the glyph's
        // lower edge, and is painted before the glyph so the figure covers it.
        const double scale = size / std::max(glyph.width(), glyph.height());
        const double w = glyph.width() * scale;
        const double h = glyph.height() * scale;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 50, 20, 55));
        painter.drawEllipse(QPointF(centre.x(), centre.y() + h * 0.47), w * 0.4, h * 0.06);
        painter.restore();
    }
    DrawEmoji(painter, emoji, centre, size, modifiers.contains(",flip"), where);
}

bool IsOpaque(const QImage& image)
{
    // Converts to unpremultiplied ARGB32 so qAlpha reads each pixel's own alpha; a single pixel
    // below 255 makes the image not opaque.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

int JpegQuality(const Recipe& recipe, const QString& where)
{
    bool ok = true;
    // A missing quality= falls back to 90; text that is not a number, or a value outside 1 to 100,
    // throws.
    const int quality = recipe.Value("quality", QString::number(kDefaultJpegQuality)).toInt(&ok);
    if (!ok || quality < 1 || quality > 100)
        throw ToolError(where + ": quality must be 1 to 100");
    return quality;
}

} // namespace

QImage RenderPicture(const ManifestEntry& entry)
{
    if (!IsJpeg(entry.name) && !IsPng(entry.name))
        throw ToolError(entry.where + ": a picture must be a .jpg or a .png file: " + entry.name);
    const Recipe recipe = ParseRecipe(entry);
    const QString background = recipe.Value("bg", "none");
    // Without bg= the value is "none", so a JPEG must name its backdrop; "badge:" backdrops are
    // refused for JPEG as well.
    if (IsJpeg(entry.name) && (background == "none" || background.startsWith("badge:")))
        throw ToolError(entry.where + ": a JPEG picture has no transparency; give it an opaque bg=");

    QImage image(recipe.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Rng rng = Rng::FromText(entry.name);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    int backdrops = 0;
    for (const RecipeWord& word : recipe.words) {
        if (word.key == "bg") {
            // Only the first bg= is allowed, because each one paints the whole canvas.
            if (++backdrops > 1)
                throw ToolError(entry.where + ": more than one bg=");
            PaintBackdrop(painter, recipe.size, word.value, rng, entry.where);
        } else if (word.key == "draw") {
            PaintDrawing(painter, recipe.size, word.value, entry.where);
        } else if (word.key == "emoji") {
            DrawEmojiWord(painter, word.value, entry.where);
        } else if (word.key == "quality") {
            if (!IsJpeg(entry.name))
                throw ToolError(entry.where + ": quality= is for JPEG pictures only");
            // Called only to reject a bad value early; its result is discarded, and WritePicture
            // parses the recipe again to get the quality.
            JpegQuality(recipe, entry.where);
        } else {
            throw ToolError(entry.where + ": unknown recipe word \"" + word.key + "\"");
        }
    }
    painter.end();
    return image;
}

void WritePicture(const QImage& picture, const ManifestEntry& entry, const QString& path)
{
    QImage image;
    QByteArray format;
    int quality = -1;
    if (IsJpeg(entry.name)) {
        // flatten any soft edge onto white; JPEG keeps no alpha
        image = QImage(picture.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawImage(0, 0, picture);
        painter.end();
        format = "jpeg";
        quality = JpegQuality(ParseRecipe(entry), entry.where);
    } else {
        // an opaque PNG is written without an alpha channel: smaller, and
        // what it is
        const bool opaque = !picture.hasAlphaChannel() || IsOpaque(picture);
        image = picture.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        format = "png";
    }
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);

    // Encodes to memory first, so a failed encode never touches the file. QSaveFile then replaces
    // the target only when commit succeeds.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // For PNG the quality stays -1, which is the writer's default.
    writer.setQuality(quality);
    if (format == "jpeg") {
        writer.setOptimizedWrite(true);
        writer.setProgressiveScanWrite(false);
    }
    if (!writer.write(image))
        throw ToolError(entry.where + ": cannot encode " + entry.name + ": " + writer.errorString());

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.size() || !file.commit())
        throw ToolError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}
