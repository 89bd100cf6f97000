// The numeric entry field's rules without a display: which characters may
// form a number, the limits and their messages, completing an entry, and
// stepping. Texts are "typed" one character at a time as the field would
// receive them: each change examined, a rejected character removed.

#include "dialogs/controls/EditNumRules.h"
#include "platform/Numbers.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

// What typing a text into a field gives.
struct Typed {
    QString text;          // the field's text at the end
    int beeps = 0;
    QStringList messages;  // range messages shown, in order
    QList<double> changed; // values reported through ValueChanged
};

// Applies one change to the field's text as CEditNum does.
void Change(EditNumRules& rules, QString& text, Typed& typed)
{
    const EditNumRules::TextChangeOutcome outcome = rules.TextChange(text);
    if (outcome.removeAt >= 0)
        text.remove(outcome.removeAt, 1);
    if (!outcome.message.isEmpty())
        typed.messages.append(outcome.message);
    if (outcome.beep)
        ++typed.beeps;
    if (outcome.changed)
        typed.changed.append(*outcome.changed);
}

// Types keys one by one at the end of the field's current text.
Typed Type(EditNumRules& rules, const QString& keys, QString start = QString())
{
    Typed typed;
    typed.text = start;
    for (QChar key : keys) {
        typed.text.append(key);
        Change(rules, typed.text, typed);
    }
    return typed;
}

EditNumRules RealField(qint32 language = 0)
{
    EditNumRules rules;
    rules.Type = EditNumReal;
    rules.AFormat = DefaultEditNumFormat;
    rules.SetLangage(language);
    return rules;
}

EditNumRules IntegerField(qint32 language = 0)
{
    EditNumRules rules;
    rules.Type = EditNumInteger;
    rules.SetLangage(language);
    return rules;
}

} // namespace

TEST(EditNumRules, CharacterRulesOfARealField)
{
    const struct {
        const char* keys;
        const char* shown; // what stays in the field
        int beeps;
        double value;
    } cases[] = {
        {"1.5e-3", "1.5e-3", 0, 0.0015},
        {"1.5.", "1.5", 1, 1.5},      // one decimal separator only
        {"1,5", "1,5", 0, 1.5},       // "," is a decimal separator too
        {"1,5.", "1,5", 1, 1.5},
        {"-", "-", 0, 0},
        {"+2", "+2", 0, 2},
        {"e", "", 1, 0},              // no exponent before a digit
        {".5", ".5", 0, 0.5},
        {",25", ",25", 0, 0.25},
        {"1e", "1e", 0, 1},           // a number still being typed
        {"2E+2", "2E+2", 0, 200},
        {"1e5e", "1e5", 1, 1e5},
        {"1e+-", "1e+", 1, 1},
        {"--", "-", 1, 0},
        {"1-", "1", 1, 1},
        {"1e5.", "1e5", 1, 1e5},
        {"12 a", "12", 2, 12},
        {"1é", "1", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        EditNumRules rules = RealField();
        const Typed typed = Type(rules, QString::fromUtf8(c.keys));
        EXPECT_EQ(typed.text, QString::fromUtf8(c.shown));
        EXPECT_EQ(typed.beeps, c.beeps);
        EXPECT_DOUBLE_EQ(rules.Value, c.value);
        EXPECT_TRUE(typed.messages.isEmpty());
    }
}

TEST(EditNumRules, CharacterRulesOfAnIntegerField)
{
    const struct {
        const char* keys;
        const char* shown;
        int beeps;
        double value;
    } cases[] = {
        {"125", "125", 0, 125},
        {"-40", "-40", 0, -40},
        {"+", "+", 0, 0},
        {"1.", "1", 1, 1},
        {"1,", "1", 1, 1},
        {"1e", "1", 1, 1},
        {"5-", "5", 1, 5},
        {"x7", "7", 1, 7},
        {"99999999999", "99999999999", 0, 99999999999.0}, // the value is not cut to Int32
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        EditNumRules rules = IntegerField();
        const Typed typed = Type(rules, QString::fromUtf8(c.keys));
        EXPECT_EQ(typed.text, QString::fromUtf8(c.shown));
        EXPECT_EQ(typed.beeps, c.beeps);
        EXPECT_DOUBLE_EQ(rules.Value, c.value);
    }
}

TEST(EditNumRules, OnlyTheFirstRejectedCharacterOfAChangeGoes)
{
    // A paste of four characters: the x goes, the y waits for the next change.
    EditNumRules rules = IntegerField();
    rules.Value = 7;
    const EditNumRules::TextChangeOutcome outcome = rules.TextChange(QStringLiteral("1x2y"));
    EXPECT_EQ(outcome.removeAt, 1); // the insertion point goes where the x stood
    EXPECT_TRUE(outcome.beep);
    EXPECT_FALSE(outcome.changed);
    EXPECT_EQ(rules.Value, 7); // a refused change keeps the value

    const EditNumRules::TextChangeOutcome next = rules.TextChange(QStringLiteral("12y"));
    EXPECT_EQ(next.removeAt, 2);
}

TEST(EditNumRules, AValueIsReportedOnlyWhenItChanges)
{
    EditNumRules rules = RealField();
    Typed typed = Type(rules, QStringLiteral("2.50"));
    // "2." and "2.5" and "2.50": 2.5 only once, and 2 before it.
    EXPECT_EQ(typed.changed, (QList<double>{2, 2.5}));

    // Emptying the field is a value like any other: that of the empty text.
    QString text;
    typed = Typed{};
    Change(rules, text, typed);
    EXPECT_EQ(typed.changed, (QList<double>{0}));

    // The very first value counts as a change, whatever it is.
    EditNumRules fresh = IntegerField();
    EXPECT_EQ(Type(fresh, QStringLiteral("0")).changed, (QList<double>{0}));
}

TEST(EditNumRules, RangeMessagesInTheThreeLanguages)
{
    const struct {
        qint32 language;
        bool real;
        bool minimum; // else the maximum
        const char* expected;
    } cases[] = {
        {0, false, true, "The value (5) is less than the minimum allowed (10)"},
        {0, false, false, "The value (500) is greater than the maximum allowed (200)"},
        {1, false, true, "La valeur (5) est inférieure au minimum permis (10)"},
        {1, false, false, "La valeur (500) est supérieure au maximum permis (200)"},
        {2, false, true, "Der Wert (5) ist kleiner als die minimal zulässige (10)"},
        {2, false, false, "Der Wert (500) ist größer als die maximal erlaubte (200)"},
        {0, true, true, "The value (5.000000e+0) is less than the minimum allowed (1.000000e+1)"},
        {1, true, false, "La valeur (5.000000e+2) est supérieure au maximum permis (2.000000e+2)"},
        {2, true, true, "Der Wert (5.000000e+0) ist kleiner als die minimal zulässige (1.000000e+1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EditNumRules rules = c.real ? RealField(c.language) : IntegerField(c.language);
        rules.HasMinValue = rules.HasMaxValue = true;
        rules.IMinValue = 10;
        rules.DMinValue = 10;
        rules.IMaxValue = 200;
        rules.DMaxValue = 200;
        QStringList messages;
        if (c.minimum) {
            Type(rules, QStringLiteral("5"));
            messages.append(rules.CompleteEntry(QStringLiteral("5")).message);
        } else {
            messages = Type(rules, QStringLiteral("500")).messages;
        }
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.expected)});
    }
}

TEST(EditNumRules, AnUnknownLanguageKeepsTheMessagesAsTheyWere)
{
    EditNumRules rules = IntegerField(1);
    rules.SetLangage(3);
    rules.SetLangage(-1);
    EXPECT_EQ(rules.StrMin, QStringLiteral("La valeur (,) est inférieure au minimum permis ("));

    EditNumRules never;
    never.SetLangage(7);
    EXPECT_TRUE(never.StrMin.isEmpty());
    EXPECT_TRUE(never.StrMax.isEmpty());
}

TEST(EditNumRules, TheMinimumWaitsForTheEntryToBeComplete)
{
    // 135 with a minimum of 50: "1" and "13" pass quietly on the way.
    EditNumRules rules = RealField();
    rules.HasMinValue = true;
    rules.DMinValue = 50;
    rules.Value = 100;
    Typed typed = Type(rules, QStringLiteral("135"));
    EXPECT_TRUE(typed.messages.isEmpty());
    EXPECT_EQ(typed.beeps, 0);
    EXPECT_EQ(typed.changed, (QList<double>{135})); // never 1 or 13
    EditNumRules::Completion done = rules.CompleteEntry(typed.text);
    EXPECT_TRUE(done.message.isEmpty());
    EXPECT_FALSE(done.text);
    EXPECT_EQ(rules.Value, 135);

    // Stopping at 13: until the entry is complete the value stays as it was;
    // then the message, and the field shows the minimum it now holds.
    rules.Value = 100;
    rules.LastValue = 100;
    typed = Type(rules, QStringLiteral("13"));
    EXPECT_TRUE(typed.messages.isEmpty());
    EXPECT_TRUE(typed.changed.isEmpty());
    EXPECT_EQ(rules.Value, 100);
    done = rules.CompleteEntry(typed.text);
    EXPECT_EQ(done.message, QStringLiteral("The value (1.300000e+1) is less than the minimum allowed (5.000000e+1)"));
    EXPECT_EQ(done.text, QStringLiteral("50.0"));
    EXPECT_EQ(done.changed, 50);
    EXPECT_EQ(rules.Value, 50);

    // An integer field the same: 15 with a minimum of 10.
    EditNumRules integer = IntegerField();
    integer.HasMinValue = true;
    integer.IMinValue = 10;
    typed = Type(integer, QStringLiteral("15"));
    EXPECT_TRUE(typed.messages.isEmpty());
    EXPECT_EQ(typed.changed, (QList<double>{15}));
}

TEST(EditNumRules, TheMaximumIsCheckedAtOnce)
{
    EditNumRules rules = RealField();
    rules.HasMinValue = rules.HasMaxValue = true;
    rules.DMinValue = 50;
    rules.DMaxValue = 200;
    rules.AFormat = QStringLiteral("###.0");
    rules.Value = rules.LastValue = 135;
    const Typed typed = Type(rules, QStringLiteral("2500"));
    // At "250" and again at "2500": each change above the maximum.
    const QString at250 = QStringLiteral("The value (2.500000e+2) is greater than the maximum allowed (2.000000e+2)");
    const QString at2500 = QStringLiteral("The value (2.500000e+3) is greater than the maximum allowed (2.000000e+2)");
    EXPECT_EQ(typed.messages, (QStringList{at250, at2500}));
    EXPECT_EQ(typed.beeps, 2);
    EXPECT_TRUE(typed.changed.isEmpty());
    EXPECT_EQ(rules.Value, 135);

    // Complete: no second message for the same text; the field holds and
    // shows the maximum.
    const EditNumRules::Completion done = rules.CompleteEntry(typed.text);
    EXPECT_TRUE(done.message.isEmpty());
    EXPECT_EQ(done.text, QStringLiteral("200.0"));
    EXPECT_EQ(done.changed, 200);
    EXPECT_EQ(rules.Value, 200);
}

TEST(EditNumRules, AboveTheMaximumTheMessageComesBeforeLaterCharactersAreExamined)
{
    EditNumRules rules = IntegerField();
    rules.HasMaxValue = true;
    rules.IMaxValue = 100;
    const EditNumRules::TextChangeOutcome outcome = rules.TextChange(QStringLiteral("500x"));
    EXPECT_EQ(outcome.message, QStringLiteral("The value (500) is greater than the maximum allowed (100)"));
    EXPECT_EQ(outcome.removeAt, -1); // the x stays for now
    // Completing the entry shows the maximum, not the leftover text.
    EXPECT_EQ(rules.CompleteEntry(QStringLiteral("500x")).text, QStringLiteral("100"));
    EXPECT_EQ(rules.Value, 100);
}

TEST(EditNumRules, EachLimitIsAllowedAndANumberPastItIsNot)
{
    // One change brings the whole text (as a paste does), then the entry is
    // complete. A text is taken with no message, or draws exactly one (the
    // maximum's at once, the minimum's on completion) and the field holds
    // the limit.
    const struct {
        bool real;
        bool maximum; // which limit is set (the other is not)
        double limit;
        const char* typed;
        double held;
        const char* message; // nullptr: taken
    } cases[] = {
        {false, true, 100, "100", 100, nullptr},
        {false, true, 100, "99", 99, nullptr},
        {false, true, 100, "101", 100, "The value (101) is greater than the maximum allowed (100)"},
        {false, false, 10, "10", 10, nullptr},
        {false, false, 10, "11", 11, nullptr},
        {false, false, 10, "9", 10, "The value (9) is less than the minimum allowed (10)"},
        {false, true, -5, "-5", -5, nullptr},
        {false, true, -5, "-6", -6, nullptr},
        {false, true, -5, "-4", -5, "The value (-4) is greater than the maximum allowed (-5)"},
        {false, false, -5, "-5", -5, nullptr},
        {false, false, -5, "-4", -4, nullptr},
        {false, false, -5, "-6", -5, "The value (-6) is less than the minimum allowed (-5)"},
        // The ends of an Int32: a number past them is past the limit too.
        {false, true, 2147483647, "2147483647", 2147483647, nullptr},
        {false, true, 2147483647, "2147483646", 2147483646, nullptr},
        {false, true, 2147483647, "2147483648", 2147483647,
         "The value (2147483648) is greater than the maximum allowed (2147483647)"},
        {false, false, -2147483648.0, "-2147483648", -2147483648.0, nullptr},
        {false, false, -2147483648.0, "-2147483647", -2147483647, nullptr},
        {false, false, -2147483648.0, "-2147483649", -2147483648.0,
         "The value (-2147483649) is less than the minimum allowed (-2147483648)"},
        // Reals: "just past" is the next number the message can show.
        {true, true, 200, "200", 200, nullptr},
        {true, true, 200, "199.9999", 199.9999, nullptr},
        {true, true, 200, "200.0001", 200, "The value (2.000001e+2) is greater than the maximum allowed (2.000000e+2)"},
        {true, false, 50, "50", 50, nullptr},
        {true, false, 50, "50.00001", 50.00001, nullptr},
        {true, false, 50, "49.99999", 50, "The value (4.999999e+1) is less than the minimum allowed (5.000000e+1)"},
        {true, true, -0.5, "-.5", -0.5, nullptr},
        {true, true, -0.5, "-0.500001", -0.500001, nullptr},
        {true, true, -0.5, "-0.499999", -0.5,
         "The value (-4.999990e-1) is greater than the maximum allowed (-5.000000e-1)"},
        {true, false, -0.5, "-0,5", -0.5, nullptr},
        {true, false, -0.5, "-0.500001", -0.5,
         "The value (-5.000010e-1) is less than the minimum allowed (-5.000000e-1)"},
        // A limit typed as a message shows it is that limit: nearer to it
        // than the message can tell, no message may call it past itself.
        {true, true, 200, "200.00001", 200, nullptr},
        {true, true, 200 / 25.4, "7.874016", 200 / 25.4, nullptr},
        {true, true, 200 / 25.4, "7.874017", 200 / 25.4,
         "The value (7.874017e+0) is greater than the maximum allowed (7.874016e+0)"},
        {true, false, 50 / 25.4, "1.968504", 50 / 25.4, nullptr},
        {true, false, 50 / 25.4, "1.968503", 50 / 25.4,
         "The value (1.968503e+0) is less than the minimum allowed (1.968504e+0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.maximum ? " against the maximum" : " against the minimum"));
        EditNumRules rules = c.real ? RealField() : IntegerField();
        rules.Value = rules.LastValue = 1234.5;
        (c.maximum ? rules.HasMaxValue : rules.HasMinValue) = true;
        if (c.real)
            (c.maximum ? rules.DMaxValue : rules.DMinValue) = c.limit;
        else
            (c.maximum ? rules.IMaxValue : rules.IMinValue) = ToInt32(c.limit);
        const QString typed = QString::fromUtf8(c.typed);
        const EditNumRules::TextChangeOutcome change = rules.TextChange(typed);
        const EditNumRules::Completion done = rules.CompleteEntry(typed);
        QStringList messages;
        for (const QString& message : {change.message, done.message})
            if (!message.isEmpty())
                messages << message;
        EXPECT_EQ(messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(change.beep, c.message && c.maximum);
        EXPECT_DOUBLE_EQ(rules.Value, c.held);
        // What the field reported last is what it holds.
        EXPECT_DOUBLE_EQ(rules.LastValue, c.held);
    }
}

TEST(EditNumRules, AMaximumSetInTheOtherKindTestsThisKindsLimit)
{
    // A real maximum on an integer field turns on the test against the
    // integer maximum, 0 until set: every positive integer is above it.
    EditNumRules rules = IntegerField();
    rules.HasMaxValue = true;
    rules.DMaxValue = 1000;
    EXPECT_EQ(Type(rules, QStringLiteral("3")).messages,
              QStringList{QStringLiteral("The value (3) is greater than the maximum allowed (0)")});
}

TEST(EditNumRules, ACompleteEntryShowsTheValueItHolds)
{
    const struct {
        bool real;
        const char* typed;
        bool hasMin;
        double min;
        bool hasMax;
        double max;
        const char* shown; // nullptr: the typed text stays
        double value;
        bool message;
    } cases[] = {
        {true, "135.25", true, 50, true, 200, nullptr, 135.25, false},
        {true, "30", true, 50, true, 200, "50.0", 50, true},
        {true, "-", true, 50, true, 200, "50.0", 50, true},
        {true, "", true, 50, true, 200, "50.0", 50, true},
        {true, "1e", false, 0, false, 0, "1.0", 1, false},
        {true, "2e-", false, 0, false, 0, "2.0", 2, false},
        {true, "-", false, 0, false, 0, ".0", 0, false},
        {true, "1,5", false, 0, false, 0, nullptr, 1.5, false},
        {true, "7.", false, 0, false, 0, nullptr, 7, false},
        {false, "-", false, 0, false, 0, "0", 0, false},
        {false, "", true, -5, false, 0, "0", 0, false},
        {false, "-8", true, -5, true, 5, "-5", -5, true},
        {false, "12y", false, 0, false, 0, "12", 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EditNumRules rules = c.real ? RealField() : IntegerField();
        rules.AFormat = QStringLiteral("###.0");
        rules.HasMinValue = c.hasMin;
        rules.HasMaxValue = c.hasMax;
        rules.DMinValue = c.min;
        rules.IMinValue = ToInt32(c.min);
        rules.DMaxValue = c.max;
        rules.IMaxValue = ToInt32(c.max);
        rules.Value = 42;
        QString text = QString::fromUtf8(c.typed);
        Typed ignored;
        Change(rules, text, ignored);
        text = QString::fromUtf8(c.typed); // as left in the field
        const EditNumRules::Completion done = rules.CompleteEntry(text);
        const QString shown = done.text.value_or(text);
        EXPECT_EQ(shown, c.shown ? QString::fromUtf8(c.shown) : text);
        EXPECT_DOUBLE_EQ(rules.Value, c.value);
        EXPECT_EQ(!done.message.isEmpty(), c.message);
        // What the field shows reads back as what it holds.
        EXPECT_DOUBLE_EQ(rules.NumberOf(shown), rules.Value);
    }
}

TEST(EditNumRules, AnEntryNotTouchedSinceTheControlWroteItStaysAsItIs)
{
    // The value held may be finer than the display: 135 mm in inches shows
    // 5.31 but holds 135 / 25.4, and moving through the field keeps it.
    EditNumRules rules = RealField();
    rules.AFormat = QStringLiteral("###.00");
    rules.HasMinValue = rules.HasMaxValue = true;
    rules.DMinValue = 50 / 25.4;
    rules.DMaxValue = 200 / 25.4;
    rules.Value = 135 / 25.4;
    EXPECT_EQ(rules.ShownText(rules.Value), QStringLiteral("5.31"));
    const EditNumRules::Completion done = rules.CompleteEntry(QStringLiteral("5.31"));
    EXPECT_FALSE(done.text);
    EXPECT_FALSE(done.changed);
    EXPECT_DOUBLE_EQ(rules.Value, 135 / 25.4);

    // Completing twice: the second time there is nothing left to do.
    Type(rules, QStringLiteral("1"), QString());
    EXPECT_EQ(rules.CompleteEntry(QStringLiteral("1")).text, QStringLiteral("1.97"));
    const EditNumRules::Completion again = rules.CompleteEntry(QStringLiteral("1.97"));
    EXPECT_TRUE(again.message.isEmpty());
    EXPECT_FALSE(again.text);
    EXPECT_DOUBLE_EQ(rules.Value, 50 / 25.4);
}

TEST(EditNumRules, SteppingStaysWithinTheLimits)
{
    const struct {
        bool real;
        const char* shown;
        double step;
        bool hasMin;
        double min;
        bool hasMax;
        double max;
        int direction;
        const char* written;
        double value;
    } cases[] = {
        {false, "5", 3, false, 0, false, 0, 1, "8", 8},
        {false, "5", 3, false, 0, false, 0, -1, "2", 2},
        {false, "9", 3, false, 0, true, 10, 1, "10", 10},
        {false, "1", 3, true, 0, false, 0, -1, "0", 0},
        {false, "500", 1, false, 0, true, 100, 1, "100", 100},   // from the shown text
        {false, "7", 0, false, 0, false, 0, 1, "7", 7},          // no step: the same again
        {false, "5", 1, true, 20, true, 10, 1, "20", 20},        // minimum above maximum: the minimum
        {false, "2147483647", 1, false, 0, false, 0, 1, "2147483647", 2147483647.0},
        {false, "-2147483648", 5, false, 0, false, 0, -1, "-2147483648", -2147483648.0},
        {true, "135.0", 0.5, true, 50, true, 200, 1, "135.5", 135.5},
        {true, "199.8", 0.5, true, 50, true, 200, 1, "200.0", 200},
        {true, "200.0", 0.5, true, 50, true, 200, 1, "200.0", 200},
        {true, "50.0", 0.5, true, 50, true, 200, -1, "50.0", 50},
        {true, "1", 0.5, true, 50, true, 200, 1, "50.0", 50},    // a text below the minimum
        {true, "1,5", 0.5, false, 0, false, 0, 1, "2.0", 2},
        {true, "", 0.5, false, 0, false, 0, -1, "-.5", -0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + (c.direction > 0 ? " up" : " down"));
        EditNumRules rules = c.real ? RealField() : IntegerField();
        rules.AFormat = QStringLiteral("###.0");
        rules.DPas = c.step;
        rules.IPas = ToInt32(c.step);
        rules.HasMinValue = c.hasMin;
        rules.HasMaxValue = c.hasMax;
        rules.DMinValue = c.min;
        rules.IMinValue = ToInt32(c.min);
        rules.DMaxValue = c.max;
        rules.IMaxValue = ToInt32(c.max);
        const std::optional<EditNumRules::StepOutcome> step = rules.Step(QString::fromUtf8(c.shown), c.direction);
        ASSERT_TRUE(step);
        EXPECT_EQ(step->text, QString::fromUtf8(c.written));
        EXPECT_DOUBLE_EQ(step->value, c.value);
    }

    EditNumRules unknown;
    unknown.Type = 1;
    EXPECT_FALSE(unknown.Step(QStringLiteral("5"), 1));
    // A typed number beyond a double has no text to step to.
    EditNumRules huge = RealField();
    huge.DPas = 1;
    EXPECT_FALSE(huge.Step(QStringLiteral("1e999"), 1));
    EXPECT_FALSE(huge.Step(QStringLiteral("-1e999"), -1));
}

TEST(EditNumRules, TheFieldsOwnTextsAreAcceptedAgain)
{
    // Whatever the field writes itself, its grammar takes back as the same number.
    const double values[] = {0, 0.5, -0.5, 135, 5.3149606, 1e-7, 123456.789, -2.5e12};
    const char* formats[] = {"-###.0##", "###.0", "###.00", "#", "0.000"};
    for (const char* format : formats) {
        for (double v : values) {
            EditNumRules rules = RealField();
            rules.AFormat = QString::fromLatin1(format);
            const QString written = rules.ShownText(v);
            SCOPED_TRACE((written + QLatin1Char(' ') + rules.AFormat).toStdString());
            EXPECT_TRUE(rules.IsCompleteNumber(written) || written.isEmpty());
            EXPECT_EQ(Type(rules, written).text, written);
        }
    }
    EditNumRules integer = IntegerField();
    for (double v : {0.0, -12.0, 2147483647.0})
        EXPECT_TRUE(integer.IsCompleteNumber(integer.ShownText(v)));
}

TEST(EditNumRules, RangeMessageCutsItsTemplateAtTheCommas)
{
    EXPECT_EQ(RangeMessage(QStringLiteral("A (,) b ("), QStringLiteral("1"), QStringLiteral("2")),
              QStringLiteral("A (1) b (2)"));
    EXPECT_EQ(RangeMessage(QStringLiteral("A,b,c"), QStringLiteral("1"), QStringLiteral("2")), QStringLiteral("A1b2)"));
    EXPECT_EQ(RangeMessage(QString(), QStringLiteral("1"), QStringLiteral("2")), QStringLiteral("12)"));
}
