/*
 * Tests the text-to-number and number-to-text routines. Val and CDbl read the leading number of a
 * string, including &h, &o and &b prefixes and exponents. Str writes text that reads back to the
 * same double, Format fills a digit pattern, InStr searches one-based without case, and ToInt32
 * truncates and saturates. A fixture switches both Qt's default locale and the C library's locale
 * to ones with a decimal comma, then restores them, to show the routines keep the point whatever
 * the locale.
 */
#include "platform/Numbers.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

struct ParseCase {
    const char* text;
    double expected;
};

// Reading stops at the first character that cannot continue the number. A sign, a point or an "e"
// with no digits after it counts for nothing, so "-" gives 0 and "12e+" gives 12. A digit outside
// a prefix's base ends the number, so "&O8" and "&B2" read 0. An exponent too small for a double
// gives 0.
TEST(Numbers, ValReadsTheLeadingNumber)
{
    const ParseCase cases[] = {
        {"12abc", 12},
        {" -3.5x", -3.5},
        {"\t 7", 7},
        {"abc", 0},
        {"", 0},
        {"   ", 0},
        {"+5", 5},
        {"-", 0},
        {".", 0},
        {"-.", 0},
        {".5", 0.5},
        {".50000", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"007", 7},
        {"135.00000", 135},
        {"1.2.3", 1.2},
        {"1,5", 1}, // never a decimal comma
        {"1 000", 1}, // never grouping
        {"12e3x", 12000},
        {"1E-2", 0.01},
        {"2.5e+1", 25},
        {"12e", 12}, // no exponent digits: the "e" is not part of the number
        {"12e+", 12},
        {"12e-x", 12},
        {"- 5", 0},
        {"x12", 0},
        {"&hFF", 255},
        {"&HffZ", 255},
        {"&o17", 15},
        {"&O8", 0},
        {"&b101", 5},
        {"&B2", 0},
        {"&h", 0},
        {"&x10", 0},
        {"&", 0},
        {" &h10", 16},
        {"1e-400", 0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    // Val and CDbl are held to the same table, so the two readers agree on every input here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.expected);
        EXPECT_DOUBLE_EQ(CDbl(QString::fromUtf8(c.text)), c.expected);
    }
}

// A result too large is an infinity with the number's sign, even from a tiny mantissa; a zero
// mantissa stays 0 whatever its exponent.
TEST(Numbers, ValOfAHugeNumberIsInfiniteWithItsSign)
{
    EXPECT_EQ(Val("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Val("-1e400"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Val("-0.0001e99999999999999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Val("0.000e999"), 0.0);
}

// Whole values lose their point, and negative zero writes as "0". Other values get as many digits
// as reading back needs, so 0.1 + 0.2 shows seventeen. Very large or very small values get an
// exponent of at least two digits.
TEST(Numbers, StrWritesWholeNumbersWithoutDecimals)
{
    const struct {
        double value;
        const char* expected;
    } doubles[] = {
        {6.0, "6"},
        {-1.0, "-1"},
        {0.0, "0"},
        {-0.0, "0"},
        {0.5, "0.5"},
        {-2.25, "-2.25"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {135.0, "135"},
        {123456789012.0, "123456789012"},
        {1e-5, "1e-05"},
        {1e20, "1e+20"},
    };
    for (const auto& c : doubles) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Str(c.value), QString::fromUtf8(c.expected));
    }
    // The integer overloads write every digit, the qint64 minimum included.
    EXPECT_EQ(Str(-1), "-1");
    EXPECT_EQ(Str(qint64(6)), "6");
    EXPECT_EQ(Str(std::numeric_limits<qint64>::min()), "-9223372036854775808");
    EXPECT_EQ(Str(std::numeric_limits<qint32>::max()), "2147483647");
}

// The round trip must be exact to the bit, from the subnormal 4.9e-324 up to the largest double.
TEST(Numbers, StrReadsBackExactlyThroughVal)
{
    const double values[] = {0.1, 1.0 / 3.0, -2.0 / 7.0, 6.02214076e23, 1e-300, 4.9e-324,
                             std::numeric_limits<double>::max(), 123456.789, -0.000123};
    for (double v : values) {
        SCOPED_TRACE(Str(v).toStdString());
        EXPECT_EQ(Val(Str(v)), v);
    }
}

TEST(Numbers, FormatFollowsItsPattern)
{
    const struct {
        double value;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {135, "###.00000", "135.00000"},
        {0.5, "###.00000", ".50000"}, // "#" never writes a lone zero
        {0, "###.00000", ".00000"},
        {-0.5, "###.00000", "-.50000"},
        {1234.5, "###.00000", "1234.50000"}, // the whole part is never cut
        {2.1234567, "###.00000", "2.12346"},
        {-0.000001, "###.00000", ".00000"}, // no sign on a zero result
        {99.999999, "###.00000", "100.00000"},
        {7, "#", "7"},
        {0, "#", ""},
        {0.5, "#", "1"}, // half away from zero
        {-0.5, "#", "-1"},
        {2.5, "0", "3"},
        {1.4, "0", "1"},
        {0, "0", "0"},
        {0.25, "0.0", "0.3"},
        {2.675, "0.00", "2.68"}, // on the written value, not its binary neighbour
        {0.5, "0.0", "0.5"},
        {-3, "0.0", "-3.0"},
        {5, "000", "005"},
        {1.5, "0.0#", "1.5"},
        {1.256, "0.0#", "1.26"},
        {5, "#.##", "5."},
        {12.5, "0 mm", "13 mm"},
        {12.5, "Size: 0.0", "Size: 12.5"},
        {1e20, "#", "100000000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.value));
        EXPECT_EQ(Format(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected));
    }
    // An empty pattern gives the value's plain text, and an infinity writes "inf" even under a
    // digit pattern.
    EXPECT_EQ(Format(6.5, ""), "6.5");
    EXPECT_EQ(Format(std::numeric_limits<double>::infinity(), "###.00000"), "inf");
}

// A five-decimal text read back lands within half a unit of its fifth decimal, and formatting that
// again gives the same text, so saved values do not drift.
TEST(Numbers, FormatWithFiveDecimalsReadsBackThroughCDbl)
{
    const double values[] = {135, 0.5, 0, 1e-5, 249.12345, -12.75, 100000.00001, 0.00004};
    for (double v : values) {
        const QString written = Format(v, "###.00000");
        SCOPED_TRACE(written.toStdString());
        EXPECT_NEAR(CDbl(written), v, 0.5e-5);
        EXPECT_EQ(Format(CDbl(written), "###.00000"), written);
    }
}

// A start below 1 counts as 1, and a start past the end gives 0. An empty search text is found at
// the start when the start lies within the source, and never in an empty source. Case is ignored
// for accented letters too: "ÈVE" is found in "Élève" at 3.
TEST(Numbers, InStrIsOneBasedAndIgnoresCase)
{
    const struct {
        int start;
        const char* source;
        const char* find;
        int expected;
    } cases[] = {
        {1, "Hello", "l", 3},
        {1, "Hello", "LO", 4},
        {1, "HELLO", "hello", 1},
        {1, "Hello", "x", 0},
        {1, "", "x", 0},
        {1, "", "", 0},
        {1, "abc", "", 1},
        {2, "abc", "", 2},
        {4, "abc", "", 0},
        {4, "abcabc", "ABC", 4},
        {5, "abcabc", "abc", 0},
        {0, "abc", "a", 1},
        {-3, "abc", "c", 3},
        {7, "abcabc", "c", 0},
        {1, "Élève", "ÈVE", 3},
        {1, "abc", "abcd", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " / " + c.find + " from " + std::to_string(c.start));
        EXPECT_EQ(InStr(c.start, QString::fromUtf8(c.source), QString::fromUtf8(c.find)), c.expected);
        // The two-argument form searches from 1, so only those rows apply to it.
        if (c.start == 1) {
            EXPECT_EQ(InStr(QString::fromUtf8(c.source), QString::fromUtf8(c.find)), c.expected);
        }
    }
}

// Fractions go toward zero, so -0.5 gives 0. Anything beyond the qint32 range, infinities
// included, is clamped to the nearer limit, and NaN gives 0.
TEST(Numbers, ToInt32TruncatesAndSaturates)
{
    constexpr qint32 kMax = std::numeric_limits<qint32>::max();
    constexpr qint32 kMin = std::numeric_limits<qint32>::min();
    const struct {
        double value;
        qint32 expected;
    } cases[] = {
        {0, 0},
        {2.9, 2},
        {-2.9, -2},
        {-0.5, 0},
        {2147483647.0, kMax},
        {2147483647.9, kMax},
        {2147483648.0, kMax},
        {-2147483648.0, kMin},
        {-2147483648.9, kMin},
        {-2147483649.0, kMin},
        {1e300, kMax},
        {-1e300, kMin},
        {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ToInt32(c.value), c.expected);
    }
    // A damaged number line in a file.
    EXPECT_EQ(ToInt32(Val("99999999999999999999")), kMax);
}

// Under a locale whose decimal separator is a comma, in Qt and in the C
// library, numbers are still written and read with ".".
class NumbersUnderCommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedQt_ = QLocale();
        // A null name only asks for the current locale. The answer is copied into a std::string
        // because the C library may overwrite that text on the next setlocale call; a null answer
        // falls back to "C".
        const char* saved = std::setlocale(LC_ALL, nullptr);
        savedC_ = saved ? saved : "C";
        // Qt's German locale writes 0.5 as "0,5".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The first C locale the system accepts is kept; C.UTF-8 is the last resort, and its
        // decimal separator is a point.
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8", "C.UTF-8"}) {
            if (std::setlocale(LC_ALL, name)) {
                cLocale_ = name;
                break;
            }
        }
        // Recorded in the test report, so a run tells which C locale was in force.
        RecordProperty("c_locale", cLocale_);
    }
    void TearDown() override
    {
        // Both locales go back, so later tests see the ones they started with.
        QLocale::setDefault(savedQt_);
        std::setlocale(LC_ALL, savedC_.c_str());
    }

    QLocale savedQt_;
    std::string savedC_;
    // Stays "C" when none of the names is accepted.
    std::string cLocale_ = "C";
};

TEST_F(NumbersUnderCommaLocale, KeepsThePoint)
{
    // The locale really is in force for Qt (and for C where available).
    ASSERT_EQ(QLocale().toString(0.5), "0,5");
    // Skipped under the C.UTF-8 fallback, whose separator is a point.
    if (cLocale_.rfind("C.", 0) != 0) {
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }

    EXPECT_EQ(Val("3.75"), 3.75);
    EXPECT_EQ(CDbl(".50000"), 0.5);
    // A comma ends the number even though the locale uses it, so "3,75" reads 3.
    EXPECT_EQ(Val("3,75"), 3);
    EXPECT_EQ(Str(0.5), "0.5");
    EXPECT_EQ(Str(1234567.0), "1234567");
    EXPECT_EQ(Str(-1.5e-7), "-1.5e-07");
    EXPECT_EQ(Format(135, "###.00000"), "135.00000");
    EXPECT_EQ(Format(1234.5, "###.00000"), "1234.50000");
    EXPECT_EQ(Format(0.5, "0.0"), "0.5");
    // 249.125 written with five decimals and read back gives exactly 249.125.
    EXPECT_EQ(CDbl(Format(249.125, "###.00000")), 249.125);
}

} // namespace
