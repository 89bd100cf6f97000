#include "game/MainWindowLayout.h"

#include <algorithm>
#include <iterator>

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

    // 7. The error picture right under the expected character; where that
    // is not inside the area, elsewhere (below, once every control is placed).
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

    // 7, continued: the first place of the wrong-key picture that the child
    // sees whole, clear of every other control.
    const QRect area(0, 0, W, H);
    const QRect others[] = {out.labelWelcome, out.tfInput,     out.labelAskChar, out.canvas1,
                            out.canvasReplay, out.canvasQuit,  out.canvasRejoue, out.canvasPrefs,
                            out.cnvsSoundOnOff, out.canvasFirstimage};
    for (const QRect& place : ErrorPicturePlaces(out, in.button)) {
        const bool clear = std::none_of(std::begin(others), std::end(others),
                                        [&](const QRect& other) { return other.intersects(place); });
        if (area.contains(place) && clear) {
            out.canvasError = place;
            break;
        }
    }
    return out;
}

QList<QRect> ErrorPicturePlaces(const MainWindowLayout& at, QSize picture)
{
    const QRect& letter = at.labelAskChar;
    const QRect& band = at.canvasFirstimage;
    const int playLeft = at.labelWelcome.left();
    const int bandMiddle = band.top() + (band.height() - picture.height()) / 2;
    // The free widths of the top band, at the left and at the right of the
    // cartoon (up to the play-again button at the top right).
    const int leftGap = band.left() - playLeft;
    const int rightGap = at.canvasRejoue.left() - (band.right() + 1);
    return {
        QRect(QPoint(letter.left() + (letter.width() - picture.width()) / 2, letter.bottom() + 1), picture),
        QRect(QPoint(at.canvasReplay.left() - kMargin - picture.width(), letter.top()), picture),
        QRect(QPoint(at.canvas1.right() + 1 + kMargin, letter.top()), picture),
        QRect(QPoint(playLeft + (leftGap - picture.width()) / 2, bandMiddle), picture),
        QRect(QPoint(band.right() + 1 + (rightGap - picture.width()) / 2, bandMiddle), picture),
    };
}

QRect PlaceEndMovie(const QRect& wanted, int welcomeLeft, const QRect& playAgain, QSize area)
{
    if (!wanted.intersects(playAgain) && QRect(QPoint(0, 0), area).contains(wanted))
        return wanted;
    const int room = std::max(playAgain.left() - kMargin - welcomeLeft, 0);
    int width = wanted.width();
    int height = wanted.height();
    if (width > room && width > 0) {
        height = Whole(height * (double(room) / width));
        width = room;
    }
    return QRect(welcomeLeft + (room - width) / 2, wanted.top(), width, height);
}
