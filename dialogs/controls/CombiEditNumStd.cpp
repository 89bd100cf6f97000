/*
 * Builds and runs the three-part numeric input. The constructor makes the field, caption and
 * arrows hidden, each looked up afterwards by object name, and Event_Open sizes the arrows and
 * sets the field's language. Setters go to the field, the caption or both; the field's
 * ValueChanged comes out again as CValueChanged, and the arrows call the field's Increase and
 * Decrease. Nothing is placed or shown until Resize. It sizes the field, has combi::Dispose
 * compute positions from the children's current sizes, moves them, sizes the container and shows
 * all three; paintEvent then draws the optional outline.
 */
#include "dialogs/controls/CombiEditNumStd.h"

#include "dialogs/controls/ControlLayout.h"

#include <QEvent>
#include <QPainter>

CombiEditNumStd::CombiEditNumStd(QWidget* parent)
    : QWidget(parent)
{
    _LinkCC();
    Layout();
    CreateControls();
    // The children opened as they were made; now the container opens.
    Event_Open();
}

void CombiEditNumStd::_LinkCC() {}

void CombiEditNumStd::Layout()
{
    setGeometry(32, 32, 100, 50);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false); // transparent: the owner's background shows
}

void CombiEditNumStd::CreateControls()
{
    _CreateControls0();
}

void CombiEditNumStd::_CreateControls0()
{
    auto* field = new _wrapper_EditNumC(this);
    field->setObjectName(QStringLiteral("EditNumC"));
    field->_SetWindow(this);
    // Its design size gives way to the size its Open gives it; the display
    // format stays the one its Open set.
    field->move(11, 25);
    // Written after the field's Open has run. IPas 0 is the integer step until SetStep(qint32)
    // sets one, and the field's next Resize replaces this Margin with at least 5.
    field->IPas = 0;
    field->Margin = 0;
    // Hidden until Resize places and shows it.
    field->hide();
    connect(field, &CEditNum::ValueChanged, this,
            [this, field](double value) { EditNumC_ValueChanged(field, value); });

    auto* caption = new _wrapper_STTextC(this);
    caption->setObjectName(QStringLiteral("STTextC"));
    caption->_SetWindow(this);
    caption->setGeometry(11, 0, 80, 22);
    caption->hide();

    auto* arrows = new UpDownArrows(this);
    arrows->setObjectName(QStringLiteral("ArrowUDC"));
    arrows->setGeometry(64, 25, 11, 23);
    arrows->hide();
    connect(arrows, &UpDownArrows::Up, this, [this] { ArrowUDC_Up(); });
    connect(arrows, &UpDownArrows::Down, this, [this] { ArrowUDC_Down(); });
}

CombiEditNumStd::_wrapper_EditNumC* CombiEditNumStd::EditNumC() const
{
    return findChild<_wrapper_EditNumC*>(QStringLiteral("EditNumC"), Qt::FindDirectChildrenOnly);
}

CombiEditNumStd::_wrapper_STTextC* CombiEditNumStd::STTextC() const
{
    return findChild<_wrapper_STTextC*>(QStringLiteral("STTextC"), Qt::FindDirectChildrenOnly);
}

UpDownArrows* CombiEditNumStd::ArrowUDC() const
{
    return findChild<UpDownArrows*>(QStringLiteral("ArrowUDC"), Qt::FindDirectChildrenOnly);
}

void CombiEditNumStd::EditNumC_ValueChanged(CEditNum* /*sender*/, double value)
{
    emit CValueChanged(value);
}

void CombiEditNumStd::ArrowUDC_Up()
{
    EditNumC()->Increase();
    // update() repaints the container, so the outline is drawn again around the stepped field.
    update();
}

void CombiEditNumStd::ArrowUDC_Down()
{
    EditNumC()->Decrease();
    update();
}

void CombiEditNumStd::Event_Activate()
{
    EditNumC()->SetLangage();
}

void CombiEditNumStd::Event_Open()
{
    // Back to 11 x 23 whatever size the arrows have; Dispose later works from this size.
    ArrowUDC()->resize(11, 23);
    Setlangage();
}

void CombiEditNumStd::Event_Paint(QPainter& g)
{
    if (!Outline)
        return;
    g.setPen(QPen(OutlineColor, 1));
    g.setBrush(Qt::NoBrush);
    // The outline runs along the container's edge pixels; corners 2 x Margin
    // across.
    g.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), Margin, Margin);
}

void CombiEditNumStd::SetValue(qint32 n)
{
    EditNumC()->SetValue(n);
}

void CombiEditNumStd::SetValue(double x)
{
    EditNumC()->SetValue(x);
}

void CombiEditNumStd::SetMaxValue(qint32 n)
{
    EditNumC()->SetMaxValue(n);
}

void CombiEditNumStd::SetMaxValue(double x)
{
    EditNumC()->SetMaxValue(x);
}

void CombiEditNumStd::SetMinValue(qint32 n)
{
    EditNumC()->SetMinValue(n);
}

void CombiEditNumStd::SetMinValue(double x)
{
    EditNumC()->SetMinValue(x);
}

void CombiEditNumStd::SetStep(double x)
{
    EditNumC()->SetStep(x);
}

void CombiEditNumStd::SetStep(qint32 n)
{
    EditNumC()->SetStep(n);
}

void CombiEditNumStd::SetText(const QString& text)
{
    STTextC()->SetText(text);
}

double CombiEditNumStd::GetValue()
{
    return EditNumC()->GetValue();
}

void CombiEditNumStd::Resize(qint32 margin, qint32 width, const QColor& outline)
{
    // The arrows are hidden during the placement, and all three children are shown at the end, so
    // this is also where they first appear.
    ArrowUDC()->setVisible(false);
    Margin = margin;
    Outline = true;
    OutlineColor = outline;
    // EditNumResize raises any margin below 5 to 5, so this 4, like the 0 in the next form, gives
    // the field a 5-pixel margin and a container width + 10 wide.
    EditNumC()->Resize(4, width);
    // Runs after the field has its new size, because it places from the children's sizes as they
    // are now.
    Dispose();
    ArrowUDC()->setVisible(true);
    EditNumC()->setVisible(true);
    STTextC()->setVisible(true);
}

void CombiEditNumStd::Resize(qint32 margin, qint32 width)
{
    ArrowUDC()->setVisible(false);
    Margin = margin;
    Outline = false;
    // The colour goes back to grey, though nothing is drawn while Outline is false.
    OutlineColor = QColor(0x7F, 0x7F, 0x7F);
    EditNumC()->Resize(0, width);
    Dispose();
    ArrowUDC()->setVisible(true);
    EditNumC()->setVisible(true);
    STTextC()->setVisible(true);
}

void CombiEditNumStd::SetValue(double x, const QString& format)
{
    EditNumC()->SetValue(x);
    EditNumC()->AFormat = format;
}

void CombiEditNumStd::SetTextColor(const QColor& colour)
{
    EditNumC()->SetTextColor(colour);
}

void CombiEditNumStd::SetTextFont(const QString& name)
{
    EditNumC()->SetTextFont(name);
}

void CombiEditNumStd::SetTextSize(qint32 size)
{
    EditNumC()->SetTextSize(size);
}

void CombiEditNumStd::SetTextBold(bool bold)
{
    EditNumC()->SetTextBold(bold);
}

void CombiEditNumStd::SetTextItalic(bool italic)
{
    EditNumC()->SetTextItalic(italic);
}

void CombiEditNumStd::SetTextUnderline(bool underline)
{
    EditNumC()->SetTextUnderline(underline);
}

void CombiEditNumStd::SetTextBold(bool field, bool caption)
{
    EditNumC()->SetTextBold(field);
    STTextC()->SetTextBold(caption);
}

void CombiEditNumStd::SetTextColor(const QColor& field, const QColor& caption)
{
    EditNumC()->SetTextColor(field);
    STTextC()->SetTextColor(caption);
}

void CombiEditNumStd::SetTextFont(const QString& field, const QString& caption)
{
    EditNumC()->SetTextFont(field);
    STTextC()->SetTextFont(caption);
}

void CombiEditNumStd::SetTextItalic(bool field, bool caption)
{
    EditNumC()->SetTextItalic(field);
    STTextC()->SetTextItalic(caption);
}

void CombiEditNumStd::SetTextSize(qint32 field, qint32 caption)
{
    EditNumC()->SetTextSize(field);
    STTextC()->SetTextSize(caption);
}

void CombiEditNumStd::SetTextUnderline(bool field, bool caption)
{
    EditNumC()->SetTextUnderline(field);
    STTextC()->SetTextUnderline(caption);
}

void CombiEditNumStd::SetTextTransparent(bool transparent)
{
    STTextC()->SetTextTransparent(transparent);
}

void CombiEditNumStd::SetTextFont(const TFont& font)
{
    EditNumC()->SetTextFont(font);
}

void CombiEditNumStd::SetTextFont(const TFont& field, const TFont& caption)
{
    EditNumC()->SetTextFont(field);
    STTextC()->SetTextFont(caption);
}

void CombiEditNumStd::Dispose()
{
    // Sizes and positions are read fresh from the children. combi::Dispose returns them unchanged
    // for a DispoLeg outside 0 to 3, so then nothing moves and the container keeps its size.
    const combi::Sizes sizes{STTextC()->size(), EditNumC()->size(), ArrowUDC()->size()};
    const combi::Places current{STTextC()->pos(), EditNumC()->pos(), ArrowUDC()->pos(), size()};
    const combi::Places places = combi::Dispose(DispoLeg, DispoArrow, Margin, sizes, current);
    STTextC()->move(places.caption);
    EditNumC()->move(places.field);
    ArrowUDC()->move(places.arrows);
    resize(places.container);
}

void CombiEditNumStd::Setlangage()
{
    EditNumC()->SetLangage();
}

bool CombiEditNumStd::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    return QWidget::event(event);
}

void CombiEditNumStd::paintEvent(QPaintEvent* /*event*/)
{
    QPainter g(this);
    Event_Paint(g);
}

void CombiEditNumStd::CheckVersion()
{
    CheckComponentVersion(QStringLiteral("CombiEditNumStd version: ("), ComponentVersion, ComponentVersion);
}
