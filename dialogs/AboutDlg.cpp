/*
 * Builds and runs the About box, whose texts come from the current language and whose lower part
 * follows the link's place. The constructor lays out the window, makes every control at a fixed
 * place within a 342 by 527 design, fills the two system lines once, then runs Init. Init runs
 * again on each show and each activation: it resets the texts and moves the lines below STURL.
 * Mouse events on STURL and STmailName reach the dialog through its event filter, which sends them
 * to the pair of handlers for that label. AboutDlgInstance keeps a single box and makes it again
 * once it has been deleted.
 */
#include "dialogs/AboutDlg.h"

#include "content/ResourceCatalogue.h"
#include "dialogs/DialogControls.h"
#include "platform/Application.h"
#include "platform/Numbers.h"
#include "platform/Services.h"
#include "shell/App.h"
#include "shell/LanguageTexts.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>


namespace {
// The design size is the starting size only; Init sets the height again from where the OK button
// ends up.
constexpr int kDesignWidth = 342;
constexpr int kDesignHeight = 527;

// A one-line label with centred text, not selectable.
QLabel* Label(QWidget* parent, const char* name, const QRect& place, int size, const char* text,
              const QColor& colour = Qt::black, bool underlined = false)
{
    auto* label = Control<QLabel>(parent, name, place);
    SetTextSize(label, size);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    if (underlined) {
        QFont font = label->font();
        font.setUnderline(true);
        label->setFont(font);
    }
    label->setText(QString::fromUtf8(text));
    return label;
}

// The running system's version as the system gives it, with the kernel's:
// "Version 12 (6.1.0-18-amd64)"; the kernel's alone where the system gives
// no version.
QString SystemVersionText()
{
    // The system answering "unknown" counts as no version, like an empty answer: only the kernel's
    // version is shown.
    const QString version = SystemVersion();
    if (version.isEmpty() || version == QStringLiteral("unknown"))
        return QStringLiteral("Version ") + KernelVersion();
    return QStringLiteral("Version ") + version + QStringLiteral(" (") + KernelVersion() + QStringLiteral(")");
}
} // namespace

// The three parts joined with dots: major 2, minor 3, bug 1 give "2.3.1".
QString LongVersionString()
{
    return Str(Application::MajorVersion()) + "." + Str(Application::MinorVersion()) + "."
        + Str(Application::BugVersion());
}

// Init needs every control, so CreateControls must come first. The system lines are filled only
// here, because Init never touches their text.
AboutDlg::AboutDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("AboutDlg"));
    Layout();
    CreateControls();
    // The Open events: the system lines, then the box itself.
    STSystem_Open(STSystem);
    STSystemName_Open(STSystemName);
    // The box is built and laid out before it is ever shown; showEvent runs Init again just before
    // the box appears.
    Init();
}

// The title set here lasts only until Init replaces it with the language's about text and the
// program's name.
void AboutDlg::Layout()
{
    setModal(true);
    setWindowTitle(QStringLiteral("À propos"));
    setFixedSize(kDesignWidth, kDesignHeight);
    setVisible(false);
}

void AboutDlg::CreateControls()
{
    _CreateControls0();
}

// Each label gets its real text in Init or in the Open handlers; the texts given here show only
// before then.
void AboutDlg::_CreateControls0()
{
    const QColor link(0x00, 0x00, 0xFF);

    // This place is from the design; Init moves the button below the system name and sizes the
    // window from its new place.
    PBOk = Control<QPushButton>(this, "PBOk", {131, 487, 80, 20});
    SetTextSize(PBOk, 11);
    PBOk->setText(QStringLiteral("Ok"));
    PBOk->setDefault(true);
    connect(PBOk, &QPushButton::clicked, this, [this] { PBOk_Action(); });

    STCopyright = Label(this, "STCopyright", {20, 200, 302, 20}, 11, "Sans_titre");
    STVersion = Label(this, "STVersion", {20, 178, 302, 20}, 11, "Sans_titre");
    STLocalIP = Label(this, "STLocalIP", {20, 155, 302, 20}, 11, "Sans_titre");
    // The picture's place centres it across the width: (342 - 128) / 2 = 107.
    ImageWell1 = dialogs::ImageWell(this, "ImageWell1", {107, 15, 128, 128}, Icon120x120());
    STUpdate = Label(this, "STUpdate", {41, 335, 260, 20}, 11, "Pour les mises à jour visiter le site:");
    // The event filter below reads presses, entries and exits on this label, which a label does
    // not report through signals.
    STURL = Label(this, "STURL", {41, 357, 260, 20}, 11, "Brindaloue", link, true);
    STURL->installEventFilter(this);

    // The description is read-only, plain text, wrapped to the area's width, and scrolls
    // vertically only when it runs longer than the 89 pixels.
    EFAbout = Control<QTextEdit>(this, "EFAbout", {20, 234, 302, 89});
    SetTextSize(EFAbout, 11);
    EFAbout->setReadOnly(true);
    EFAbout->setAcceptRichText(false);
    EFAbout->setTabChangesFocus(true);
    EFAbout->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EFAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    EFAbout->setLineWrapMode(QTextEdit::WidgetWidth);
    QPalette area = EFAbout->palette();
    area.setColor(QPalette::Base, QColor(0xCB, 0xFC, 0xEA));
    area.setColor(QPalette::Text, Qt::black);
    EFAbout->setPalette(area);
    EFAbout->setPlainText(QString());

    STemailTo = Label(this, "STemailTo", {20, 376, 302, 20}, 11,
                      "Anregungen und Anmerkungen schreiben Sie bitte an:");
    STmailName = Label(this, "STmailName", {41, 395, 260, 20}, 11, "Brindaloue", link, true);
    STmailName->installEventFilter(this);
    STSystem = Label(this, "STSystem", {28, 419, 294, 20}, 12, "");
    STSystemName = Label(this, "STSystemName", {20, 440, 302, 20}, 12, "");

    // Only the OK button and the description take focus; the labels are left out of the tab order.
    setTabOrder(PBOk, EFAbout);
}

// The positions are chained from STURL's y of 357: the invitation goes to 377, the mail link to
// 395, the system line to 395 + 20 + 5 = 420, and the system name to 445. OK then goes to 477, and
// the window's height becomes 477 + ControlHeight + 20.
void AboutDlg::Init()
{
    STCopyright->setText(LegalNoticeText);
    setWindowTitle(AboutText + QStringLiteral("Tapelounet") + QStringLiteral("..."));
    STVersion->setText(VersionText + LongVersionString());
    // With no application object, the address part stays empty, so the label ends at the colon.
    STLocalIP->setText(LocalIPAdressText + QStringLiteral(":") + (TheApp() ? TheApp()->IPAdress : QString()));
    STUpdate->setText(ForUpdatesVisitText);
    EFAbout->setPlainText(AboutDescriptionText);
    PBOk->resize(PBOk->width(), ControlHeight);
    STemailTo->setVisible(true);
    STmailName->setVisible(true);
    STemailTo->setEnabled(true);
    STmailName->setEnabled(true);
    // The lower part, from the link down; the link itself never moves.
    STemailTo->move(STemailTo->x(), STURL->y() + 20);
    STmailName->move(STmailName->x(), STemailTo->y() + 18);
    STSystem->move(STSystem->x(), STmailName->y() + STmailName->height() + 5);
    STSystemName->move(STSystemName->x(), STSystem->y() + STSystem->height() + 5);
    PBOk->move(PBOk->x(), STSystemName->y() + 32);
    // The width is kept; only the height follows the OK button's new place.
    setFixedSize(width(), PBOk->y() + PBOk->height() + 20);
}

void AboutDlg::PBOk_Action()
{
    hide();
}

// Answering false leaves the press to the label after the page has been opened.
bool AboutDlg::STURL_MouseDown(QLabel*, int, int)
{
    ShowURL(ProductsPageAddress);
    return false;
}

void AboutDlg::STURL_MouseEnter(QLabel* label)
{
    label->setCursor(Qt::PointingHandCursor);
}

void AboutDlg::STURL_MouseExit(QLabel* label)
{
    label->setCursor(Qt::ArrowCursor);
}

bool AboutDlg::STmailName_MouseDown(QLabel*, int, int)
{
    ShowURL(MailToAddress);
    return false;
}

void AboutDlg::STmailName_MouseEnter(QLabel* label)
{
    label->setCursor(Qt::PointingHandCursor);
}

void AboutDlg::STmailName_MouseExit(QLabel* label)
{
    label->setCursor(Qt::ArrowCursor);
}

void AboutDlg::STSystem_Open(QLabel* label)
{
    label->setText(SystemVersionText());
}

void AboutDlg::STSystemName_Open(QLabel* label)
{
    label->setText(OSName());
}

void AboutDlg::ShowModal()
{
    exec();
}

// Init runs before the base class shows the box, so it appears with current texts and positions.
void AboutDlg::showEvent(QShowEvent* event)
{
    Init();
    QDialog::showEvent(event);
}

// isActiveWindow tells apart a box becoming active from one losing activation; only becoming
// active refills it.
void AboutDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Init();
}

// Events of any other watched object go to QDialog unchanged.
bool AboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    const bool url = watched == STURL;
    const bool mail = watched == STmailName;
    if (!url && !mail)
        return QDialog::eventFilter(watched, event);
    // Only STURL and STmailName get here, and both were made as QLabel.
    auto* label = static_cast<QLabel*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The position is in the label's own coordinates.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The handler's answer is returned as is: false lets the label receive the press too.
        return url ? STURL_MouseDown(label, at.x(), at.y()) : STmailName_MouseDown(label, at.x(), at.y());
    }
    case QEvent::Enter:
        url ? STURL_MouseEnter(label) : STmailName_MouseEnter(label);
        break;
    case QEvent::Leave:
        url ? STURL_MouseExit(label) : STmailName_MouseExit(label);
        break;
    default: break;
    }
    return false;
}

// The QPointer turns null when the box is deleted, so the next call makes a new one.
AboutDlg* AboutDlgInstance()
{
    // Made again when a test has deleted it, so that each test case can start
    // without it.
    static QPointer<AboutDlg> dialog;
    if (!dialog)
        dialog = new AboutDlg;
    return dialog;
}
