#pragma once
// The main window: the whole game is played in it.

#include "platform/Movie.h"
#include "shell/MainWindowModel.h"

#include <QMainWindow>

// MW.LBRecents (the hidden recent-files list) and MW.NbrPhrasesMax (phrases
// per game) come from MainWindowModel, the part of the window that the shell's
// preference file and recent-files routines read and write.
class MW : public QMainWindow, public MainWindowModel {
    Q_OBJECT
public:
    MW();

    // Framework geometry, in pixels: Top and Left place the content area in
    // screen coordinates; Width and Height are the content area's size.
    int Top() const override;
    int Left() const override;
    int Width() const override;
    int Height() const;
    void SetTop(int top);
    void SetLeft(int left);
    void SetWidth(int width);
    void SetHeight(int height);

    QString Title() const;
    void SetTitle(const QString& title);

    bool Visible() const;
    void SetVisible(bool visible);
    // Makes the window visible and brings it to the front.
    void Show();

    // The demonstration movie's player, hidden until the movie plays.
    MoviePlayer* MoviePlayer1 = nullptr;

    // The game's opening sequence.
    void Start();
    // Shows the difficulty window modally and applies its choice.
    void ShowPrefs();
    // The window's close request: what App.DoClose answers (true cancels).
    bool Event_CancelClose();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The single main window, created visible on first use.
MW* MWInstance();
