#pragma once
#include <QString>
#include <QtGlobal>
#include <concepts>

// Number helpers with the original framework's behaviour, independent of the
// C and Qt locales: the decimal separator is always ".", and no digit grouping
// is ever written or accepted.

// The number at the start of the text, after leading blanks (spaces, tabs):
// an optional sign, digits, an optional "." with digits, and an optional
// exponent ("e" or "E", optional sign, digits). Either side of the "." may be
// empty (".5", "5."). "&h", "&o" and "&b" (either case) introduce a
// hexadecimal, octal or binary integer. Whatever follows the number is
// ignored; a text that does not begin with a number gives 0.
// A decimal number too large for a double gives an infinity of its sign.
double Val(const QString& text);

// The same leading-number parse as Val: the preference file writes numbers
// with Format and reads them back with CDbl, so both always use ".".
double CDbl(const QString& text);

// Decimal text of a number: a minus sign for negative values, no blanks, no
// leading zeros. Whole numbers are written without decimals (6.0 -> "6");
// other values in the shortest form that reads back to the same double
// ("0.5", "0.1", "1e-05"); whole numbers of 1e15 or more in exponent form.
QString Str(qint64 value);
QString Str(double value);
template <std::integral T>
    requires(!std::same_as<T, bool>)
QString Str(T value)
{
    return Str(static_cast<qint64>(value));
}

// The value written with a numeric pattern. The placeholders form one section:
// before the "." "0" is a digit always written and "#" a digit written only
// when significant; after it, "0" is a decimal always written and "#" one
// dropped when it is a trailing zero. The whole part is never cut short
// (1234 with "#" gives "1234"), and a whole part of 0 is left out when its
// placeholders are all "#": 0.5 with "###.00000" gives ".50000", which Val and
// CDbl read back as 0.5. The "." is written whenever the pattern has one.
// Values are rounded half away from zero on their shortest decimal form
// (2.675 with "0.00" gives "2.68"). Text before and after the placeholders is
// copied as it is, but for three characters:
// - a "-" there is the place of the sign: a minus for a negative value,
//   nothing otherwise ("-###.0" writes 5 as "5.0" and -5 as "-5.0");
// - a "+" there is the place of a sign always written: "+" or "-";
//   without either, a negative value's minus stands before its digits;
// - an "e" or "E" right after the placeholders asks for the exponent form:
//   one whole digit, the pattern's decimals, the mark as written, the
//   exponent's sign and its digits ("#.000e" writes 1234.5 as "1.235e+3",
//   0.00012 as "1.200e-4" and 0 as "0.000e+0").
// A pattern without placeholders gives Str(value).
QString Format(double value, const QString& pattern);

// 1-based position of the first occurrence of find in source, searching from
// position start (1 when below 1), ignoring case; 0 when it does not occur.
// An empty find is found at start when start lies within source.
int InStr(const QString& source, const QString& find);
int InStr(int start, const QString& source, const QString& find);

// A number converted to Int32: truncated toward zero and held within the
// Int32 limits, so that a huge or damaged value never overflows; NaN gives 0.
qint32 ToInt32(double value);
