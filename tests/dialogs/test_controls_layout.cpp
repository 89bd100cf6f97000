// The sizing arithmetic of the numeric-entry controls: the label's width,
// the field's size, and the combined entry's four arrangements.

#include "dialogs/controls/ControlLayout.h"

#include <gtest/gtest.h>

namespace {

// Places before a layout: well away from anything a layout sets.
combi::Places Before()
{
    return {QPoint(-7, -7), QPoint(-8, -8), QPoint(-9, -9), QSize(999, 888)};
}

void ExpectPlaces(const combi::Places& got, const combi::Places& expected)
{
    EXPECT_EQ(got.caption, expected.caption);
    EXPECT_EQ(got.field, expected.field);
    EXPECT_EQ(got.arrows, expected.arrows);
    EXPECT_EQ(got.container, expected.container);
}

} // namespace

TEST(ControlLayout, LabelWidthAddsABoldAllowance)
{
    EXPECT_EQ(MeasuredLabelWidth(100, 15, true), 104); // 104.5, fraction dropped
    EXPECT_EQ(MeasuredLabelWidth(100, 15, false), 100);
    EXPECT_EQ(MeasuredLabelWidth(0, 20, true), 6);
}

TEST(ControlLayout, FieldSizeKeepsAMarginOfAtLeastFive)
{
    const struct {
        qint32 margin, width, textHeight;
        qint32 expectMargin, expectFieldHeight;
        QSize expectContainer;
    } cases[] = {
        {0, 50, 14, 5, 21, QSize(60, 31)},
        {4, 50, 14, 5, 21, QSize(60, 31)},
        {3, 50, 15, 5, 22, QSize(60, 32)}, // 22.5 cut to 22
        {8, 80, 14, 8, 21, QSize(96, 37)},
        {-3, 50, 14, 5, 21, QSize(60, 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.margin);
        const EditNumGeometry g = EditNumResize(c.margin, c.width, c.textHeight);
        EXPECT_EQ(g.margin, c.expectMargin);
        EXPECT_EQ(g.fieldHeight, c.expectFieldHeight);
        EXPECT_EQ(g.container, c.expectContainer);
    }
}

TEST(ControlLayout, CaptionLeftAsThePreferencesDialogUsesIt)
{
    // Margin 3, field 50 wide + 2 x 5 = 60, arrows 11 x 23: caption at 4,
    // field at 4 + Lw, arrows at 64 + Lw, width Lw + 84; the tallest child
    // at Top 4 and the height that child's + 8.
    for (int lw : {0, 143, 200, 251}) {
        SCOPED_TRACE(lw);
        const combi::Sizes sizes{QSize(lw, 14), QSize(60, 31), QSize(11, 23)};
        const combi::Places p = combi::Dispose(1, 0, 3, sizes, Before());
        ExpectPlaces(p, {QPoint(4, 12), QPoint(4 + lw, 4), QPoint(64 + lw, 8), QSize(lw + 84, 39)});
    }
}

TEST(ControlLayout, OneRowArrangements)
{
    const struct {
        const char* name;
        qint32 dispoLeg, margin;
        combi::Sizes sizes;
        combi::Places expected;
    } cases[] = {
        // Caption and field of one height, lower arrows: the caption wins the tie.
        {"left, tie", 1, 2, {QSize(40, 20), QSize(30, 20), QSize(11, 10)},
         {QPoint(3, 3), QPoint(43, 3), QPoint(73, 8), QSize(92, 26)}},
        {"left, all one height", 1, 0, {QSize(40, 23), QSize(30, 23), QSize(11, 23)},
         {QPoint(1, 1), QPoint(41, 1), QPoint(71, 1), QSize(88, 25)}},
        {"left, tallest arrows, odd difference", 1, 0, {QSize(40, 14), QSize(30, 20), QSize(11, 23)},
         {QPoint(1, 5), QPoint(41, 2), QPoint(71, 1), QSize(88, 25)}}, // 1 + 4.5 and 1 + 1.5, cut
        // Arrows, field, caption, 3 pixels apart.
        {"right", 2, 2, {QSize(40, 14), QSize(60, 31), QSize(11, 23)},
         {QPoint(83, 11), QPoint(20, 3), QPoint(6, 7), QSize(127, 37)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPlaces(combi::Dispose(c.dispoLeg, 0, c.margin, c.sizes, Before()), c.expected);
    }
}

TEST(ControlLayout, TwoRowArrangements)
{
    // Group G = Fw + 3 + Aw; with a field 60 wide and arrows 11, G = 74.
    const struct {
        const char* name;
        qint32 dispoLeg, dispoArrow, margin;
        combi::Sizes sizes;
        combi::Places expected;
    } cases[] = {
        {"above, wide caption, arrows right", 0, 0, 3, {QSize(100, 14), QSize(60, 31), QSize(11, 23)},
         {QPoint(4, 4), QPoint(17, 18), QPoint(77, 22), QSize(114, 54)}},
        {"above, narrow caption, arrows right", 0, 0, 3, {QSize(40, 14), QSize(60, 31), QSize(11, 23)},
         {QPoint(21, 4), QPoint(4, 18), QPoint(64, 22), QSize(91, 54)}},
        {"above, caption as wide as the group, arrows right", 0, 0, 3, {QSize(74, 14), QSize(60, 31), QSize(11, 23)},
         {QPoint(4, 4), QPoint(4, 18), QPoint(64, 22), QSize(88, 54)}},
        {"above, caption as wide as the group, arrows left", 0, 1, 3, {QSize(74, 14), QSize(60, 31), QSize(11, 23)},
         {QPoint(4, 4), QPoint(18, 18), QPoint(4, 22), QSize(88, 54)}},
        {"above, caption one narrower, arrows left", 0, 1, 3, {QSize(73, 14), QSize(60, 31), QSize(11, 23)},
         {QPoint(4, 4), QPoint(21, 18), QPoint(7, 22), QSize(91, 54)}}, // arrows at M + 4
        {"above, field as high as the arrows", 0, 0, 0, {QSize(40, 14), QSize(60, 23), QSize(11, 23)},
         {QPoint(18, 1), QPoint(1, 15), QPoint(61, 15), QSize(82, 40)}},
        {"above, field lower than the arrows", 0, 0, 0, {QSize(40, 14), QSize(60, 18), QSize(11, 23)},
         {QPoint(18, 1), QPoint(1, 17), QPoint(61, 15), QSize(82, 40)}}, // 15 + 2.5
        {"below, field taller", 3, 0, 3, {QSize(100, 14), QSize(60, 31), QSize(11, 23)},
         {QPoint(4, 35), QPoint(17, 4), QPoint(77, 8), QSize(114, 54)}},
        {"below, arrows taller", 3, 1, 0, {QSize(40, 14), QSize(60, 18), QSize(11, 23)},
         {QPoint(18, 24), QPoint(18, 3), QPoint(4, 1), QSize(82, 40)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPlaces(combi::Dispose(c.dispoLeg, c.dispoArrow, c.margin, c.sizes, Before()), c.expected);
    }
}

TEST(ControlLayout, ValuesOutsideTheArrangementsLeaveWhatTheyDoNotSet)
{
    const combi::Sizes sizes{QSize(40, 14), QSize(60, 31), QSize(11, 23)};
    const combi::Places before = Before();

    // Two rows with an unknown arrow place: the Tops and the height only.
    combi::Places p = combi::Dispose(0, 2, 3, sizes, before);
    ExpectPlaces(p, {QPoint(-7, 4), QPoint(-8, 18), QPoint(-9, 22), QSize(999, 54)});
    p = combi::Dispose(3, -1, 3, sizes, before);
    ExpectPlaces(p, {QPoint(-7, 35), QPoint(-8, 4), QPoint(-9, 8), QSize(999, 54)});

    // An unknown arrangement: nothing at all.
    for (qint32 dispoLeg : {4, -1, 100})
        ExpectPlaces(combi::Dispose(dispoLeg, 0, 3, sizes, before), before);
}
