#include "game/MW.h"

#include <QCloseEvent>

MW::MW()
{
    resize(968, 473);
}

void MW::Start()
{
}

void MW::ShowPrefs()
{
}

bool MW::Event_CancelClose()
{
    return false;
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
