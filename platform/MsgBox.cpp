/*
 * Maps the framework's integer style codes onto message boxes and back: the low three bits pick
 * the buttons, bits 16 to 64 the icon, bits 256 and 512 the default button. MsgBox hands each box
 * to the installed presenter, or to a modal QMessageBox when none is installed.
 * RecordingMessageBoxPresenter installs itself on construction, and its destructor puts the
 * previous presenter back only while it is still the one installed.
 */
#include "platform/MsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace {

// Each mask keeps one part of the style; a style can sum one value from each part.
constexpr int kButtonMask = 0x7;
constexpr int kIconMask = 0x70;
constexpr int kDefaultMask = 0x300;

QMessageBox::StandardButton ToStandardButton(int answer)
{
    switch (answer) {
    case MsgBoxAnswerCancel: return QMessageBox::Cancel;
    case MsgBoxAnswerAbort: return QMessageBox::Abort;
    case MsgBoxAnswerRetry: return QMessageBox::Retry;
    case MsgBoxAnswerIgnore: return QMessageBox::Ignore;
    case MsgBoxAnswerYes: return QMessageBox::Yes;
    case MsgBoxAnswerNo: return QMessageBox::No;
    // Any unknown code, OK included, becomes an OK button.
    default: return QMessageBox::Ok;
    }
}

int FromStandardButton(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Cancel: return MsgBoxAnswerCancel;
    case QMessageBox::Abort: return MsgBoxAnswerAbort;
    case QMessageBox::Retry: return MsgBoxAnswerRetry;
    case QMessageBox::Ignore: return MsgBoxAnswerIgnore;
    case QMessageBox::Yes: return MsgBoxAnswerYes;
    case QMessageBox::No: return MsgBoxAnswerNo;
    case QMessageBox::Ok: return MsgBoxAnswerOK;
    // 0 means the button has no answer code; Show then falls back to EscapeAnswer.
    default: return 0;
    }
}

QMessageBox::Icon ToIcon(int style)
{
    // For example, style 52 (YesNo 4 + Caution 48) gives 52 & 0x70 = 48, a Warning icon.
    switch (style & kIconMask) {
    case MsgBoxStopIcon: return QMessageBox::Critical;
    case MsgBoxQuestionIcon: return QMessageBox::Question;
    case MsgBoxCautionIcon: return QMessageBox::Warning;
    case MsgBoxInformationIcon: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The answer when a box is closed without a button (Escape, the window's
// close button): Cancel, else No, else the only button, else the default.
int EscapeAnswer(int style)
{
    const QList<int> buttons = MsgBoxButtons(style);
    if (buttons.contains(MsgBoxAnswerCancel))
        return MsgBoxAnswerCancel;
    if (buttons.contains(MsgBoxAnswerNo))
        return MsgBoxAnswerNo;
    return MsgBoxDefaultAnswer(style);
}

class QtMessageBoxPresenter : public MessageBoxPresenter {
public:
    int Show(const QString& text, int style, const QString& title, const QString& details) override
    {
        // Without a QApplication no widget can be shown, so the box is only logged and the default
        // answer returned.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            qWarning("MsgBox without a QApplication: %s", qUtf8Printable(text));
            return MsgBoxDefaultAnswer(style);
        }
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
        // Plain text, so that markup-like characters in a message are shown as written.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        box.setDetailedText(details);
        box.setIcon(ToIcon(style));
        QMessageBox::StandardButtons buttons;
        for (int answer : MsgBoxButtons(style))
            buttons |= ToStandardButton(answer);
        box.setStandardButtons(buttons);
        box.setDefaultButton(ToStandardButton(MsgBoxDefaultAnswer(style)));
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        // clickedButton is null when the box is closed by Escape or the window's close button.
        const int answer = clicked ? FromStandardButton(box.standardButton(clicked)) : 0;
        return answer != 0 ? answer : EscapeAnswer(style);
    }
};

QtMessageBoxPresenter gQtPresenter;
MessageBoxPresenter* gPresenter = nullptr;

MessageBoxPresenter* CurrentPresenter()
{
    return gPresenter ? gPresenter : &gQtPresenter;
}

} // namespace

QList<int> MsgBoxButtons(int style)
{
    switch (style & kButtonMask) {
    case MsgBoxOKCancel: return {MsgBoxAnswerOK, MsgBoxAnswerCancel};
    case MsgBoxAbortRetryIgnore: return {MsgBoxAnswerAbort, MsgBoxAnswerRetry, MsgBoxAnswerIgnore};
    case MsgBoxYesNoCancel: return {MsgBoxAnswerYes, MsgBoxAnswerNo, MsgBoxAnswerCancel};
    case MsgBoxYesNo: return {MsgBoxAnswerYes, MsgBoxAnswerNo};
    case MsgBoxRetryCancel: return {MsgBoxAnswerRetry, MsgBoxAnswerCancel};
    default: return {MsgBoxAnswerOK};
    }
}

int MsgBoxDefaultAnswer(int style)
{
    const QList<int> buttons = MsgBoxButtons(style);
    qsizetype index = 0;
    // Style 259 (YesNoCancel 3 + DefaultSecond 256) gives index 1, so No. A style with both
    // default bits matches neither case and keeps index 0.
    if ((style & kDefaultMask) == MsgBoxDefaultSecond)
        index = 1;
    else if ((style & kDefaultMask) == MsgBoxDefaultThird)
        index = 2;
    // A default past the last button, as with OKOnly + DefaultThird, falls back to the first
    // button.
    return index < buttons.size() ? buttons.at(index) : buttons.first();
}

int MsgBox(const QString& text, int style, const QString& title, const QString& details)
{
    return CurrentPresenter()->Show(text, style, title, details);
}

void SetMessageBoxPresenter(MessageBoxPresenter* presenter)
{
    gPresenter = presenter;
}

RecordingMessageBoxPresenter::RecordingMessageBoxPresenter()
    : previous_(gPresenter)
{
    gPresenter = this;
}

RecordingMessageBoxPresenter::~RecordingMessageBoxPresenter()
{
    if (gPresenter == this)
        gPresenter = previous_;
}

int RecordingMessageBoxPresenter::Show(const QString& text, int style, const QString& title, const QString& details)
{
    calls.append({text, style, title, details});
    // Each box takes one queued answer, so a test queues its answers in the order its boxes
    // appear.
    return answers.isEmpty() ? MsgBoxDefaultAnswer(style) : answers.takeFirst();
}
