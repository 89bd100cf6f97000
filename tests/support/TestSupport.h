#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class RuntimeException;
class QWidget;
class QTemporaryDir;

namespace testsupport {

// Absolute path of a file in the committed test fixtures folder (tests/fixtures).
QString FixturePath(const QString& name);

// The limit of a test's wait on a condition. Only a real hang reaches it,
// also in the sanitizer build on a machine busy with other work: a passing
// test returns as soon as its condition holds, and never waits for a time.
constexpr int kHangMs = 60000;

// Runs the event loop until condition holds; false when ms pass first.
bool WaitFor(const std::function<bool()>& condition, int ms = kHangMs);

// Runs the event loop until the game has settled: no wait runs (WaitDepth),
// the wait gate holds nothing more for replay (HeldCount) and what the replay
// left to do has been done (the buttons' hover brought up to date, queued
// calls delivered). What a held key or click does has then been done; a test
// that checks that some input did nothing checks it after this. False when
// ms pass first (a wait that never ends).
bool WaitUntilSettled(int ms = kHangMs);

// Runs one of the game's own waits (as WaitTicks does) that lasts until
// condition holds: what the user does and what arrives meanwhile meet the
// wait gate as during the game's waits. False when ms pass first.
bool GameWaitUntil(const std::function<bool()>& condition, int ms = kHangMs);

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray value_;
};

// A sound server that takes the connection and never answers (a hung one,
// or PipeWire without its session manager): a socket that listens and never
// accepts, given to libpulse as the server, with a cookie of its own, and
// SDL set to use PulseAudio. A connection to it waits in its queue. The
// environment is restored and the socket closed when it goes.
class HungSoundServer {
public:
    HungSoundServer();
    ~HungSoundServer();
    HungSoundServer(const HungSoundServer&) = delete;
    HungSoundServer& operator=(const HungSoundServer&) = delete;
    bool IsListening() const { return listening_ >= 0; }
    // Whether a connection waits in its queue (left there).
    bool IsBeingAsked() const;
    // Whether anyone has connected to it: one connection is taken from its
    // queue and closed, as a server that gives up on it would.
    bool WasAsked();
    // How many connections wait in its queue: every one is taken and
    // closed.
    int TakeEveryQuestion();

private:
    EnvGuard driver_{"SDL_AUDIODRIVER"};
    EnvGuard server_{"PULSE_SERVER"};
    EnvGuard cookie_{"PULSE_COOKIE"};
    std::unique_ptr<QTemporaryDir> dir_;
    int listening_ = -1;
};

// Where a failure that no event handler caught goes (the program hands it to
// its application object); empty: it is dropped. And how many came.
std::function<bool(const RuntimeException&)>& UnhandledExceptionHandler();
int& UnhandledExceptionCount();

} // namespace testsupport

#include <QObject>
#include <QTimer>
#include <QWidget>

namespace testsupport {

// Answers the modal windows that the code under test opens: while it lives,
// each modal window that comes up is handed to answer, which closes it (or
// leaves it, to be handed again a moment later).
class ModalAnswerer : public QObject {
public:
    explicit ModalAnswerer(std::function<void(QWidget* modal)> answer);
    // How many times a modal window was handed over.
    int Answered() const { return answered_; }

private:
    std::function<void(QWidget*)> answer_;
    QTimer poll_;
    int answered_ = 0;
};

// While it lives: once ms have passed, ends every wait of the game as
// quitting does. A test that checks that a wait returns at once, or that
// only an event ends it, lets it run without end under a guard, and checks
// that the guard did not have to end it (Fired).
class HangGuard : public QObject {
public:
    explicit HangGuard(int ms = kHangMs);
    bool Fired() const { return fired_; }

private:
    QTimer timer_;
    bool fired_ = false;
};

// While it lives: when the main thread has run no event for ms (a real
// hang: it waits on something that never comes, where no HangGuard can end
// it), a thread of its own says so and aborts the test program, so that the
// test fails, also run directly, instead of hanging.
class MainThreadWatchdog {
public:
    explicit MainThreadWatchdog(int ms = kHangMs);
    ~MainThreadWatchdog();
    MainThreadWatchdog(const MainThreadWatchdog&) = delete;
    MainThreadWatchdog& operator=(const MainThreadWatchdog&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_;
    QTimer* beat_ = nullptr;
};

// Clicks the control named name in window as a user would, at its centre.
// The test fails, and nothing is clicked, when the control is missing,
// hidden, disabled or not wholly inside the window.
void Press(QWidget* window, const QString& name);

// Chooses row of the pop-up menu (combo box) named name in window as a user
// would, through its list. The same checks as Press.
void ChooseRow(QWidget* window, const QString& name, int row);

// Runs showModal (which shows window modally and returns when it closes) and
// runs inside from within that modal showing. The test fails when inside
// never ran while window was the modal window, or when inside left window
// open (it is then closed, so that the test ends).
void WhileModal(QWidget* window, const std::function<void()>& showModal, const std::function<void()>& inside);

// Runs code in a child process with the identity of an ordinary user, so
// that a file the tests make unreadable is unreadable to it: as root (how
// set-up and CI run the tests) the child becomes the user "nobody", with no
// group of root's; otherwise it keeps the user's own identity. Gives what
// code returned, or nothing where the child cannot take that identity. The
// test fails when the child does not end normally.
std::optional<QByteArray> InChildAsOrdinaryUser(const std::function<QByteArray()>& code);

} // namespace testsupport
