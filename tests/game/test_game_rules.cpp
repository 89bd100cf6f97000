// The game's arithmetic and rules without widgets: what a change of the
// field means, and where the layout puts the controls.

#include "content/PhraseTable.h"
#include "game/Keystroke.h"
#include "game/MainWindowLayout.h"

#include <gtest/gtest.h>

TEST(KeystrokeRule, EveryCharacterOfEveryPhraseIsRightInItsPlaceAndItsOtherCaseIsNot)
{
    for (const PhraseRow& row : PhraseRows()) {
        const QString phrase = row.Text();
        SCOPED_TRACE(phrase.toStdString());
        const QList<uint> codes = phrase.toUcs4();
        for (int i = 0; i < codes.size(); ++i) {
            const QString typed = QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), i + 1);
            const Keystroke right = JudgeKeystroke(typed, qint32(codes[i]));
            EXPECT_EQ(right.verdict, Keystroke::Verdict::Right) << i;
            EXPECT_EQ(right.typed, qint32(codes[i]));
            EXPECT_EQ(CodeAt(phrase, i + 1), qint32(codes[i]));
            // Case and accents count: the other case of a letter is wrong.
            const QChar c(char16_t(codes[i]));
            const QChar other = c.isUpper() ? c.toLower() : c.toUpper();
            if (other != c) {
                const Keystroke wrong = JudgeKeystroke(typed.left(typed.size() - 1) + other, qint32(codes[i]));
                EXPECT_EQ(wrong.verdict, Keystroke::Verdict::Wrong) << i;
                EXPECT_EQ(wrong.withoutLast, typed.left(typed.size() - 1));
            }
        }
        EXPECT_EQ(CharacterCount(phrase), codes.size());
    }
}

TEST(KeystrokeRule, OnlyTheLastCharacterOfTheWholeTextCounts)
{
    struct Case {
        const char* text;
        qint32 expected;
        Keystroke::Verdict verdict;
        qint32 typed;
        const char* withoutLast;
    };
    using V = Keystroke::Verdict;
    const Case cases[] = {
        {"", 97, V::Nothing, 0, ""},                    // the only character deleted
        {"pa", 97, V::Right, 97, "p"},                  // "pap" with its p deleted: a is expected
        {"pap", 32, V::Wrong, 112, "pa"},               // "papa" with its a deleted: p judged
        {"paste of many", 121, V::Right, 121, "paste of man"}, // a paste: its last character
        {"e", 233, V::Wrong, 101, ""},                  // e is no é
        {"é", 233, V::Right, 233, ""},
        {"A", 97, V::Wrong, 65, ""},                    // capital A is no a
        {"\xF0\x9F\x90\xB6", 97, V::Wrong, 0x1F436, ""}, // a character beyond 16 bits is one character
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(text.toStdString());
        const Keystroke k = JudgeKeystroke(text, c.expected);
        EXPECT_EQ(k.verdict, c.verdict);
        if (c.verdict != V::Nothing)
            EXPECT_EQ(k.typed, c.typed);
        EXPECT_EQ(k.withoutLast, QString::fromUtf8(c.withoutLast));
    }
    EXPECT_EQ(CharacterOf(234), QStringLiteral("ê"));
    EXPECT_EQ(CodeAt(QStringLiteral("fenêtre"), 4), 234);
    EXPECT_EQ(CodeAt(QStringLiteral("papa est grand"), 5), 32);
    EXPECT_EQ(CodeAt(QStringLiteral("papa est grand"), 15), 0);
    EXPECT_EQ(CharacterCount(QStringLiteral("fenêtre")), 7);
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
        {"CanvasError", at.canvasError, {504, 637, 128, 128}},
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
