// The numeric-entry family's version check and font description.

#include "dialogs/controls/TFont.h"
#include "platform/MsgBox.h"

#include <gtest/gtest.h>

// VersionToNumber reads three dot-separated fields as hundreds, tens and units, so "2.0.5" gives
// 2*100 + 0*10 + 5 = 205, and trailing letters on the last field ("1beta") are dropped.
TEST(ControlsVersion, VersionToNumber)
{
    // Any message box raised by the calls below is recorded in boxes.calls instead of being shown,
    // so the checks can read its text and style.
    RecordingMessageBoxPresenter boxes;
    const struct {
        const char* version;
        qint32 number;
    } cases[] = {
        {"2.0.5", 205},
        {"1.10.0", 200}, // runs into its neighbour, like 2.0.0
        {"2.0.0", 200},
        {"0.0.0", 0},
        {"3.2.1beta", 321},
        {"a.b.c", 0},    // unreadable fields count as 0, with no message
    };
    // A middle field of 10 counts ten tens: "1.10.0" gives 100 + 100 + 0 = 200, the same number as
    // "2.0.0".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(VersionToNumber(QString::fromLatin1(c.version)), c.number);
    }
    EXPECT_TRUE(boxes.calls.isEmpty());

    // Anything other than exactly three fields gives 0 and exactly one format message with style
    // 64, even when the string is empty or has no dot at all.
    for (const char* bad : {"2.0", "2.0.5.1", "", "205"}) {
        SCOPED_TRACE(bad);
        boxes.calls.clear();
        EXPECT_EQ(VersionToNumber(QString::fromLatin1(bad)), 0);
        ASSERT_EQ(boxes.calls.size(), 1);
        EXPECT_EQ(boxes.calls[0].text,
                  QStringLiteral("This version string: ") + QString::fromLatin1(bad) + QStringLiteral(" is not correctly formated"));
        EXPECT_EQ(boxes.calls[0].style, 64);
    }
}

// CheckComponentVersion compares the numbers of the two versions and warns only when the first is
// lower: "2.1.0" is 210 against 205, so no warning, while "2.0.4" is 204, so one warning.
TEST(ControlsVersion, CheckWarnsOnlyForAnOlderVersion)
{
    RecordingMessageBoxPresenter boxes;
    CheckComponentVersion(QStringLiteral("CEditNum version: ("), ComponentVersion, ComponentVersion);
    CheckComponentVersion(QStringLiteral("STText version: ("), QStringLiteral("2.1.0"), ComponentVersion);
    EXPECT_TRUE(boxes.calls.isEmpty());

    CheckComponentVersion(QStringLiteral("CombiEditNumStd version: ("), QStringLiteral("2.0.4"), ComponentVersion);
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text,
              QStringLiteral("Warning !\nCombiEditNumStd version: (2.0.4) is not current version: (2.0.5)."));
    EXPECT_EQ(boxes.calls[0].style, 64);

    // A malformed own version counts as 0: its own message, then the warning.
    boxes.calls.clear();
    // "2.0" first raises its own format message and counts as 0, and 0 < 205 then raises the
    // warning, so the warning is the second call.
    CheckComponentVersion(QStringLiteral("TFont version: ("), QStringLiteral("2.0"), ComponentVersion);
    ASSERT_EQ(boxes.calls.size(), 2);
    EXPECT_EQ(boxes.calls[1].text, QStringLiteral("Warning !\nTFont version: (2.0) is not current version: (2.0.5)."));
}

TEST(ControlsVersion, FontDescriptionIsEmptyUntilInit)
{
    // A default-constructed TFont has an empty Name, and Init overwrites every field set before
    // it, whatever those values were.
    TFont font;
    EXPECT_TRUE(font.Name.isEmpty());
    font.Size = 30;
    font.Bold = font.Italic = font.UnderLine = true;
    font.Colour = Qt::red;
    font.Init();
    EXPECT_EQ(font.Name, QStringLiteral("System"));
    EXPECT_EQ(font.Size, 0);
    EXPECT_FALSE(font.Bold || font.Italic || font.UnderLine);
    EXPECT_EQ(font.Colour, QColor(0, 0, 0));
}
