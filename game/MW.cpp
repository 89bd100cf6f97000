#include "game/MW.h"

#include "shell/App.h"
#include "shell/FullScreen.h"
#include "shell/MainMenuBar.h"

#include <QCloseEvent>

MW::MW()
{
    resize(968, 473);
    MoviePlayer1 = new MoviePlayer(this);
    MoviePlayer1->hide();
    // The application's menu bar is this window's too: the same items.
    MainMenuBarInstance()->AttachTo(menuBar());
    // Where the desktop offers full-screen presentation, this is the
    // application's primary window for it.
    SetFullScreenBehavior(this, true);
}

int MW::Top() const
{
    return geometry().y();
}

int MW::Left() const
{
    return geometry().x();
}

int MW::Width() const
{
    return geometry().width();
}

int MW::Height() const
{
    return geometry().height();
}

void MW::SetTop(int top)
{
    QRect area = geometry();
    area.moveTop(top);
    setGeometry(area);
}

void MW::SetLeft(int left)
{
    QRect area = geometry();
    area.moveLeft(left);
    setGeometry(area);
}

void MW::SetWidth(int width)
{
    QRect area = geometry();
    area.setWidth(width);
    setGeometry(area);
}

void MW::SetHeight(int height)
{
    QRect area = geometry();
    area.setHeight(height);
    setGeometry(area);
}

QString MW::Title() const
{
    return windowTitle();
}

void MW::SetTitle(const QString& title)
{
    setWindowTitle(title);
}

bool MW::Visible() const
{
    return isVisible();
}

void MW::SetVisible(bool visible)
{
    setVisible(visible);
}

void MW::Show()
{
    show();
    raise();
    activateWindow();
}

void MW::Start()
{
    // The opening sequence (welcome text, prompts, difficulty window) comes
    // with the game.
}

void MW::ShowPrefs()
{
}

bool MW::Event_CancelClose()
{
    App* app = TheApp();
    return app ? app->DoClose() : false;
}

void MW::closeEvent(QCloseEvent* event)
{
    if (Event_CancelClose())
        event->ignore();
    else
        event->accept();
}

MW* MWInstance()
{
    static MW* window = nullptr;
    if (!window) {
        window = new MW;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
    }
    return window;
}
