#pragma once
// The preferences dialog: the interface language, the update check at start
// and, kept hidden, the screen calibration and the paper orientation. One
// instance, created hidden on first use; closing it hides it.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class PrefsDlg : public QDialog {
    Q_OBJECT
public:
    PrefsDlg();

    // Sets the title, captions and labels from the current texts, the
    // language popup, the exchange values and the heights.
    void Init();
    // A language was picked: applies it everywhere, then to this dialog.
    void FixeLangage();
    // A choice of the user in the language popup (row 0 automatic, 1 English,
    // 2 French, 3 German).
    void PPLangage_Change();

    // Shows the dialog modally; returns when it is hidden again.
    void ShowModal();

    // Framework geometry, in pixels: the content area's height.
    int Height() const;
    void SetHeight(int height);

    // Exchange values.
    bool Ok = false;
    double Longueur = 0;   // millimetres
    qint32 Unit = 0;       // 0 millimetres, 1 inches
    qint32 Orientation = 1; // 1 portrait, 2 landscape

    // Screen calibration (the group holds the length field, the unit buttons,
    // the red stroke and the paper orientation).
    QGroupBox* GBScaling = nullptr;
    QLabel* STNEditA = nullptr; // the length field's label
    QLineEdit* NEditA = nullptr;
    QRadioButton* RBmm = nullptr;
    QRadioButton* RBInch = nullptr;
    QFrame* Line1 = nullptr; // the red stroke, 500 pixels long
    QLabel* STOrientation = nullptr;
    QCheckBox* CBPortrait = nullptr;
    QCheckBox* CBLandscape = nullptr;

    QLabel* STLangage = nullptr;
    QComboBox* PPLangage = nullptr;
    QCheckBox* CBUpdAtStart = nullptr;
    QPushButton* PBOk = nullptr;
    QPushButton* PBCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    void SetTexts();
    void ShowValues();
    void PBOk_Action();
    void PBCancel_Action();
};

// The single preferences dialog, created hidden on first use.
PrefsDlg* PrefsDlgInstance();

// Fills the preferences dialog's language popup PPLangage (four rows) and
// selects the row in force: row 0 when the language is automatic, else
// LanguageCode + 1. It does not count as a choice of the user.
void FillLanguagePopup();
