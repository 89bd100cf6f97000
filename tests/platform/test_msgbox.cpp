/*
 * Checks MsgBox at three levels: the pure mapping from a style code to its button list and default
 * answer, a recording presenter that takes the place of the real box while it lives and hands back
 * queued answers, and a real QMessageBox driven from inside its own modal loop. For the real box,
 * a 10 ms timer is started before MsgBox blocks. Each tick looks at the active modal widget,
 * records once what the box shows, and answers it. Past the hang limit the tick closes the box, so
 * a broken answer fails the test instead of stalling it.
 */
#include "platform/MsgBox.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each row adds flags to a base code: 256 moves the default to the second button and 512 to the
// third, as 1 + 256 gives default 2 and 2 + 512 gives 5. The flags 16, 32, 48 and 64 change
// neither the list nor the default.
TEST(MsgBox, StyleCodesGiveButtonsAndDefault)
{
    const struct {
        int style;
        QList<int> buttons;
        int defaultAnswer;
    } cases[] = {
        {0, {1}, 1},
        {1, {1, 2}, 1},
        {1 + 256, {1, 2}, 2},
        {2, {3, 4, 5}, 3},
        {2 + 512, {3, 4, 5}, 5},
        {3 + 256, {6, 7, 2}, 7},
        {4, {6, 7}, 6},
        {4 + 48, {6, 7}, 6},
        {4 + 32 + 256, {6, 7}, 7},
        {4 + 512, {6, 7}, 6}, // no third button: the first
        {5, {4, 2}, 4},
        {64, {1}, 1},
        {16 + 256, {1}, 1},
        {6, {1}, 1}, // unknown button sets are a single OK
        {7, {1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(MsgBoxButtons(c.style), c.buttons);
        EXPECT_EQ(MsgBoxDefaultAnswer(c.style), c.defaultAnswer);
    }
}

TEST(MsgBox, RecordingPresenterGetsEveryBoxAndAnswersInTurn)
{
    // While the recorder lives, MsgBox calls go to it, and each call takes the next answer from
    // the front of the queue.
    RecordingMessageBoxPresenter recorder;
    recorder.answers = {MsgBoxAnswerNo, MsgBoxAnswerYes};

    EXPECT_EQ(MsgBox("Effacer ?", 52, "Attention !"), MsgBoxAnswerNo);
    EXPECT_EQ(MsgBox("Encore ?", 52), MsgBoxAnswerYes);
    // Nothing queued: the style's default button.
    EXPECT_EQ(MsgBox("Rien"), MsgBoxAnswerOK);
    // With 4 + 256 the default is the second of Yes/No, so an empty queue answers No.
    EXPECT_EQ(MsgBox("Rien", 4 + 256), MsgBoxAnswerNo);

    // Calls answered by their default are recorded too.
    ASSERT_EQ(recorder.calls.size(), 4);
    EXPECT_EQ(recorder.calls[0].text, "Effacer ?");
    EXPECT_EQ(recorder.calls[0].style, 52);
    EXPECT_EQ(recorder.calls[0].title, "Attention !");
    // A call without a title records a null title.
    EXPECT_EQ(recorder.calls[1].title, QString());
    // A call without a style records style 0.
    EXPECT_EQ(recorder.calls[2].style, 0);
}

TEST(MsgBox, RecordingPresentersNestAndRestore)
{
    RecordingMessageBoxPresenter outer;
    {
        RecordingMessageBoxPresenter inner;
        MsgBox("inner");
        EXPECT_EQ(inner.calls.size(), 1);
    }
    // Destroying the inner recorder puts the outer one back, so this call lands in the outer list
    // only.
    MsgBox("outer");
    ASSERT_EQ(outer.calls.size(), 1);
    EXPECT_EQ(outer.calls[0].text, "outer");
}

// What the real presenter showed, seen from inside its modal loop.
struct ShownBox {
    // Set by the first tick that sees the box, so a test can tell that a box appeared at all.
    bool found = false;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Shows a real QMessageBox through MsgBox and, once it is the active modal
// window, records it and runs `answer` on it. A box that never gets an answer
// is closed once only a hang would have kept it, so that a fault fails instead
// of hanging.
template <typename Answer>
int ShowRealBox(const QString& text, int style, const QString& title, ShownBox& shown, Answer answer)
{
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    // The timer fires inside MsgBox's modal loop, the event loop running on this thread while the
    // box is open.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Before the box is shown, the active modal widget is null or something else, and the tick
        // waits for the next one.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        // Recording and answering happen only on the first tick that sees the box; later ticks
        // only watch the clock.
        if (!shown.found) {
            shown.found = true;
            shown.title = box->windowTitle();
            shown.text = box->text();
            shown.format = box->textFormat();
            shown.icon = box->icon();
            shown.buttons = box->standardButtons();
            shown.defaultButton = box->standardButton(box->defaultButton());
            answer(box);
        }
        // Past kHangMs a box still visible is closed with result 0, so MsgBox returns and the
        // test's checks fail rather than hang.
        if (clock.elapsed() > testsupport::kHangMs && box->isVisible())
            static_cast<QDialog*>(box)->done(0);
    });
    // The poll must run before MsgBox is called, because MsgBox does not return until the box is
    // closed; the timer stops when this function returns.
    poll.start();
    return MsgBox(text, style, title);
}

void Click(QMessageBox* box, QMessageBox::StandardButton which)
{
    // If the box lacks the asked-for button, nothing is clicked and the hang limit ends the box.
    if (QAbstractButton* button = box->button(which))
        button->click();
}

TEST(MsgBox, RealBoxAnswersYes)
{
    ShownBox shown;
    // The markup and the line break must come back unchanged, which holds only if the box shows
    // plain text.
    const QString text = "Ligne 1" + EndOfLine + "<b>Ligne 2</b>";
    const int answer = ShowRealBox(text, 52, "Attention !", shown,
                                   [](QMessageBox* box) { Click(box, QMessageBox::Yes); });
    ASSERT_TRUE(shown.found);
    EXPECT_EQ(answer, MsgBoxAnswerYes);
    EXPECT_EQ(shown.title, "Attention !");
    EXPECT_EQ(shown.text, text);
    EXPECT_EQ(shown.format, Qt::PlainText);
    EXPECT_EQ(shown.icon, QMessageBox::Warning);
    EXPECT_EQ(shown.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(shown.defaultButton, QMessageBox::Yes);
}

TEST(MsgBox, RealBoxAnswersOKUnderTheApplicationName)
{
    ShownBox shown;
    const int answer = ShowRealBox("Pas d'aide.", 64, QString(), shown,
                                   [](QMessageBox* box) { Click(box, QMessageBox::Ok); });
    ASSERT_TRUE(shown.found);
    EXPECT_EQ(answer, MsgBoxAnswerOK);
    // Checked first so that the next line cannot pass with two empty titles.
    EXPECT_FALSE(shown.title.isEmpty());
    EXPECT_EQ(shown.title, QGuiApplication::applicationDisplayName());
    EXPECT_EQ(shown.icon, QMessageBox::Information);
    EXPECT_EQ(shown.buttons, QMessageBox::Ok);
}

TEST(MsgBox, RealBoxHonoursDefaultAndEscape)
{
    // Yes/No with the second button as default: Return answers No.
    ShownBox shown;
    int answer = ShowRealBox("Question", 4 + 32 + 256, "T", shown,
                             [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    ASSERT_TRUE(shown.found);
    EXPECT_EQ(shown.defaultButton, QMessageBox::No);
    EXPECT_EQ(shown.icon, QMessageBox::Question);
    EXPECT_EQ(answer, MsgBoxAnswerNo);

    // Yes/No/Cancel: Escape answers Cancel.
    ShownBox cancelled;
    answer = ShowRealBox("Question", 3, "T", cancelled,
                         [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    ASSERT_TRUE(cancelled.found);
    EXPECT_EQ(answer, MsgBoxAnswerCancel);

    // Abort/Retry/Ignore with the stop icon: the button clicked is the answer.
    ShownBox ignored;
    // The buttons come from 2 and the Critical icon from 16.
    answer = ShowRealBox("Erreur", 2 + 16, "T", ignored,
                         [](QMessageBox* box) { Click(box, QMessageBox::Ignore); });
    ASSERT_TRUE(ignored.found);
    EXPECT_EQ(ignored.icon, QMessageBox::Critical);
    EXPECT_EQ(ignored.buttons, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
    EXPECT_EQ(answer, MsgBoxAnswerIgnore);
}

} // namespace
