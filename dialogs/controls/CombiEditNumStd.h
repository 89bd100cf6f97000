#pragma once
// One labelled numeric input made of three children: a self-sizing caption
// STTextC, a numeric entry field EditNumC and up-down arrows ArrowUDC that
// step the field. DispoLeg and DispoArrow choose the arrangement, Resize
// places the children and sizes the container around them (optionally with
// a rounded outline); the field's value changes come out as CValueChanged.
// Value, limits, step, display format and range messages are the field's.

#include "dialogs/controls/CEditNum.h"
#include "dialogs/controls/PaneChild.h"
#include "dialogs/controls/STText.h"
#include "dialogs/controls/TFont.h"
#include "platform/UpDownArrows.h"

#include <QColor>
#include <QWidget>

class QPainter;

class CombiEditNumStd : public QWidget {
    Q_OBJECT
public:
    // The container's own classes for its field and its caption.
    class _wrapper_EditNumC : public PaneChild<CEditNum> {
    public:
        explicit _wrapper_EditNumC(QWidget* parent)
            : PaneChild<CEditNum>(parent)
        {
            Constructor();
        }
        void Constructor() {}
    };
    class _wrapper_STTextC : public PaneChild<STText> {
    public:
        explicit _wrapper_STTextC(QWidget* parent)
            : PaneChild<STText>(parent)
        {
            Constructor();
        }
        void Constructor() {}
    };

    explicit CombiEditNumStd(QWidget* parent = nullptr);

    // Container hooks, run once from the constructor: the container's design,
    // then the three children, hidden until the first Resize.
    virtual void _LinkCC();
    virtual void Layout();
    virtual void CreateControls();
    virtual void _CreateControls0();
    // The children, looked up by name.
    virtual _wrapper_EditNumC* EditNumC() const;
    virtual _wrapper_STTextC* STTextC() const;
    virtual UpDownArrows* ArrowUDC() const;

    virtual void EditNumC_ValueChanged(CEditNum* sender, double value);
    // A step of the field, then the whole container repainted.
    virtual void ArrowUDC_Up();
    virtual void ArrowUDC_Down();
    // The window became active: the field's range messages follow the
    // current language.
    virtual void Event_Activate();
    // Once, when the control has been made: the arrows 11 x 23, the field's
    // range messages in the current language.
    virtual void Event_Open();
    // Draws the outline when Resize asked for one.
    virtual void Event_Paint(QPainter& g);

    // Forwarded to the field.
    virtual void SetValue(qint32 n);
    virtual void SetValue(double x);
    virtual void SetMaxValue(qint32 n);
    virtual void SetMaxValue(double x);
    virtual void SetMinValue(qint32 n);
    virtual void SetMinValue(double x);
    virtual void SetStep(double x);
    virtual void SetStep(qint32 n);
    // The caption; it sizes itself, nothing else moves until the next Resize.
    virtual void SetText(const QString& text);
    // The field's value; reading it ends an entry in progress (CEditNum).
    virtual double GetValue();
    // Places and shows the children: margin around them, the field's text box
    // width wide, and a rounded outline of the given colour (this form) or
    // none (the next). Call it last, once caption, field and arrangement are
    // set: it works from the children's sizes at that moment.
    virtual void Resize(qint32 margin, qint32 width, const QColor& outline);
    virtual void Resize(qint32 margin, qint32 width);
    // The field shows x in the format in force; format applies from the
    // field's next display (SetValue, or a step).
    virtual void SetValue(double x, const QString& format);
    // Field only.
    virtual void SetTextColor(const QColor& colour);
    virtual void SetTextFont(const QString& name);
    virtual void SetTextSize(qint32 size);
    virtual void SetTextBold(bool bold);
    virtual void SetTextItalic(bool italic);
    virtual void SetTextUnderline(bool underline);
    // The first value to the field, the second to the caption.
    virtual void SetTextBold(bool field, bool caption);
    virtual void SetTextColor(const QColor& field, const QColor& caption);
    virtual void SetTextFont(const QString& field, const QString& caption);
    virtual void SetTextItalic(bool field, bool caption);
    virtual void SetTextSize(qint32 field, qint32 caption);
    virtual void SetTextUnderline(bool field, bool caption);
    // Caption only (it changes nothing there).
    virtual void SetTextTransparent(bool transparent);
    virtual void SetTextFont(const TFont& font);
    virtual void SetTextFont(const TFont& field, const TFont& caption);

    // The caption's place: 0 above the field, 1 left of it, 2 right of it,
    // 3 below it (any other value: Resize places nothing).
    qint32 DispoLeg = 0;
    // With the caption above or below: 0 arrows right of the field, 1 left
    // of it (any other value: no Left and no width is set).
    qint32 DispoArrow = 0;

signals:
    void CValueChanged(double value);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Places the children and sizes the container (combi::Dispose).
    void Dispose();
    void Setlangage();
    void CheckVersion();

    bool Outline = false;
    qint32 Margin = 0;
    QColor OutlineColor = QColor(0x7F, 0x7F, 0x7F);
};
