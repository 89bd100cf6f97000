#include "game/MainWindowLayout.h"

#include <algorithm>

namespace {
constexpr int kMargin = 20;
constexpr int kTopRow = 14;
constexpr int kGap = 5;
constexpr int kColumnGap = 10;

int Size(int value)
{
    return std::max(value, 0);
}

int Whole(double value)
{
    return int(value);
}
} // namespace

int CentredLeft(int welcomeLeft, int areaWidth, int controlWidth)
{
    return Whole(welcomeLeft + (areaWidth - welcomeLeft - controlWidth) / 2.0);
}

MainWindowLayout LayOutMainWindow(const MainWindowLayoutInput& in)
{
    const int W = in.width;
    const int H = in.height;
    MainWindowLayout out;

    // 1. The welcome label across the window, just below mid-height.
    const int welcomeTop = Whole((H - in.welcome.height()) / 2.0 + 5.0);
    const int playLeft = kMargin + in.button.width() + kMargin;
    out.labelWelcome = QRect(playLeft, welcomeTop, Size(W - playLeft - kMargin), in.welcome.height());
    const int welcomeBottom = welcomeTop + in.welcome.height();

    // 2. The input field under it.
    out.tfInput = QRect(playLeft, welcomeBottom + kGap, Size(W - playLeft - kMargin), in.inputHeight);

    // 3. The start button a third of the way down the space below the label.
    out.bbStart = QRect(CentredLeft(playLeft, W, in.start.width()),
                        Whole(welcomeBottom + (H - welcomeBottom - in.start.height()) / 3.0), in.start.width(),
                        in.start.height());

    // 4. The expected character under the input field.
    out.labelAskChar = QRect(CentredLeft(playLeft, W, in.askChar.width()),
                             out.tfInput.top() + in.inputHeight + kGap, in.askChar.width(), in.askChar.height());

    // 5, 6. The orange arrow at its right, the replay button at its left.
    out.canvas1 = QRect(out.labelAskChar.left() + in.askChar.width() + kMargin, out.labelAskChar.top(),
                        in.button.width(), in.button.height());
    out.canvasReplay = QRect(out.labelAskChar.left() - kMargin - in.button.width(), out.labelAskChar.top(),
                             in.button.width(), in.button.height());

    // 7. The error picture right under the expected character.
    out.canvasError = QRect(CentredLeft(playLeft, W, in.button.width()), out.labelAskChar.top() + in.askChar.height(),
                            in.button.width(), in.button.height());

    // 8. The first cartoon picture, scaled into the band at the top.
    const int pictureHeight = Size(Whole((H - in.welcome.height()) / 2.0 - 20.0));
    int pictureWidth = 0;
    if (in.firstPicture.height() > 0)
        pictureWidth = Size(Whole(pictureHeight * (double(in.firstPicture.width()) / in.firstPicture.height())));
    out.canvasFirstimage = QRect(CentredLeft(playLeft, W, pictureWidth), kTopRow, pictureWidth, pictureHeight);

    // 9. The icon buttons: quit, difficulty and music in a column at the
    // left edge, play again at the top right.
    out.canvasQuit = QRect(kMargin, kTopRow, in.button.width(), in.button.height());
    out.canvasRejoue = QRect(W - in.button.width() - kMargin, kTopRow, in.button.width(), in.button.height());
    out.canvasPrefs = QRect(kMargin, out.canvasQuit.bottom() + 1 + kColumnGap, in.button.width(), in.button.height());
    out.cnvsSoundOnOff =
        QRect(kMargin, out.canvasPrefs.bottom() + 1 + kColumnGap, in.button.width(), in.button.height());

    // 10. The movie player, sized to its movie.
    if (in.movie && in.movie->height() > 0) {
        const int movieHeight = Size(welcomeTop - kMargin);
        const int movieWidth = Size(Whole(movieHeight * (double(in.movie->width()) / in.movie->height())));
        out.moviePlayer = QRect(0, kTopRow, movieWidth, movieHeight);
    }
    return out;
}
