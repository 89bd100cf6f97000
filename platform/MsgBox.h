#pragma once
#include <QList>
#include <QString>

// Message boxes with the original framework's style codes and answers.

// The framework's line separator, used to join the lines of a message.
inline const QString EndOfLine = QStringLiteral("\n");

// Style = buttons + icon + default button.
enum MsgBoxStyle : int {
    MsgBoxOKOnly = 0,
    MsgBoxOKCancel = 1,
    MsgBoxAbortRetryIgnore = 2,
    MsgBoxYesNoCancel = 3,
    MsgBoxYesNo = 4,
    MsgBoxRetryCancel = 5,
    MsgBoxStopIcon = 16,
    MsgBoxQuestionIcon = 32,
    MsgBoxCautionIcon = 48,
    MsgBoxInformationIcon = 64,
    MsgBoxDefaultSecond = 256,
    MsgBoxDefaultThird = 512,
};

// Answers: the code of the button that closed the box.
// (The Yes answer's name, MsgBoxYes = 6, is declared by the application.)
enum MsgBoxAnswer : int {
    MsgBoxAnswerOK = 1,
    MsgBoxAnswerCancel = 2,
    MsgBoxAnswerAbort = 3,
    MsgBoxAnswerRetry = 4,
    MsgBoxAnswerIgnore = 5,
    MsgBoxAnswerYes = 6,
    MsgBoxAnswerNo = 7,
};

// The answer codes of the style's buttons, left to right (bits outside the
// button part are ignored; an unknown button set is a single OK).
QList<int> MsgBoxButtons(int style);

// The answer code of the style's default button (+256 second, +512 third,
// the first when the style has no such button).
int MsgBoxDefaultAnswer(int style);

// Shows a message box and waits until it is closed; returns the answer code.
// title empty: the window is titled with the application's name. details,
// when not empty, is text that the box keeps folded away in an area of its
// own, shown on request (what does not fit in the box).
int MsgBox(const QString& text, int style = 0, const QString& title = QString(),
           const QString& details = QString());

// What MsgBox shows its boxes with. The real one is a modal QMessageBox;
// tests install one that answers at once.
class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    virtual int Show(const QString& text, int style, const QString& title, const QString& details) = 0;
};

// Installs the presenter used by MsgBox (not owned); nullptr restores the
// real one.
void SetMessageBoxPresenter(MessageBoxPresenter* presenter);

// For tests: records every box and answers with queued codes, or with the
// style's default button when none is queued. It installs itself while it
// exists and puts the previous presenter back when destroyed.
class RecordingMessageBoxPresenter : public MessageBoxPresenter {
public:
    struct Call {
        QString text;
        int style = 0;
        QString title;
        QString details;
    };

    RecordingMessageBoxPresenter();
    ~RecordingMessageBoxPresenter() override;
    RecordingMessageBoxPresenter(const RecordingMessageBoxPresenter&) = delete;
    RecordingMessageBoxPresenter& operator=(const RecordingMessageBoxPresenter&) = delete;

    int Show(const QString& text, int style, const QString& title, const QString& details) override;

    QList<Call> calls;
    QList<int> answers; // taken from the front, one per box

private:
    MessageBoxPresenter* previous_;
};
