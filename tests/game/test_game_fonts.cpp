// The two letter styles as the child sees them: every character of the game
// in a real bold face, no letter cut in the input field, letters that keep
// their holes at the end message's size, and an expected script letter that
// looks as big as a print one.

#include "GameTestFixture.h"

#include "content/PhraseTable.h"
#include "game/GameFonts.h"
#include "platform/Controls.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRawFont>

#include <functional>

namespace {

// Every text the game shows in a letter style.
QStringList GameTexts()
{
    QStringList texts;
    for (const PhraseRow& row : PhraseRows())
        texts << row.Text();
    BuildGameTables();
    texts << WelcomeText << BravoText << AllDoneText;
    return texts;
}

// The rows of an image that hold ink (dark pixels), its edges (a control's
// frame) left out: how tall its text is.
int InkHeight(const QImage& image)
{
    constexpr int kEdge = 2;
    int top = -1;
    int bottom = -1;
    for (int y = kEdge; y < image.height() - kEdge; ++y) {
        for (int x = kEdge; x < image.width() - kEdge; ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

// A character drawn black on white, in the middle of a square.
QImage Drawn(const QFont& font, const QString& ch, int side = 200)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter g(&image);
    g.setFont(font);
    g.setPen(Qt::black);
    g.drawText(image.rect(), Qt::AlignCenter, ch);
    return image;
}

double Ink(const QImage& image)
{
    double ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += (255 - qGray(image.pixel(x, y))) / 255.0;
    return ink;
}

// How many white regions of the image are closed in by ink (the holes of
// letters such as a, e, o): white pixels that the outside cannot reach.
int Holes(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    std::vector<int> region(size_t(w) * h, -1);
    const auto white = [&](int x, int y) { return qGray(image.pixel(x, y)) >= 128; };
    int regions = 0;
    int holes = 0;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (!white(x0, y0) || region[size_t(y0) * w + x0] >= 0)
                continue;
            bool outside = false;
            int area = 0;
            std::vector<std::pair<int, int>> todo{{x0, y0}};
            region[size_t(y0) * w + x0] = regions;
            while (!todo.empty()) {
                const auto [x, y] = todo.back();
                todo.pop_back();
                ++area;
                outside = outside || x == 0 || y == 0 || x == w - 1 || y == h - 1;
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h && white(nx, ny) && region[size_t(ny) * w + nx] < 0) {
                        region[size_t(ny) * w + nx] = regions;
                        todo.push_back({nx, ny});
                    }
                }
            }
            ++regions;
            holes += !outside && area >= 2; // a pixel or so between strokes is no hole
        }
    }
    return holes;
}

} // namespace

TEST(GameFonts, EachStyleHasARealBoldFaceWithEveryCharacterOfTheGame)
{
    const QStringList texts = GameTexts();
    for (const auto& [family, face] : {std::pair{kPrintFont, kPrintFontFace}, {kScriptFont, kScriptFontFace}}) {
        const QFont font = GameFont(family, 66);
        EXPECT_EQ(QFontInfo(font).family(), face);
        EXPECT_TRUE(QFontDatabase::styles(face).contains(QStringLiteral("Bold"))) << face.toStdString();
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid()) << face.toStdString();
        for (const QString& text : texts) {
            for (const QChar ch : text)
                EXPECT_TRUE(raw.supportsCharacter(ch)) << face.toStdString() << ": " << QString(ch).toStdString();
        }
    }
}

// Each phrase, and the end message at its smaller size, in the input field
// as the difficulty window's choice sets it: as tall as in a field with room
// to spare.
TEST_F(GameTest, NoLetterIsCutInTheInputField)
{
    const QStringList texts = GameTexts();
    QLineEdit* field = window->TFInput;
    field->setVisible(true);
    QLineEdit roomy;
    roomy.setAlignment(field->alignment());
    roomy.resize(field->width(), 200);
    for (const QString& family : {kPrintFont, kScriptFont}) {
        QFont font = field->font();
        font.setFamily(family);
        font.setPixelSize(66);
        field->setFont(font);
        int cut = 0;
        for (const QString& text : texts) {
            SetTextSize(field, text == AllDoneText ? 32 : 66);
            roomy.setFont(field->font());
            field->setText(text);
            roomy.setText(text);
            const int missing = InkHeight(roomy.grab().toImage()) - InkHeight(field->grab().toImage());
            if (missing > 0) {
                ++cut;
                ADD_FAILURE() << family.toStdString() << ": " << text.toStdString() << " loses " << missing
                              << " rows";
            }
            if (cut > 3)
                break; // enough to show the fault
        }
    }
}

// At the end message's 32 pixels, bold, the small letters with a closed bowl
// keep its hole (a script "a" whose bowl fills up reads as an "x").
TEST(GameFonts, LettersKeepTheirHolesAtTheEndMessagesSize)
{
    for (const QString& family : {kPrintFont, kScriptFont}) {
        const QFont font = GameFont(family, 32);
        for (const QChar ch : QStringLiteral("abdegoq")) {
            EXPECT_GE(Holes(Drawn(font, QString(ch), 80)), 1)
                << QFontInfo(font).family().toStdString() << ": " << QString(ch).toStdString();
        }
    }
}

// The expected character alone in its 128-pixel label: in script letters as
// big and as heavy as in print letters, and whole.
TEST(GameFonts, TheExpectedScriptLetterLooksAsBigAsThePrintOne)
{
    EXPECT_EQ(ExpectedLetterPixelSize(kPrintFont, 66), 66);
    const QFont print = GameFont(kPrintFont, 66);
    const QFont script = GameFont(kScriptFont, ExpectedLetterPixelSize(kScriptFont, 66));
    double ratios = 0;
    const QString letters = QString::fromUtf8("abcdefghijklmnopqrstuvxyàçèéêABCDEFGIJLMNOPQRSTUVY246");
    for (const QChar ch : letters) {
        ratios += Ink(Drawn(script, QString(ch))) / Ink(Drawn(print, QString(ch)));
        QLabel label{QString(ch)};
        QLabel roomy{QString(ch)};
        for (QLabel* l : {&label, &roomy}) {
            l->setFont(script);
            l->setAlignment(Qt::AlignCenter);
        }
        label.resize(128, 128);
        roomy.resize(300, 300);
        EXPECT_EQ(InkHeight(label.grab().toImage()), InkHeight(roomy.grab().toImage()))
            << "cut in the label: " << QString(ch).toStdString();
    }
    EXPECT_GT(ratios / letters.size(), 0.85);
}
