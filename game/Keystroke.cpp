#include "game/Keystroke.h"

#include <QList>

Keystroke JudgeKeystroke(const QString& text, qint32 expectedCode)
{
    Keystroke result;
    const QList<uint> codes = text.toUcs4();
    if (codes.isEmpty())
        return result;
    result.typed = qint32(codes.last());
    result.verdict = result.typed == expectedCode ? Keystroke::Verdict::Right : Keystroke::Verdict::Wrong;
    // The last character may take two UTF-16 units.
    const int lastUnits = QChar::requiresSurrogates(codes.last()) ? 2 : 1;
    result.withoutLast = text.left(text.size() - lastUnits);
    return result;
}

qint32 CharacterCount(const QString& text)
{
    return qint32(text.toUcs4().size());
}

qint32 CodeAt(const QString& text, qint32 position)
{
    const QList<uint> codes = text.toUcs4();
    if (position < 1 || position > codes.size())
        return 0;
    return qint32(codes.at(position - 1));
}

QString CharacterOf(qint32 code)
{
    const char32_t c = char32_t(code);
    return QString::fromUcs4(&c, 1);
}
