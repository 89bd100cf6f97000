#include "dialogs/AboutDlg.h"

#include "platform/Application.h"
#include "platform/Numbers.h"
#include "platform/Services.h"
#include "shell/App.h"
#include "shell/LanguageTexts.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {
constexpr int kWidth = 520;
constexpr int kHeight = 400;

QLabel* MakeLabel(QWidget* parent, int top, int height = 20)
{
    auto* label = new QLabel(parent);
    label->setGeometry(20, top, kWidth - 40, height);
    return label;
}
} // namespace

QString LongVersionString()
{
    return Str(Application::MajorVersion()) + "." + Str(Application::MinorVersion()) + "."
        + Str(Application::BugVersion());
}

AboutDlg::AboutDlg()
{
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(kWidth, kHeight);

    auto* name = MakeLabel(this, 16, 30);
    name->setText(QStringLiteral("<b>Tapelounet</b>"));
    name->setStyleSheet(QStringLiteral("font-size: 20px;"));
    STVersion = MakeLabel(this, 50);
    STLegal = MakeLabel(this, 72);
    EFAbout = new QTextEdit(this);
    EFAbout->setReadOnly(true);
    EFAbout->setGeometry(20, 100, kWidth - 40, 130);
    STLocalIP = MakeLabel(this, 240);
    STUpdate = MakeLabel(this, 266);
    STURL = MakeLabel(this, 288);
    STURL->setText(QStringLiteral("<a href=\"site\">%1</a>").arg(kSiteAddress.toHtmlEscaped()));
    STURL->setTextFormat(Qt::RichText);
    STURL->setCursor(Qt::PointingHandCursor);
    STemailTo = MakeLabel(this, 314);
    STmailName = MakeLabel(this, 336);
    STmailName->setCursor(Qt::PointingHandCursor);
    STmailName->setStyleSheet(QStringLiteral("color: palette(link); text-decoration: underline;"));
    PBOk = new QPushButton(QStringLiteral("Ok"), this);
    PBOk->setGeometry(kWidth - 100, kHeight - 36, 80, 20);
    PBOk->setDefault(true);

    connect(STURL, &QLabel::linkActivated, this, [] { ShowURL(ProductsPageAddress); });
    STmailName->installEventFilter(this);
    connect(PBOk, &QPushButton::clicked, this, &QDialog::accept);

    Init();
}

void AboutDlg::Init()
{
    setWindowTitle(AboutText + QStringLiteral("Tapelounet") + QStringLiteral("..."));
    STLegal->setText(LegalNoticeText);
    STVersion->setText(VersionText + LongVersionString());
    STLocalIP->setText(LocalIPAdressText + QStringLiteral(":") + (TheApp() ? TheApp()->IPAdress : QString()));
    STUpdate->setText(ForUpdatesVisitText);
    EFAbout->setPlainText(AboutDescriptionText);
    PBOk->resize(PBOk->width(), ControlHeight);
}

void AboutDlg::ShowModal()
{
    exec();
}

void AboutDlg::showEvent(QShowEvent* event)
{
    Init();
    QDialog::showEvent(event);
}

void AboutDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Init();
}

bool AboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == STmailName && event->type() == QEvent::MouseButtonRelease) {
        ShowURL(MailToAddress);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

AboutDlg* AboutDlgInstance()
{
    static AboutDlg* dialog = nullptr;
    if (!dialog)
        dialog = new AboutDlg;
    return dialog;
}
