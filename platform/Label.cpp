#include "platform/Label.h"

#include "platform/TextFit.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace {
const QString kBlank = QStringLiteral(" ");
// A label's text keeps this far from its edges: a letter that touches the
// edge reads as cut.
constexpr int kClear = 3;

// Where a label centres a line of font vertically in rect: its baseline.
qreal CentredBaseline(const QFont& font, const QRectF& rect)
{
    const QFontMetricsF metrics(font);
    return rect.top() + (rect.height() - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
}
} // namespace

Label::Label(QWidget* parent)
    : QLabel(parent)
{
}

void Label::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    if (MouseEnter)
        MouseEnter();
}

void Label::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (MouseExit)
        MouseExit();
}

void Label::mousePressEvent(QMouseEvent* event)
{
    if (!MouseDown) {
        QLabel::mousePressEvent(event);
        return;
    }
    event->accept();
    if (event->button() == Qt::LeftButton)
        MouseDown(int(event->position().x()), int(event->position().y()));
}

void Label::SetShrinkToFit(bool shrink)
{
    shrinkToFit_ = shrink;
    update();
}

void Label::SetFitText(const QString& text)
{
    fitText_ = text;
    update();
}

void Label::SetMarksBlank(bool marks)
{
    marksBlank_ = marks;
    update();
}

void Label::paintEvent(QPaintEvent* event)
{
    const QString text = this->text();
    const QRect contents = contentsRect();
    if (marksBlank_ && text == kBlank && pixmap().isNull()) {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        DrawBlankMark(painter, font(), contents.center().x() + 0.5, CentredBaseline(font(), contents));
        return;
    }
    if (!DrawsFitted()) {
        QLabel::paintEvent(event);
        return;
    }
    const Fit fit = Fitted();
    if (fit.size == font().pixelSize() && fit.shift == 0) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QFont drawn = font();
    drawn.setPixelSize(fit.size);
    painter.setFont(drawn);
    // Not clipped to the rectangle the line is centred in: Qt clips a line
    // taller than that rectangle to it, and once moved up, that rectangle
    // ends above the label's bottom, where the loops of a script g, j, p or
    // f (a line taller than the label) would be cut flat, and the last row
    // of a print p or j. The fitting keeps the ink inside the label.
    style()->drawItemText(&painter, contents.translated(0, fit.shift), int(alignment()) | Qt::TextDontClip, palette(),
                          isEnabled(), text, foregroundRole());
}

bool Label::DrawsFitted() const
{
    const bool blankMark = marksBlank_ && text() == kBlank && pixmap().isNull();
    return shrinkToFit_ && !text().isEmpty() && pixmap().isNull() && !blankMark;
}

Label::Fit Label::Fitted() const
{
    const QString& text = fitText_.isEmpty() ? this->text() : fitText_;
    const QRect contents = contentsRect();
    const QRect room = contents.adjusted(kClear, kClear, -kClear, -kClear);
    Fit fit;
    fit.size = FittingPixelSize(font(), text, room.size());
    QFont drawn = font();
    drawn.setPixelSize(fit.size);
    // Centred as the label centres its line, then moved so that the ink of
    // the whole text stays inside (a script face's loops reach below its
    // line).
    fit.shift = InkShift(MeasureLineInk(drawn, fit.size, text), CentredBaseline(drawn, contents), room.top(),
                         room.bottom());
    return fit;
}

int Label::DrawnPixelSize() const
{
    return DrawsFitted() ? Fitted().size : font().pixelSize();
}

void DrawBlankMark(QPainter& painter, const QFont& font, qreal centreX, qreal baselineY)
{
    const QFontMetricsF metrics(font);
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : metrics.height();
    // About the stem of a letter of the face, from the weight the face gives
    // its underline (a bold print face is twice as heavy as a script one);
    // a box wider than a letter, as the space bar is wider than a key.
    const qreal weight = std::max(2.0, 1.3 * metrics.lineWidth());
    const qreal width = std::max(1.4 * metrics.horizontalAdvance(QLatin1Char('n')), 3 * weight);
    const qreal height = std::max({0.6 * metrics.xHeight(), 0.25 * size, 2 * weight});
    // The stroke's middle line: the bottom stands on the baseline.
    const qreal left = centreX - width / 2 + weight / 2;
    const qreal right = centreX + width / 2 - weight / 2;
    const qreal bottom = baselineY - weight / 2;
    QPainterPath box;
    box.moveTo(left, bottom - height + weight / 2);
    box.lineTo(left, bottom);
    box.lineTo(right, bottom);
    box.lineTo(right, bottom - height + weight / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(painter.pen().color(), weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(box);
    painter.restore();
}
