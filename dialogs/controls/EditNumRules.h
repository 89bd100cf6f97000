#pragma once
// What the numeric entry field CEditNum decides, apart from its widgets: which
// characters may form a number, the limits and their messages, the value of
// a text, stepping, and what happens when an entry is complete. The field
// applies the outcomes (removes a character, shows a message, beeps, raises
// ValueChanged); the tests drive these rules without a display.

#include <QString>
#include <QtGlobal>
#include <optional>

// Kinds of field (CEditNum's Type).
enum EditNumType : qint32 {
    EditNumInteger = 0,
    EditNumReal = 2,
};

// How a number is shown in a range message of a real field.
inline const QString RangeMessageFormat = QStringLiteral("-#.000000e");
// The display format that a field takes when it opens.
inline const QString DefaultEditNumFormat = QStringLiteral("-###.0##");

// The message for a value outside a limit: the template split at its commas,
// its first piece, the value, its second piece, the limit and ")".
// ("The value (,) is less than the minimum allowed (", "5", "10") gives
// "The value (5) is less than the minimum allowed (10)".
QString RangeMessage(const QString& messageTemplate, const QString& value, const QString& limit);

class EditNumRules {
public:
    // What a change of the text leads to, in the order the field applies it.
    struct TextChangeOutcome {
        bool examined = false;          // the text was looked at (a known Type)
        qsizetype removeAt = -1;        // this rejected character goes (0-based)
        QString message;                // a range message to show, then the text turns red
        bool beep = false;              // the change was refused
        std::optional<double> changed;  // ValueChanged to raise with this value
    };

    // What completing an entry (Return, or the focus moving on) leads to.
    struct Completion {
        std::optional<QString> text;    // the field shows this text instead
        QString message;                // a range message to show, with a beep
        std::optional<double> changed;  // ValueChanged to raise with this value
    };

    // A step of the arrows: the text to write and the value it stands for.
    struct StepOutcome {
        QString text;
        double value = 0;
    };

    // The grammar of a real number, one character at a time from State: an
    // optional sign, digits, one "." or "," and an exponent "e"/"E" with an
    // optional sign and digits. Every beginning of a number is accepted.
    // A rejected character leaves State as it was.
    bool RealExpect(QChar c);
    // The grammar of an integer: an optional sign, then digits.
    bool IntExpect(QChar c);

    // The whole-text check of a real or an integer field. The first character
    // the grammar rejects is reported in removeAt; after every accepted
    // character the text's value is tested against the maximum, and a value
    // above it stops the check with the above-maximum message (once per
    // change). The minimum is not tested here: a number being typed passes
    // below it on its way ("1" and "13" on the way to 135 with a minimum
    // of 50); CompleteEntry tests it.
    TextChangeOutcome EntryRealIsOk(const QString& text);
    TextChangeOutcome EntryIntIsOk(const QString& text);
    // The check both share, with the grammar of the field's type.
    TextChangeOutcome EntryIsOk(const QString& text, bool (EditNumRules::*expect)(QChar));

    // A change of the field's text. An accepted text whose value is at least
    // the minimum becomes Value, and ValueChanged is due when it differs from
    // the value last reported. A text below the minimum is an entry not yet
    // complete: no message, Value kept, nothing reported.
    TextChangeOutcome TextChange(const QString& text);

    // The entry is complete. Nothing to do unless the user changed the text
    // since the control last wrote it. A value below the minimum draws the
    // below-minimum message; one above the maximum draws the above-maximum
    // message unless the last change already showed it. Either is replaced by
    // the limit it broke, shown in the display format. A text that is no
    // complete number ("", "-", "1e", a leftover rejected character) is
    // replaced by its value in the display format. Afterwards Value is the
    // number the field shows (in its display format, as after SetValue).
    Completion CompleteEntry(const QString& text);

    // Adds the step (direction 1) or subtracts it (-1) from the shown text's
    // value, held within the limits (the maximum first, then the minimum).
    // Nothing for a Type other than integer or real, nor when the result is
    // no finite number (a typed "1e999" and no maximum).
    std::optional<StepOutcome> Step(const QString& shownText, int direction) const;

    // The range-message templates of a language: 0 English, 1 French,
    // 2 German; any other code keeps the templates as they are.
    void SetLangage(qint32 languageCode);

    // The value of a text as the field reads it: for a real field the leading
    // number, "," read as "." (both are decimal separators here); for an
    // integer field the leading number.
    double NumberOf(const QString& text) const;
    // The text that shows a value: a real field's display format, an integer
    // field's plain digits.
    QString ShownText(double value) const;
    // The text is a whole number of the field's grammar: every character
    // accepted, at least one digit, and digits after an exponent mark.
    bool IsCompleteNumber(const QString& text) const;

    double Value = 0;
    qint32 State = 0;
    qint32 Type = EditNumInteger;
    qint32 IMaxValue = 0;
    double DMinValue = 0;
    bool HasMaxValue = false;
    bool HasMinValue = false;
    QString StrMin;
    QString StrMax;
    double DPas = 0;
    QString AFormat;
    bool WarningFired = false;
    double LastValue = -0.123456;
    double DMaxValue = 0;
    qint32 IMinValue = 0;
    qint32 IPas = 0;
    // The user changed the text since the control last wrote it.
    bool Edited = false;

private:
    // The value of a text as the limits judge it and the field then holds:
    // NumberOf, except that a real number that the range messages would
    // show as a limit (nearer to it than 7 significant digits tell) is that
    // limit. A limit typed as a message gave it is the limit itself, and no
    // message can say "the value (x) is greater than the maximum (x)".
    double JudgedValue(const QString& text) const;
    bool BelowMinimum(const QString& text) const;
    bool AboveMaximum(const QString& text) const;
    QString MinimumMessage(const QString& text) const;
    QString MaximumMessage(const QString& text) const;
    // The value of a text held within the limits (the maximum first).
    double Clamped(const QString& text) const;
};
