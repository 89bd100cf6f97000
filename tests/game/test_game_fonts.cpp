// The two letter styles as the child sees them: every character of the game
// in a real bold face, no letter cut in the phrase's label or in the input
// field on any common screen, letters that keep their holes at the end
// message's size, an expected script letter that looks as big as a print
// one, and a blank to type that is seen.

#include "GameTestFixture.h"

#include "content/PhraseTable.h"
#include "game/GameFonts.h"
#include "game/WChoseDifficulty.h"
#include "platform/Controls.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRect>
#include <QRawFont>

#include <algorithm>
#include <functional>
#include <memory>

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

// The smallest rectangle that holds an image's ink (dark pixels), its edges
// (a control's frame) left out; an empty rectangle without ink. A text cut
// by its control has ink on the first or last column looked at.
QRect InkBounds(const QImage& image)
{
    constexpr int kEdge = 2;
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    int left = pixels.width();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = kEdge; y < pixels.height() - kEdge; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = kEdge; x < pixels.width() - kEdge; ++x) {
            if (qGray(line[x]) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// How tall the text of an image is.
int InkHeight(const QImage& image)
{
    return InkBounds(image).height();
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

// The letter style chosen in the difficulty window, as the child chooses it
// (the large print or script A, then OK).
void ChooseLetterStyle(MW* window, const QString& family)
{
    testsupport::ModalAnswerer choose([&](QWidget* modal) {
        auto* w = qobject_cast<WChoseDifficulty*>(modal);
        if (!w)
            return;
        if (family == kScriptFont)
            w->Labelcalli_MouseDown(0, 0);
        else
            w->Labelimp_MouseDown(0, 0);
        w->PBOk->click();
    });
    window->ShowPrefs();
}

// Where a text control's ink is, when all of it is seen: inside, clear of
// its edges (InkBounds finds a cut text's ink on the first or last row or
// column it looks at). An empty string when it is.
std::string InkOutside(QWidget* control)
{
    const QRect ink = InkBounds(control->grab().toImage());
    if (ink.isEmpty())
        return "no ink";
    if (ink.top() > 2 && ink.left() > 2 && ink.bottom() < control->height() - 3 && ink.right() < control->width() - 3)
        return {};
    return QStringLiteral("ink %1,%2 to %3,%4 in %5x%6")
        .arg(ink.left())
        .arg(ink.top())
        .arg(ink.right())
        .arg(ink.bottom())
        .arg(control->width())
        .arg(control->height())
        .toStdString();
}

// What a text control shows, as painted in the main window (a sibling
// painted over it counts), against the same text drawn by a control of its
// kind, as wide, in the same font at the size the control draws at and in
// its colours, with room to spare above and below: an empty string when
// every glyph is whole, that is when the ink is as tall, as wide (a pixel
// either way: an edge of a glyph drawn at a fraction of a pixel may fall on
// either side of the threshold) and clear of the control's edges. A text
// clipped inside the control (a loop cut flat some pixels above its bottom)
// is found as well as one cut at its edge: it is shorter than the text
// drawn with room.
std::string InkCut(MW* window, QWidget* control, const QString& text, int pixelSize)
{
    const QImage painted = window->PlayArea()->grab(control->geometry()).toImage();
    const QRect ink = InkBounds(painted);
    QFont font = control->font();
    font.setPixelSize(pixelSize);
    // As wide, so that the line starts at the same fraction of a pixel and
    // its glyphs are drawn alike; taller by an even number of pixels, so
    // that it is centred as high within a pixel.
    std::unique_ptr<QWidget> roomy;
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        auto* copy = new QLabel(text);
        copy->setAlignment(label->alignment());
        roomy.reset(copy);
    } else if (const auto* field = qobject_cast<const QLineEdit*>(control)) {
        auto* copy = new QLineEdit(text);
        copy->setAlignment(field->alignment());
        roomy.reset(copy);
    } else {
        return "not a text control";
    }
    // On the background it is painted on: the colour most seen along a row
    // clear of the frame and of the text.
    QHash<QRgb, int> seen;
    for (int x = 0; x < painted.width(); ++x)
        ++seen[painted.pixel(x, 3)];
    const auto background = std::max_element(seen.cbegin(), seen.cend());
    QPalette palette = control->palette();
    palette.setColor(roomy->backgroundRole(), QColor(background.key()));
    roomy->setPalette(palette);
    roomy->setAutoFillBackground(true);
    roomy->setFont(font);
    roomy->resize(control->width(), control->height() + 4 * pixelSize);
    const QRect whole = InkBounds(roomy->grab().toImage());
    const bool clear = ink.top() > 2 && ink.left() > 2 && ink.bottom() < painted.height() - 3
                       && ink.right() < painted.width() - 3;
    if (!ink.isEmpty() && clear && ink.height() == whole.height() && std::abs(ink.width() - whole.width()) <= 1)
        return {};
    return QStringLiteral("ink %1x%2 at %3,%4 in %5x%6, %7x%8 with room, at %9 pixels")
        .arg(ink.width())
        .arg(ink.height())
        .arg(ink.left())
        .arg(ink.top())
        .arg(painted.width())
        .arg(painted.height())
        .arg(whole.width())
        .arg(whole.height())
        .arg(pixelSize)
        .toStdString();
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
    FitLineEdit* field = window->TFInput;
    field->setVisible(true);
    // As wide, so that a phrase too long for the field is drawn as small.
    FitLineEdit roomy;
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
            QFont designed = field->font();
            designed.setPixelSize(field->TextSize());
            roomy.setFont(designed);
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

// The longest phrase, presented on a window 800 pixels wide, is read whole,
// in the label and in the field typed to its end: both are drawn smaller,
// the field at one size from the first character typed to the last, and the
// text size stays the one the game sets. On a wide screen, and for a short
// phrase, the designed size is drawn.
TEST_F(GameTest, ALongPhraseIsReadWholeOnASmallScreen)
{
    int longest = 0;
    const QFont print = GameFont(kPrintFont, 66);
    for (int i = 0; i < PhraseTexts.size(); ++i) {
        if (QFontMetrics(print).horizontalAdvance(PhraseTexts[i])
            > QFontMetrics(print).horizontalAdvance(PhraseTexts[longest]))
            longest = i;
    }
    ASSERT_GT(QFontMetrics(print).horizontalAdvance(PhraseTexts[longest]), 800);
    int shortest = 0;
    for (int i = 0; i < PhraseTexts.size(); ++i)
        if (PhraseTexts[i].size() < PhraseTexts[shortest].size())
            shortest = i;

    struct Case {
        int width;
        int phrase;
        bool smaller;
    };
    const Case cases[] = {{800, longest, true}, {800, shortest, false}, {2560, longest, false}};
    ASSERT_NO_FATAL_FAILURE(StartAndDrawFirstPhrase());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        SCOPED_TRACE(PhraseTexts[c.phrase].toStdString());
        window->resize(c.width, 600);
        ASSERT_TRUE(WaitUntil([&] { return window->PlayWidth() == c.width; }));
        // The phrase presented as the game presents a phrase it has drawn.
        window->ThisPhrase = c.phrase;
        window->DisLaPhrase();
        ASSERT_EQ(window->LabelWelcome->text().toStdString(), PhraseTexts[c.phrase].toStdString());
        window->TFInput->setText(Phrase()); // as if typed to its end
        for (QWidget* control : {static_cast<QWidget*>(window->LabelWelcome), static_cast<QWidget*>(window->TFInput)}) {
            const QRect ink = InkBounds(control->grab().toImage());
            EXPECT_GT(ink.left(), 2) << control->objectName().toStdString() << " cut on the left";
            EXPECT_LT(ink.right(), control->width() - 3) << control->objectName().toStdString() << " cut on the right";
        }
        EXPECT_EQ(window->TFInput->TextSize(), 66);
        if (c.smaller)
            EXPECT_LT(window->TFInput->font().pixelSize(), 66);
        else
            EXPECT_EQ(window->TFInput->font().pixelSize(), 66);
        EXPECT_EQ(window->LabelWelcome->font().pixelSize(), 56);
        // The size does not change as the child types: it is the whole
        // phrase's from its first character on.
        const int whole = window->TFInput->font().pixelSize();
        window->TFInput->setText(Phrase().left(3));
        EXPECT_EQ(window->TFInput->font().pixelSize(), whole);
        window->TFInput->clear();
    }
}

// Every phrase, in both letter styles, on the screens most met: the phrase's
// label and the input field typed to its end show every glyph whole, the
// loops of a script g, j, p or f and the first and last letters of the
// longest phrase included; so do the welcome in the label and the end
// message in the field at its smaller size. Looked at as painted in the
// window, against the same text drawn with room to spare: a line is drawn
// smaller and moved up in the label where its letters would not fit, and a
// text clipped there, a few pixels above the label's bottom, is cut without
// ink at the label's edge. One test a screen and a letter style.
namespace {
struct Screen {
    int width;
    int height;
    const char* style;
};

void PrintTo(const Screen& screen, std::ostream* out)
{
    *out << screen.width << " x " << screen.height << ", " << screen.style;
}

class PhrasesOnAScreenTest : public GameTest, public ::testing::WithParamInterface<Screen> {};
} // namespace

TEST_P(PhrasesOnAScreenTest, EveryPhraseShowsWholeInTheLabelAndTheField)
{
    // The main window fills the screen's available area less its title bar.
    const int width = GetParam().width;
    const std::string style = GetParam().style;
    const QString family = style == "script" ? kScriptFont : kPrintFont;
    window->resize(width, GetParam().height - 20);
    ASSERT_TRUE(WaitUntil([&] { return window->PlayWidth() == width; }));
    GameTexts(); // the tables
    Label* label = window->LabelWelcome;
    FitLineEdit* field = window->TFInput;
    int cut = 0;
    const auto check = [&](QWidget* control, const QString& text, int pixelSize) {
        const std::string seen = InkCut(window, control, text, pixelSize);
        if (!seen.empty() && ++cut <= 12)
            ADD_FAILURE() << width << " wide, " << style << ", " << control->objectName().toStdString() << ": "
                          << text.toStdString() << ": " << seen;
    };
    ChooseLetterStyle(window, family);
    ASSERT_EQ(field->font().family(), family);
    ASSERT_EQ(label->font().family(), family);
    // In a game, with the controls of a game around them.
    ASSERT_NO_FATAL_FAILURE(StartAndDrawFirstPhrase());
    window->LabelAskChar->setFocus(); // no caret drawn in the field
    for (const QString& phrase : PhraseTexts) {
        label->setText(phrase);
        field->SetFitText(phrase);
        field->setText(phrase);
        check(label, phrase, label->DrawnPixelSize());
        check(field, phrase, field->font().pixelSize());
    }
    label->setText(WelcomeText);
    check(label, WelcomeText, label->DrawnPixelSize());
    field->SetFitText(QString());
    SetTextSize(field, 32);
    field->setText(AllDoneText);
    check(field, AllDoneText, field->font().pixelSize());
    EXPECT_EQ(cut, 0) << "texts cut";
}

INSTANTIATE_TEST_SUITE_P(Screens, PhrasesOnAScreenTest,
                         ::testing::Values(Screen{800, 600, "print"}, Screen{800, 600, "script"},
                                           Screen{1366, 768, "print"}, Screen{1366, 768, "script"},
                                           Screen{1920, 1080, "print"}, Screen{1920, 1080, "script"},
                                           Screen{2560, 1440, "print"}, Screen{2560, 1440, "script"}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_"
                                    + info.param.style;
                         });

// A blank asked for is seen: the red label shows an open box for it, whole,
// in either letter style, while the game still expects the blank (code 32)
// and the space bar is the right key. A blank typed where a letter is asked
// for shows the same box in the wrong-key picture.
TEST_F(GameTest, ABlankAskedForIsSeenAsAnOpenBox)
{
    constexpr int kPapa = 0; // "papa est grand"
    Difficulty = 1;
    window->NbrPhrasesMax = 4;
    Press(window->BBStart);
    for (const QString& family : {kPrintFont, kScriptFont}) {
        SCOPED_TRACE(family.toStdString());
        ChooseLetterStyle(window, family);
        OnlyPhrase(kPapa);
        Press(window->Canvas1);
        ASSERT_EQ(Phrase(), QStringLiteral("papa est grand"));
        for (const QString ch : {"p", "a", "p", "a"})
            Type(ch);
        ASSERT_EQ(Asked(), QStringLiteral(" "));
        EXPECT_EQ(window->Code, 32);
        const QImage shown = window->LabelAskChar->grab().toImage();
        const QRect mark = InkBounds(shown);
        EXPECT_EQ(InkOutside(window->LabelAskChar), std::string());
        EXPECT_GE(mark.width(), 24) << "a box as wide as a letter";
        EXPECT_GE(mark.height(), 8);
        EXPECT_EQ(shown.pixelColor(mark.center().x(), mark.bottom() - 3), QColor(Qt::red)) << "red, as the letters";
        Type(" ");
        EXPECT_EQ(window->Index, 6);
        EXPECT_EQ(Asked(), QStringLiteral("e"));
        EXPECT_EQ(Field(), QStringLiteral("papa "));
    }

    // The same box in the wrong-key picture.
    window->ShowError(QStringLiteral(" "));
    const QImage drawn = window->CanvasError->Backdrop().toImage();
    int black = 0;
    for (int y = 40; y < 90; ++y)
        for (int x = 34; x < 94; ++x)
            black += drawn.pixelColor(x, y).lightness() < 60;
    EXPECT_GT(black, 100);
}
