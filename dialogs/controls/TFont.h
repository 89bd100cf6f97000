#pragma once
// What the numeric-entry controls (STText, CEditNum, CombiEditNumStd) share:
// the font description TFont, the family's version and its self-check, and
// how a font name and size become a Qt font.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <QtGlobal>

// The version of the numeric-entry controls; each class of the family carries
// it as its own version and checks it against the family's current one.
inline const QString ComponentVersion = QStringLiteral("2.0.5");

// A version "a.b.c" as the number 100 a + 10 b + c ("2.0.5" gives 205; a
// field above 9 runs into its neighbour: "1.10.0" gives 200). Each field is
// read as a leading number (Val). A version that does not have exactly three
// fields shows an information box saying so and gives 0.
qint32 VersionToNumber(const QString& version);

// The self-check of a class of the family: when own is older than current,
// shows an information box naming both versions, the class's message starting
// with prefix ("CEditNum version: ("). Nothing when they are equal or own is
// newer.
void CheckComponentVersion(const QString& prefix, const QString& own, const QString& current);

// A font description: name, size, style and colour, handed to a control's
// font operations in one piece. A new description is empty (no name); Init
// gives it the values of the system font.
class TFont {
public:
    virtual ~TFont() = default;

    // Name "System", Size 0 (the default size), plain, black.
    virtual void Init();

    QString Name;
    qint32 Size = 0;
    bool Bold = false;
    bool Italic = false;
    bool UnderLine = false;
    QColor Colour = QColor(0, 0, 0);

private:
    void CheckVersion();
};

// The font name of a text control: "System" (and an empty name) stands for
// the application's own font; any other name is looked up as a family.
void ApplyTextFont(QFont& font, const QString& name);
// The text size of a control, in pixels so that layouts hold at any screen
// density; 0 (or less) stands for the application font's size.
void ApplyTextSize(QFont& font, qint32 size);

// Changes one thing of a control's font: change(font) edits a copy of it,
// which the control then takes.
template <class Change>
void ChangeFont(QWidget* control, Change change)
{
    QFont font = control->font();
    change(font);
    control->setFont(font);
}
