#include "platform/TextFit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSmallestPixelSize = 8;

// Small letters that reach highest and lowest: a line always makes room for
// their ink.
const QString kTallAndDeepLetters = QStringLiteral("bdfghjklpqy");

bool Fits(const QFont& font, int pixelSize, const QString& text, QSize room)
{
    const LineInk ink = MeasureLineInk(font, pixelSize, text);
    return ink.CentredWidth() <= room.width() && (room.height() <= 0 || ink.Height() <= room.height());
}

// The first and the last row that a line's ink covers, its baseline at
// baseline (glyphs are placed on whole pixels, a fraction may go either way).
int FirstInkRow(const LineInk& ink, qreal baseline)
{
    return int(std::floor(baseline + ink.top));
}

int LastInkRow(const LineInk& ink, qreal baseline)
{
    return int(std::ceil(baseline + ink.bottom)) - 1;
}
} // namespace

qreal LineInk::CentredWidth() const
{
    const qreal overhang = std::max({-left, right - advance, qreal(0)});
    return advance + 2 * overhang;
}

LineInk MeasureLineInk(QFont font, int pixelSize, const QString& text)
{
    font.setPixelSize(pixelSize);
    const QFontMetricsF metrics(font);
    LineInk ink;
    ink.advance = metrics.horizontalAdvance(text);
    const QRectF tight = metrics.tightBoundingRect(text);
    const QRectF letters = metrics.tightBoundingRect(kTallAndDeepLetters);
    if (!tight.isEmpty()) {
        ink.left = tight.left();
        ink.right = tight.right();
    }
    ink.top = tight.isEmpty() ? letters.top() : std::min(tight.top(), letters.top());
    ink.bottom = tight.isEmpty() ? letters.bottom() : std::max(tight.bottom(), letters.bottom());
    return ink;
}

int FittingPixelSize(const QFont& font, const QString& text, QSize room)
{
    const int own = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    if (own <= kSmallestPixelSize || Fits(font, own, text, room))
        return own;
    // Ink grows nearly in proportion to the size: start from the
    // proportional guess, step down until it fits (hinting may round some
    // glyphs up), then up while the next size fits too.
    const LineInk ink = MeasureLineInk(font, own, text);
    double scale = ink.CentredWidth() > 0 ? room.width() / ink.CentredWidth() : 1.0;
    if (room.height() > 0 && ink.Height() > 0)
        scale = std::min(scale, room.height() / ink.Height());
    int size = std::clamp(int(std::floor(own * scale)), kSmallestPixelSize, own);
    while (size > kSmallestPixelSize && !Fits(font, size, text, room))
        --size;
    while (size + 1 < own && Fits(font, size + 1, text, room))
        ++size;
    return size;
}

int FittingPixelSize(const QFont& font, const QString& text, int width)
{
    return FittingPixelSize(font, text, QSize(width, 0));
}

int InkShift(const LineInk& ink, qreal baseline, int top, int bottom)
{
    const int last = LastInkRow(ink, baseline);
    if (last > bottom)
        return bottom - last;
    const int first = FirstInkRow(ink, baseline);
    if (first < top)
        return std::min(top - first, bottom - last);
    return 0;
}

FitLineEdit::FitLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    textSize_ = font().pixelSize();
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (fitText_.isEmpty())
            Fit();
    });
}

void FitLineEdit::SetFitText(const QString& text)
{
    fitText_ = text;
    Fit();
}

void FitLineEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // A font from outside: its size is the text size. (The field's own
    // fitting sets the font too, and is not a new text size.)
    if (event->type() == QEvent::FontChange && !fitting_) {
        textSize_ = font().pixelSize();
        Fit();
    }
}

void FitLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    Fit();
}

QRect FitLineEdit::TextRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

int FitLineEdit::TextWidth() const
{
    const QMargins margins = textMargins();
    // The field keeps 2 pixels on each side of its text, and its cursor
    // after the last character.
    return TextRect().width() - margins.left() - margins.right() - 2 * 2 - 2;
}

void FitLineEdit::Fit()
{
    if (textSize_ <= 0)
        return;
    // The ink keeps clear of the frame: 3 pixels from the field's edges, and
    // inside the rectangle the field clips its text to.
    constexpr int kClear = 3;
    const QRect clip = TextRect();
    const QRect room = clip & rect().adjusted(kClear, kClear, -kClear, -kClear);
    QFont wanted = font();
    wanted.setPixelSize(textSize_);
    const QString& text = fitText_.isEmpty() ? this->text() : fitText_;
    const int size = text.isEmpty() ? textSize_ : FittingPixelSize(wanted, text, QSize(TextWidth(), room.height()));
    wanted.setPixelSize(size);

    // The field centres its line box (the font's ascent and descent) in its
    // text rectangle less the text margins, and clips to that rectangle; a
    // face whose loops reach below its descent, or whose line is nearly as
    // tall as the field, has ink cut there. The line is moved by margins
    // that grow the rectangle on the other side: the line's centre moves by
    // half of them and the side the ink nears keeps its clip.
    QMargins margins;
    if (!text.isEmpty()) {
        const QFontMetrics metrics(wanted);
        const LineInk ink = MeasureLineInk(wanted, size, text);
        const auto shiftWith = [&](const QMargins& m) {
            const QRect r = clip.marginsRemoved(m);
            int worst = 0;
            // The field takes the taller of the font's line and the text's
            // own, which may be a pixel more.
            for (const int lineHeight : {metrics.height(), metrics.height() + 1}) {
                const int baseline = r.y() + (r.height() - lineHeight + 1) / 2 + metrics.ascent();
                const int shift = InkShift(ink, baseline, room.top(), room.bottom());
                if (std::abs(shift) > std::abs(worst))
                    worst = shift;
            }
            return worst;
        };
        const int shift = shiftWith({});
        for (int grow = 1; shift != 0 && grow <= 4 * std::abs(shift) + 2; ++grow) {
            const QMargins m = shift < 0 ? QMargins(0, -grow, 0, 0) : QMargins(0, 0, 0, -grow);
            if (shiftWith(m) == 0) {
                margins = m;
                break;
            }
        }
    }
    if (margins != textMargins())
        setTextMargins(margins);
    if (size == font().pixelSize())
        return;
    fitting_ = true;
    setFont(wanted);
    fitting_ = false;
}
