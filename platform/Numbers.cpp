#include "platform/Numbers.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Value of c as a digit of the given base, or -1.
int DigitValue(QChar c, int base)
{
    int d = -1;
    if (IsDigit(c))
        d = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        d = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        d = c.unicode() - u'A' + 10;
    return d < base ? d : -1;
}

// "&h1F", "&o17", "&b101" at position i: the integer, read up to the first
// character that is not a digit of its base (0 when none follows the prefix).
double ParseRadixInteger(const QString& text, qsizetype i)
{
    const QChar kind = text.at(i + 1).toLower();
    const int base = kind == u'h' ? 16 : kind == u'o' ? 8 : 2;
    double value = 0;
    for (i += 2; i < text.size(); ++i) {
        const int d = DigitValue(text.at(i), base);
        if (d < 0)
            break;
        value = value * base + d;
    }
    return value;
}

// Decimal number of digits, optional fraction and exponent, read with
// std::from_chars, which never looks at the locale.
double ParseDecimal(const QString& text, qsizetype i)
{
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    std::string intDigits;
    std::string fracDigits;
    while (i < n && IsDigit(text.at(i)))
        intDigits += char(text.at(i++).unicode());
    if (i < n && text.at(i) == u'.') {
        ++i;
        while (i < n && IsDigit(text.at(i)))
            fracDigits += char(text.at(i++).unicode());
    }
    if (intDigits.empty() && fracDigits.empty())
        return 0;

    // The exponent counts only when at least one digit follows "e" and its sign.
    std::string expDigits;
    bool negativeExp = false;
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        bool minus = false;
        if (j < n && (text.at(j) == u'+' || text.at(j) == u'-')) {
            minus = text.at(j) == u'-';
            ++j;
        }
        while (j < n && IsDigit(text.at(j)))
            expDigits += char(text.at(j++).unicode());
        negativeExp = minus;
    }

    std::string number = intDigits.empty() ? std::string("0") : intDigits;
    if (!fracDigits.empty())
        number += '.' + fracDigits;
    if (!expDigits.empty())
        number += std::string("e") + (negativeExp ? "-" : "") + expDigits;

    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: find the decimal order of the
        // number to tell an overflow (infinity) from an underflow (zero).
        const std::string all = intDigits + fracDigits;
        const auto first = all.find_first_not_of('0');
        if (first == std::string::npos)
            return 0;
        long long order = static_cast<long long>(intDigits.size()) - static_cast<long long>(first);
        long long exponent = 0;
        for (char c : expDigits) {
            exponent = exponent * 10 + (c - '0');
            if (exponent > 1'000'000)
                break; // far past any double's range; stop before overflowing
        }
        order += negativeExp ? -exponent : exponent;
        value = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

// Adds one to a string of decimal digits ("199" -> "200", "99" -> "100").
void IncrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The significant digits of the shortest decimal form of |value| that reads
// back as the same double, with the decimal exponent of the first one in
// *exponent (2.675 gives "2675" and 0; 0.05 gives "5" and -2).
std::string ShortestDigits(double value, long long* exponent)
{
    // "d.ddde+XX": the significant digits and the decimal exponent.
    const QByteArray text = QByteArray::number(std::fabs(value), 'e', QLocale::FloatingPointShortest);
    const qsizetype e = text.indexOf('e');
    std::string digits;
    for (qsizetype i = 0; i < e; ++i) {
        if (text.at(i) != '.')
            digits += text.at(i);
    }
    *exponent = text.mid(e + 1).toLongLong();
    return digits;
}

// |value| * 10^decimals rounded half away from zero, as decimal digits. The
// rounding works on the shortest decimal form of the double, so that 2.675
// (stored as 2.67499999...) rounds like the 2.675 that was written.
std::string ScaledRoundedDigits(double value, int decimals)
{
    long long exponent = 0;
    const std::string digits = ShortestDigits(value, &exponent);
    // Digits of the significand that stand before the scaled decimal point.
    const long long keep = exponent + 1 + decimals;
    const long long count = static_cast<long long>(digits.size());
    if (keep >= count)
        return digits + std::string(static_cast<size_t>(keep - count), '0');
    if (keep < 0)
        return "0";
    const bool roundUp = digits[static_cast<size_t>(keep)] >= '5';
    std::string result = digits.substr(0, static_cast<size_t>(keep));
    if (result.empty())
        result = "0";
    if (roundUp)
        IncrementDigits(result);
    return result;
}

// |value| rounded half away from zero to count significant digits, as those
// digits, with the decimal exponent of the first one in *exponent ("1234.5"
// with 4 gives "1235" and 3). Zero gives zeros and exponent 0. Like
// ScaledRoundedDigits it works on the shortest decimal form of the double.
std::string SignificantDigits(double value, int count, long long* exponent)
{
    *exponent = 0;
    if (value == 0)
        return std::string(static_cast<size_t>(count), '0');
    std::string digits = ShortestDigits(value, exponent);
    if (digits.size() <= static_cast<size_t>(count))
        return digits + std::string(static_cast<size_t>(count) - digits.size(), '0');
    const bool roundUp = digits[static_cast<size_t>(count)] >= '5';
    std::string result = digits.substr(0, static_cast<size_t>(count));
    if (roundUp) {
        IncrementDigits(result);
        if (result.size() > static_cast<size_t>(count)) { // 9.99 -> 10.0: one more order
            result.pop_back();
            ++*exponent;
        }
    }
    return result;
}

// Index of the first "-" or "+" in a pattern's literal text, or -1.
qsizetype SignPlace(const QString& literal)
{
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (literal.at(i) == u'-' || literal.at(i) == u'+')
            return i;
    }
    return -1;
}

} // namespace

double Val(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    if (i + 1 < n && text.at(i) == u'&') {
        const QChar kind = text.at(i + 1).toLower();
        if (kind == u'h' || kind == u'o' || kind == u'b')
            return ParseRadixInteger(text, i);
        return 0;
    }
    return ParseDecimal(text, i);
}

double CDbl(const QString& text)
{
    return Val(text);
}

QString Str(qint64 value)
{
    return QString::number(value);
}

QString Str(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // QString::number never uses the locale.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString Format(double value, const QString& pattern)
{
    if (!std::isfinite(value))
        return Str(value);

    // Split the pattern: literal prefix, whole-part placeholders, ".",
    // decimal placeholders, literal suffix.
    const qsizetype n = pattern.size();
    qsizetype start = 0;
    while (start < n && pattern.at(start) != u'#' && pattern.at(start) != u'0' && pattern.at(start) != u'.')
        ++start;
    qsizetype i = start;
    int minWholeDigits = 0;
    bool anyPlaceholder = false;
    while (i < n && (pattern.at(i) == u'#' || pattern.at(i) == u'0')) {
        anyPlaceholder = true;
        if (pattern.at(i) == u'0')
            ++minWholeDigits;
        ++i;
    }
    bool hasPoint = false;
    int decimals = 0;
    int requiredDecimals = 0; // up to and including the last "0" after the point
    if (i < n && pattern.at(i) == u'.') {
        hasPoint = true;
        ++i;
        while (i < n && (pattern.at(i) == u'#' || pattern.at(i) == u'0')) {
            anyPlaceholder = true;
            ++decimals;
            if (pattern.at(i) == u'0')
                requiredDecimals = decimals;
            ++i;
        }
    }
    if (!anyPlaceholder)
        return Str(value);
    QString prefix = pattern.left(start);
    QString suffix = pattern.mid(i);

    // An "e" right after the placeholders: the exponent form.
    QChar exponentMark;
    if (!suffix.isEmpty() && (suffix.at(0) == u'e' || suffix.at(0) == u'E')) {
        exponentMark = suffix.at(0);
        suffix.remove(0, 1);
    }

    std::string whole;
    std::string fraction;
    long long exponent = 0;
    if (exponentMark.isNull()) {
        std::string digits = ScaledRoundedDigits(value, decimals);
        if (digits.size() < static_cast<size_t>(decimals) + 1)
            digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
        whole = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
        fraction = digits.substr(digits.size() - static_cast<size_t>(decimals));
        const auto firstSignificant = whole.find_first_not_of('0');
        whole = firstSignificant == std::string::npos ? std::string() : whole.substr(firstSignificant);
        if (whole.size() < static_cast<size_t>(minWholeDigits))
            whole.insert(0, static_cast<size_t>(minWholeDigits) - whole.size(), '0');
    } else {
        const std::string digits = SignificantDigits(value, decimals + 1, &exponent);
        whole = digits.substr(0, 1);
        fraction = digits.substr(1);
    }
    const bool isZero = (whole + fraction).find_first_not_of('0') == std::string::npos;
    while (fraction.size() > static_cast<size_t>(requiredDecimals) && fraction.back() == '0')
        fraction.pop_back();

    QString body = QString::fromLatin1(whole);
    if (hasPoint)
        body += u'.' + QString::fromLatin1(fraction);
    if (!exponentMark.isNull())
        body += QString(exponentMark) + QChar(exponent < 0 ? u'-' : u'+') + QString::number(std::llabs(exponent));

    // The sign goes to the first "-" or "+" of the literal text, else before
    // the digits; a value that rounds to zero has none.
    const bool negative = value < 0 && !isZero;
    QString* signText = &prefix;
    qsizetype signAt = SignPlace(prefix);
    if (signAt < 0) {
        signText = &suffix;
        signAt = SignPlace(suffix);
    }
    if (signAt < 0)
        return prefix + (negative ? QStringLiteral("-") : QString()) + body + suffix;
    const bool always = signText->at(signAt) == u'+';
    signText->replace(signAt, 1, negative ? QStringLiteral("-") : always ? QStringLiteral("+") : QString());
    return prefix + body + suffix;
}

int InStr(const QString& source, const QString& find)
{
    return InStr(1, source, find);
}

int InStr(int start, const QString& source, const QString& find)
{
    if (start < 1)
        start = 1;
    if (source.isEmpty() || start > source.size())
        return 0;
    const qsizetype at = source.indexOf(find, start - 1, Qt::CaseInsensitive);
    return at < 0 ? 0 : static_cast<int>(at + 1);
}

qint32 ToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated >= static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (truncated <= static_cast<double>(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(truncated);
}
