#pragma once
// How the dialogs place their controls: each control is made under its own
// name at its place within the window's content, one line per control, so
// that a window reads like its table of controls and tests find each control
// by its name.

#include "platform/Controls.h"
#include "platform/Picture.h"

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

namespace dialogs {

// A picture well: the picture at its own size, centred in the well, never
// scaled or cut. The well shows the very picture it is given (the getter's
// shared one), not a copy.
inline QLabel* ImageWell(QWidget* parent, const char* name, const QRect& place, const Picture& picture)
{
    auto* well = Control<QLabel>(parent, name, place);
    well->setAlignment(Qt::AlignCenter);
    well->setPixmap(picture.Pixmap());
    return well;
}

} // namespace dialogs
