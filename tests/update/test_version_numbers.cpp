// Ordering versions part by part, the old version-to-number routine and the
// components' self-checks.

#include "platform/MsgBox.h"
#include "update/UpdateDlg.h"
#include "update/Updater.h"
#include "update/VersionNumbers.h"
#include "update/WEventLog.h"

#include <gtest/gtest.h>

namespace {
int Sign(int value)
{
    return (value > 0) - (value < 0);
}
} // namespace

TEST(CompareVersions, OrdersPartByPartAsWholeNumbers)
{
    const struct {
        const char* a;
        const char* b;
        int order; // sign of a against b
    } cases[] = {
        {"1.10.0", "1.9.0", 1},   // 10 is after 9, not before it as text
        {"1.10.0", "2.0.0", -1},  // and 1.10 still comes before 2
        {"2.0.9", "2.1.0", -1},
        {"1.2.3", "1.2.3", 0},
        {"1.2", "1.2.0", 0},      // missing parts count as 0
        {"1.2.0.1", "1.2.0", 1},
        {"2", "10", -1},
        {"1.02", "1.2", 0},       // leading zeros
        {"1.2b3", "1.2", 0},      // a part counts by its leading digits
        {"1.b", "1.0", 0},        // and as 0 without any
        {"", "0.0", 0},
        {" 1. 2", "1.2", 0},      // blanks before the digits
        {"123456789012345678901.0", "123456789012345678900.9", 1}, // no overflow
        {"0.9.9", "1.0.0", -1},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_EQ(Sign(CompareVersions(a, b)), c.order) << c.a << " against " << c.b;
        EXPECT_EQ(Sign(CompareVersions(b, a)), -c.order) << c.b << " against " << c.a;
    }
}

TEST(VersionToInt, ThreeFieldsGiveTheWeightedSumOtherCountsTheMessage)
{
    const struct {
        const char* text;
        qint32 value;
        bool message;
    } cases[] = {
        {"2.0.0", 200, false}, {"1.2.3", 123, false}, {"1.10.0", 200, false}, {"a.b.c", 0, false},
        {"1.2", 0, true},      {"1.2.3.4", 0, true},  {"", 0, true},
    };
    for (const auto& c : cases) {
        RecordingMessageBoxPresenter boxes;
        EXPECT_EQ(VersionToInt(QString::fromUtf8(c.text)), c.value) << c.text;
        if (c.message) {
            ASSERT_EQ(boxes.calls.size(), 1) << c.text;
            EXPECT_EQ(boxes.calls[0].text,
                      QStringLiteral("This version string: ") + c.text + QStringLiteral(" is not correctly formated"));
            EXPECT_EQ(boxes.calls[0].style, 64);
            EXPECT_TRUE(boxes.calls[0].title.isEmpty());
        } else {
            EXPECT_TRUE(boxes.calls.isEmpty()) << c.text;
        }
    }
}

TEST(ComponentSelfCheck, WarnsOnlyWhenTheOwnVersionComesFirst)
{
    RecordingMessageBoxPresenter boxes;
    // 1.10.0 and 2.0.0 are the same number for VersionToInt; the order is
    // told part by part.
    CheckUpdateComponentVersion(QStringLiteral("Part"), QStringLiteral("1.10.0"), QStringLiteral("2.0.0"));
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Warning !\nPart version: (1.10.0) is not current version: (2.0.0)."));
    EXPECT_EQ(boxes.calls[0].style, 64);
    boxes.calls.clear();
    CheckUpdateComponentVersion(QStringLiteral("Part"), QStringLiteral("2.0.0"), QStringLiteral("1.10.0"));
    CheckUpdateComponentVersion(QStringLiteral("Part"), QStringLiteral("2.0.0"), QStringLiteral("2.0.0"));
    EXPECT_TRUE(boxes.calls.isEmpty());
}

TEST(ComponentSelfCheck, TheUpdateComponentsAreCurrent)
{
    RecordingMessageBoxPresenter boxes;
    WEventLogInstance()->CheckVersion();
    UpdateDlgInstance()->CheckVersion();
    EXPECT_TRUE(boxes.calls.isEmpty());
}
