#include "platform/Label.h"
#include "platform/TextFit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

namespace {
QFont BoldFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(pixelSize);
    return font;
}

double Width(QFont font, int pixelSize, const QString& text)
{
    font.setPixelSize(pixelSize);
    return QFontMetricsF(font).horizontalAdvance(text);
}
} // namespace

// The size that fits is the largest one that fits: its own when the text
// fits, else one whose next size up would not fit; never under 8.
TEST(TextFit, TheLargestSizeThatFitsAndNoSmallerThanEight)
{
    const QString phrase = QStringLiteral("Papy Quillan était inspecteur des écoles.");
    const QFont font = BoldFont(66);
    const int wide = int(Width(font, 66, phrase)) + 1;
    struct Case {
        const char* what;
        int width;
    };
    const Case cases[] = {{"room to spare", 4000}, {"just room", wide}, {"a pixel short", wide - 2},
                          {"800 x 600", 600},      {"half", wide / 2}, {"a sliver", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int size = FittingPixelSize(font, phrase, c.width);
        EXPECT_LE(size, 66);
        EXPECT_GE(size, 8);
        if (size > 8) {
            EXPECT_LE(Width(font, size, phrase), c.width);
        }
        if (size < 66) {
            EXPECT_GT(Width(font, size + 1, phrase), c.width);
        }
    }
    EXPECT_EQ(FittingPixelSize(font, phrase, 4000), 66);
    EXPECT_LT(FittingPixelSize(font, phrase, wide - 2), 66);
    EXPECT_EQ(FittingPixelSize(font, phrase, 20), 8);
}

// A label shows a too wide text smaller, whole; given the text to fit, it
// shows its first characters at the size of the whole, as a label of that
// size would. Its font keeps its size.
TEST(TextFit, ALabelDrawsAWideTextWholeAndAStartAtTheSizeOfTheWhole)
{
    const QString whole = QStringLiteral("Bienvenue dans Tapelounet !");
    const QFont font = BoldFont(56);
    const auto draw = [](Label& label) {
        label.setAutoFillBackground(true);
        label.setAlignment(Qt::AlignCenter);
        label.resize(400, 80);
        return label.grab().toImage();
    };
    const int fitting = FittingPixelSize(font, whole, 400);
    ASSERT_LT(fitting, 56);

    Label shown;
    shown.setFont(font);
    shown.SetShrinkToFit(true);
    shown.SetFitText(whole);
    shown.setText(whole.left(9));
    Label expected;
    expected.setFont(BoldFont(fitting));
    expected.setText(whole.left(9));
    EXPECT_EQ(draw(shown), draw(expected));
    EXPECT_EQ(shown.font().pixelSize(), 56);

    shown.SetFitText(QString());
    shown.setText(whole);
    expected.setText(whole);
    EXPECT_EQ(draw(shown), draw(expected));

    Label asDesigned; // without the option: drawn at its size, cut
    asDesigned.setFont(font);
    asDesigned.setText(whole);
    EXPECT_NE(draw(asDesigned), draw(expected));
}
