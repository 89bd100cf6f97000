/*
 * Builds one PNG contact sheet of the manifest's picture entries. It keeps only entries of kind
 * "picture" and sizes a grid of kColumns columns. Each file is read back from folder and drawn
 * centred in its cell (shrunk only when too big, and on a checkerboard when it has alpha), with
 * its name and pixel size below. Load failures become red boxes and are counted as the return
 * value; a write failure throws ToolError.
 */
#include "contact_sheet.h"

#include "drawings.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace {

// Grid layout: 300 px cells with 240 px for the picture and 44 px for two caption lines, and 12 px
// gaps around and between cells. Four columns make a sheet 4 * 312 + 12 = 1260 px wide.
constexpr int kColumns = 4;
constexpr int kCellWidth = 300;
constexpr int kImageHeight = 240;
constexpr int kCaptionHeight = 44;
constexpr int kGap = 12;

// Draws 10 px squares counted from the area's top-left corner, alternating by (column + row) % 2.
// The clip cuts the last partial row and column to the area.
void Checkerboard(QPainter& p, const QRect& area)
{
    p.save();
    p.setClipRect(area);
    const int step = 10;
    for (int y = area.top(); y < area.bottom(); y += step)
        for (int x = area.left(); x < area.right(); x += step)
            p.fillRect(QRect(x, y, step, step),
                       ((x - area.left()) / step + (y - area.top()) / step) % 2 ? QColor(0xCC, 0xCC, 0xCC)
                                                                                 : QColor(0xF4, 0xF4, 0xF4));
    p.restore();
}

} // namespace

int WriteContactSheet(const QList<ManifestEntry>& entries, const QString& folder,
                      const QString& outputPath)
{
    QList<ManifestEntry> pictures;
    for (const ManifestEntry& entry : entries)
        if (entry.kind == "picture")
            pictures << entry;

    // Rounds up: 9 pictures give (9 + 3) / 4 = 3 rows and a sheet 3 * 296 + 12 = 900 px high.
    const int rows = int((pictures.size() + kColumns - 1) / kColumns);
    const int cellHeight = kImageHeight + kCaptionHeight;
    // RGB32 has no alpha channel, so transparency can only be shown by the checkerboard behind
    // each picture.
    QImage sheet(kColumns * (kCellWidth + kGap) + kGap, rows * (cellHeight + kGap) + kGap,
                 QImage::Format_RGB32);
    sheet.fill(QColor(0x6E, 0x77, 0x80));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    // CheckedFontFamily throws before any picture is read if the font does not resolve.
    QFont font(CheckedFontFamily("Liberation Sans", "contact sheet"));
    font.setPixelSize(15);

    int failures = 0;
    const QDir dir(folder);
    for (int i = 0; i < pictures.size(); ++i) {
        // Example: i = 5 lands in column 1, row 1, at x = 12 + 312 = 324 and y = 12 + 296 = 308.
        const QRect cell(kGap + (i % kColumns) * (kCellWidth + kGap), kGap + (i / kColumns) * (cellHeight + kGap),
                         kCellWidth, cellHeight);
        const QRect imageArea(cell.left(), cell.top(), kCellWidth, kImageHeight);
        p.fillRect(cell, QColor(0xFA, 0xFA, 0xFA));

        QImageReader reader(dir.filePath(pictures[i].name));
        const QImage image = reader.read();
        QString caption;
        if (image.isNull()) {
            ++failures;
            p.fillRect(imageArea.adjusted(8, 8, -8, -8), QColor(0xE0, 0x30, 0x30));
            caption = "NOT LOADED: " + reader.errorString();
        } else {
            // small pictures at their own size, big ones scaled down to fit
            QSize shown = image.size();
            // Only pictures larger than 284 x 224 are shrunk, keeping their aspect ratio. 800 x
            // 640 scales by min(0.355, 0.35) to 280 x 224.
            if (shown.width() > kCellWidth - 16 || shown.height() > kImageHeight - 16)
                shown = shown.scaled(kCellWidth - 16, kImageHeight - 16, Qt::KeepAspectRatio);
            const QRect target(imageArea.left() + (imageArea.width() - shown.width()) / 2,
                               imageArea.top() + (imageArea.height() - shown.height()) / 2,
                               shown.width(), shown.height());
            if (image.hasAlphaChannel())
                Checkerboard(p, target);
            p.drawImage(target, image);
            caption = QStringLiteral("%1 x %2%3").arg(image.width()).arg(image.height())
                          .arg(image.hasAlphaChannel() ? ", transparent" : "");
        }
        p.setFont(font);
        p.setPen(Qt::black);
        // The file name goes on the first 20 px line under the picture area, and the size or load
        // error on the second.
        p.drawText(QRect(cell.left() + 4, imageArea.bottom() + 2, kCellWidth - 8, 20),
                   Qt::AlignCenter, pictures[i].name);
        p.setPen(QColor(0x55, 0x55, 0x55));
        p.drawText(QRect(cell.left() + 4, imageArea.bottom() + 22, kCellWidth - 8, 20),
                   Qt::AlignCenter, caption);
    }
    // The painter must end before the image is handed to the writer.
    p.end();
    QImageWriter writer(outputPath, "png");
    if (!writer.write(sheet))
        throw ToolError("cannot write " + outputPath + ": " + writer.errorString());
    return failures;
}
