#include "dialogs/PrefsDlg.h"

#include "platform/Numbers.h"
#include "shell/Language.h"
#include "shell/LanguageTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
constexpr int kWidth = 560;
constexpr int kDesignHeight = 282;
constexpr double kMillimetresPerInch = 25.4;
} // namespace

PrefsDlg::PrefsDlg()
{
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Language and update check, at the top: they stay when the calibration
    // group is hidden and the buttons move up.
    STLangage = new QLabel(this);
    STLangage->setGeometry(20, 20, 200, 20);
    PPLangage = new QComboBox(this);
    PPLangage->setGeometry(230, 18, 220, 20);
    CBUpdAtStart = new QCheckBox(this);
    CBUpdAtStart->setGeometry(20, 60, 520, 20);
    CBUpdAtStart->setText(QStringLiteral("Check for updates at start"));

    GBScaling = new QGroupBox(this);
    GBScaling->setGeometry(10, 100, 540, 132);
    STNEditA = new QLabel(GBScaling);
    STNEditA->setGeometry(10, 22, 330, 20);
    NEditA = new QLineEdit(GBScaling);
    NEditA->setGeometry(350, 22, 80, 20);
    RBmm = new QRadioButton(GBScaling);
    RBmm->setGeometry(10, 46, 120, 20);
    RBInch = new QRadioButton(GBScaling);
    RBInch->setGeometry(140, 46, 120, 20);
    Line1 = new QFrame(GBScaling);
    Line1->setGeometry(10, 76, 500, 3);
    Line1->setStyleSheet(QStringLiteral("background-color: red;"));
    STOrientation = new QLabel(GBScaling);
    STOrientation->setGeometry(10, 100, 200, 20);
    STOrientation->setText(QStringLiteral("Orientation"));
    CBPortrait = new QCheckBox(GBScaling);
    CBPortrait->setGeometry(220, 100, 140, 20);
    CBLandscape = new QCheckBox(GBScaling);
    CBLandscape->setGeometry(370, 100, 140, 20);

    PBCancel = new QPushButton(this);
    PBCancel->setGeometry(kWidth - 200, 242, 80, 20);
    PBOk = new QPushButton(this);
    PBOk->setGeometry(kWidth - 100, 242, 80, 20);
    PBOk->setDefault(true);
    PBOk->setAutoDefault(true);
    setFixedSize(kWidth, kDesignHeight);

    connect(PPLangage, &QComboBox::activated, this, [this] { PPLangage_Change(); });
    connect(PBOk, &QPushButton::clicked, this, [this] { PBOk_Action(); });
    connect(PBCancel, &QPushButton::clicked, this, [this] { PBCancel_Action(); });
    connect(RBmm, &QRadioButton::clicked, this, [this] {
        Unit = 0;
        SetTexts();
    });
    connect(RBInch, &QRadioButton::clicked, this, [this] {
        Unit = 1;
        SetTexts();
    });
    connect(CBPortrait, &QCheckBox::clicked, this, [this] {
        Orientation = 1;
        ShowValues();
    });
    connect(CBLandscape, &QCheckBox::clicked, this, [this] {
        Orientation = 2;
        ShowValues();
    });

    // The dialog sets itself up when it is created, although it stays hidden.
    Init();
}

int PrefsDlg::Height() const
{
    return height();
}

void PrefsDlg::SetHeight(int height)
{
    setFixedSize(width(), height);
}

void PrefsDlg::SetTexts()
{
    setWindowTitle(PreferencesText);
    GBScaling->setTitle(ScreenCalibrationText);
    STNEditA->setText(RedStrokeLengthText + (Unit == 1 ? InInchesText : InMmText));
    RBmm->setText(MmText);
    RBInch->setText(InchesText);
    STLangage->setText(LangageChoiceText);
    CBPortrait->setText(PortraitText);
    CBLandscape->setText(LandscapeText);
}

void PrefsDlg::ShowValues()
{
    NEditA->setText(Str(Unit == 1 ? Longueur / kMillimetresPerInch : Longueur));
    RBmm->setChecked(Unit != 1);
    RBInch->setChecked(Unit == 1);
    CBPortrait->setChecked(Orientation != 2);
    CBLandscape->setChecked(Orientation == 2);
}

void PrefsDlg::Init()
{
    SetTexts();
    ShowValues();
    FillLanguagePopup(PPLangage);
    PPLangage->resize(PPLangage->width(), ControlHeight);
    PBOk->resize(PBOk->width(), ControlHeight);
    PBCancel->resize(PBCancel->width(), ControlHeight);
    SetHeight(PBOk->y() + PBOk->height() + 20);
}

void PrefsDlg::FixeLangage()
{
    SetLanguageTexts();
    SetTexts();
    FillLanguagePopup(PPLangage);
    STOrientation->setText(PaperOrientationText);
}

void PrefsDlg::PPLangage_Change()
{
    const int row = PPLangage->currentIndex();
    if (row == 0) {
        LanguageIsAutomatic = true;
        LanguageCode = ToInt32(Val(kAutoLangage(QString())));
    } else if (row >= 1 && row <= 3) {
        LanguageIsAutomatic = false;
        LanguageCode = row - 1;
    } else {
        return;
    }
    FixeLangage();
}

void PrefsDlg::ShowModal()
{
    exec();
}

void PrefsDlg::PBOk_Action()
{
    const double length = Val(NEditA->text());
    Longueur = Unit == 1 ? length * kMillimetresPerInch : length;
    Ok = true;
    hide();
}

void PrefsDlg::PBCancel_Action()
{
    Ok = false;
    hide();
}

void PrefsDlg::reject()
{
    // Escape or the close box: the same as Cancel.
    Ok = false;
    QDialog::reject();
}

void PrefsDlg::showEvent(QShowEvent* event)
{
    Init();
    QDialog::showEvent(event);
}

void PrefsDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Init();
}

PrefsDlg* PrefsDlgInstance()
{
    static PrefsDlg* dialog = nullptr;
    if (!dialog)
        dialog = new PrefsDlg;
    return dialog;
}

void FillLanguagePopup()
{
    FillLanguagePopup(PrefsDlgInstance()->PPLangage);
}
