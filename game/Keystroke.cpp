/*
 * Works on UCS-4 code-point lists, so a character outside the Basic Multilingual Plane is one
 * position, not two. JudgeChange accepts only a text one code point longer than the held one that
 * equals the held text once that point is removed. The other helpers count, index from 1, build
 * and cut texts in those same code points.
 */
#include "game/Keystroke.h"

#include <QList>

#include <algorithm>

Keystroke JudgeChange(const QString& held, const QString& text, qint32 expectedCode)
{
    Keystroke result;
    if (text == held)
        return result;
    result.verdict = Keystroke::Verdict::NoKey;
    const QList<uint> before = held.toUcs4();
    const QList<uint> after = text.toUcs4();
    if (after.size() != before.size() + 1)
        return result;
    // One character more: the held text must be what is left without it.
    // Where repeated characters make the place ambiguous, every place gives
    // the same character.
    qsizetype at = 0;
    // Skips the common prefix; at stops at the first difference or at the end of the held text.
    // Example: held "ab", text "axb": at is 1, then b matches after[2], and the key is x.
    while (at < before.size() && before[at] == after[at])
        ++at;
    for (qsizetype i = at; i < before.size(); ++i) {
        if (before[i] != after[i + 1])
            return result;
    }
    result.typed = qint32(after[at]);
    result.verdict = result.typed == expectedCode ? Keystroke::Verdict::Right : Keystroke::Verdict::Wrong;
    return result;
}

qint32 CharacterCount(const QString& text)
{
    return qint32(text.toUcs4().size());
}

qint32 CodeAt(const QString& text, qint32 position)
{
    const QList<uint> codes = text.toUcs4();
    // Positions run from 1 to the count, so both 0 and count + 1 give 0.
    if (position < 1 || position > codes.size())
        return 0;
    return qint32(codes.at(position - 1));
}

QString CharacterOf(qint32 code)
{
    const char32_t c = char32_t(code);
    return QString::fromUcs4(&c, 1);
}

QString LeftCharacters(const QString& text, qint32 count)
{
    const QList<uint> codes = text.toUcs4();
    // count is clamped to 0..size: a negative count gives an empty text, and a count past the end
    // gives the whole text.
    const qsizetype n = std::clamp<qsizetype>(count, 0, codes.size());
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), n);
}
