#pragma once
// Where the main window's layout puts its controls for a size of its content
// area: the arithmetic alone, without widgets, so that it can be checked
// against worked sizes. MW::DoResize applies it step by step.
//
// Sums and differences are integer arithmetic; a formula with a division is
// computed in double precision and turned into an integer once, at its end,
// by dropping the fraction. A width or height that the formulas make negative
// (a window smaller than the controls) is held at zero.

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
    QRect canvasError;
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
