/*
 * Builds and runs the preferences dialog, and keeps its controls in step with the values that
 * callers exchange through its public fields. The constructor lays out the window, makes the
 * controls at fixed places, then runs Init, which rebuilds the texts, the units and the length
 * field from Unit, Longueur and Orientation. Init runs again on each show and each activation.
 * Longueur is always stored in millimetres. SelectUnit and PBOk_Action read the field in the unit
 * Unit names and convert it back to millimetres. A language choice goes through FixeLangage to the
 * whole program and then to the dialog's own texts.
 */
#include "dialogs/PrefsDlg.h"

#include "content/ResourceCatalogue.h"
#include "dialogs/DialogControls.h"
#include "platform/Numbers.h"
#include "shell/Language.h"
#include "shell/LanguageTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>


namespace {
// The red stroke's length may run from 50 to 200 millimetres, which is about 1.97 to 7.87 inches.
// Both units share the same 0.5 step.
constexpr int kDesignWidth = 539;
constexpr int kDesignHeight = 282;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kMinMillimetres = 50.0;
constexpr double kMaxMillimetres = 200.0;
constexpr double kStep = 0.5;
constexpr int kLengthMargin = 3;
constexpr int kLengthFieldWidth = 50;

// A label of the dialog: one line, centred, black.
QLabel* CentredLabel(QWidget* parent, const char* name, const QRect& place, const char* text)
{
    // The text size is always 11, and the colour is set through the palette's WindowText role.
    auto* label = Control<QLabel>(parent, name, place);
    SetTextSize(label, 11);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setText(QString::fromUtf8(text));
    return label;
}

// Within a group box, a control's place is given in the window's content.
QRect InGroup(const QGroupBox* group, const QRect& place)
{
    // Example: GBScaling sits at (14, 149), so RBInch's window place (158, 204) becomes (144, 55)
    // inside the group.
    return place.translated(-group->pos());
}
} // namespace

// There is no close-button hint, so Escape (through reject) and the two buttons are the only ways
// to close.
PrefsDlg::PrefsDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("PrefsDlg"));
    Layout();
    CreateControls();
    // The Open event: the dialog sets itself up, although it stays hidden.
    Init();
}

void PrefsDlg::Layout()
{
    setModal(true);
    setWindowTitle(QStringLiteral("Préférences"));
    setFixedSize(kDesignWidth, kDesignHeight);
    setVisible(false);
}

void PrefsDlg::CreateControls()
{
    _CreateControls0();
}

void PrefsDlg::_CreateControls0()
{
    GBScaling = Control<QGroupBox>(this, "GBScaling", {14, 149, 512, 81});
    SetTextSize(GBScaling, 11);
    GBScaling->setTitle(QStringLiteral("Étalonnage de l'écran"));

    // setChecked emits no clicked signal; only a click by the user reaches RBInch_Action.
    RBInch = Control<QRadioButton>(GBScaling, "RBInch", InGroup(GBScaling, {158, 204, 100, 20}));
    SetTextSize(RBInch, 11);
    RBInch->setText(QStringLiteral("Pouces"));
    RBInch->setChecked(true);
    connect(RBInch, &QRadioButton::clicked, this, [this] { RBInch_Action(); });

    RBmm = Control<QRadioButton>(GBScaling, "RBmm", InGroup(GBScaling, {304, 204, 60, 20}));
    SetTextSize(RBmm, 11);
    RBmm->setText(QStringLiteral("mm"));
    connect(RBmm, &QRadioButton::clicked, this, [this] { RBmm_Action(); });

    // The stroke from (20, 200) to (520, 200), one pixel wide.
    Line1 = Control<QFrame>(GBScaling, "Line1", InGroup(GBScaling, {20, 200, 500, 1}));
    // Without an automatic fill, the frame would not paint its palette's Window colour, and the
    // stroke would not show red.
    Line1->setAutoFillBackground(true);
    QPalette red = Line1->palette();
    red.setColor(QPalette::Window, QColor(0xFF, 0x00, 0x00));
    Line1->setPalette(red);

    PBOk = Control<QPushButton>(this, "PBOk", {132, 242, 80, 20});
    SetTextSize(PBOk, 11);
    PBOk->setText(QStringLiteral("Ok"));
    PBOk->setDefault(true);
    connect(PBOk, &QPushButton::clicked, this, [this] { PBOk_Action(); });

    PBCancel = Control<QPushButton>(this, "PBCancel", {308, 242, 80, 20});
    SetTextSize(PBCancel, 11);
    PBCancel->setText(QStringLiteral("Cancel"));
    // Cancel is kept from becoming the default, so Enter presses OK.
    PBCancel->setAutoDefault(false);
    connect(PBCancel, &QPushButton::clicked, this, [this] { PBCancel_Action(); });

    PPLangage = Control<QComboBox>(this, "PPLangage", {245, 68, 80, 20});
    SetTextSize(PPLangage, 11);
    // activated: a row chosen by the user; rows filled or selected in code
    // raise nothing here.
    connect(PPLangage, &QComboBox::activated, this, [this] { PPLangage_Change(); });

    STLangage = CentredLabel(this, "STLangage", {214, 44, 143, 20}, "Choix du langage");
    STOrientation = CentredLabel(this, "STOrientation", {35, 44, 132, 20}, "Orientation du papier");

    CBPortrait = Control<QCheckBox>(this, "CBPortrait", {51, 68, 100, 20});
    SetTextSize(CBPortrait, 11);
    CBPortrait->setText(QStringLiteral("Portrait"));
    connect(CBPortrait, &QCheckBox::clicked, this, [this] { CBPortrait_Action(); });

    CBLandscape = Control<QCheckBox>(this, "CBLandscape", {51, 93, 100, 20});
    SetTextSize(CBLandscape, 11);
    CBLandscape->setText(QStringLiteral("Paysage"));
    connect(CBLandscape, &QCheckBox::clicked, this, [this] { CBLandscape_Action(); });

    ImageWell1 = dialogs::ImageWell(this, "ImageWell1", {376, 14, 128, 128}, Icon120x120());

    // The field is told its window before its layout fields are set.
    NEditA = Control<_wrapper_NEditA>(this, "NEditA", {105, 88, 252, 55});
    NEditA->_SetWindow(this);
    NEditA->DispoLeg = 0;
    NEditA->DispoArrow = 0;

    // Keeps the platform's text size; its caption comes with the update texts.
    CBUpdAtStart = Control<QCheckBox>(this, "CBUpdAtStart", {45, 14, 306, 20});
    CBUpdAtStart->setText(QStringLiteral("Check for updates at start"));

    setTabOrder(PBOk, PBCancel);
    setTabOrder(PBCancel, PPLangage);
    setTabOrder(PPLangage, CBUpdAtStart);
}

// The size is fixed, so a new height also pins the width as it stands.
int PrefsDlg::Height() const
{
    return height();
}

void PrefsDlg::SetHeight(int height)
{
    setFixedSize(width(), height);
}

// Example: a Longueur of 127 mm shown in inches gives 5.00 with two decimals, between 1.97 and
// 7.87. In millimetres it shows 127.0 with one decimal, between 50 and 200.
void PrefsDlg::ShowLength(bool inInches)
{
    NEditA->SetText(RedStrokeLengthText + (inInches ? InInchesText : InMmText));
    if (inInches) {
        NEditA->SetMinValue(kMinMillimetres / kMillimetresPerInch);
        NEditA->SetMaxValue(kMaxMillimetres / kMillimetresPerInch);
        NEditA->EditNumC()->AFormat = QStringLiteral("###.00");
        NEditA->SetValue(Longueur / kMillimetresPerInch);
    } else {
        NEditA->SetMinValue(kMinMillimetres);
        NEditA->SetMaxValue(kMaxMillimetres);
        NEditA->EditNumC()->AFormat = QStringLiteral("###.0");
        NEditA->SetValue(Longueur);
    }
}

// InitWasStarted becomes true here, and from then on RBInch_Action acts.
void PrefsDlg::Init()
{
    PPLangage->resize(PPLangage->width(), ControlHeight);
    PBOk->resize(PBOk->width(), ControlHeight);
    PBCancel->resize(PBCancel->width(), ControlHeight);
    InitWasStarted = true;

    NEditA->DispoLeg = 1;
    NEditA->DispoArrow = 0;
    // Any Unit other than 0 shows the field in inches.
    ShowLength(Unit != 0);
    NEditA->Resize(kLengthMargin, kLengthFieldWidth);
    NEditA->SetStep(kStep);
    // The field is centred horizontally at y 165: for a field 250 pixels wide, (539 - 250) / 2 =
    // 144.5, which is then converted by ToInt32.
    NEditA->move(ToInt32((width() - NEditA->width()) / 2.0), 165);

    CBPortrait->setText(PortraitText);
    CBLandscape->setText(LandscapeText);
    // Any Orientation other than 1 checks Landscape. Both boxes are hidden a few lines below, but
    // they stay in step.
    if (Orientation == 1)
        CBPortrait->setChecked(true);
    else
        CBLandscape->setChecked(true);

    // This dialog's own popup: Init also runs while the single instance is
    // being made.
    FillLanguagePopup(PPLangage);

    setWindowTitle(PreferencesText);
    GBScaling->setTitle(ScreenCalibrationText);
    STLangage->setText(LangageChoiceText);
    RBmm->setText(MmText);
    RBInch->setText(InchesText);

    // A Unit other than 0 or 1 leaves both buttons as they were.
    if (Unit == 0)
        RBmm->setChecked(true);
    else if (Unit == 1)
        RBInch->setChecked(true);

    STOrientation->setVisible(false);
    CBPortrait->setVisible(false);
    CBLandscape->setVisible(false);

    PPLangage->resize(120, PPLangage->height());

    // Centred in the band left of the picture.
    for (QWidget* control : {static_cast<QWidget*>(STLangage), static_cast<QWidget*>(PPLangage),
                             static_cast<QWidget*>(CBUpdAtStart)})
        control->move(ToInt32((ImageWell1->x() - control->width()) / 2.0), control->y());

    // The update box goes back to the top row after the centring loop has set its x from
    // ImageWell1's x: (376 - width) / 2.
    CBUpdAtStart->move(CBUpdAtStart->x(), 14);
    CBUpdAtStart->setVisible(true);

    // The height follows the OK button: 242 + ControlHeight + 20.
    SetHeight(PBOk->y() + PBOk->height() + 20);
}

// Unit still names the old unit here, so the field's value is read in that unit and stored in
// millimetres. Only then does the field switch. Example: 127 in millimetres, then Inches clicked:
// Longueur 127, the field shows 5.00, and Unit becomes 1.
void PrefsDlg::SelectUnit()
{
    if (Unit == 0)
        Longueur = NEditA->GetValue();
    else if (Unit == 1)
        Longueur = NEditA->GetValue() * kMillimetresPerInch;
    const bool inInches = !RBmm->isChecked();
    ShowLength(inInches);
    Unit = inInches ? 1 : 0;
    NEditA->Resize(kLengthMargin, kLengthFieldWidth);
}

// SetLanguageTexts must come first: every text set after it is read from the language just chosen.
void PrefsDlg::FixeLangage()
{
    SetLanguageTexts();
    setWindowTitle(PreferencesText);
    GBScaling->setTitle(ScreenCalibrationText);
    RBmm->setText(MmText);
    RBInch->setText(InchesText);
    FillLanguagePopup(PPLangage);
    STOrientation->setText(PaperOrientationText);
    CBPortrait->setText(PortraitText);
    CBLandscape->setText(LandscapeText);
    STLangage->setText(LangageChoiceText);
    NEditA->SetText(RedStrokeLengthText + (Unit == 0 ? InMmText : InInchesText));
    NEditA->Resize(kLengthMargin, kLengthFieldWidth);
}

// Row 0 hands the choice to the system, with LanguageCode taken from kAutoLangage. Any other row
// maps to row - 1, so row 2 gives code 1.
void PrefsDlg::PPLangage_Change()
{
    const int row = PPLangage->currentIndex();
    if (row == 0) {
        LanguageIsAutomatic = true;
        LanguageCode = ToInt32(Val(kAutoLangage()));
    } else {
        LanguageIsAutomatic = false;
        LanguageCode = row - 1;
    }
    FixeLangage();
}

// The two buttons are kept opposite by hand, then the length is converted to the new unit.
void PrefsDlg::RBInch_Action()
{
    // RBInch is made selected before the other controls exist.
    if (!InitWasStarted)
        return;
    RBmm->setChecked(!RBInch->isChecked());
    SelectUnit();
}

void PrefsDlg::RBmm_Action()
{
    RBInch->setChecked(!RBmm->isChecked());
    SelectUnit();
}

// The two boxes act as a pair: unchecking Portrait sets Orientation to 2 and checks Landscape.
void PrefsDlg::CBPortrait_Action()
{
    Orientation = CBPortrait->isChecked() ? 1 : 2;
    CBLandscape->setChecked(!CBPortrait->isChecked());
}

void PrefsDlg::CBLandscape_Action()
{
    Orientation = CBLandscape->isChecked() ? 2 : 1;
    CBPortrait->setChecked(!CBLandscape->isChecked());
}

// The field's value is stored in millimetres before hiding: 5.00 inches gives 127.
void PrefsDlg::PBOk_Action()
{
    Ok = true;
    if (Unit == 0)
        Longueur = NEditA->GetValue();
    else if (Unit == 1)
        Longueur = NEditA->GetValue() * kMillimetresPerInch;
    hide();
}

// Longueur and Unit are left as they were, so the next Init shows the field from the stored
// values.
void PrefsDlg::PBCancel_Action()
{
    Ok = false;
    hide();
}

// Escape goes through Cancel, so Ok is false and the dialog hides like a click on Cancel.
void PrefsDlg::reject()
{
    PBCancel_Action();
}

void PrefsDlg::ShowModal()
{
    exec();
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

// The QPointer turns null once the dialog is deleted, so a new one is made on the next call.
PrefsDlg* PrefsDlgInstance()
{
    // Made again when a test has deleted it, so that each test case can start
    // without it.
    static QPointer<PrefsDlg> dialog;
    if (!dialog)
        dialog = new PrefsDlg;
    return dialog;
}

// This makes the dialog when none exists yet; the constructor's Init already fills the popup.
void FillLanguagePopup()
{
    FillLanguagePopup(PrefsDlgInstance()->PPLangage);
}
