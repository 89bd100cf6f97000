// The numeric-entry controls as widgets, offscreen: typing into a real
// combined entry, what it shows and returns, its layout, its arrows and its
// outline; the self-sizing label's measurements.

#include "dialogs/controls/CombiEditNumStd.h"
#include "platform/MsgBox.h"
#include "platform/Services.h"
#include "shell/Language.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test gets a 500x200 window holding a second line edit, "other", which takes the focus away
// from an entry; every test starts in language 0, with beeps counted.
class ControlsWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Language 0 gives the English message texts that the tests compare against; the previous
        // code is restored in TearDown.
        savedLanguage = LanguageCode;
        LanguageCode = 0;
        // Each range message comes with a beep, so counting beeps lets a test check that the beep
        // and the message stay paired.
        SetBeepHandler([this] { ++beeps; });
        window.resize(500, 200);
        other = new QLineEdit(&window);
        other->setObjectName(QStringLiteral("other"));
        other->setGeometry(10, 150, 100, 22);
    }

    void TearDown() override
    {
        // The handler captures this, so it is cleared before the fixture goes away.
        SetBeepHandler({});
        LanguageCode = savedLanguage;
    }

    // A combined entry set up as the preferences dialog sets up its length
    // field in millimetres: caption left of the field, 50 to 200, one
    // decimal, steps of 0.5, margin 3 and a text box 50 wide.
    CombiEditNumStd* LengthEntry(double value = 135.0)
    {
        auto* entry = new CombiEditNumStd(&window);
        entry->move(105, 20);
        entry->DispoLeg = 1;
        entry->DispoArrow = 0;
        entry->SetText(QStringLiteral("Set the red stroke length(in mm)"));
        entry->SetMinValue(50.0);
        entry->SetMaxValue(200.0);
        // This format is why a value of 135 shows as "135.0".
        entry->EditNumC()->AFormat = QStringLiteral("###.0");
        entry->SetValue(value);
        // Resize lays the children out from the caption's current size, so it must follow SetText;
        // a caption set later moves nothing, as ANewCaptionMovesNothingUntilTheNextResize shows.
        entry->Resize(3, 50);
        entry->SetStep(0.5);
        return entry;
    }

    void ShowWindow()
    {
        window.show();
        // The window must be active for focus changes, and so the completion of an entry, to reach
        // the field; if it never becomes active, a fatal failure is recorded here.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Puts the focus in the field and selects its text, as a click and
    // a select-all would.
    static void StartTyping(CEditNum* field)
    {
        // Selecting all makes the typed keys replace the shown value instead of being added to it.
        field->EF()->setFocus(Qt::MouseFocusReason);
        field->EF()->selectAll();
    }

    // This is the raw text of the line edit, which can differ from GetValue while an entry is
    // being typed or after a correction.
    static QString Shown(CombiEditNumStd* entry) { return entry->EditNumC()->EF()->text(); }

    static QColor TextColour(CombiEditNumStd* entry)
    {
        // A value above the maximum turns this colour to red (255, 0, 0), as the maximum test
        // checks.
        return entry->EditNumC()->EF()->palette().color(QPalette::Text);
    }

    // Presses a button of the arrows where a user would.
    static void Press(QToolButton* button)
    {
        ASSERT_TRUE(button->isVisible());
        // A real mouse click at the centre goes through the button's own press handling, not a
        // direct call to the step code.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    QWidget window;
    QLineEdit* other = nullptr;
    RecordingMessageBoxPresenter boxes;
    int beeps = 0;
    qint32 savedLanguage = 0;
};

} // namespace

TEST_F(ControlsWidgets, TheLengthEntryIsLaidOutAroundItsCaption)
{
    CombiEditNumStd* entry = LengthEntry();
    // The caption width depends on the platform's font, so the positions below are checked
    // relative to lw rather than as fixed numbers.
    const int lw = entry->STTextC()->width();
    ASSERT_GT(lw, 100);
    // The field's container is 60 wide, holding the 50-wide text box at (5, 5).
    EXPECT_EQ(entry->EditNumC()->width(), 60);
    EXPECT_EQ(entry->EditNumC()->EF()->width(), 50);
    EXPECT_EQ(entry->EditNumC()->EF()->pos(), QPoint(5, 5));
    EXPECT_EQ(entry->STTextC()->x(), 4);
    EXPECT_EQ(entry->EditNumC()->x(), 4 + lw);
    // The arrows start right after the field: 4 + lw + 60 = 64 + lw.
    EXPECT_EQ(entry->ArrowUDC()->x(), 64 + lw);
    EXPECT_EQ(entry->ArrowUDC()->size(), QSize(11, 23));
    // The arrows end at 64 + lw + 11 = 75 + lw, and the entry is 9 wider again, lw + 84.
    EXPECT_EQ(entry->width(), lw + 84);
    // The field is the tallest child: at Top 4, the container 8 higher.
    const int fh = entry->EditNumC()->height();
    ASSERT_GT(fh, entry->STTextC()->height());
    ASSERT_GT(fh, 23);
    EXPECT_EQ(entry->EditNumC()->y(), 4);
    // The entry's height comes from its tallest child plus 4 above and 4 below, so it is fh + 8.
    EXPECT_EQ(entry->height(), fh + 8);
    EXPECT_EQ(Shown(entry), QStringLiteral("135.0"));
    EXPECT_EQ(entry->GetValue(), 135.0);
    EXPECT_FALSE(entry->EditNumC()->isHidden());
    EXPECT_FALSE(entry->STTextC()->isHidden());
    EXPECT_FALSE(entry->ArrowUDC()->isHidden());
}

TEST_F(ControlsWidgets, TheChildrenStayHiddenUntilTheFirstResize)
{
    // Before the first Resize, the children are hidden and the entry keeps its default geometry of
    // (32, 32, 100, 50).
    auto* entry = new CombiEditNumStd(&window);
    EXPECT_TRUE(entry->EditNumC()->isHidden());
    EXPECT_TRUE(entry->STTextC()->isHidden());
    EXPECT_TRUE(entry->ArrowUDC()->isHidden());
    EXPECT_EQ(entry->geometry(), QRect(32, 32, 100, 50));
    // The field reports the combined entry, not the top-level window, as its Window().
    EXPECT_EQ(entry->EditNumC()->Window(), entry);

    // An unknown arrangement still sizes and shows the children where they stand.
    entry->DispoLeg = 4;
    // DispoLeg 4 matches no arrangement, so Resize moves nothing and keeps the entry's size, yet
    // it still sets the field's width to 60 and shows the children.
    const QPoint field = entry->EditNumC()->pos();
    entry->Resize(3, 50);
    EXPECT_EQ(entry->EditNumC()->pos(), field);
    EXPECT_EQ(entry->EditNumC()->width(), 60);
    EXPECT_EQ(entry->size(), QSize(100, 50));
    EXPECT_FALSE(entry->ArrowUDC()->isHidden());
}

TEST_F(ControlsWidgets, TypingAValueAboveTheMinimumRaisesNoWarning)
{
    CombiEditNumStd* entry = LengthEntry();
    QSignalSpy reported(entry, &CombiEditNumStd::CValueChanged);
    ShowWindow();
    StartTyping(entry->EditNumC());
    // The key-by-key texts "1" and "14" are below the minimum of 50 but complete no entry, so they
    // raise no message and no report; only "140" is reported.
    QTest::keyClicks(entry->EditNumC()->EF(), QStringLiteral("140"));
    EXPECT_TRUE(boxes.calls.isEmpty()); // not at "1", not at "14"
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(Shown(entry), QStringLiteral("140"));
    EXPECT_EQ(entry->GetValue(), 140.0);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0][0].toDouble(), 140.0);

    // Return on a valid value keeps the typed text "140" and does not reformat it to "140.0".
    QTest::keyClick(entry->EditNumC()->EF(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(boxes.calls.isEmpty());
    EXPECT_EQ(Shown(entry), QStringLiteral("140"));
    EXPECT_EQ(entry->GetValue(), 140.0);
}

TEST_F(ControlsWidgets, AValueBelowTheMinimumIsCorrectedWhenTheEntryIsComplete)
{
    CombiEditNumStd* entry = LengthEntry();
    QSignalSpy reported(entry, &CombiEditNumStd::CValueChanged);
    ShowWindow();
    StartTyping(entry->EditNumC());
    QTest::keyClicks(entry->EditNumC()->EF(), QStringLiteral("30"));
    EXPECT_TRUE(boxes.calls.isEmpty());
    // While typing, a value below the minimum is neither corrected nor reported, since more digits
    // could still raise it.
    EXPECT_TRUE(reported.isEmpty()); // not yet taken

    // Return completes the entry: the message at once, the minimum shown and held.
    QTest::keyClick(entry->EditNumC()->EF(), Qt::Key_Return);
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text,
              QStringLiteral("The value (3.000000e+1) is less than the minimum allowed (5.000000e+1)"));
    // Return brings one message and one beep, shows the minimum formatted as "50.0", and reports
    // 50 once.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Shown(entry), QStringLiteral("50.0"));
    EXPECT_EQ(entry->GetValue(), 50.0);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0][0].toDouble(), 50.0);

    // The focus moving on completes it too; the message follows the event.
    StartTyping(entry->EditNumC());
    QTest::keyClicks(entry->EditNumC()->EF(), QStringLiteral("4"));
    QTest::keyClick(entry->EditNumC()->EF(), Qt::Key_Tab);
    EXPECT_EQ(Shown(entry), QStringLiteral("50.0"));
    EXPECT_EQ(entry->GetValue(), 50.0);
    // Leaving by Tab corrects the text at once, but the message is queued and shown only once the
    // event loop runs.
    EXPECT_EQ(boxes.calls.size(), 1); // not inside the focus change
    QApplication::processEvents();
    ASSERT_EQ(boxes.calls.size(), 2);
    EXPECT_EQ(boxes.calls[1].text,
              QStringLiteral("The value (4.000000e+0) is less than the minimum allowed (5.000000e+1)"));
}

TEST_F(ControlsWidgets, AValueAboveTheMaximumIsReportedAtOnceAndNeverKept)
{
    CombiEditNumStd* entry = LengthEntry();
    QSignalSpy reported(entry, &CombiEditNumStd::CValueChanged);
    ShowWindow();
    StartTyping(entry->EditNumC());
    QTest::keyClicks(entry->EditNumC()->EF(), QStringLiteral("999"));
    // The maximum is checked at each key: "9" and "99" are within it, and "999" exceeds 200 at
    // once.
    ASSERT_EQ(boxes.calls.size(), 1); // at the third 9
    EXPECT_EQ(boxes.calls[0].text,
              QStringLiteral("The value (9.990000e+2) is greater than the maximum allowed (2.000000e+2)"));
    EXPECT_EQ(beeps, 1);
    // The out-of-range text stays in the field, marked red, until the entry ends.
    EXPECT_EQ(Shown(entry), QStringLiteral("999"));
    EXPECT_EQ(TextColour(entry), QColor(255, 0, 0));
    // "9" is below the minimum and is not reported, so 99 is the only value within 50 to 200 that
    // is reported.
    ASSERT_EQ(reported.size(), 1); // 99, the last text within the limits
    EXPECT_EQ(reported[0][0].toDouble(), 99.0);

    // A click elsewhere: the maximum shown and held, no second message.
    other->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(Shown(entry), QStringLiteral("200.0"));
    EXPECT_EQ(entry->GetValue(), 200.0);
    EXPECT_NE(TextColour(entry), QColor(255, 0, 0));
}

TEST_F(ControlsWidgets, TheLimitsAreTakenAndWhatLiesPastThemIsNot)
{
    // An integer entry of 10 to 100 and the length entry (50.0 to 200.0):
    // typed key by key, then Return.
    auto* integer = new CombiEditNumStd(&window);
    integer->move(105, 80);
    // SetValue with an int makes this an integer field, which is why its messages show plain
    // integers such as "101".
    integer->SetValue(42);
    integer->SetMinValue(10);
    integer->SetMaxValue(100);
    integer->Resize(3, 50);
    CombiEditNumStd* real = LengthEntry();
    ShowWindow();
    const struct {
        CombiEditNumStd* entry;
        const char* typed;
        double held;
        // A value exactly on a limit is kept without a message, while one just past it is clamped
        // to that limit with one message.
        const char* message; // nullptr: none
    } cases[] = {
        {integer, "100", 100, nullptr},
        {integer, "99", 99, nullptr},
        {integer, "101", 100, "The value (101) is greater than the maximum allowed (100)"},
        {integer, "10", 10, nullptr},
        {integer, "11", 11, nullptr},
        {integer, "9", 10, "The value (9) is less than the minimum allowed (10)"},
        {real, "200", 200, nullptr},
        {real, "199.9999", 199.9999, nullptr},
        {real, "200.0001", 200, "The value (2.000001e+2) is greater than the maximum allowed (2.000000e+2)"},
        {real, "50", 50, nullptr},
        {real, "50.00001", 50.00001, nullptr},
        {real, "49.99999", 50, "The value (4.999999e+1) is less than the minimum allowed (5.000000e+1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.calls.clear();
        StartTyping(c.entry->EditNumC());
        QTest::keyClicks(c.entry->EditNumC()->EF(), QString::fromUtf8(c.typed));
        QTest::keyClick(c.entry->EditNumC()->EF(), Qt::Key_Return);
        QStringList messages;
        for (const auto& call : boxes.calls)
            messages << call.text;
        // Each case must give exactly the listed message or none at all, never a second one.
        EXPECT_EQ(messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_DOUBLE_EQ(c.entry->GetValue(), c.held);
    }
}

TEST_F(ControlsWidgets, AnotherWindowTakingTheFocusDoesNotEndTheEntry)
{
    CombiEditNumStd* entry = LengthEntry();
    ShowWindow();
    StartTyping(entry->EditNumC());
    QTest::keyClicks(entry->EditNumC()->EF(), QStringLiteral("7"));
    // Making another top-level window active does not end the entry: "7", below the minimum, stays
    // as typed with no message.
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QApplication::processEvents();
    EXPECT_TRUE(boxes.calls.isEmpty());
    EXPECT_EQ(Shown(entry), QStringLiteral("7"));
}

TEST_F(ControlsWidgets, ARejectedCharacterGoesAndTheInsertionPointStaysWhereItWas)
{
    auto* entry = new CombiEditNumStd(&window);
    // The value 12 is an int, so a "." is not allowed in this field.
    entry->SetValue(12); // an integer field
    entry->SetMaxValue(1000);
    entry->Resize(3, 50);
    QLineEdit* ef = entry->EditNumC()->EF();
    ShowWindow();
    ef->setFocus(Qt::MouseFocusReason);
    ef->setCursorPosition(1);
    // The rejected "." leaves the text and the cursor at 1 unchanged and brings one beep.
    QTest::keyClicks(ef, QStringLiteral("."));
    EXPECT_EQ(ef->text(), QStringLiteral("12"));
    EXPECT_EQ(ef->cursorPosition(), 1);
    EXPECT_EQ(beeps, 1);
    QTest::keyClicks(ef, QStringLiteral("5"));
    // The next valid key goes in at that cursor: "1" + "5" + "2".
    EXPECT_EQ(ef->text(), QStringLiteral("152"));
    EXPECT_EQ(entry->GetValue(), 152.0);

    // A paste of 1x2y into the emptied field: the x goes, the y waits.
    ef->clear();
    // The inserted "1x2y" comes out as "12y" with the cursor at 1, the position where the removed
    // x stood.
    ef->insert(QStringLiteral("1x2y"));
    EXPECT_EQ(ef->text(), QStringLiteral("12y"));
    EXPECT_EQ(ef->cursorPosition(), 1);
}

TEST_F(ControlsWidgets, TheArrowsStepWithinTheLimits)
{
    CombiEditNumStd* entry = LengthEntry(199.0);
    QSignalSpy reported(entry, &CombiEditNumStd::CValueChanged);
    ShowWindow();
    QToolButton* up = entry->ArrowUDC()->UpButton();
    QToolButton* down = entry->ArrowUDC()->DownButton();
    // With steps of 0.5 from 199, presses give 199.5 and then 200; the third press stays at the
    // maximum of 200.
    Press(up);
    EXPECT_EQ(Shown(entry), QStringLiteral("199.5"));
    EXPECT_EQ(entry->GetValue(), 199.5);
    Press(up);
    Press(up);
    EXPECT_EQ(Shown(entry), QStringLiteral("200.0"));
    EXPECT_EQ(entry->GetValue(), 200.0);
    Press(down);
    EXPECT_EQ(Shown(entry), QStringLiteral("199.5"));
    QList<double> values;
    for (const QList<QVariant>& signal : reported)
        values.append(signal[0].toDouble());
    // The press that stays at 200 changes nothing, so it is not reported: three reports for four
    // presses.
    EXPECT_EQ(values, (QList<double>{199.5, 200, 199.5})); // 200 once
    EXPECT_TRUE(boxes.calls.isEmpty());

    // 50.2 - 0.5 = 49.7 is below the minimum, so the down arrow stops at 50.0.
    entry->SetValue(50.2);
    Press(down);
    EXPECT_EQ(Shown(entry), QStringLiteral("50.0"));
    EXPECT_EQ(entry->GetValue(), 50.0);

    // From a text still being typed below the minimum: up to the minimum, quietly.
    StartTyping(entry->EditNumC());
    QTest::keyClicks(entry->EditNumC()->EF(), QStringLiteral("3"));
    // An up step from the typed 3 gives 3.5, still below 50, so it goes to the minimum, and
    // neither the step nor leaving the field brings a message.
    Press(up);
    EXPECT_EQ(Shown(entry), QStringLiteral("50.0"));
    EXPECT_EQ(entry->GetValue(), 50.0);
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(boxes.calls.isEmpty());
}

TEST_F(ControlsWidgets, ANewFormatTakesEffectAtTheNextDisplay)
{
    CombiEditNumStd* entry = LengthEntry();
    // SetValue shows this value with the format it already had ("5.0"), and only a later display
    // uses "###.00".
    entry->SetValue(5.0, QStringLiteral("###.00"));
    EXPECT_EQ(Shown(entry), QStringLiteral("5.0"));
    ShowWindow();
    Press(entry->ArrowUDC()->UpButton());
    // 5.0 + 0.5 = 5.5 is below the minimum, so the entry steps to 50, shown with the new two
    // decimals.
    EXPECT_EQ(Shown(entry), QStringLiteral("50.00")); // stepped to the minimum
}

TEST_F(ControlsWidgets, SettingAValueReportsNothing)
{
    CombiEditNumStd* entry = LengthEntry();
    QSignalSpy reported(entry, &CombiEditNumStd::CValueChanged);
    entry->SetValue(3.25);
    // SetValue never emits CValueChanged, and the int 7 is shown as "7", without the format's
    // decimal.
    entry->SetValue(7);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(Shown(entry), QStringLiteral("7"));
    // Moving through the field without typing leaves a finer value alone.
    entry->SetValue(135 / 25.4, QStringLiteral("###.00"));
    // 135 / 25.4 is about 5.3150, shown as "5.31" once the "###.00" format from the previous call
    // takes effect.
    entry->SetValue(135 / 25.4);
    EXPECT_EQ(Shown(entry), QStringLiteral("5.31"));
    ShowWindow();
    entry->EditNumC()->EF()->setFocus(Qt::TabFocusReason);
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Focus passing through the field without typing keeps the unrounded value, so converting back
    // gives 135 and nothing is reported.
    EXPECT_DOUBLE_EQ(entry->GetValue() * 25.4, 135.0);
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ControlsWidgets, RangeMessagesFollowTheLanguageAtOpenAndActivation)
{
    LanguageCode = 2;
    // The entry is created after the code is set to 2, so its messages are in German from the
    // start.
    CombiEditNumStd* entry = LengthEntry();
    ShowWindow();
    StartTyping(entry->EditNumC());
    QTest::keyClicks(entry->EditNumC()->EF(), QStringLiteral("300"));
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_TRUE(boxes.calls[0].text.startsWith(QStringLiteral("Der Wert (3.000000e+2) ist größer")));

    // A new language shows once the window has been activated again.
    LanguageCode = 1;
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    StartTyping(entry->EditNumC());
    QTest::keyClicks(entry->EditNumC()->EF(), QStringLiteral("400"));
    ASSERT_EQ(boxes.calls.size(), 2);
    EXPECT_TRUE(boxes.calls[1].text.startsWith(QStringLiteral("La valeur (4.000000e+2) est supérieure")));
}

TEST_F(ControlsWidgets, TheOutlineIsDrawnOnlyWhenAskedFor)
{
    CombiEditNumStd* entry = LengthEntry();
    const QColor blue(0, 0, 255);
    // The colour passed to Resize draws an outline on the entry's edges: top, bottom and left are
    // checked at their middles.
    entry->Resize(3, 50, blue);
    const int middle = entry->width() / 2;
    QImage image = entry->grab().toImage();
    EXPECT_EQ(image.pixelColor(middle, 0), blue);
    EXPECT_EQ(image.pixelColor(middle, entry->height() - 1), blue);
    EXPECT_EQ(image.pixelColor(0, entry->height() / 2), blue);

    entry->Resize(3, 50);
    image = entry->grab().toImage();
    EXPECT_NE(image.pixelColor(middle, 0), blue);
    // Without a colour, the top edge is neither blue nor mid grey (0x7F, 0x7F, 0x7F).
    EXPECT_NE(image.pixelColor(middle, 0), QColor(0x7F, 0x7F, 0x7F));
}

TEST_F(ControlsWidgets, ANewCaptionMovesNothingUntilTheNextResize)
{
    CombiEditNumStd* entry = LengthEntry();
    const QPoint field = entry->EditNumC()->pos();
    const int width = entry->width();
    // SetText alone changes only the caption and leaves the field and the entry's width as they
    // were.
    entry->SetText(QStringLiteral("A much longer caption than the one before"));
    EXPECT_EQ(entry->EditNumC()->pos(), field);
    EXPECT_EQ(entry->width(), width);
    entry->Resize(3, 50);
    EXPECT_EQ(entry->EditNumC()->x(), 4 + entry->STTextC()->width());
    EXPECT_EQ(entry->width(), entry->STTextC()->width() + 84);
}

TEST_F(ControlsWidgets, TheLabelFitsItsText)
{
    auto* caption = new STText(&window);
    QLabel* st = caption->ST();
    caption->SetText(QStringLiteral("Longueur"));
    const QFontMetrics metrics(st->font());
    // The label opens with a pixel size of 12, and its size is exactly the text's advance by one
    // line height.
    EXPECT_EQ(st->font().pixelSize(), 12);
    EXPECT_EQ(st->size(), QSize(metrics.horizontalAdvance(QStringLiteral("Longueur")), metrics.height()));
    EXPECT_EQ(caption->size(), st->size()); // no margin once opened
    EXPECT_EQ(st->pos(), QPoint(0, 0));

    // Bold: wider by 0.3 times the height, but only from the next SetText.
    const QSize plain = st->size();
    // SetTextBold changes nothing until the next SetText measures the text again.
    caption->SetTextBold(true);
    EXPECT_EQ(st->size(), plain);
    caption->SetText(QStringLiteral("Longueur"));
    const QFontMetrics bold(st->font());
    // The bold width adds 0.3 times the line height and truncates: an advance of 60 and a height
    // of 15 give int(64.5) = 64.
    EXPECT_EQ(st->width(), int(bold.horizontalAdvance(QStringLiteral("Longueur")) + 0.3 * bold.height()));

    // A margin of 4: the container 8 larger, the label at (4, 4).
    caption->SetTextMargin(4);
    caption->SetText(QStringLiteral("Longueur"));
    // The margin surrounds the label on all sides, so the container is 2 * 4 = 8 larger in each
    // dimension.
    EXPECT_EQ(caption->size(), st->size() + QSize(8, 8));
    EXPECT_EQ(st->pos(), QPoint(4, 4));

    // An empty text: no width, the height kept.
    const int height = st->height();
    caption->SetText(QString());
    // An empty text measures 0 wide, but the label keeps its height, so the container is still 8
    // by height + 8.
    EXPECT_EQ(st->size(), QSize(0, height));
    EXPECT_EQ(caption->size(), QSize(8, height + 8));

    // ReSetText changes the text only; line ends are measured as one line.
    caption->SetTextMargin(0);
    caption->SetText(QStringLiteral("ab"));
    const QSize ab = st->size();
    // ReSetText replaces the text without measuring it, so the label keeps the size it had for
    // "ab".
    caption->ReSetText(QStringLiteral("a much longer text"));
    EXPECT_EQ(st->size(), ab);
    caption->SetText(QStringLiteral("ab\ncd"));
    // The newline is not treated as a line break: the height stays one line, and the width grows
    // with the extra characters.
    EXPECT_EQ(st->height(), ab.height());
    EXPECT_GT(st->width(), ab.width());
}

TEST_F(ControlsWidgets, AFontDescriptionReachesFieldAndCaption)
{
    CombiEditNumStd* entry = LengthEntry();
    TFont field;
    // Init sets Name to "System" and the other fields to defaults before the changes below; a
    // description without Init would have an empty name.
    field.Init();
    field.Size = 20;
    field.Italic = true;
    field.Colour = QColor(0, 128, 0);
    TFont caption;
    caption.Init();
    caption.Bold = true;
    caption.Colour = QColor(0, 0, 200);
    // The first description goes to the field: pixel size, italic and Text colour. The second goes
    // to the caption: bold and WindowText colour.
    entry->SetTextFont(field, caption);
    QLineEdit* ef = entry->EditNumC()->EF();
    EXPECT_EQ(ef->font().pixelSize(), 20);
    EXPECT_TRUE(ef->font().italic());
    EXPECT_EQ(ef->palette().color(QPalette::Text), QColor(0, 128, 0));
    EXPECT_TRUE(entry->STTextC()->ST()->font().bold());
    EXPECT_EQ(entry->STTextC()->ST()->palette().color(QPalette::WindowText), QColor(0, 0, 200));

    // A bigger font takes effect on the layout at the next Resize.
    const int height = entry->EditNumC()->height();
    entry->Resize(3, 50);
    // The larger font changes the field's height only once Resize lays it out again.
    EXPECT_GT(entry->EditNumC()->height(), height);
}

TEST_F(ControlsWidgets, ADialogsOkButtonReadsTheCorrectedValue)
{
    // The owner reads the value when its OK button is clicked or its default
    // button pressed with Return: the entry is complete by then.
    QDialog dialog;
    dialog.resize(500, 200);
    auto* entry = new CombiEditNumStd(&dialog);
    entry->DispoLeg = 1;
    entry->SetText(QStringLiteral("Length"));
    entry->SetMinValue(50.0);
    entry->SetMaxValue(200.0);
    entry->EditNumC()->AFormat = QStringLiteral("###.0");
    entry->SetValue(135.0);
    entry->Resize(3, 50);
    auto* ok = new QPushButton(QStringLiteral("Ok"), &dialog);
    ok->setGeometry(300, 150, 80, 20);
    ok->setDefault(true);
    double read = -1;
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        read = entry->GetValue();
        dialog.accept();
    });

    auto activate = [&dialog] {
        QApplication::setActiveWindow(&dialog);
        return QTest::qWaitForWindowActive(&dialog);
    };
    // The dialog's exec runs its own event loop, so the typing is queued to run inside that loop
    // once the dialog is up.
    QTimer::singleShot(0, &dialog, [&] {
        if (!activate()) {
            ADD_FAILURE() << "the dialog never became active";
            // Rejecting ends exec, so a dialog that never activates cannot stall the test.
            dialog.reject();
            return;
        }
        StartTyping(entry->EditNumC());
        QTest::keyClicks(entry->EditNumC()->EF(), QStringLiteral("30"));
        // The click moves the focus to the button, which ends the entry, so the clicked handler
        // already reads the corrected 50.
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });
    dialog.exec();
    EXPECT_EQ(read, 50.0);
    EXPECT_EQ(Shown(entry), QStringLiteral("50.0"));
    // The "less than" message follows the focus event, so it appears only once events are
    // processed after exec returns.
    QApplication::processEvents();
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_TRUE(boxes.calls[0].text.startsWith(QStringLiteral("The value (3.000000e+1) is less than")));

    read = -1;
    QTimer::singleShot(0, &dialog, [&] {
        if (!activate()) {
            ADD_FAILURE() << "the dialog never became active";
            dialog.reject();
            return;
        }
        StartTyping(entry->EditNumC());
        // "2000" is over the maximum and is reported while typing; Return then triggers the
        // default button, whose handler reads the clamped 200.
        QTest::keyClicks(entry->EditNumC()->EF(), QStringLiteral("2000"));
        QTest::keyClick(entry->EditNumC()->EF(), Qt::Key_Return);
    });
    dialog.exec();
    EXPECT_EQ(read, 200.0);
    EXPECT_EQ(Shown(entry), QStringLiteral("200.0"));
}

TEST_F(ControlsWidgets, ReadingTheValueEndsTheEntryTheFieldWasNotToldOf)
{
    // No focus change reaches the field: its window is not active (here it
    // was never shown), or a button was pressed by its shortcut.
    CombiEditNumStd* entry = LengthEntry();
    // setText on a field that was never shown reaches it without any focus event, so nothing has
    // checked the value yet.
    entry->EditNumC()->EF()->setText(QStringLiteral("20"));
    EXPECT_EQ(Shown(entry), QStringLiteral("20"));
    // GetValue itself ends the open entry: it returns the minimum, rewrites the text, and queues
    // one message.
    EXPECT_EQ(entry->GetValue(), 50.0);
    EXPECT_EQ(Shown(entry), QStringLiteral("50.0"));
    QApplication::processEvents();
    EXPECT_EQ(boxes.calls.size(), 1);
}

TEST_F(ControlsWidgets, AnOwnerReadingTheValueAsItIsReportedDoesNotDisturbTheTyping)
{
    auto* entry = new CombiEditNumStd(&window);
    entry->SetValue(0.0);
    entry->Resize(3, 50);
    QList<double> read;
    // The owner calls GetValue inside each report, and this must not end the entry nor rewrite the
    // text being typed.
    QObject::connect(entry, &CombiEditNumStd::CValueChanged, entry, [&] { read.append(entry->GetValue()); });
    ShowWindow();
    StartTyping(entry->EditNumC());
    QTest::keyClicks(entry->EditNumC()->EF(), QStringLiteral("-2.5e1"));
    EXPECT_EQ(Shown(entry), QStringLiteral("-2.5e1"));
    // Six keys give four reports: "-" reads as 0, then -2, -2.5 and -25; "-2." and "-2.5e" bring
    // no new value.
    EXPECT_EQ(read, (QList<double>{0, -2, -2.5, -25})); // "-" is 0
    EXPECT_EQ(entry->GetValue(), -25.0);
}
