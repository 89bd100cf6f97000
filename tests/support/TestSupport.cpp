/*
 * Collects the helpers the tests share. They wait on Qt's event loop or on the program's own
 * waits, restore environment variables, and put up a PulseAudio socket that takes connections and
 * answers nothing. They also abort or quit a hung test, answer modal windows, press controls the
 * way a user would, and run code in a child process as an ordinary user. The wait helpers rely on
 * the platform's WaitDepth, WaitGate and EndRunningWaits.
 */
#include "TestSupport.h"

#include "platform/Quit.h"
#include "platform/Wait.h"
#include "platform/WaitGate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace testsupport {

QString FixturePath(const QString& name)
{
    return QStringLiteral(TAPELOUNET_TEST_FIXTURES "/") + name;
}

bool WaitFor(const std::function<bool()>& condition, int ms)
{
    return QTest::qWaitFor(condition, ms);
}

// Settled means no program wait is running and the wait gate holds no input. Each round gets only
// what is left of the one deadline: with ms 1000 and a first wait of 300 ms, the next round has
// about 700.
bool WaitUntilSettled(int ms)
{
    const QDeadlineTimer deadline(ms);
    const auto settled = [] { return WaitDepth() == 0 && WaitGate::HeldCount() == 0; };
    // Once settled, what the replay posted (the hover update, queued calls)
    // is delivered; it may run a wait or hold input again, which is then
    // waited for in its turn.
    do {
        if (!QTest::qWaitFor(settled, int(deadline.remainingTime())))
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    } while (!settled() && !deadline.hasExpired());
    return settled();
}

// Runs the program's own wait instead of Qt's, so code that acts only inside a program wait gets
// to run. A 5 ms timer checks the condition and ends that wait when it holds or the deadline
// passes. The result is the last check's, so it is false on a timeout.
bool GameWaitUntil(const std::function<bool()>& condition, int ms)
{
    const QDeadlineTimer deadline(ms);
    bool met = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        met = condition();
        if (met || deadline.hasExpired())
            EndRunningWaits();
    });
    poll.start(5);
    // Ten hours: only the condition, or the deadline, ends it.
    WaitTicks(60 * 60 * 60 * 10);
    return met;
}

// Records both whether the variable was set and its value, so one that was absent is removed again
// afterwards instead of being left set to empty.
EnvGuard::EnvGuard(const char* name)
    : name_(name)
    , had_(qEnvironmentVariableIsSet(name))
    , value_(qgetenv(name))
{
}

EnvGuard::~EnvGuard()
{
    if (had_)
        qputenv(name_, value_);
    else
        qunsetenv(name_);
}

HungSoundServer::HungSoundServer()
    : dir_(std::make_unique<QTemporaryDir>())
{
    const QByteArray path = QFile::encodeName(dir_->filePath("native"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // When the path cannot fit sun_path, or there is no folder, it returns before any variable is
    // set, so the sound setup stays as it was.
    if (!dir_->isValid() || size_t(path.size()) >= sizeof(address.sun_path))
        return;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    listening_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // The backlog holds connections that are never accepted: a client's connect succeeds and then
    // waits for a reply that never comes. When the socket, bind or listen fails, listening_ is -1,
    // but the variables below still point at the path.
    if (listening_ >= 0
        && (bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
            || listen(listening_, 16) != 0)) {
        close(listening_);
        listening_ = -1;
    }
    qputenv("SDL_AUDIODRIVER", "pulseaudio");
    qputenv("PULSE_SERVER", "unix:" + path);
    qputenv("PULSE_COOKIE", QFile::encodeName(dir_->filePath("cookie"))); // none written elsewhere
}

HungSoundServer::~HungSoundServer()
{
    if (listening_ >= 0)
        close(listening_);
}

// A zero-timeout poll reports a connection waiting without accepting it, so this stays true until
// WasAsked takes that connection.
bool HungSoundServer::IsBeingAsked() const
{
    pollfd waiting{listening_, POLLIN, 0};
    return listening_ >= 0 && poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN);
}

bool HungSoundServer::WasAsked()
{
    // The socket is non-blocking, so accept returns -1 at once when nothing waits. That is what
    // ends the loop in TakeEveryQuestion.
    const int connection = listening_ >= 0 ? accept(listening_, nullptr, nullptr) : -1;
    if (connection >= 0)
        close(connection);
    return connection >= 0;
}

int HungSoundServer::TakeEveryQuestion()
{
    int taken = 0;
    while (WasAsked())
        ++taken;
    return taken;
}

std::function<bool(const RuntimeException&)>& UnhandledExceptionHandler()
{
    static std::function<bool(const RuntimeException&)> handler;
    return handler;
}

int& UnhandledExceptionCount()
{
    static int count = 0;
    return count;
}

} // namespace testsupport

#include <QApplication>

namespace testsupport {

HangGuard::HangGuard(int ms)
{
    timer_.setSingleShot(true);
    // Only asks the program to quit and marks that it fired. A test can then tell a hang apart
    // from a normal end.
    connect(&timer_, &QTimer::timeout, this, [this] {
        fired_ = true;
        SetQuitting();
    });
    timer_.start(ms);
}

struct MainThreadWatchdog::State {
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    std::thread thread;
};

MainThreadWatchdog::MainThreadWatchdog(int ms)
    : state_(std::make_shared<State>())
    , beat_(new QTimer)
{
    // Runs on the main thread's event loop every 100 ms. last therefore moves only while that loop
    // runs events.
    QObject::connect(beat_, &QTimer::timeout, [state = state_] {
        std::lock_guard held(state->lock);
        state->last = std::chrono::steady_clock::now();
    });
    beat_->start(100);
    // Sleeps until last plus ms, then looks again. With ms 5000 and beats still coming, each wake
    // finds a later deadline and sleeps on. It aborts rather than fails because a hung main thread
    // could never report a failure.
    state_->thread = std::thread([state = state_, ms] {
        std::unique_lock held(state->lock);
        while (!state->ended) {
            const auto deadline = state->last + std::chrono::milliseconds(ms);
            if (std::chrono::steady_clock::now() >= deadline) {
                std::fprintf(stderr, "The main thread has run no event for %d ms: it hangs\n", ms);
                std::abort();
            }
            state->changed.wait_until(held, deadline);
        }
    });
}

MainThreadWatchdog::~MainThreadWatchdog()
{
    // The beat goes first so it no longer touches state. The thread is then told to end and joined
    // before state_ is released.
    delete beat_;
    {
        std::lock_guard held(state_->lock);
        state_->ended = true;
    }
    state_->changed.notify_all();
    state_->thread.join();
}

ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> answer)
    : answer_(std::move(answer))
{
    poll_.setInterval(20);
    // Answers any visible modal every 20 ms. A modal that stays open after its answer is answered,
    // and counted, again on the next tick.
    connect(&poll_, &QTimer::timeout, this, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            ++answered_;
            answer_(modal);
        }
    });
    poll_.start();
}

namespace {
// The control a user could reach, or nullptr after a failure saying why not.
QWidget* Reachable(QWidget* window, const QString& name)
{
    QWidget* control = window ? window->findChild<QWidget*>(name) : nullptr;
    if (!control) {
        ADD_FAILURE() << "no control " << name.toStdString();
        return nullptr;
    }
    if (!control->isVisibleTo(window) || !control->isEnabled()) {
        ADD_FAILURE() << name.toStdString() << " is hidden or disabled";
        return nullptr;
    }
    // The control's whole rectangle, in window coordinates, must lie inside the window. In a
    // 400×300 window, a 100-wide control at x 350 reaches 450 and fails.
    const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
    if (!window->rect().contains(place)) {
        ADD_FAILURE() << name.toStdString() << " lies outside its window";
        return nullptr;
    }
    return control;
}
} // namespace

void Press(QWidget* window, const QString& name)
{
    if (QWidget* control = Reachable(window, name))
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

void ChooseRow(QWidget* window, const QString& name, int row)
{
    // A missing control gives nullptr here, so it is reported twice: once by Reachable and once as
    // no pop-up menu.
    auto* popup = qobject_cast<QComboBox*>(Reachable(window, name));
    if (!popup) {
        ADD_FAILURE() << name.toStdString() << " is no pop-up menu";
        return;
    }
    ASSERT_LT(row, popup->count());
    // The row is chosen in the opened list and confirmed with Return, the path a user's choice
    // takes, rather than by setting the current index directly.
    popup->showPopup();
    QAbstractItemView* list = popup->view();
    list->setCurrentIndex(popup->model()->index(row, popup->modelColumn()));
    QTest::keyClick(list, Qt::Key_Return);
}

void WhileModal(QWidget* window, const std::function<void()>& showModal, const std::function<void()>& inside)
{
    bool ranInside = false;
    bool leftOpen = false;
    // This zero-time timer runs inside the event loop of showModal. If the code leaves the window
    // open, hiding it ends that loop, so showModal still returns.
    QTimer::singleShot(0, window, [&] {
        ranInside = window->isVisible() && QApplication::activeModalWidget() == window;
        inside();
        // A window that the code left open would hold the test for ever.
        if (window->isVisible()) {
            leftOpen = true;
            window->hide();
        }
    });
    showModal();
    EXPECT_TRUE(ranInside) << "the code did not run inside the modal showing";
    EXPECT_FALSE(leftOpen) << "the window was still open after the code";
    EXPECT_FALSE(window->isVisible()) << "the window is still open";
}

std::optional<QByteArray> InChildAsOrdinaryUser(const std::function<QByteArray()>& code)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "no pipe to the child";
        return std::nullopt;
    }
    constexpr int kNoIdentity = 2;
    const pid_t child = ::fork();
    // The child leaves only through _exit. Its exit status tells the parent what happened: 2 means
    // no ordinary identity could be taken, 3 means the answer could not be written, 4 means the
    // code threw.
    if (child == 0) {
        // The child: no test framework, no tear-down; only code and its answer.
        ::close(pipeEnds[0]);
        if (::geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(kNoIdentity);
        }
        int status = 0;
        try {
            const QByteArray answer = code();
            for (qsizetype written = 0; written < answer.size();) {
                const ssize_t step = ::write(pipeEnds[1], answer.constData() + written, answer.size() - written);
                if (step <= 0)
                    ::_exit(3);
                written += step;
            }
        } catch (...) {
            status = 4;
        }
        ::_exit(status);
    }
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        ADD_FAILURE() << "no child process";
        return std::nullopt;
    }
    QByteArray answer;
    char buffer[4096];
    // The whole answer is read before waitpid, so a child writing more than the pipe holds never
    // blocks on a pipe nobody reads.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, got);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // No identity is not a failure: the caller gets nothing and may skip the test.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoIdentity)
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the child process failed (status " << status << ")";
        return std::nullopt;
    }
    return answer;
}

} // namespace testsupport
