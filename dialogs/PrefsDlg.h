#pragma once
// The preferences dialog: the interface language, applied to the whole
// program as soon as it is chosen; the update check at start; the program's
// picture. It also carries, built, kept up to date and hidden, the screen
// calibration (the group GBScaling with the red 500-pixel stroke and the
// unit buttons, and the length field NEditA beside it) and the paper
// orientation boxes. One instance, created hidden on first use; it is shown
// modally and closes by hiding.
//
// App.DoPrefs exchanges the values: it sets Ok, Longueur, Unit, Orientation
// and the update check box before the showing and reads them back after it.

#include "dialogs/controls/CombiEditNumStd.h"
#include "dialogs/controls/PaneChild.h"

#include <QDialog>
#include <QLineEdit>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class PrefsDlg : public QDialog {
    Q_OBJECT
public:
    // The dialog's own class for its length field: the combined numeric
    // entry, knowing its window.
    class _wrapper_NEditA : public PaneChild<CombiEditNumStd> {
    public:
        explicit _wrapper_NEditA(QWidget* parent)
            : PaneChild<CombiEditNumStd>(parent)
        {
            Constructor();
        }
        void Constructor() {}
    };

    PrefsDlg();

    // Exchange values.
    bool Ok = false;          // closed with OK
    double Longueur = 0;      // the red stroke's measured length, in millimetres
    bool MayChange = false;   // not used
    qint32 Unit = 0;          // the length field's unit: 0 millimetres, 1 inches
    qint32 Orientation = 1;   // 1 portrait, 2 landscape
    bool InitWasStarted = false;

    // The controls, in the order they are made.
    QGroupBox* GBScaling = nullptr;
    QRadioButton* RBInch = nullptr;
    QRadioButton* RBmm = nullptr;
    QFrame* Line1 = nullptr; // the red stroke, 500 pixels long
    QPushButton* PBOk = nullptr;
    QPushButton* PBCancel = nullptr;
    QComboBox* PPLangage = nullptr;
    QLabel* STLangage = nullptr;
    QLabel* STOrientation = nullptr;
    QCheckBox* CBPortrait = nullptr;
    QCheckBox* CBLandscape = nullptr;
    QLabel* ImageWell1 = nullptr;
    _wrapper_NEditA* NEditA = nullptr;
    QCheckBox* CBUpdAtStart = nullptr;

    void RBInch_Action();
    void RBmm_Action();
    void PBOk_Action();
    void PBCancel_Action();
    // A row chosen by the user in the language pop-up: row 0 the system's
    // language, rows 1 to 3 English, French, German. Applied at once.
    void PPLangage_Change();
    void CBPortrait_Action();
    void CBLandscape_Action();

    // Rebuilds what the dialog shows from its values and the current texts;
    // runs when it is created and each time it becomes active.
    void Init();
    // The unit buttons changed: the field switches unit, converting the
    // length it holds.
    void SelectUnit();
    // Applies LanguageCode to the whole program, then to this dialog.
    void FixeLangage();

    // Shows the dialog modally; returns when OK or Cancel hides it.
    void ShowModal();

    // Framework geometry, in pixels: the content area's height.
    int Height() const;
    void SetHeight(int height);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Escape: the Cancel button's key.
    void reject() override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    // The length field in millimetres or in inches: its label, limits,
    // display format and the value of Longueur.
    void ShowLength(bool inInches);
};

// The single preferences dialog, created hidden on first use.
PrefsDlg* PrefsDlgInstance();

// Fills the preferences dialog's language popup PPLangage (four rows) and
// selects the row in force: row 0 when the language is automatic, else
// LanguageCode + 1. It does not count as a choice of the user.
void FillLanguagePopup();
