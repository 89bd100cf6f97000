#pragma once
// The main window: the whole game is played in it.

#include "platform/Listbox.h"
#include "platform/Movie.h"

#include <QMainWindow>

class MW : public QMainWindow {
    Q_OBJECT
public:
    MW();

    // Framework geometry, in pixels: Top and Left place the content area in
    // screen coordinates; Width and Height are the content area's size.
    int Top() const;
    int Left() const;
    int Width() const;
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

    // Phrases per game, 2 to 10 in the difficulty window.
    qint32 NbrPhrasesMax = 3;

    // The recent files, hidden: column 0 the display name (parent folder's
    // name, ":" and file name), column 1 the absolute path; sorted by column 0.
    Listbox LBRecents{2};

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
