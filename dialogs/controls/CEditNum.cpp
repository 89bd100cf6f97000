/*
 * Drives the numeric field. Every text change goes through EF_TextChange, which asks
 * EditNumRules::TextChange for an outcome and applies it: a character removed, the warning colour
 * and box, a beep, ValueChanged. EndEntry does the same with CompleteEntry when the entry closes.
 * Text the control writes itself goes through WriteText, which lowers TextCanChange so that the
 * change is not examined; Increase and Decrease set the text directly, so their result is
 * examined. Reporting marks a ValueChanged in progress, so that GetValue read from its handler
 * does not end the entry again. The field must exist before EF_Open and Event_Open look it up by
 * name, which the constructor's order ensures.
 */
#include "dialogs/controls/CEditNum.h"

#include "dialogs/controls/ControlLayout.h"
#include "platform/MsgBox.h"
#include "platform/Numbers.h"
#include "platform/Services.h"
#include "shell/Language.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>

#include <cmath>

namespace {

const QColor kWarningRed(255, 0, 0);

} // namespace

CEditNum::CEditNum(QWidget* parent)
    : QWidget(parent)
{
    _LinkCC();
    Layout();
    CreateControls();
    // The framework opens the controls once they are made: the field first.
    EF_Open();
    Event_Open();
}

void CEditNum::_LinkCC() {}

void CEditNum::Layout()
{
    setGeometry(0, 0, 80, 22);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false); // transparent, no colour of its own
}

void CEditNum::CreateControls()
{
    _CreateControls0();
}

void CEditNum::_CreateControls0()
{
    auto* field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("EF"));
    field->setGeometry(0, 0, 80, 22);
    field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    field->setFrame(true);
    field->setFocusPolicy(Qt::StrongFocus);
    field->setEchoMode(QLineEdit::Normal);
    field->setReadOnly(false);
    field->setText(QString());
    connect(field, &QLineEdit::textChanged, this, [this] { EF_TextChange(); });
    connect(field, &QLineEdit::returnPressed, this, [this] { EndEntry(true); });
    // The filter lets eventFilter see the field losing the focus, which ends the entry.
    field->installEventFilter(this);
}

QLineEdit* CEditNum::EF() const
{
    // Callers use the result without a null check, so the child named EF must exist from
    // _CreateControls0 on.
    return findChild<QLineEdit*>(QStringLiteral("EF"), Qt::FindDirectChildrenOnly);
}

void CEditNum::EF_TextChange()
{
    // False before Event_Open and during WriteText, so the control's own writes are neither
    // examined nor recursed into.
    if (!TextCanChange)
        return;
    QLineEdit* field = EF();
    const QString text = field->text();
    const TextChangeOutcome outcome = TextChange(text);
    if (!outcome.examined)
        return;
    // Each examined change first restores the application palette's text colour for a line edit,
    // not necessarily the black EF_Open set. A red warning or a SetTextColor colour therefore
    // lasts only until the next examined change.
    SetFieldTextColour(QApplication::palette(field).color(QPalette::Active, QPalette::Text));
    if (outcome.removeAt >= 0) {
        // Drops the one character at removeAt and puts the cursor where it stood: with "12a3" and
        // removeAt 2 the field becomes "123", cursor at 2. WriteText keeps this rewrite from being
        // examined again.
        WriteText(text.left(outcome.removeAt) + text.mid(outcome.removeAt + 1));
        field->setCursorPosition(int(outcome.removeAt));
    }
    if (!outcome.message.isEmpty()) {
        MsgBox(outcome.message);
        // The red is set after MsgBox returns and marks the text that drew the warning.
        SetFieldTextColour(kWarningRed);
    }
    if (outcome.beep)
        Beep();
    if (outcome.changed)
        Report(*outcome.changed);
}

void CEditNum::EF_Open()
{
    QLineEdit* field = EF();
    QFont font = field->font();
    ApplyTextFont(font, QStringLiteral("System"));
    ApplyTextSize(font, 0);
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    field->setFont(font);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 0));
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    field->setPalette(palette);
}

void CEditNum::Event_Open()
{
    SetLangage();
    TextCanChange = true;
    QLineEdit* field = EF();
    // Margin is still 0 here, so the container takes the field's own 80 x 22 and the field stays
    // at 0,0.
    resize(field->width() + 2 * Margin, field->height() + 2 * Margin);
    field->move(Margin, Margin);
    AFormat = DefaultEditNumFormat;
    EF_Open(); // the same style as the field's own Open
    HasMaxValue = false;
    HasMinValue = false;
}

void CEditNum::Event_Activate()
{
    SetLangage();
    // The field's current width is kept. EditNumResize raises the margin to at least 5 and takes
    // the height from the current font, so a font change made earlier shows here.
    Resize(Margin, EF()->width());
}

void CEditNum::SetValue(double x)
{
    Value = x;
    WriteText(Format(x, AFormat));
    Type = EditNumReal;
    Edited = false;
}

void CEditNum::SetValue(qint32 n)
{
    Value = n;
    WriteText(Str(double(n)));
    Type = EditNumInteger;
    Edited = false;
}

void CEditNum::SetMaxValue(qint32 n)
{
    IMaxValue = n;
    HasMaxValue = true;
}

void CEditNum::SetMaxValue(double x)
{
    DMaxValue = x;
    HasMaxValue = true;
}

void CEditNum::SetMinValue(qint32 n)
{
    IMinValue = n;
    HasMinValue = true;
}

void CEditNum::SetMinValue(double x)
{
    DMinValue = x;
    HasMinValue = true;
}

void CEditNum::SetLangage()
{
    EditNumRules::SetLangage(LanguageCode);
}

void CEditNum::SetStep(double x)
{
    DPas = std::fabs(x);
}

void CEditNum::SetStep(qint32 n)
{
    IPas = ToInt32(std::fabs(double(n)));
}

void CEditNum::Increase()
{
    const std::optional<StepOutcome> step = Step(EF()->text(), 1);
    if (!step)
        return;
    // setText, not WriteText: the stepped text runs through EF_TextChange, which may emit
    // ValueChanged, before Value and Edited are taken from the step outcome.
    EF()->setText(step->text); // examined like any change
    Value = step->value;
    Edited = false;
}

void CEditNum::Decrease()
{
    const std::optional<StepOutcome> step = Step(EF()->text(), -1);
    if (!step)
        return;
    EF()->setText(step->text);
    Value = step->value;
    Edited = false;
}

void CEditNum::Resize(qint32 margin, qint32 width)
{
    QLineEdit* field = EF();
    // With a 16-pixel text height, margin 0 and width 80: margin 5, field 80 x 24 at 5,5,
    // container 90 x 34.
    const EditNumGeometry geometry = EditNumResize(margin, width, QFontMetrics(field->font()).height());
    Margin = geometry.margin;
    field->setGeometry(Margin, Margin, width, geometry.fieldHeight);
    resize(geometry.container);
}

double CEditNum::GetValue()
{
    if (!Reporting)
        EndEntry(false);
    return Value;
}

void CEditNum::SetTextColor(const QColor& colour)
{
    SetFieldTextColour(colour);
}

void CEditNum::SetBackColor(const QColor& colour)
{
    BackColor = colour;
}

void CEditNum::SetTextBold(bool bold)
{
    ChangeFont(EF(), [&](QFont& f) { f.setBold(bold); });
}

void CEditNum::SetTextItalic(bool italic)
{
    ChangeFont(EF(), [&](QFont& f) { f.setItalic(italic); });
}

void CEditNum::SetTextUnderline(bool underline)
{
    ChangeFont(EF(), [&](QFont& f) { f.setUnderline(underline); });
}

void CEditNum::SetTextSize(qint32 size)
{
    ChangeFont(EF(), [&](QFont& f) { ApplyTextSize(f, size); });
}

void CEditNum::SetTextFont(const QString& name)
{
    ChangeFont(EF(), [&](QFont& f) { ApplyTextFont(f, name); });
}

void CEditNum::SetTextAlign(qint32 alignment)
{
    const Qt::Alignment horizontal = alignment == 2 ? Qt::AlignHCenter
                                     : alignment == 3 ? Qt::AlignRight
                                                      : Qt::AlignLeft;
    EF()->setAlignment(horizontal | Qt::AlignVCenter);
}

void CEditNum::SetTextFont(const TFont& font)
{
    SetTextFont(font.Name);
    SetTextSize(font.Size);
    SetTextColor(font.Colour);
    SetTextBold(font.Bold);
    SetTextItalic(font.Italic);
    SetTextUnderline(font.UnderLine);
}

void CEditNum::EndEntry(bool showMessageNow)
{
    if (!TextCanChange)
        return;
    QLineEdit* field = EF();
    const Completion completion = CompleteEntry(field->text());
    if (completion.text) {
        WriteText(*completion.text);
        // A completed text, such as a limit put in place of a value outside it, is written
        // unexamined and the default text colour restored, dropping any warning red.
        SetFieldTextColour(QApplication::palette(field).color(QPalette::Active, QPalette::Text));
    }
    if (completion.changed)
        Report(*completion.changed);
    if (completion.message.isEmpty())
        return;
    const QString message = completion.message;
    // The message is copied into the lambda because completion no longer exists when a deferred
    // call runs.
    auto warn = [message] {
        MsgBox(message);
        Beep();
    };
    if (showMessageNow)
        warn();
    else
        QTimer::singleShot(0, this, warn);
}

bool CEditNum::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    return QWidget::event(event);
}

bool CEditNum::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EF() && event->type() == QEvent::FocusOut) {
        // The focus moving to another control ends the entry; the window
        // losing the focus (another window, a message box, a menu) does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            EndEntry(false);
    }
    return QWidget::eventFilter(watched, event);
}

void CEditNum::SetFieldTextColour(const QColor& colour)
{
    QLineEdit* field = EF();
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, colour);
    field->setPalette(palette);
}

void CEditNum::Report(double value)
{
    // The rollback restores the previous value on leaving, so a nested Report does not clear
    // Reporting for the outer one.
    const QScopedValueRollback<bool> reporting(Reporting, true);
    emit ValueChanged(value);
}

void CEditNum::WriteText(const QString& text)
{
    // textChanged fires synchronously inside setText, so EF_TextChange sees the flag lowered and
    // returns.
    TextCanChange = false;
    EF()->setText(text);
    TextCanChange = true;
}

void CEditNum::CheckVersion()
{
    CheckComponentVersion(QStringLiteral("CEditNum version: ("), ComponentVersion, ComponentVersion);
}
