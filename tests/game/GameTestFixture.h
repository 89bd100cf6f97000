#pragma once
// The main window with the game's pictures and very short sounds, ready to
// play as after the opening (the start button live), with every sound that
// starts recorded, message boxes recorded, and helpers that press and type as
// a child does: real mouse and key events given to the window. Each test has
// a main window of its own, made by its SetUp (the one of the test before is
// gone: game/GameTestState.h); testsupport::WaitUntilSettled waits until
// what the child typed or clicked during the game's waits has been replayed.

#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "game/GameTestState.h"
#include "game/MW.h"
#include "game/WCongratule.h"
#include "platform/Canvas.h"
#include "platform/Label.h"
#include "platform/MsgBox.h"
#include "platform/Quit.h"
#include "platform/SoundEngine.h"
#include "platform/Wait.h"
#include "platform/WaitGate.h"
#include "shell/App.h"
#include "shell/Language.h"
#include "shell/LanguageTexts.h"
#include "shell/MainWindowModel.h"
#include "shell/PreferencesFile.h"
#include "support/GameFolder.h"
#include "support/TestSupport.h"

#include <QCursor>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

class GameTest : public ::testing::Test {
protected:
    testsupport::GameFolder game;
    QTemporaryDir config;
    testsupport::EnvGuard xdg{"XDG_CONFIG_HOME"};
    RecordingMessageBoxPresenter boxes;
    QStringList played; // the file of every sound that started, in order
    // The same sounds with how each was asked for: looping or once, and the
    // game's clock (Ticks) at the call.
    struct Heard {
        QString file;
        bool looping = false;
        qint64 tick = 0;
    };
    QList<Heard> heard;
    MW* window = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(game.IsValid());
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // Told on the main thread, at the call (the mixer's own events come
        // from its thread and are not kept here).
        SoundEngine::Instance().SetObserver([this](const SoundEvent& event) {
            if (event.kind == SoundEvent::Kind::Played) {
                played << QFileInfo(event.path).fileName();
                heard.append({played.last(), event.looping, Ticks()});
            }
        });
        InstallAppObject(std::make_unique<App>());
        LocatePreferenceFile(*TheApp());
        MainWindowModelHook() = []() -> MainWindowModel* { return MWInstance(); };
        LanguageCode = 0;
        MovieAllowed = false;
        SetLanguageTexts(); // the game tables too
        window = MWInstance();
        window->resize(968, 780);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        // The pointer at rest in the window's corner, away from every
        // control of the game and of the windows it opens: where a test
        // before left it, a window shown under it would hear it enter.
        // Moved from beside its place: Qt drops a move to where the pointer
        // already is.
        QTest::mouseMove(window, QPoint(2, 2));
        QTest::mouseMove(window, QPoint(1, 1));
        window->AuHazard->Seed(7);
        Difficulty = 0;
        LetterStyle = 0;
        window->NbrPhrasesMax = 2;
        GameStarted = 0;
        window->CanGo = true; // as after the opening
    }

    void TearDown() override
    {
        SoundEngine::Instance().SetObserver({});
        SoundEngine::Instance().Shutdown();
        ResetQuittingForTests();
    }

    // A click as the window system gives it: on the window, at the centre of
    // the control, which must be there to be clicked. The pointer stays
    // there (see PointerTo).
    void Press(QWidget* control)
    {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isVisible()) << control->objectName().toStdString();
        ASSERT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        const QRect inWindow(control->mapTo(control->window(), QPoint(0, 0)), control->size());
        ASSERT_TRUE(control->window()->rect().contains(inWindow)) << control->objectName().toStdString();
        PointerTo(control->window(), inWindow.center());
        QTest::mouseClick(control->window()->windowHandle(), Qt::LeftButton, {}, inWindow.center());
    }

    // The pointer moved onto a place of a window, as the window system moves
    // it: the window gets the move, and the pointer's place on the screen
    // (which Qt gives a window that the pointer enters when another one
    // closes over it) is that place too.
    static void PointerTo(QWidget* window, QPoint at)
    {
        QCursor::setPos(window->mapToGlobal(at));
        QTest::mouseMove(window->windowHandle(), at);
    }

    // One typed character, as the keyboard gives it (accented ones too).
    void Type(const QString& ch)
    {
        const QChar c = ch.isEmpty() ? QChar() : ch.at(0);
        const Qt::Key key = c.unicode() < 128 && c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode())
                            : c == QLatin1Char(' ')                  ? Qt::Key_Space
                                                                     : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), key, ch, {});
    }
    void Backspace() { QTest::keyClick(window->windowHandle(), Qt::Key_Backspace); }

    static bool WaitUntil(const std::function<bool()>& condition, int ms = testsupport::kHangMs)
    {
        return testsupport::WaitFor(condition, ms);
    }

    QString Phrase() const { return PhraseTexts.value(window->ThisPhrase); }
    QString Asked() const { return window->LabelAskChar->text(); }
    QString Field() const { return window->TFInput->text(); }

    // The start button, then the arrow: the first phrase is asked. A test
    // calls it through ASSERT_NO_FATAL_FAILURE: nothing after it holds when
    // it failed.
    void StartAndDrawFirstPhrase()
    {
        Press(window->BBStart);
        ASSERT_EQ(GameStarted, 1);
        Press(window->Canvas1);
        ASSERT_TRUE(GameRunning);
        ASSERT_FALSE(Phrase().isEmpty());
    }

    // Types what is left of the phrase, each character once it is asked; the
    // reward window that follows the last one is closed by its button.
    void TypeRestOfPhrase()
    {
        testsupport::ModalAnswerer closeReward([](QWidget* modal) {
            if (auto* reward = qobject_cast<WCongratule*>(modal))
                reward->BBOk->click();
        });
        const QList<uint> codes = Phrase().toUcs4();
        for (qint32 i = window->Index; i <= qint32(codes.size()); ++i)
            Type(QString::fromUcs4(reinterpret_cast<const char32_t*>(&codes[i - 1]), 1));
    }

    // Restricts the draw to one phrase: every other is marked as drawn.
    void OnlyPhrase(int index)
    {
        for (int i = 0; i < PhraseDone.size(); ++i)
            PhraseDone[i] = i != index;
    }
};
