#include "platform/Menu.h"
#include "platform/Quit.h"
#include "platform/Wait.h"
#include "platform/WaitGate.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kDeadlineMs = 5000;

// Logs compare as one line, readable in a failure message.
std::string Joined(const QStringList& log)
{
    return log.join(' ').toStdString();
}

// Logs, in order, the input that reaches the widgets it watches (an object
// event filter runs after the application's, so it only sees what the gate
// lets through).
class Recorder : public QObject {
public:
    QStringList log;
    // For each Close event: whether the program was already quitting.
    std::vector<bool> quittingAtClose;

    void Watch(QWidget* widget, const QString& name)
    {
        widget->setObjectName(name);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const QString name = object->objectName();
        switch (event->type()) {
        case QEvent::KeyPress:
            // Typed characters only, not the presses of modifier keys.
            if (const QString text = static_cast<QKeyEvent*>(event)->text(); !text.isEmpty())
                log << name + ":key:" + text;
            break;
        case QEvent::MouseButtonPress:
            log << name + ":press";
            break;
        case QEvent::MouseButtonRelease:
            log << name + ":release";
            break;
        case QEvent::Enter:
            log << name + ":enter";
            break;
        case QEvent::Leave:
            log << name + ":leave";
            break;
        case QEvent::Close:
            quittingAtClose.push_back(IsQuitting());
            break;
        case QEvent::Resize: {
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            log << QStringLiteral("%1:resize:%2x%3").arg(name).arg(size.width()).arg(size.height());
            break;
        }
        default:
            break;
        }
        return false;
    }
};

// A picture button of the main window: it takes its clicks.
class PictureButton : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

// A main window like the game's: an input field, a focus sink, a picture
// button, a quit button, a push button, a plain widget and a menu bar with a
// command and a quit item, with the gate configured on them.
class WaitGateTest : public ::testing::Test {
protected:
    QWidget main;
    QLineEdit* field = new QLineEdit(&main);
    QLineEdit* sink = new QLineEdit(&main);
    PictureButton* picture = new PictureButton(&main);
    PictureButton* quit = new PictureButton(&main);
    QPushButton* button = new QPushButton(QStringLiteral("Go"), &main);
    QWidget* plain = new QWidget(&main);
    QMenuBar* menuBar = new QMenuBar(&main);
    MenuBar menus;
    bool fieldBlocked = false;
    Recorder recorder;
    QStringList& log = recorder.log;

    void SetUp() override
    {
        main.setGeometry(100, 100, 400, 300);
        field->setGeometry(10, 10, 200, 30);
        sink->setGeometry(220, 10, 50, 30);
        picture->setGeometry(10, 100, 64, 64);
        quit->setGeometry(300, 100, 64, 64);
        button->setGeometry(100, 100, 80, 30);
        plain->setGeometry(200, 100, 64, 64);
        menuBar->setGeometry(0, 260, 400, 30);
        recorder.Watch(&main, QStringLiteral("main"));
        recorder.Watch(field, QStringLiteral("field"));
        recorder.Watch(sink, QStringLiteral("sink"));
        recorder.Watch(picture, QStringLiteral("picture"));
        recorder.Watch(button, QStringLiteral("button"));
        recorder.Watch(plain, QStringLiteral("plain"));
        recorder.Watch(quit, QStringLiteral("quit"));

        // A menu with a command (Ctrl+K) and the quit item (Ctrl+Q).
        auto file = std::make_shared<MenuItem>();
        file->SetName(QStringLiteral("File"));
        file->SetText(QStringLiteral("File"));
        auto command = std::make_shared<MenuItem>();
        command->SetName(QStringLiteral("Command"));
        command->SetText(QStringLiteral("Command"));
        command->SetKeyboardShortcut(QStringLiteral("Cmd+K"));
        command->Action = [this] { log << "menu"; };
        auto quitItem = std::make_shared<MenuItem>(MenuItem::Kind::Quit);
        quitItem->SetName(QStringLiteral("FileQuit"));
        quitItem->SetText(QStringLiteral("Quit"));
        quitItem->SetKeyboardShortcut(QStringLiteral("Cmd+Q"));
        SetQuitCommand([this] { log << "quit"; });
        menus.Append(file);
        file->Append(command);
        file->Append(quitItem);
        menus.AttachTo(menuBar);

        WaitGate::SetMainWindow(&main);
        WaitGate::SetInputField(field, [this] { return fieldBlocked; });
        WaitGate::SetFocusSink(sink);
        WaitGate::AddButton(picture);
        WaitGate::SetQuitButton(quit);

        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        field->setFocus();
        QCoreApplication::processEvents();
        log.clear();
    }

    void TearDown() override
    {
        SetQuitCommand({});
        WaitGate::ResetForTests();
        QCoreApplication::processEvents();
        ResetQuittingForTests();
    }

    QWindow* Window() { return main.windowHandle(); }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Window(), key, modifiers);
    }

    // A click as the window system delivers it: to the window, at the
    // widget's centre.
    void Click(QWidget* widget)
    {
        QTest::mouseClick(Window(), Qt::LeftButton, {}, widget->geometry().center());
    }

    // Runs `during` from a timer that fires 50 ms into a wait of `ticks`.
    static void DuringWait(int ticks, const std::function<void()>& during)
    {
        QObject context;
        QTimer::singleShot(50, &context, during);
        WaitTicks(ticks);
    }

    // Runs the event loop until the held events are replayed.
    void Replay()
    {
        EXPECT_TRUE(QTest::qWaitFor([] { return WaitGate::HeldCount() == 0; }, kDeadlineMs));
        QCoreApplication::processEvents();
    }
};

TEST_F(WaitGateTest, KeysFollowTheFocusAndTheInputFieldState)
{
    struct Case {
        const char* name;
        QWidget* focus;
        bool blocked;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers; // with Ctrl, a menu's shortcut
        const char* during; // delivered while the wait runs
        const char* after;  // delivered in all, once the wait is over
    };
    const Case cases[] = {
        {"blocked field: delivered at once", field, true, Qt::Key_A, {}, "field:key:a", "field:key:a"},
        {"open field: held", field, false, Qt::Key_A, {}, "", "field:key:a"},
        {"focus sink: dropped", sink, false, Qt::Key_A, {}, "", ""},
        {"focus sink, field blocked: dropped", sink, true, Qt::Key_A, {}, "", ""},
        // The button does not take the letter: it climbs to the window.
        {"other control: held", button, true, Qt::Key_A, {}, "", "button:key:a main:key:a"},
        // A menu command runs once the wait is over, wherever the focus is.
        {"menu shortcut, blocked field", field, true, Qt::Key_K, Qt::ControlModifier, "", "menu"},
        {"menu shortcut, open field", field, false, Qt::Key_K, Qt::ControlModifier, "", "menu"},
        {"menu shortcut, focus sink", sink, false, Qt::Key_K, Qt::ControlModifier, "", "menu"},
        // Quitting runs at once, wherever the focus is.
        {"quit shortcut, focus sink", sink, false, Qt::Key_Q, Qt::ControlModifier, "quit", "quit"},
        {"quit shortcut, blocked field", field, true, Qt::Key_Q, Qt::ControlModifier, "quit", "quit"},
        {"quit shortcut, open field", field, false, Qt::Key_Q, Qt::ControlModifier, "quit", "quit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.focus->setFocus();
        fieldBlocked = c.blocked;
        log.clear();
        std::string during;
        DuringWait(15, [&] {
            Key(c.key, c.modifiers);
            // The menu's own choice is queued: give it its turn.
            QCoreApplication::processEvents();
            during = Joined(log);
        });
        EXPECT_EQ(during, c.during);
        Replay();
        EXPECT_EQ(Joined(log), c.after);
        field->clear();
    }
}

TEST_F(WaitGateTest, AMenuOpensDuringAWaitAndItsCommandRunsAfterIt)
{
    QMenu* fileMenu = menus.Item(0)->QtMenu();
    ASSERT_NE(fileMenu, nullptr);
    std::string during;
    bool menuOpened = false;
    DuringWait(30, [&] {
        // A click on the menu bar opens the menu.
        const QRect title = menuBar->actionGeometry(menuBar->actions().first());
        QTest::mouseClick(Window(), Qt::LeftButton, {}, menuBar->mapTo(&main, title.center()));
        QTest::qWait(50);
        menuOpened = fileMenu->isVisible();
        QTest::keyClick(fileMenu, Qt::Key_Down);
        QTest::keyClick(fileMenu, Qt::Key_Return);
        QTest::qWait(20);
        during = Joined(log);
    });
    EXPECT_TRUE(menuOpened);
    EXPECT_EQ(during, "");
    Replay();
    EXPECT_EQ(Joined(log), "menu");
}

TEST_F(WaitGateTest, HeldInputIsReplayedInOrderOnceTheHandlerHasReturned)
{
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QStringList during;
    DuringWait(15, [&] {
        Key(Qt::Key_A);
        Click(picture);
        Key(Qt::Key_B);
        Click(button);
        during = log;
    });
    EXPECT_TRUE(during.isEmpty()) << Joined(during);
    EXPECT_GE(WaitGate::HeldCount(), 4);
    // The code after the wait runs before the held input.
    EXPECT_TRUE(log.isEmpty());

    Replay();
    // The picture button did nothing (its click was dropped); the push
    // button's click comes in its turn.
    EXPECT_EQ(Joined(log), "field:key:a field:key:b button:press button:release");
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    EXPECT_EQ(clicks, 1);
}

TEST_F(WaitGateTest, AReplayedKeyWhoseHandlerWaitsIsHandledBeforeTheNextOne)
{
    // The handler waits like the game's keystroke check; a key typed during
    // that wait is held in turn and comes after the ones already held.
    bool typedDuringReplay = false;
    QObject::connect(field, &QLineEdit::textChanged, [&](const QString& text) {
        log << "start:" + text;
        if (!typedDuringReplay) {
            typedDuringReplay = true;
            QObject context;
            QTimer::singleShot(20, &context, [&] { Key(Qt::Key_C); });
            WaitTicks(6);
        } else {
            WaitTicks(3);
        }
        log << "end:" + text;
    });
    DuringWait(15, [&] {
        Key(Qt::Key_A);
        Key(Qt::Key_B);
    });
    ASSERT_TRUE(log.isEmpty());
    Replay();
    EXPECT_EQ(Joined(log), "field:key:a start:a end:a field:key:b start:ab end:ab "
                           "field:key:c start:abc end:abc");
}

TEST_F(WaitGateTest, NestedWaitsReplayOnlyAfterTheOutermost)
{
    QStringList afterInner;
    DuringWait(20, [&] {
        Key(Qt::Key_A);
        Click(button);
        WaitTicks(6);
        afterInner = log;
        // The held events must not come in while the outer wait still runs,
        // even from a loop that processes events here.
        QCoreApplication::processEvents();
        afterInner += log;
    });
    EXPECT_TRUE(afterInner.isEmpty()) << Joined(afterInner);
    Replay();
    EXPECT_EQ(Joined(log), "field:key:a button:press button:release");
}

TEST_F(WaitGateTest, PictureButtonsDoNothingDuringAWaitAndCatchUpWithThePointer)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    // The pointer comes over the picture button and presses it, then leaves
    // the plain widget for the quit button, during the wait.
    QStringList during;
    DuringWait(15, [&] {
        QCoreApplication::sendEvent(picture, &enter);
        Click(picture);
        QCoreApplication::sendEvent(plain, &enter);
        QCoreApplication::sendEvent(plain, &leave);
        QCoreApplication::sendEvent(quit, &enter);
        during = log;
    });
    EXPECT_EQ(Joined(during), "plain:enter plain:leave");
    Replay();
    // No press reached the picture button; each button now knows where the
    // pointer is: over both (the events sent here do not move it away).
    EXPECT_EQ(Joined(log), "plain:enter plain:leave picture:enter quit:enter");

    // Left during another wait: each gets its leave afterwards, once.
    log.clear();
    DuringWait(15, [&] {
        QCoreApplication::sendEvent(picture, &leave);
        QCoreApplication::sendEvent(quit, &leave);
        QCoreApplication::sendEvent(quit, &enter);
        QCoreApplication::sendEvent(quit, &leave);
    });
    Replay();
    EXPECT_EQ(Joined(log), "picture:leave quit:leave");
}

TEST_F(WaitGateTest, TheQuitButtonIsPressedAtOnce)
{
    QStringList during;
    DuringWait(15, [&] {
        Click(quit);
        Click(picture);
        during = log;
    });
    EXPECT_EQ(Joined(during), "quit:press quit:release");
    Replay();
    EXPECT_EQ(Joined(log), "quit:press quit:release");
}

TEST_F(WaitGateTest, OtherTopLevelWindowsGetTheirInputAtOnce)
{
    QWidget other;
    auto* otherEdit = new QLineEdit(&other);
    other.setGeometry(600, 100, 200, 60);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    otherEdit->setFocus();

    QString otherText;
    QString dialogText;
    int depthInDialog = -1;
    DuringWait(20, [&] {
        QTest::keyClick(other.windowHandle(), Qt::Key_X);
        otherText = otherEdit->text();

        // A modal window opened during the wait runs its own loop.
        QDialog dialog(&main);
        auto* dialogEdit = new QLineEdit(&dialog);
        dialog.setModal(true);
        QTimer::singleShot(50, &dialog, [&] {
            depthInDialog = WaitDepth();
            dialogEdit->setFocus();
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Y);
            QTest::mouseClick(dialogEdit, Qt::LeftButton);
            dialogText = dialogEdit->text();
            dialog.accept();
        });
        dialog.exec();
    });
    EXPECT_EQ(otherText, QStringLiteral("x"));
    EXPECT_EQ(dialogText, QStringLiteral("y"));
    EXPECT_EQ(depthInDialog, 1);
    Replay();
    EXPECT_TRUE(log.isEmpty()) << Joined(log);
}

TEST_F(WaitGateTest, WindowSystemResizesAreCoalescedAndTheProgramsOwnApplyAtOnce)
{
    QStringList during;
    QObject context;
    // The window system resizes the window (as the user drags its edge).
    QTimer::singleShot(50, &context, [&] { Window()->resize(500, 350); });
    QTimer::singleShot(100, &context, [&] { Window()->resize(520, 360); });
    QTimer::singleShot(150, &context, [&] {
        Window()->resize(540, 380);
        QTest::qWait(30);
        during = log;
    });
    WaitTicks(20);
    EXPECT_TRUE(during.isEmpty()) << Joined(during);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log.isEmpty(); }, kDeadlineMs));
    QTest::qWait(50);
    EXPECT_EQ(Joined(log), "main:resize:540x380");

    // The program's own resize, during a wait, takes effect at once.
    log.clear();
    DuringWait(15, [&] {
        main.resize(450, 320);
        during = log;
    });
    EXPECT_EQ(Joined(during), "main:resize:450x320");
    Replay();
    EXPECT_EQ(Joined(log), "main:resize:450x320");
}

TEST_F(WaitGateTest, InputAfterTheWaitsGoesStraightThrough)
{
    DuringWait(6, [] {});
    Replay();
    Key(Qt::Key_A);
    Click(picture);
    EXPECT_EQ(Joined(log), "field:key:a picture:press picture:release");
}

// Each way of quitting, done inside a nested wait, ends both waits at once,
// ends the application's event loop, drops the held input and makes later
// waits return at once. A quit request is known before the windows close.
TEST_F(WaitGateTest, QuittingInsideANestedWaitEndsEverything)
{
    struct Case {
        const char* name;
        std::function<void()> quit;
        bool otherWindowOpen;
        std::vector<bool> quittingAtClose; // seen by the main window's Close events
    };
    const Case cases[] = {
        {"QCoreApplication::quit", [] { QCoreApplication::quit(); }, false, {true}},
        {"QCoreApplication::exit", [] { QCoreApplication::exit(0); }, false, {}},
        {"posted Quit event",
         [] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit)); }, false, {true}},
        {"last window closed", [this] { main.close(); }, false, {false}},
        {"main window closed, another open", [this] { main.close(); }, true, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!main.isVisible()) {
            main.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        }
        QWidget other;
        if (c.otherWindowOpen) {
            other.setGeometry(600, 100, 100, 100);
            other.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        }
        field->setFocus();
        fieldBlocked = false;
        log.clear();
        recorder.quittingAtClose.clear();

        QElapsedTimer clock;
        clock.start();
        qint64 innerEndMs = -1;
        qint64 outerEndMs = -1;
        QObject context;
        QTimer::singleShot(0, &context, [&] {
            QTimer::singleShot(30, &context, [&] {
                QTimer::singleShot(30, &context, [&] {
                    Key(Qt::Key_Q); // held, then dropped
                    c.quit();
                });
                WaitTicks(600);
                innerEndMs = clock.elapsed();
            });
            WaitTicks(600);
            outerEndMs = clock.elapsed();
        });
        // Only bounds a failing case.
        QTimer::singleShot(8000, &context, [] { QCoreApplication::exit(99); });
        const int code = QApplication::exec();
        // A second quit request may still be queued (closing the last window
        // asks too); outside exec() it would stop every later event loop.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);

        EXPECT_EQ(code, 0);
        EXPECT_TRUE(IsQuitting());
        EXPECT_GE(innerEndMs, 0);
        EXPECT_GE(outerEndMs, innerEndMs);
        EXPECT_LT(outerEndMs, 2000) << "10 s waits ended at once";
        EXPECT_EQ(recorder.quittingAtClose, c.quittingAtClose);

        clock.restart();
        WaitTicks(600);
        EXPECT_LT(clock.elapsed(), 50);
        QCoreApplication::processEvents();
        EXPECT_TRUE(log.isEmpty()) << Joined(log);
        EXPECT_EQ(WaitGate::HeldCount(), 0);
        ResetQuittingForTests();
    }
}

TEST_F(WaitGateTest, HeldInputWaitsForAModalWindowOpenedAfterTheWait)
{
    DuringWait(15, [&] { Key(Qt::Key_A); });
    // The code after the wait opens a modal window: the held key must not
    // reach the main window while it runs its loop.
    QString seenInDialog = "not run";
    QDialog dialog(&main);
    dialog.setModal(true);
    QTimer::singleShot(150, &dialog, [&] {
        seenInDialog = QString::fromStdString(Joined(log));
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(seenInDialog, QString());
    Replay();
    EXPECT_EQ(Joined(log), "field:key:a");
}

} // namespace
