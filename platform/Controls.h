#pragma once
// How windows make their controls: each under its own name (tests and screen
// readers find it by that name) at its place within its parent, one line per
// control, so that a window reads like its table of controls.

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

// A new control of class T, child of parent, named name, placed at place
// (left, top, width, height in pixels, within parent).
template <class T>
T* Control(QWidget* parent, const char* name, const QRect& place)
{
    auto* control = new T(parent);
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(place);
    return control;
}

// The control's font at a size in pixels, so that the designed places hold
// the text at any screen density.
inline void SetTextSize(QWidget* control, int pixels)
{
    QFont font = control->font();
    font.setPixelSize(pixels);
    control->setFont(font);
}
