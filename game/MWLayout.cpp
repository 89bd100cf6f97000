// The main window's layout for the size of its play area.

#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "game/GameSupport.h"
#include "game/MW.h"
#include "game/MainWindowLayout.h"
#include "platform/Canvas.h"
#include "platform/Label.h"
#include "platform/Movie.h"

#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

using game::Fetch;

namespace {
// A picture of a size that Qt can hold: at least 1 x 1.
QPixmap NewPicture(int width, int height)
{
    QPixmap picture(std::max(width, 1), std::max(height, 1));
    picture.fill(Qt::transparent);
    return picture;
}
} // namespace

void MW::DrawIcon(Canvas* canvas, const Picture& icon)
{
    QPixmap picture = NewPicture(canvas->width(), canvas->height());
    {
        QPainter g(&picture);
        g.fillRect(0, 0, canvas->width(), canvas->height(), kBackColor);
        const QPixmap pixels = icon.Pixmap();
        if (!pixels.isNull())
            g.drawPixmap(0, 0, pixels);
    }
    canvas->SetBackdrop(picture);
}

void MW::DoResize()
{
    MainWindowLayoutInput in;
    in.width = PlayWidth();
    in.height = PlayHeight();
    in.welcome = LabelWelcome->size();
    in.inputHeight = TFInput->height();
    in.askChar = LabelAskChar->size();
    in.start = BBStart->size();
    in.button = CanvasPrefs->size();
    const Picture first = Fetch(Toonbrel_01);
    in.firstPicture = QSize(first.Width(), first.Height());
    if (const MovieRef movie = MoviePlayer1->Movie())
        in.movie = QSize(movie->MovieWidth(), movie->MovieHeight());
    const MainWindowLayout at = LayOutMainWindow(in);

    // 1 to 7: the play area.
    LabelWelcome->setGeometry(at.labelWelcome);
    LabelWelcome->setText(QString());
    TFInput->setGeometry(at.tfInput);
    TFInput->setVisible(false);
    BBStart->move(at.bbStart.topLeft());
    LabelAskChar->setText(QString());
    LabelAskChar->move(at.labelAskChar.topLeft());
    Canvas1->move(at.canvas1.topLeft());
    CanvasReplay->move(at.canvasReplay.topLeft());
    CanvasReplay->setVisible(false);
    CanvasError->move(at.canvasError.topLeft());
    CanvasError->SetBackdrop(NewPicture(128, 128));

    // 8: the first cartoon picture, scaled into the top band.
    CanvasFirstimage->setGeometry(CanvasFirstimage->x(), at.canvasFirstimage.top(), CanvasFirstimage->width(),
                                  at.canvasFirstimage.height());
    // Without the picture (a damaged installation, said once when it was
    // looked for) the picture area stays empty and the layout goes on.
    if (!first.IsNull()) {
        CanvasFirstimage->setGeometry(at.canvasFirstimage);
        QPixmap picture = NewPicture(at.canvasFirstimage.width(), at.canvasFirstimage.height());
        {
            QPainter g(&picture);
            g.setRenderHint(QPainter::SmoothPixmapTransform);
            g.drawPixmap(QRect(QPoint(0, 0), at.canvasFirstimage.size()), first.Pixmap());
        }
        CanvasFirstimage->SetBackdrop(picture);
    }

    // 9: the icon buttons.
    CanvasQuit->move(at.canvasQuit.topLeft());
    DrawIcon(CanvasQuit, Fetch(Quit_128x128));
    CanvasRejoue->move(at.canvasRejoue.topLeft());
    DrawIcon(CanvasRejoue, Fetch(Replay_128x128));
    CanvasPrefs->move(at.canvasPrefs.topLeft());
    DrawIcon(CanvasPrefs, Fetch(Preferences_128x128));
    CnvsSoundOnOff->move(at.cnvsSoundOnOff.topLeft());
    DrawIcon(CnvsSoundOnOff, Fetch(SoundOn_128x128));

    // 10: the movie player, sized to its movie, where it leaves the
    // play-again button uncovered (the end-of-game movie on a window made
    // narrower).
    if (at.moviePlayer)
        MoviePlayer1->setGeometry(PlaceEndMovie(QRect(MoviePlayer1->x(), at.moviePlayer->top(),
                                                      at.moviePlayer->width(), at.moviePlayer->height()),
                                                at.labelWelcome.left(), at.canvasRejoue, PlayArea()->size()));
    // The wrong-key picture of a game over is not left half under the movie
    // once the movie shows (see MoviePlayer1_FirstPicture).
    if (MoviePlayer1->isVisible() && MoviePlayer1->HasPicture() &&
        CanvasError->geometry().intersects(MoviePlayer1->geometry()))
        CanvasError->setVisible(false);

    // 11: once the game has started, its controls are shown.
    if (GameStarted == 1) {
        for (QWidget* control : {static_cast<QWidget*>(LabelWelcome), static_cast<QWidget*>(TFInput),
                                 static_cast<QWidget*>(Canvas1), static_cast<QWidget*>(CanvasQuit),
                                 static_cast<QWidget*>(CanvasPrefs), static_cast<QWidget*>(CnvsSoundOnOff),
                                 static_cast<QWidget*>(CanvasReplay)})
            control->setVisible(true);
    }

    // The whole window is painted again at its new layout, every control and
    // the areas that no control covers, so that nothing of an earlier size
    // stays on the screen (an update of the window alone leaves out what its
    // opaque controls cover).
    update();
    for (QWidget* widget : findChildren<QWidget*>())
        widget->update();
}
