#pragma once
// Where the main window's layout puts its controls for a size of its content
// area: the arithmetic alone, without widgets, so that it can be checked
// against worked sizes. MW::DoResize applies it step by step.
//
// Sums and differences are integer arithmetic; a formula with a division is
// computed in double precision and turned into an integer once, at its end,
// by dropping the fraction. A width or height that the formulas make negative
// (a window smaller than the controls) is held at zero.
//
// The arithmetic is kept wherever it leaves what the child must see inside
// the area and clear of the other controls. The one place where it does not
// on common screens is the wrong-key picture, under the expected character:
// below a play area of 780 pixels high (a 1366 x 768 screen, 800 x 600) it
// falls partly or wholly out of the window, and it is then put beside the
// character, or beside the cartoon picture (see ErrorPicturePlaces).

#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

struct MainWindowLayoutInput {
    int width = 0;  // of the content area
    int height = 0;
    // The controls' sizes as the layout finds them.
    QSize welcome{488, 71};
    int inputHeight = 83;
    QSize askChar{128, 128};
    QSize start{128, 128};
    QSize button{128, 128}; // every picture button, the error picture
    // The first cartoon picture's own size.
    QSize firstPicture;
    // The movie's own size, when the player holds a movie.
    std::optional<QSize> movie;
};

struct MainWindowLayout {
    QRect labelWelcome;
    QRect tfInput;
    QRect bbStart;
    QRect labelAskChar;
    QRect canvas1;
    QRect canvasReplay;
    QRect canvasError; // the first of ErrorPicturePlaces that fits
    QRect canvasFirstimage; // empty size when the picture has none
    QRect canvasQuit;
    QRect canvasRejoue;
    QRect canvasPrefs;
    QRect cnvsSoundOnOff;
    // The movie player's top, width and height (its left is left alone).
    std::optional<QRect> moviePlayer;
};

// A left edge that centres a control of the given width between the welcome
// label's left edge and the right edge of a content area of that width.
int CentredLeft(int welcomeLeft, int areaWidth, int controlWidth);

MainWindowLayout LayOutMainWindow(const MainWindowLayoutInput& in);

// Where the wrong-key picture may go, in the order tried: under the expected
// character (the arithmetic); at the left of the replay button, so that the
// key typed stands before the one expected as the spoken error says them
// (x instead of o); at the right of the orange arrow; in the top band, at
// the left of the cartoon picture, then at its right. The layout takes the
// first that lies inside the area and meets no other control, and keeps the
// arithmetic's place when none does (a window smaller than 800 x 600).
QList<QRect> ErrorPicturePlaces(const MainWindowLayout& at, QSize picture);

// Where the end-of-game movie plays: the rectangle asked for, unless it would
// cover the play-again button or leave the area; then it is centred between
// the welcome label's left edge and the play-again button (with the layout's
// margin before the button), made smaller to fit there, its proportions
// kept and its top unchanged.
QRect PlaceEndMovie(const QRect& wanted, int welcomeLeft, const QRect& playAgain, QSize area);
