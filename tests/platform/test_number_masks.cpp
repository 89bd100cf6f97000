// Format's sign places and exponent form.

#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(NumberMasks, SignPlacesAndTheExponentForm)
{
    const struct {
        double value;
        const char* pattern;
        const char* expected;
    } cases[] = {
        // "-": a minus where the pattern has it, nothing for a positive value.
        {5, "-###.0##", "5.0"},
        {-5, "-###.0##", "-5.0"},
        {1.2345, "-###.0##", "1.235"},
        {-0.25, "-###.0##", "-.25"},
        {0, "-###.0##", ".0"},
        {-0.00001, "-###.0##", ".0"}, // rounds to zero: no sign
        {12, "0 -", "12 "},
        {-12, "0 -", "12 -"},
        // "+": the sign always.
        {5, "+0.0", "+5.0"},
        {-5, "+0.0", "-5.0"},
        {0, "+0.0", "+0.0"},
        // Without a sign place the minus stands before the digits.
        {-5, "x 0.0", "x -5.0"},
        // The exponent form: one whole digit, the pattern's decimals.
        {135, "-#.000000e", "1.350000e+2"},
        {-30, "-#.000000e", "-3.000000e+1"},
        {0.0015, "-#.000000e", "1.500000e-3"},
        {0, "-#.000000e", "0.000000e+0"},
        {5, "#.000000e", "5.000000e+0"},
        {9.9999999, "#.000000e", "1.000000e+1"}, // rounding carries into the exponent
        {1.96850393700787, "-#.000000e", "1.968504e+0"},
        {1234.5, "0.0##E", "1.235E+3"},
        {1500, "0.##e", "1.5e+3"},
        {2.5e-300, "#.0e", "2.5e-300"},
        {7, "#e", "7e+0"},
        // Earlier meanings stay.
        {12.5, "0 mm", "13 mm"},
        {-3, "0.0", "-3.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.value));
        EXPECT_EQ(Format(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected));
    }
}

TEST(NumberMasks, ExponentTextsReadBackThroughCDbl)
{
    for (double v : {135.0, -30.0, 0.0015, 6.02214076e23, -1.6e-19}) {
        const QString written = Format(v, QStringLiteral("-#.000000e"));
        SCOPED_TRACE(written.toStdString());
        EXPECT_NEAR(CDbl(written), v, std::abs(v) * 1e-6);
    }
}
