// The game's arithmetic and rules without widgets: what a change of the
// field means, and where the layout puts the controls.

#include "content/PhraseTable.h"
#include "game/Keystroke.h"
#include "game/MainWindowLayout.h"
#include "game/WCongratule.h"

#include <gtest/gtest.h>

TEST(KeystrokeRule, EveryCharacterOfEveryPhraseIsRightInItsPlaceAndItsOtherCaseIsNot)
{
    for (const PhraseRow& row : PhraseRows()) {
        const QString phrase = row.Text();
        SCOPED_TRACE(phrase.toStdString());
        const QList<uint> codes = phrase.toUcs4();
        for (int i = 0; i < codes.size(); ++i) {
            const QString held = LeftCharacters(phrase, i);
            const Keystroke right = JudgeChange(held, LeftCharacters(phrase, i + 1), qint32(codes[i]));
            EXPECT_EQ(right.verdict, Keystroke::Verdict::Right) << i;
            EXPECT_EQ(right.typed, qint32(codes[i]));
            EXPECT_EQ(CodeAt(phrase, i + 1), qint32(codes[i]));
            // Case and accents count: the other case of a letter is wrong.
            const QChar c(char16_t(codes[i]));
            const QChar other = c.isUpper() ? c.toLower() : c.toUpper();
            if (other != c) {
                const Keystroke wrong = JudgeChange(held, held + other, qint32(codes[i]));
                EXPECT_EQ(wrong.verdict, Keystroke::Verdict::Wrong) << i;
                EXPECT_EQ(wrong.typed, qint32(other.unicode()));
            }
        }
        EXPECT_EQ(CharacterCount(phrase), codes.size());
        EXPECT_EQ(LeftCharacters(phrase, CharacterCount(phrase)), phrase);
    }
}

// The field held the characters typed right so far; a change is one key
// only when it put exactly one character into that text.
TEST(KeystrokeRule, OnlyOneCharacterPutIntoWhatTheFieldHeldIsAKey)
{
    struct Case {
        const char* held;
        const char* text;
        qint32 expected;
        Keystroke::Verdict verdict;
        qint32 typed;
    };
    using V = Keystroke::Verdict;
    const Case cases[] = {
        {"co", "cor", 'r', V::Right, 'r'},
        {"co", "cox", 'r', V::Wrong, 'x'},
        {"co", "co", 'r', V::Nothing, 0},          // no change
        {"co", "c", 'r', V::NoKey, 0},             // Backspace: c is not judged
        {"co", "", 'r', V::NoKey, 0},              // everything deleted
        {"co", "corvin", 'r', V::NoKey, 0},        // a paste: not judged by its last character
        {"", "tablee", 't', V::NoKey, 0},          // a paste into the empty field
        {"co", "cr", 'r', V::NoKey, 0},            // the o selected and typed over
        {"co", "cro", 'r', V::Right, 'r'},         // the caret moved back: the key still counts
        {"co", "xco", 'r', V::Wrong, 'x'},
        {"pap", "paap", 'a', V::Right, 'a'},       // either a may be the new one
        {"fen", "fene", 0xEA, V::Wrong, 'e'},      // e is no ê
        {"fen", "fen\xC3\xAA", 0xEA, V::Right, 0xEA},
        {"", "A", 'a', V::Wrong, 'A'},             // capital A is no a
        {"", "\xF0\x9F\x90\xB6", 'a', V::Wrong, 0x1F436}, // beyond 16 bits, still one character
        {"\xF0\x9F\x90\xB6", "", 'a', V::NoKey, 0},
    };
    for (const Case& c : cases) {
        const QString held = QString::fromUtf8(c.held);
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE((held + " -> " + text).toStdString());
        const Keystroke k = JudgeChange(held, text, c.expected);
        EXPECT_EQ(k.verdict, c.verdict);
        EXPECT_EQ(k.typed, c.typed);
    }
    EXPECT_EQ(CharacterOf(234), QStringLiteral("ê"));
    EXPECT_EQ(CodeAt(QStringLiteral("fenêtre"), 4), 234);
    EXPECT_EQ(CodeAt(QStringLiteral("papa est grand"), 5), 32);
    EXPECT_EQ(CodeAt(QStringLiteral("papa est grand"), 15), 0);
    EXPECT_EQ(CharacterCount(QStringLiteral("fenêtre")), 7);
    EXPECT_EQ(LeftCharacters(QStringLiteral("fenêtre"), 4), QStringLiteral("fenê"));
    EXPECT_EQ(LeftCharacters(QString::fromUtf8("\xF0\x9F\x90\xB6" "a"), 1), QString::fromUtf8("\xF0\x9F\x90\xB6"));
    EXPECT_EQ(LeftCharacters(QStringLiteral("lit"), 0), QString());
    EXPECT_EQ(LeftCharacters(QStringLiteral("lit"), 9), QStringLiteral("lit"));
}

// The reward window's frame, title bar included, ends 10 pixels above the
// phrase and is centred between the phrase's left edge and the window's
// right edge: the phrase at 230, 442 on screen, the window's right edge at
// 1520.
TEST(RewardWindowRule, ItsFrameEndsTenPixelsAboveThePhrase)
{
    struct Case {
        const char* frame;
        QSize size;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"no frame", {494, 346}, {628, 86}},
        {"a 20-pixel title bar", {494, 366}, {628, 66}},
        {"a 20-pixel title bar and 1-pixel borders", {496, 367}, {627, 65}},
        {"a half pixel to share", {495, 371}, {627, 61}},
    };
    for (const Case& c : cases) {
        const QPoint at = RewardFramePlace(442, 230, 1520, c.size);
        EXPECT_EQ(at, c.topLeft) << c.frame;
        EXPECT_EQ(at.y() + c.size.height(), 432) << c.frame;
    }
}

// The window's inside is drawn smaller only when the room above the phrase
// is too low for it, framed, and never under half its size.
TEST(RewardWindowRule, ItsInsideShrinksOnlyWhenThereIsNoRoom)
{
    struct Case {
        int room;
        int frameHeight;
        double scale;
    };
    const Case cases[] = {
        {490, 0, 1.0},          {366, 0, 1.0},       {370, 4, 1.0},      {365, 0, 345.0 / 346},
        {280, 0, 260.0 / 346}, {280, 4, 256.0 / 346}, {193, 0, 0.5},    {100, 0, 0.5},
        {-50, 0, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RewardInsideScale(c.room, c.frameHeight), c.scale) << c.room << " " << c.frameHeight;
}

TEST(MainWindowLayoutRule, WorkedSizesAndExtremes)
{
    // The worked example: a play area of 968 x 751 with the designed sizes
    // and a first picture of 800 x 640.
    MainWindowLayoutInput in;
    in.width = 968;
    in.height = 751;
    in.firstPicture = QSize(800, 640);
    in.movie = QSize(768, 576);
    const MainWindowLayout at = LayOutMainWindow(in);
    struct Row {
        const char* control;
        QRect actual;
        QRect expected;
    };
    const Row rows[] = {
        {"LabelWelcome", at.labelWelcome, {168, 345, 780, 71}},
        {"TFInput", at.tfInput, {168, 421, 780, 83}},
        {"BBStart", at.bbStart, {504, 485, 128, 128}},
        {"LabelAskChar", at.labelAskChar, {504, 509, 128, 128}},
        {"Canvas1", at.canvas1, {652, 509, 128, 128}},
        {"CanvasReplay", at.canvasReplay, {356, 509, 128, 128}},
        // Under the letter it would end at 765, below the window: it goes
        // beside the letter, before the replay button.
        {"CanvasError", at.canvasError, {208, 509, 128, 128}},
        {"CanvasFirstimage", at.canvasFirstimage, {368, 14, 400, 320}},
        {"CanvasQuit", at.canvasQuit, {20, 14, 128, 128}},
        {"CanvasRejoue", at.canvasRejoue, {820, 14, 128, 128}},
        {"CanvasPrefs", at.canvasPrefs, {20, 152, 128, 128}},
        {"CnvsSoundOnOff", at.cnvsSoundOnOff, {20, 290, 128, 128}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.actual, r.expected) << r.control;
    ASSERT_TRUE(at.moviePlayer);
    EXPECT_EQ(at.moviePlayer->top(), 14);
    EXPECT_EQ(at.moviePlayer->height(), 325);
    EXPECT_EQ(at.moviePlayer->width(), 433);

    // Without a movie the player is left alone.
    in.movie.reset();
    EXPECT_FALSE(LayOutMainWindow(in).moviePlayer);

    // The smallest window: the formulas give negative sizes, held at zero.
    in.width = 64;
    in.height = 64;
    in.movie = QSize(768, 576);
    const MainWindowLayout tiny = LayOutMainWindow(in);
    for (const QRect& r : {tiny.labelWelcome, tiny.tfInput, tiny.canvasFirstimage, *tiny.moviePlayer}) {
        EXPECT_GE(r.width(), 0);
        EXPECT_GE(r.height(), 0);
    }
    EXPECT_EQ(tiny.labelWelcome.width(), 0);

    // A large screen: the controls keep their sizes and stay inside.
    in.width = 2560;
    in.height = 1440 - 60;
    const MainWindowLayout large = LayOutMainWindow(in);
    const QRect area(0, 0, in.width, in.height);
    for (const QRect& r : {large.labelWelcome, large.tfInput, large.bbStart, large.labelAskChar, large.canvas1,
                           large.canvasReplay, large.canvasError, large.canvasFirstimage, large.canvasQuit,
                           large.canvasRejoue, large.canvasPrefs, large.cnvsSoundOnOff})
        EXPECT_TRUE(area.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_EQ(CentredLeft(100, 1000, 200), 450); // the reward picture's worked left edge
}
