/*
 * Builds a one-label container that sizes itself to its text. The constructor runs _LinkCC,
 * Layout, CreateControls (which makes the QLabel named "ST"), then ST_Open and Event_Open. Every
 * setter after that finds the label through ST(), so the label must exist before any of them runs.
 * SetText measures the text with MeasuredLabelWidth and the font's height, gives the label that
 * size at (Margin, Margin), and makes the container 2 × Margin larger each way.
 */
#include "dialogs/controls/STText.h"

#include "dialogs/controls/ControlLayout.h"

#include <QFontMetrics>
#include <QLabel>

STText::STText(QWidget* parent)
    : QWidget(parent)
{
    _LinkCC();
    Layout();
    CreateControls();
    // The framework opens the controls once they are made: the label first.
    ST_Open();
    Event_Open();
}

void STText::_LinkCC() {}

void STText::Layout()
{
    // The container starts at this fixed geometry and keeps it until the first SetText.
    setGeometry(32, 32, 147, 20);
    // The container takes no keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false); // transparent, no colour of its own
}

void STText::CreateControls()
{
    _CreateControls0();
}

void STText::_CreateControls0()
{
    auto* label = new QLabel(this);
    // ST() finds the label by this name, so the name must not change.
    label->setObjectName(QStringLiteral("ST"));
    label->setGeometry(0, 0, 135, 20);
    // Plain text shows markup characters as typed. Turning off wrapping keeps the label to one
    // line, which is how SetSTWhidth measures it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setMargin(0);
    label->setIndent(0);
    label->setText(QString());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = label->font();
    ApplyTextFont(font, QStringLiteral("System"));
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    label->setPalette(palette);
}

QLabel* STText::ST() const
{
    // The label is looked up on each call among direct children only.
    return findChild<QLabel*>(QStringLiteral("ST"), Qt::FindDirectChildrenOnly);
}

void STText::ST_Open()
{
    // The container opens with no margin, replacing the initial Margin of 1.
    Margin = 0;
}

void STText::Event_Open()
{
    SetTextMargin(0);
    SetTextAlign(0);
    SetTextColor(QColor(0, 0, 0));
    SetTextFont(QStringLiteral("System"));
    // ApplyTextSize reads 12 as pixels.
    SetTextSize(12);
    SetTextBold(false);
    SetTextItalic(false);
    SetTextUnderline(false);
    SetTextTransparent(true);
}

void STText::SetText(const QString& text)
{
    ST()->setText(text);
    Resize();
}

void STText::SetTextFont(const QString& name)
{
    ChangeFont(ST(), [&](QFont& f) { ApplyTextFont(f, name); });
}

void STText::SetTextSize(qint32 size)
{
    ChangeFont(ST(), [&](QFont& f) { ApplyTextSize(f, size); });
}

void STText::SetTextColor(const QColor& colour)
{
    QPalette palette = ST()->palette();
    palette.setColor(QPalette::WindowText, colour);
    ST()->setPalette(palette);
}

void STText::SetTextMargin(qint32 margin)
{
    Margin = margin;
}

void STText::SetTextBold(bool bold)
{
    ChangeFont(ST(), [&](QFont& f) { f.setBold(bold); });
}

void STText::SetTextItalic(bool italic)
{
    ChangeFont(ST(), [&](QFont& f) { f.setItalic(italic); });
}

void STText::SetTextUnderline(bool underline)
{
    ChangeFont(ST(), [&](QFont& f) { f.setUnderline(underline); });
}

void STText::ReSetText(const QString& text)
{
    ST()->setText(text);
}

void STText::SetTextAlign(qint32 alignment)
{
    // Codes other than 1 and 2, including negative ones, align left. Every alignment is vertically
    // centred.
    const Qt::Alignment horizontal = alignment == 1 ? Qt::AlignHCenter
                                     : alignment == 2 ? Qt::AlignRight
                                                      : Qt::AlignLeft;
    ST()->setAlignment(horizontal | Qt::AlignVCenter);
}

void STText::SetTextTransparent(bool /*transparent*/) {}

void STText::SetText(const QString& text, const TFont& font)
{
    // The font is applied before the text so that Resize measures with the new font.
    SetTextFont(font);
    ST()->setText(text);
    Resize();
}

void STText::SetTextFont(const TFont& font)
{
    SetTextFont(font.Name);
    SetTextSize(font.Size);
    SetTextColor(font.Colour);
    SetTextBold(font.Bold);
    SetTextItalic(font.Italic);
    SetTextUnderline(font.UnderLine);
}

void STText::Resize()
{
    QLabel* label = ST();
    // An empty text keeps the label's height but collapses its width to 0, so the container
    // becomes only the margins wide.
    if (!label->text().isEmpty())
        SetSTWhidth();
    else
        label->resize(0, label->height());
    resize(label->width() + 2 * Margin, label->height() + 2 * Margin);
    // Moving the label by Margin puts an equal margin on all four sides.
    label->move(Margin, Margin);
}

void STText::SetSTWhidth()
{
    QLabel* label = ST();
    // The label's font carries its name, size and the three style flags.
    const QFontMetrics metrics(label->font());
    const qint32 height = metrics.height();
    // A plain text 100 wide in a font 15 high, with Margin 2, makes the label 100 × 15 and the
    // container 104 × 19.
    const qint32 width = MeasuredLabelWidth(metrics.horizontalAdvance(label->text()), height, label->font().bold());
    label->resize(width, height);
    resize(label->width() + 2 * Margin, label->height() + 2 * Margin);
}

void STText::CheckVersion()
{
    CheckComponentVersion(QStringLiteral("STText version: ("), ComponentVersion, ComponentVersion);
}
