/*
 * Decides what the numeric field accepts, without any widgets. A per-character grammar moves State
 * through a real or an integer number. EntryIsOk runs that grammar over a whole text and tests the
 * maximum, and TextChange and CompleteEntry turn the result into outcomes for the field to apply.
 * Those two share Edited, WarningFired, Value and LastValue: TextChange sets Edited and clears
 * WarningFired, and CompleteEntry acts only after an edit and reads WarningFired so an
 * above-maximum message is not shown twice. Every limit test goes through JudgedValue, and
 * ValueChanged is due only when Value differs from LastValue.
 */
#include "dialogs/controls/EditNumRules.h"

#include "platform/Numbers.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

bool IsDigit(QChar c)
{
    return c.unicode() >= 48 && c.unicode() <= 57;
}

bool IsSign(QChar c)
{
    return c == u'-' || c == u'+';
}

bool IsDecimalSeparator(QChar c)
{
    return c == u'.' || c == u',';
}

bool IsExponentMark(QChar c)
{
    return c == u'e' || c == u'E';
}

// The n-th piece (1-based) of a text cut at its commas, "" past the last.
QString NthField(const QString& text, int n)
{
    const QStringList pieces = text.split(QLatin1Char(','));
    return n >= 1 && n <= pieces.size() ? pieces.at(n - 1) : QString();
}

} // namespace

// Only the first two comma pieces are used. A template with no comma has an empty second piece, so
// the result is the whole template, then the value, the limit and ")".
QString RangeMessage(const QString& messageTemplate, const QString& value, const QString& limit)
{
    return NthField(messageTemplate, 1) + value + NthField(messageTemplate, 2) + limit + QStringLiteral(")");
}

// States: 0 at the start, 1 after a sign or a mantissa digit, 2 after the decimal separator, 3
// after the exponent mark, 4 in the exponent. For example, "-1.5e+3" runs 0→1, 1, →2, 2, →3, →4,
// 4. A second separator in state 2 and a second mark in state 3 or 4 are refused.
bool EditNumRules::RealExpect(QChar c)
{
    const bool digit = IsDigit(c);
    switch (State) {
    case 0:
        if (digit || IsSign(c)) {
            State = 1;
            return true;
        }
        if (IsDecimalSeparator(c)) {
            State = 2;
            return true;
        }
        return false;
    case 1:
        if (digit)
            return true;
        if (IsDecimalSeparator(c)) {
            State = 2;
            return true;
        }
        if (IsExponentMark(c)) {
            State = 3;
            return true;
        }
        return false;
    case 2:
        if (digit)
            return true;
        if (IsExponentMark(c)) {
            State = 3;
            return true;
        }
        return false;
    case 3:
        if (digit || IsSign(c)) {
            State = 4;
            return true;
        }
        return false;
    case 4:
        return digit;
    default:
        return false;
    }
}

// After the first character only digits pass: "+12" is accepted, while "1-2" is refused at index
// 1.
bool EditNumRules::IntExpect(QChar c)
{
    switch (State) {
    case 0:
        if (IsDigit(c) || IsSign(c)) {
            State = 1;
            return true;
        }
        return false;
    case 1:
        return IsDigit(c);
    default:
        return false;
    }
}

EditNumRules::TextChangeOutcome EditNumRules::EntryIsOk(const QString& text, bool (EditNumRules::*expect)(QChar))
{
    TextChangeOutcome outcome;
    outcome.examined = true;
    // State lives in the object, so each whole-text check must restart the grammar at the text's
    // first character.
    State = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(this->*expect)(text.at(i))) {
            // Characters after the first rejected one are not examined in this call.
            outcome.removeAt = i;
            return outcome;
        }
        // Returning with the message also ends the grammar check for the rest of the text.
        // WarningFired marks that the message was already given for this change.
        if (HasMaxValue && AboveMaximum(text) && !WarningFired) {
            outcome.message = MaximumMessage(text);
            WarningFired = true;
            return outcome;
        }
    }
    return outcome;
}

EditNumRules::TextChangeOutcome EditNumRules::EntryRealIsOk(const QString& text)
{
    return EntryIsOk(text, &EditNumRules::RealExpect);
}

EditNumRules::TextChangeOutcome EditNumRules::EntryIntIsOk(const QString& text)
{
    return EntryIsOk(text, &EditNumRules::IntExpect);
}

EditNumRules::TextChangeOutcome EditNumRules::TextChange(const QString& text)
{
    // Clearing the flag lets each new change show the above-maximum message again.
    WarningFired = false;
    TextChangeOutcome outcome;
    if (Type == EditNumReal)
        outcome = EntryRealIsOk(text);
    else if (Type == EditNumInteger)
        outcome = EntryIntIsOk(text);
    else
        return outcome;
    // Edited is set even for a refused change, so CompleteEntry still judges the text afterwards.
    Edited = true;
    if (outcome.removeAt >= 0 || !outcome.message.isEmpty()) {
        outcome.beep = true;
        return outcome;
    }
    if (BelowMinimum(text))
        return outcome; // still being typed: CompleteEntry decides
    // With a minimum of 50, typing "1" and "13" returns at the BelowMinimum check, and "135" sets
    // Value to 135. It reports 135 only if LastValue was something else.
    Value = JudgedValue(text);
    if (Value != LastValue) {
        outcome.changed = Value;
        LastValue = Value;
    }
    return outcome;
}

EditNumRules::Completion EditNumRules::CompleteEntry(const QString& text)
{
    Completion completion;
    if (!Edited || (Type != EditNumReal && Type != EditNumInteger))
        return completion;
    // Clearing Edited means a second completion without a new change does nothing.
    Edited = false;

    const bool below = BelowMinimum(text);
    const bool above = AboveMaximum(text);
    // The minimum is tested first, so a text that is both below and above the limits gets only the
    // minimum message.
    if (below)
        completion.message = MinimumMessage(text);
    else if (above && !WarningFired)
        completion.message = MaximumMessage(text);

    if (below || above) {
        Value = Clamped(text);
        completion.text = ShownText(Value);
    } else {
        Value = JudgedValue(text);
        // A complete, in-range text stays as the user typed it. Text such as "-" or "1e" is
        // rewritten in the display format.
        if (!IsCompleteNumber(text))
            completion.text = ShownText(Value);
    }
    // Cleared so the next edit can show the above-maximum message again.
    WarningFired = false;
    if (Value != LastValue) {
        completion.changed = Value;
        LastValue = Value;
    }
    return completion;
}

std::optional<EditNumRules::StepOutcome> EditNumRules::Step(const QString& shownText, int direction) const
{
    // Any direction that is not negative, including 0, steps up.
    const int sign = direction < 0 ? -1 : 1;
    if (Type == EditNumInteger) {
        // In 64 bits, held within Int32: a step past the Int32 limits stops there.
        qint32 n = ToInt32(double(qint64(ToInt32(Val(shownText))) + qint64(sign) * IPas));
        if (HasMaxValue && n > IMaxValue)
            n = IMaxValue;
        if (HasMinValue && n < IMinValue)
            n = IMinValue;
        return StepOutcome{Str(n), double(n)};
    }
    if (Type == EditNumReal) {
        // The typed text is read with NumberOf, so "2,5" steps as 2.5.
        double x = NumberOf(shownText) + sign * DPas;
        if (!std::isfinite(x))
            return std::nullopt; // a typed number beyond a double: no text could show it
        if (HasMaxValue && x > DMaxValue)
            x = DMaxValue;
        if (HasMinValue && x < DMinValue)
            x = DMinValue;
        return StepOutcome{Format(x, AFormat), x};
    }
    return std::nullopt;
}

void EditNumRules::SetLangage(qint32 languageCode)
{
    switch (languageCode) {
    case 0:
        // The comma inside "(,)" is where RangeMessage cuts. The value lands between those
        // parentheses, and the limit lands after the final "(" before the appended ")".
        StrMin = QStringLiteral("The value (,) is less than the minimum allowed (");
        StrMax = QStringLiteral("The value (,) is greater than the maximum allowed (");
        break;
    case 1:
        StrMin = QStringLiteral("La valeur (,) est inférieure au minimum permis (");
        StrMax = QStringLiteral("La valeur (,) est supérieure au maximum permis (");
        break;
    case 2:
        StrMin = QStringLiteral("Der Wert (,) ist kleiner als die minimal zulässige (");
        StrMax = QStringLiteral("Der Wert (,) ist größer als die maximal erlaubte (");
        break;
    default:
        break;
    }
}

double EditNumRules::NumberOf(const QString& text) const
{
    // The replacement works on a copy, so the caller's text keeps its commas.
    if (Type == EditNumReal)
        return CDbl(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
    return Val(text);
}

QString EditNumRules::ShownText(double value) const
{
    if (Type == EditNumReal)
        return Format(value, AFormat);
    return Str(ToInt32(value));
}

bool EditNumRules::IsCompleteNumber(const QString& text) const
{
    // A separate scanner lets this const check run the grammar without touching the field's own
    // State.
    EditNumRules scan;
    scan.Type = Type;
    int mantissaDigits = 0;
    int exponentDigits = 0;
    bool exponent = false;
    for (QChar c : text) {
        if (!(Type == EditNumReal ? scan.RealExpect(c) : scan.IntExpect(c)))
            return false;
        if (IsExponentMark(c))
            exponent = true;
        else if (IsDigit(c))
            ++(exponent ? exponentDigits : mantissaDigits);
    }
    // "12.5e3" counts 3 mantissa digits and 1 exponent digit, so it is complete. "-" has no digit
    // and "1e-" has no exponent digit, so both are incomplete.
    return mantissaDigits > 0 && (!exponent || exponentDigits > 0);
}

double EditNumRules::JudgedValue(const QString& text) const
{
    const double x = NumberOf(text);
    if (Type != EditNumReal)
        return x;
    // Two values count as equal here when they print alike in the range-message format.
    const auto showsAs = [x](double limit) {
        return Format(x, RangeMessageFormat) == Format(limit, RangeMessageFormat);
    };
    // The maximum is tried before the minimum, so a text that prints as both limits is held to the
    // maximum.
    if (HasMaxValue && showsAs(DMaxValue))
        return DMaxValue;
    if (HasMinValue && showsAs(DMinValue))
        return DMinValue;
    return x;
}

// An integer text is judged by its whole value, not held to an Int32 first:
// one past the largest Int32 is past a maximum of that Int32.
bool EditNumRules::BelowMinimum(const QString& text) const
{
    if (!HasMinValue)
        return false;
    // The comparison is strict, so a value equal to the limit passes.
    return JudgedValue(text) < (Type == EditNumReal ? DMinValue : double(IMinValue));
}

bool EditNumRules::AboveMaximum(const QString& text) const
{
    if (!HasMaxValue)
        return false;
    return JudgedValue(text) > (Type == EditNumReal ? DMaxValue : double(IMaxValue));
}

QString EditNumRules::MinimumMessage(const QString& text) const
{
    if (Type == EditNumReal)
        return RangeMessage(StrMin, Format(NumberOf(text), RangeMessageFormat), Format(DMinValue, RangeMessageFormat));
    // The value shown is the text's whole value, not one held to an Int32, which matches how the
    // limit test judges it.
    return RangeMessage(StrMin, Str(Val(text)), Str(IMinValue));
}

QString EditNumRules::MaximumMessage(const QString& text) const
{
    if (Type == EditNumReal)
        return RangeMessage(StrMax, Format(NumberOf(text), RangeMessageFormat), Format(DMaxValue, RangeMessageFormat));
    return RangeMessage(StrMax, Str(Val(text)), Str(IMaxValue));
}

double EditNumRules::Clamped(const QString& text) const
{
    if (Type == EditNumReal) {
        double x = NumberOf(text);
        if (HasMaxValue && x > DMaxValue)
            x = DMaxValue;
        if (HasMinValue && x < DMinValue)
            x = DMinValue;
        return x;
    }
    // The integer text is converted to Int32 first and then held to the maximum and the minimum,
    // in that order.
    qint32 n = ToInt32(Val(text));
    if (HasMaxValue && n > IMaxValue)
        n = IMaxValue;
    if (HasMinValue && n < IMinValue)
        n = IMinValue;
    return n;
}
