#include "platform/TextFit.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSmallestPixelSize = 8;

double Advance(QFont font, int pixelSize, const QString& text)
{
    font.setPixelSize(pixelSize);
    return QFontMetricsF(font).horizontalAdvance(text);
}
} // namespace

int FittingPixelSize(const QFont& font, const QString& text, int width)
{
    const int own = font.pixelSize() > 0 ? font.pixelSize() : QFontMetricsF(font).height();
    const double advance = Advance(font, own, text);
    if (advance <= width || own <= kSmallestPixelSize)
        return own;
    // Text widths grow nearly in proportion to the size: start from the
    // proportional guess and step down until it fits (hinting may round
    // some glyphs up).
    int size = std::clamp(int(std::floor(own * width / advance)), kSmallestPixelSize, own);
    while (size > kSmallestPixelSize && Advance(font, size, text) > width)
        --size;
    return size;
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

int FitLineEdit::TextWidth() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // The field keeps 2 pixels on each side of its text, and its cursor
    // after the last character.
    return contents.width() - margins.left() - margins.right() - 2 * 2 - 2;
}

void FitLineEdit::Fit()
{
    if (textSize_ <= 0)
        return;
    QFont wanted = font();
    wanted.setPixelSize(textSize_);
    const QString& text = fitText_.isEmpty() ? this->text() : fitText_;
    const int size = text.isEmpty() ? textSize_ : FittingPixelSize(wanted, text, TextWidth());
    if (size == font().pixelSize())
        return;
    wanted.setPixelSize(size);
    fitting_ = true;
    setFont(wanted);
    fitting_ = false;
}
