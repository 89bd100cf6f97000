#include "platform/Label.h"
#include "platform/TextFit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>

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

namespace {
// The rectangle that holds an image's dark pixels; empty without any.
QRect DarkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}
} // namespace

// A label lower than its font's line, with letters that reach below it:
// drawn smaller and moved up, every glyph shows whole, as tall as the same
// text drawn at that size in a label with room (Qt clips a line taller than
// the rectangle it is centred in to that rectangle, which ends above the
// label's bottom once moved up).
TEST(TextFit, ALabelLowerThanItsLineShowsTheLoopsOfItsLettersWhole)
{
    struct Case {
        const char* text;
        int height;
    };
    const Case cases[] = {{"gjpqy", 56}, {"gjpqy", 60}, {"Le jeu du papy", 60}, {"fjord", 66}};
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.height);
        Label shown;
        shown.setFont(BoldFont(60));
        shown.setAlignment(Qt::AlignCenter);
        shown.SetShrinkToFit(true);
        shown.setText(text);
        shown.resize(600, c.height);
        const int size = shown.DrawnPixelSize();
        QFont drawn = BoldFont(size);
        ASSERT_GT(QFontMetricsF(drawn).height(), c.height) << "a line taller than the label";
        QLabel roomy(text);
        roomy.setFont(drawn);
        roomy.setAlignment(Qt::AlignCenter);
        roomy.resize(600, c.height + 4 * size); // centred as high within a pixel
        const QRect ink = DarkBounds(shown.grab().toImage());
        const QRect whole = DarkBounds(roomy.grab().toImage());
        EXPECT_EQ(ink.height(), whole.height());
        EXPECT_EQ(ink.width(), whole.width());
        EXPECT_GT(ink.top(), 0);
        EXPECT_LT(ink.bottom(), c.height - 1);
    }
}
