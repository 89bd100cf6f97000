#pragma once
// What a change of the input field means to the game, without widgets or
// waits. While a phrase is typed the field holds the phrase's characters
// typed right so far; a change is a key when it puts exactly one character
// into that text, wherever the caret stood, and the key is that character,
// judged against the expected one by its exact code point (case and accents
// count). Any other change (a deletion, a paste of several characters, a
// selection typed over) is no key at all: the field gets back what it held.

#include <QString>
#include <QtGlobal>

struct Keystroke {
    enum class Verdict {
        Nothing, // the field holds what it held: nothing to judge
        Right,
        Wrong,
        NoKey, // a deletion or a paste: not a key, the field is put back
    };
    Verdict verdict = Verdict::Nothing;
    // The key's code point (Right and Wrong; 0 otherwise).
    qint32 typed = 0;
};

// held: the field's text before the change; text: its text after it.
Keystroke JudgeChange(const QString& held, const QString& text, qint32 expectedCode);

// The characters of a text as the game counts them: code points, not UTF-16
// units, so that every character is one position.
qint32 CharacterCount(const QString& text);
// The code point at position (counted from 1); 0 outside the text.
qint32 CodeAt(const QString& text, qint32 position);
// The one-character text of a code point.
QString CharacterOf(qint32 code);
// The first count characters of a text (all of it when it is shorter).
QString LeftCharacters(const QString& text, qint32 count);
