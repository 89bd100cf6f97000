#pragma once
// A label that fits itself to its text: setting a text measures it in the
// label's font, gives the label exactly that size and the container that
// size plus a margin on every side. Its owner places it by the size that
// results. Font, size, colour, style and alignment can be set one by one or
// from a TFont; they take effect on the size at the next SetText.

#include "dialogs/controls/TFont.h"

#include <QWidget>

class QLabel;

class STText : public QWidget {
    Q_OBJECT
public:
    explicit STText(QWidget* parent = nullptr);

    // Container hooks: Layout applies the container's design, CreateControls
    // makes the label; both run once, from the constructor.
    virtual void _LinkCC();
    virtual void Layout();
    virtual void CreateControls();
    virtual void _CreateControls0();
    // The label, looked up by its name "ST".
    virtual QLabel* ST() const;
    // The label's and the container's Open: run once, when the control has
    // been made (the label first). The container keeps its size until the
    // first SetText.
    virtual void ST_Open();
    virtual void Event_Open();

    // The label's text, then the label and the container sized to it.
    virtual void SetText(const QString& text);
    virtual void SetTextFont(const QString& name);
    virtual void SetTextSize(qint32 size);
    virtual void SetTextColor(const QColor& colour);
    // Space between the container's edges and the label; applies at the next
    // SetText.
    virtual void SetTextMargin(qint32 margin);
    virtual void SetTextBold(bool bold);
    virtual void SetTextItalic(bool italic);
    virtual void SetTextUnderline(bool underline);
    // The label's text without sizing anything: a longer text is cut off.
    virtual void ReSetText(const QString& text);
    // 0 left, 1 centred, 2 right.
    virtual void SetTextAlign(qint32 alignment);
    // Nothing: the label keeps its own look inside the transparent container.
    virtual void SetTextTransparent(bool transparent);
    // The font's six values (through the setters above), then SetText.
    virtual void SetText(const QString& text, const TFont& font);
    // Name, size, colour, bold, italic, underline, through the setters above.
    virtual void SetTextFont(const TFont& font);

private:
    // Measures the label's text as one line in its font and sizes the label
    // and the container.
    void SetSTWhidth();
    void Resize();
    void CheckVersion();

    qint32 Margin = 1;
};
