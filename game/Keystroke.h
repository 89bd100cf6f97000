#pragma once
// What a change of the input field means to the game, without widgets or
// waits: the keystroke check judges the last character of the field's whole
// text against the expected character, by its exact code point (case and
// accents count). Only the last character counts, wherever the caret was and
// however many characters the change added or removed: a deletion is judged
// by the new last character, a paste by the last character it leaves.

#include <QString>
#include <QtGlobal>

struct Keystroke {
    enum class Verdict {
        Nothing, // the field is empty: nothing to judge
        Right,
        Wrong,
    };
    Verdict verdict = Verdict::Nothing;
    // The last character's code point (0 when the field is empty).
    qint32 typed = 0;
    // The text without its last character: what the field gets back once a
    // wrong key has been answered.
    QString withoutLast;
};

Keystroke JudgeKeystroke(const QString& text, qint32 expectedCode);

// The characters of a text as the game counts them: code points, not UTF-16
// units, so that every character is one position.
qint32 CharacterCount(const QString& text);
// The code point at position (counted from 1); 0 outside the text.
qint32 CodeAt(const QString& text, qint32 position);
// The one-character text of a code point.
QString CharacterOf(qint32 code);
