#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class RuntimeException;
class QWidget;

namespace testsupport {

// Absolute path of a file in the committed test fixtures folder (tests/fixtures).
QString FixturePath(const QString& name);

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
