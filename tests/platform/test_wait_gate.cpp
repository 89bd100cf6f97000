#include "platform/Menu.h"
#include "platform/Quit.h"
#include "platform/Sound.h"
#include "platform/Wait.h"
#include "platform/WaitGate.h"
#include "support/GameFolder.h"
#include "support/SoundRecorder.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr int kDeadlineMs = testsupport::kHangMs;
// A wait that only quitting ends: ten hours.
constexpr int kEndless = 60 * 60 * 60 * 10;

// Logs compare as one line, readable in a failure message.
std::string Joined(const QStringList& log)
{
    return log.join(' ').toStdString();
}

// The entries of a log that contain one of the words.
QStringList Only(const QStringList& log, const QStringList& words)
{
    QStringList kept;
    for (const QString& entry : log)
        if (std::any_of(words.begin(), words.end(), [&](const QString& w) { return entry.contains(w); }))
            kept << entry;
    return kept;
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
        case QEvent::MouseButtonRelease: {
            // Where the button was let go, when it was not over the widget.
            const auto* widget = static_cast<QWidget*>(object);
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            log << name + (widget->rect().contains(at) ? ":release" : ":release-outside");
            break;
        }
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

// A main window that tells the gate which prompt asks for a click on which
// button, and which buttons' hover handlers are quiet.
class MainWindow : public QWidget, public WaitGateButtons {
public:
    std::function<bool(const Sound& prompt, const QWidget* button)> asks;
    QList<const QWidget*> quiet;

    bool PromptAsksForClickOn(const Sound& prompt, const QWidget* button) const override
    {
        return asks && asks(prompt, button);
    }
    bool HoverIsQuiet(const QWidget* button) const override { return quiet.contains(button); }
};

// A main window like the game's: an input field, a focus sink, two picture
// buttons, a quit button, a push button, a plain widget and a menu bar with a
// command and a quit item, with the gate configured on them.
class WaitGateTest : public ::testing::Test {
protected:
    MainWindow main;
    QLineEdit* field = new QLineEdit(&main);
    QLineEdit* sink = new QLineEdit(&main);
    PictureButton* picture = new PictureButton(&main);
    PictureButton* other = new PictureButton(&main);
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
        other->setGeometry(10, 180, 64, 64);
        quit->setGeometry(300, 100, 64, 64);
        button->setGeometry(100, 100, 80, 30);
        plain->setGeometry(200, 100, 64, 64);
        menuBar->setGeometry(0, 260, 400, 30);
        recorder.Watch(&main, QStringLiteral("main"));
        recorder.Watch(field, QStringLiteral("field"));
        recorder.Watch(sink, QStringLiteral("sink"));
        recorder.Watch(picture, QStringLiteral("picture"));
        recorder.Watch(other, QStringLiteral("other"));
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
        WaitGate::AddButton(other);
        WaitGate::SetQuitButton(quit);

        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        field->setFocus();
        // The pointer away from every button: a move there, also when the
        // window of a test before left the pointer at that very place (Qt
        // drops a move to where the pointer already is).
        MoveTo(kNowhere + QPoint(1, 1));
        MoveTo(kNowhere);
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
    void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(Window(), button, {}, widget->geometry().center());
    }

    // The pointer moved by the window system, within the main window.
    static constexpr QPoint kNowhere{380, 240};
    void MoveTo(QPoint at) { QTest::mouseMove(Window(), at); }
    void MoveTo(QWidget* widget) { MoveTo(widget->geometry().center()); }

    // Runs `during` from a timer that fires 50 ms into a wait of `ticks`.
    static void DuringWait(int ticks, const std::function<void()>& during)
    {
        QObject context;
        QTimer::singleShot(50, &context, during);
        WaitTicks(ticks);
    }

    // Runs act once, as soon as a wait on sound runs and the mixer has
    // started it (from a timer, so during that wait), while the returned
    // timer lives.
    static std::unique_ptr<QTimer> WhileHeard(const SoundRef& sound, const testsupport::SoundRecorder& sounds,
                                              const std::function<void()>& act)
    {
        auto timer = std::make_unique<QTimer>();
        const QString file = QFileInfo(sound->Path()).fileName();
        QObject::connect(timer.get(), &QTimer::timeout, [sound, &sounds, file, act, t = timer.get()] {
            if (!AnyWaitOn([&](const Sound& awaited) { return &awaited == sound.get(); })
                || !sounds.FirstStarted(file))
                return;
            t->stop();
            act();
        });
        timer->start(5);
        return timer;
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
        // Where the focus goes when the wait is over (the game gives it back
        // to the field once it has asked the next character); nullptr: it
        // stays.
        QWidget* focusAfter = nullptr;
    };
    const Case cases[] = {
        {"blocked field: delivered at once", field, true, Qt::Key_A, {}, "field:key:a", "field:key:a"},
        {"open field: held", field, false, Qt::Key_A, {}, "", "field:key:a"},
        // The focus away while the game asks the next character: the child's
        // type-ahead, given to the field once the focus is back.
        {"focus sink, field open: held for the field", sink, false, Qt::Key_A, {}, "", "field:key:a", field},
        {"focus sink, field blocked: dropped", sink, true, Qt::Key_A, {}, "", "", field},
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
        if (c.focusAfter)
            c.focusAfter->setFocus();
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
    bool menuClosed = false;
    DuringWait(30, [&] {
        // A click on the menu bar opens the menu.
        const QRect title = menuBar->actionGeometry(menuBar->actions().first());
        QTest::mouseClick(Window(), Qt::LeftButton, {}, menuBar->mapTo(&main, title.center()));
        menuOpened = QTest::qWaitFor([&] { return fileMenu->isVisible(); }, kDeadlineMs);
        QTest::keyClick(fileMenu, Qt::Key_Down);
        QTest::keyClick(fileMenu, Qt::Key_Return);
        // The menu closes; its choice is queued: give it its turn.
        menuClosed = QTest::qWaitFor([&] { return !fileMenu->isVisible(); }, kDeadlineMs);
        QCoreApplication::processEvents();
        during = Joined(log);
    });
    EXPECT_TRUE(menuOpened);
    EXPECT_TRUE(menuClosed);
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
    // The picture button's click, given to the button itself, and the push
    // button's click (the pointer comes over it) come in their turn.
    EXPECT_EQ(Joined(log),
              "field:key:a picture:press picture:release field:key:b button:enter button:press button:release");
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    EXPECT_EQ(clicks, 1);
}

// A wrong key being answered, or a new phrase, drops the keys typed ahead;
// the clicks and commands held among them still come in their turn.
TEST_F(WaitGateTest, DroppingTheHeldKeysLeavesTheHeldClicksAndCommands)
{
    DuringWait(15, [&] {
        Key(Qt::Key_A);
        Click(picture);
        Key(Qt::Key_B);
        WaitGate::RunAfterWaits([&] { log << "command"; });
        Key(Qt::Key_C);
    });
    WaitGate::DropHeldKeys();
    Replay();
    // The picture button's enter (the pointer rests on it since the click) is left out.
    EXPECT_EQ(Joined(Only(log, {"key", "press", "release", "command"})), "picture:press picture:release command");
    EXPECT_EQ(field->text(), QString());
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
    EXPECT_EQ(Joined(log), "field:key:a button:enter button:press button:release");
}

// A click on a shown, enabled picture button during a wait is held, one per
// button, and given to the button once the wait is over.
TEST_F(WaitGateTest, ClicksOnPictureButtonsAreHeldOnePerButton)
{
    struct Case {
        const char* name;
        std::function<void()> during;
        const char* after; // the presses and releases the buttons got
    };
    const Case cases[] = {
        {"one click", [&] { Click(picture); }, "picture:press picture:release"},
        {"two clicks on one button", [&] { Click(picture); Click(picture); }, "picture:press picture:release"},
        {"a double click", [&] { QTest::mouseDClick(Window(), Qt::LeftButton, {}, picture->geometry().center()); },
         "picture:press picture:release"},
        {"clicks on two buttons, in order",
         [&] { Click(other); Click(picture); Click(other); },
         "other:press other:release picture:press picture:release"},
        {"pressed on the button, let go off it",
         [&] {
             QTest::mousePress(Window(), Qt::LeftButton, {}, picture->geometry().center());
             QTest::mouseRelease(Window(), Qt::LeftButton, {}, plain->geometry().center());
         },
         "picture:press picture:release-outside"},
        {"the right button", [&] { Click(picture, Qt::RightButton); }, ""},
        {"a disabled button", [&] { picture->setEnabled(false); Click(picture); }, ""},
        {"a button hidden before the wait is over", [&] { Click(picture); picture->hide(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        QStringList during;
        DuringWait(15, [&] {
            c.during();
            during = Only(log, {":press", ":release"});
        });
        EXPECT_TRUE(during.isEmpty()) << Joined(during);
        Replay();
        EXPECT_EQ(Joined(Only(log, {":press", ":release"})), c.after);
        picture->setEnabled(true);
        picture->show();
        // The next case starts with nothing pressed and nothing held.
        MoveTo(kNowhere);
        QCoreApplication::processEvents();
    }
    // A press held over a wait's end keeps its release.
    log.clear();
    DuringWait(15, [&] { QTest::mousePress(Window(), Qt::LeftButton, {}, picture->geometry().center()); });
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, picture->geometry().center());
    Replay();
    EXPECT_EQ(Joined(Only(log, {":press", ":release"})), "picture:press picture:release");
}

// The prompt that asks for a click on a button ends as soon as that button is
// clicked; the rest of the handler's waits return at once, so that the click
// acts straight after it. A click on another button waits for its turn.
TEST_F(WaitGateTest, AClickThatThePromptAsksForEndsItAndActsStraightAfter)
{
    // The prompts that are cut short last far longer than the test waits for
    // a click; the one heard to its end is short.
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::WriteTone(dir.filePath("prompt.wav"), 20000));
    ASSERT_TRUE(testsupport::WriteTone(dir.filePath("next.wav"), 20000));
    ASSERT_TRUE(testsupport::WriteTone(dir.filePath("short.wav"), 2000));
    const SoundRef prompt = Sound::Open(dir.filePath("prompt.wav"));
    const SoundRef next = Sound::Open(dir.filePath("next.wav"));
    const SoundRef shortPrompt = Sound::Open(dir.filePath("short.wav"));
    ASSERT_TRUE(prompt && next && shortPrompt);
    main.asks = [&](const Sound& sound, const QWidget* button) {
        return (&sound == prompt.get() || &sound == shortPrompt.get()) && button == picture;
    };
    testsupport::SoundRecorder sounds;

    // The prompt speaks; the other button, then the one asked for, is clicked.
    auto clicks = WhileHeard(prompt, sounds, [&] {
        Click(other);
        Click(picture);
    });
    prompt->Play();
    WaitWhilePlaying(prompt);
    const bool promptStopped = !prompt->IsPlaying();
    // The rest of the handler: its waits return at once, the click still
    // held. One of them has no end of its own: only the guard would end it.
    std::optional<testsupport::HangGuard> guard(std::in_place);
    next->Play();
    WaitWhilePlaying(next);
    WaitTicks(kEndless);
    const bool guardEndedTheWaits = guard->Fired();
    guard.reset();
    const QStringList inHandler = log;

    const bool nextStopped = !next->IsPlaying();
    EXPECT_TRUE(promptStopped);
    EXPECT_TRUE(nextStopped);
    ASSERT_TRUE(testsupport::SoundRecorder::WaitUntil([&] { return sounds.FirstEnded("prompt.wav").has_value(); }));
    EXPECT_TRUE(sounds.FirstEnded("prompt.wav")->cut);
    // Stopped as it was asked for: at most its first samples were heard.
    if (sounds.FirstStarted("next.wav")) {
        ASSERT_TRUE(sounds.FirstEnded("next.wav").has_value());
        EXPECT_TRUE(sounds.FirstEnded("next.wav")->cut);
    }
    EXPECT_FALSE(guardEndedTheWaits) << "the waits after the prompt returned at once";
    EXPECT_TRUE(Only(inHandler, {":press"}).isEmpty()) << Joined(inHandler);
    Replay();
    EXPECT_EQ(Joined(Only(log, {":press", ":release"})),
              "other:press other:release picture:press picture:release");

    // Once the click has acted, waits last their time again.
    const qint64 start = Ticks();
    WaitTicks(6);
    EXPECT_GE(Ticks() - start, 6);

    // A click held before the prompt starts ends it as it starts.
    log.clear();
    sounds.Clear();
    DuringWait(6, [&] { Click(picture); });
    prompt->Play();
    WaitWhilePlaying(prompt);
    EXPECT_FALSE(prompt->IsPlaying());
    Replay();
    EXPECT_EQ(Joined(Only(log, {":press", ":release"})), "picture:press picture:release");

    // A click on a button that the prompt does not ask for leaves it alone.
    log.clear();
    sounds.Clear();
    clicks = WhileHeard(shortPrompt, sounds, [&] { Click(other); });
    shortPrompt->Play();
    WaitWhilePlaying(shortPrompt);
    ASSERT_TRUE(testsupport::SoundRecorder::WaitUntil([&] { return sounds.FirstEnded("short.wav").has_value(); }));
    EXPECT_FALSE(sounds.FirstEnded("short.wav")->cut);
    Replay();
    EXPECT_EQ(Joined(Only(log, {":press", ":release"})), "other:press other:release");
}

// Each button's hover state follows the pointer: at once for a button whose
// hover handlers are quiet, once the waits are over for the others; also
// when a button is hidden, shown or moved under a still pointer or a window
// covers it. Qt's own enter and leave events do not count.
TEST_F(WaitGateTest, HoverStatesFollowThePointer)
{
    main.quiet = {picture};
    const QStringList buttons{"picture:", "other:"};
    const auto hover = [&] { return Joined(Only(log, buttons)); };

    MoveTo(picture);
    EXPECT_EQ(hover(), "picture:enter");
    MoveTo(plain);
    EXPECT_EQ(hover(), "picture:enter picture:leave");

    // During a wait: the quiet button at once, the other after the wait.
    log.clear();
    std::string during;
    DuringWait(15, [&] {
        MoveTo(picture);
        MoveTo(other);
        QCoreApplication::processEvents();
        during = hover();
    });
    EXPECT_EQ(during, "picture:enter picture:leave");
    Replay();
    EXPECT_EQ(hover(), "picture:enter picture:leave other:enter");

    // Hidden under the still pointer during a wait, shown again after it.
    log.clear();
    DuringWait(15, [&] {
        other->hide();
        QCoreApplication::processEvents();
        during = hover();
    });
    EXPECT_EQ(during, "");
    Replay();
    EXPECT_EQ(hover(), "other:leave");
    other->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(hover(), "other:leave other:enter");

    // The quiet button, hidden, shown and moved under the pointer during a
    // wait.
    MoveTo(picture);
    log.clear();
    DuringWait(15, [&] {
        picture->hide();
        QCoreApplication::processEvents();
        picture->show();
        QCoreApplication::processEvents();
        picture->move(picture->x() + 200, picture->y());
        QCoreApplication::processEvents();
        during = hover();
    });
    EXPECT_EQ(during, "picture:leave picture:enter picture:leave");
    picture->move(picture->x() - 200, picture->y());
    QCoreApplication::processEvents();

    // The pointer leaves the program's windows during a wait (Qt tells the
    // window so): the quiet button at once.
    MoveTo(picture);
    log.clear();
    DuringWait(15, [&] {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(Window(), &leave);
        QCoreApplication::processEvents();
        during = hover();
    });
    EXPECT_EQ(during, "picture:leave");
    // It comes back straight onto the button (as when a window over it
    // closes): Qt tells the window where it entered.
    log.clear();
    const QPointF at = picture->geometry().center();
    QEnterEvent entered(at, at, main.mapToGlobal(at));
    QCoreApplication::sendEvent(Window(), &entered);
    QCoreApplication::processEvents();
    EXPECT_EQ(hover(), "picture:enter");
    MoveTo(kNowhere);

    // Another window over the button: the pointer is on that window.
    MoveTo(picture);
    log.clear();
    QWidget cover;
    cover.setGeometry(QRect(main.mapToGlobal(picture->pos()), QSize(100, 100)));
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    QTest::mouseMove(cover.windowHandle(), QPoint(30, 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(hover(), "picture:leave");

    // Qt's own enter and leave, where the pointer is not, change nothing.
    log.clear();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(other, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(picture, &leave);
    QCoreApplication::processEvents();
    EXPECT_EQ(hover(), "");
}

TEST_F(WaitGateTest, TheQuitButtonIsPressedAtOnce)
{
    QStringList during;
    DuringWait(15, [&] {
        Click(quit);
        Click(picture);
        during = Only(log, {":press", ":release"});
    });
    EXPECT_EQ(Joined(during), "quit:press quit:release");
    Replay();
    EXPECT_EQ(Joined(Only(log, {":press", ":release"})), "quit:press quit:release picture:press picture:release");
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

// Logs the resizes of the widgets it watches and their paints that cover
// the whole widget, with the widget's size at each.
class WholePaints : public QObject {
public:
    QStringList log;

    void Watch(QWidget* widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = static_cast<QWidget*>(object);
        const QSize size = widget->size();
        const QString at = QStringLiteral("%1:%2x%3").arg(widget->objectName()).arg(size.width()).arg(size.height());
        if (event->type() == QEvent::Resize)
            log << "resize:" + at;
        else if (event->type() == QEvent::Paint
                 && static_cast<QPaintEvent*>(event)->region().contains(widget->rect()))
            log << "paint:" + at;
        return false;
    }
};

// Resizes from the window system during a wait are held and applied as one
// once it is over; the whole window, each of its widgets, is then painted
// again: what it showed during the wait may have been drawn, or put on
// screen, at a size that its layout never saw. A widget that paints its own
// background (as the game's play area does) is not painted with its parent.
TEST_F(WaitGateTest, WindowSystemResizesAreCoalescedAndTheProgramsOwnApplyAtOnce)
{
    plain->setAutoFillBackground(true);
    WholePaints paints;
    paints.Watch(&main);
    paints.Watch(plain);
    QStringList during;
    // The window system resizes the window (as the user drags its edge),
    // a step at each turn of the event loop, during a wait that lasts until
    // it has told the window its last size (the gate holding the widget's
    // resizes).
    const QList<QSize> drag{{500, 350}, {520, 360}, {540, 380}};
    qsizetype dragged = 0;
    QTimer edge;
    QObject::connect(&edge, &QTimer::timeout, [&] {
        if (WaitDepth() > 0 && dragged < drag.size())
            Window()->resize(drag[dragged++]);
    });
    edge.start(5);
    ASSERT_TRUE(testsupport::GameWaitUntil([&] {
        if (dragged < drag.size() || Window()->size() != drag.last())
            return false;
        during = log;
        return true;
    }));
    edge.stop();
    EXPECT_TRUE(during.isEmpty()) << Joined(during);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log.isEmpty(); }, kDeadlineMs));
    ASSERT_TRUE(testsupport::WaitUntilSettled());
    EXPECT_EQ(Joined(log), "main:resize:540x380");
    // Painted whole after the resize was applied: the window and the widget.
    const auto paintedAfterResize = [&](const QString& paint) {
        const qsizetype resized = paints.log.lastIndexOf("resize:main:540x380");
        return resized >= 0 && paints.log.indexOf(paint, resized) > resized;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return paintedAfterResize("paint:main:540x380"); }, kDeadlineMs))
        << Joined(paints.log);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paintedAfterResize("paint:plain:64x64"); }, kDeadlineMs))
        << Joined(paints.log);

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
    // The pointer comes over the button, then presses it.
    EXPECT_EQ(Joined(log), "field:key:a picture:enter picture:press picture:release");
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

        bool innerEnded = false;
        bool outerEnded = false;
        bool innerEndedFirst = false;
        QObject context;
        QTimer::singleShot(0, &context, [&] {
            QTimer::singleShot(30, &context, [&] {
                QTimer::singleShot(30, &context, [&] {
                    Key(Qt::Key_Q); // held, then dropped
                    c.quit();
                });
                WaitTicks(kEndless);
                innerEnded = true;
            });
            WaitTicks(kEndless);
            innerEndedFirst = innerEnded;
            outerEnded = true;
        });
        // Only bounds a failing case: the waits would otherwise last for
        // ever, and the code tells that this guard ended them.
        QTimer::singleShot(kDeadlineMs, &context, [] { QCoreApplication::exit(99); });
        const int code = QApplication::exec();
        // A second quit request may still be queued (closing the last window
        // asks too); outside exec() it would stop every later event loop.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);

        EXPECT_EQ(code, 0);
        EXPECT_TRUE(IsQuitting());
        EXPECT_TRUE(outerEnded);
        EXPECT_TRUE(innerEndedFirst);
        EXPECT_EQ(recorder.quittingAtClose, c.quittingAtClose);

        // A later wait does not start: no event loop runs.
        bool timerRan = false;
        QTimer::singleShot(0, &context, [&] { timerRan = true; });
        WaitTicks(kEndless);
        EXPECT_FALSE(timerRan);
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
