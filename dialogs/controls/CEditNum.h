#pragma once
// A numeric entry field: a container holding one single-line text field "EF"
// into which only an integer or only a real number can be typed. At every
// change of the text it removes the first character that cannot stand in a
// number, warns at once when the value is above the maximum, and reports a
// new accepted value through ValueChanged. The minimum is checked when the
// entry is complete (Return, or the focus moving to another control), where
// a value outside the limits is replaced by the limit it broke, so that the
// value read back is always the one shown. Arrows step the value within the
// limits. The rules themselves are EditNumRules; the field applies them.

#include "dialogs/controls/EditNumRules.h"
#include "dialogs/controls/TFont.h"

#include <QColor>
#include <QWidget>

class QLineEdit;

class CEditNum : public QWidget, private EditNumRules {
    Q_OBJECT
public:
    explicit CEditNum(QWidget* parent = nullptr);

    // Container hooks: Layout applies the container's design, CreateControls
    // makes the field; both run once, from the constructor.
    virtual void _LinkCC();
    virtual void Layout();
    virtual void CreateControls();
    virtual void _CreateControls0();
    // The field, looked up by its name "EF".
    virtual QLineEdit* EF() const;
    // Every change of the field's text, whoever makes it.
    virtual void EF_TextChange();
    // The field's and the container's Open: run once when the control has
    // been made (the field first). Open clears both limits.
    virtual void EF_Open();
    virtual void Event_Open();
    // The window holding the control became active: the range messages
    // follow the current language and the field is sized again.
    virtual void Event_Activate();

    // Shows x in the display format AFormat and makes this a real field; no
    // check, no ValueChanged.
    virtual void SetValue(double x);
    // Shows n and makes this an integer field; no check, no ValueChanged.
    virtual void SetValue(qint32 n);
    virtual void SetMaxValue(qint32 n);
    virtual void SetMaxValue(double x);
    virtual void SetMinValue(qint32 n);
    virtual void SetMinValue(double x);
    // The range messages in the current interface language (LanguageCode).
    virtual void SetLangage();
    // The step, as its absolute value.
    virtual void SetStep(double x);
    virtual void SetStep(qint32 n);
    // The shown value plus or minus the step, held within the limits; the
    // text written is checked like any change and may raise ValueChanged.
    virtual void Increase();
    virtual void Decrease();
    // The field width wide and 1.5 text heights high, inside a margin of at
    // least 5 pixels; the container around it.
    virtual void Resize(qint32 margin, qint32 width);
    // The value held. Reading it ends an entry in progress (as EndEntry
    // does), so that the owner never takes a value other than the one the
    // field then shows, even when no focus change told the field (a window
    // that is not active, a button pressed by its shortcut). Read from a
    // handler of ValueChanged it ends nothing: the value was just taken from
    // the text being typed.
    virtual double GetValue();
    // Lasts until the next change of the text is examined.
    virtual void SetTextColor(const QColor& colour);
    // Only recorded: the field keeps its white background.
    virtual void SetBackColor(const QColor& colour);
    virtual void SetTextBold(bool bold);
    virtual void SetTextItalic(bool italic);
    virtual void SetTextUnderline(bool underline);
    virtual void SetTextSize(qint32 size);
    virtual void SetTextFont(const QString& name);
    // 0 or 1 left, 2 centred, 3 right.
    virtual void SetTextAlign(qint32 alignment);
    // Name, size, colour, bold, italic, underline, through the setters above.
    virtual void SetTextFont(const TFont& font);

    // The entry is complete (see EditNumRules::CompleteEntry). Return calls
    // it with showMessageNow, and its message box comes at once; when the
    // focus moves to another control the box comes right after, once the
    // event that moved the focus (a click on a button, say) is over.
    void EndEntry(bool showMessageNow);

    // Written directly by an embedding control.
    qint32 Margin = 0;
    using EditNumRules::AFormat;
    using EditNumRules::DPas;
    using EditNumRules::IPas;

signals:
    void ValueChanged(double value);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetFieldTextColour(const QColor& colour);
    void Report(double value);
    // The field's text written without being examined.
    void WriteText(const QString& text);
    void CheckVersion();

    bool TextCanChange = false;
    // ValueChanged is being raised.
    bool Reporting = false;
    QColor BackColor = QColor(0, 0, 0);
};
