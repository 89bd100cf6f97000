#pragma once
// The difficulty window: the difficulty level (three pictures), the letter
// style (two large letters "A") and the number of phrases per game (a red
// "+" and "-" between 2 and 10). Its texts are French in every interface
// language; only its buttons' captions follow the language. Return means OK,
// Esc and the close box mean Cancel.

#include <QDialog>

class Canvas;
class Label;
class QPainter;
class QPushButton;

class WChoseDifficulty : public QDialog {
    Q_OBJECT
public:
    WChoseDifficulty();

    void Layout();
    void CreateControls();
    void _CreateControls0();

    QPushButton* PBOk = nullptr;
    QPushButton* PBCancel = nullptr;
    Canvas* Canvas2 = nullptr; // level 2
    Canvas* Canvas1 = nullptr; // level 1
    Canvas* Canvas0 = nullptr; // level 0
    Label* Label1 = nullptr;
    Label* LabelDifficulty1 = nullptr;
    Label* LabelDifficulty0 = nullptr;
    Label* Labelimp = nullptr;   // print letters
    Label* Labelcalli = nullptr; // script letters
    Label* LabelNbrPhrases = nullptr;
    Label* Label2 = nullptr; // the number of phrases
    Label* LabelPlus = nullptr;
    Label* LabelMoins = nullptr;

    void PBOk_Action();
    void PBCancel_Action();
    void Canvas2_MouseEnter();
    bool Canvas2_MouseDown(int x, int y);
    void Canvas2_MouseExit();
    void Canvas2_Paint(QPainter& g);
    void Canvas1_MouseEnter();
    bool Canvas1_MouseDown(int x, int y);
    void Canvas1_MouseExit();
    void Canvas1_Paint(QPainter& g);
    void Canvas0_MouseEnter();
    bool Canvas0_MouseDown(int x, int y);
    void Canvas0_MouseExit();
    void Canvas0_Paint(QPainter& g);
    void Labelimp_MouseEnter();
    void Labelimp_MouseExit();
    bool Labelimp_MouseDown(int x, int y);
    bool Labelcalli_MouseDown(int x, int y);
    void Labelcalli_MouseExit();
    void Labelcalli_MouseEnter();
    bool LabelPlus_MouseDown(int x, int y);
    bool LabelMoins_MouseDown(int x, int y);
    void Event_Activate();
    // Brings the display into line with the three choices.
    void Init();

    // Shows the window modally; returns once it is hidden or closed.
    void ShowModal();

    bool IsOk = false;
    qint32 DifficultyLevel = 0;
    qint32 FonteChoice = 0;
    qint32 NbrPhrasesMax = 0;

protected:
    bool event(QEvent* event) override;
    void reject() override;

private:
    void PaintLevel(QPainter& g, Canvas* canvas, qint32 level);
    void StopLevelSounds();
};

// The single difficulty window, created hidden on first use.
WChoseDifficulty* WChoseDifficultyInstance();
