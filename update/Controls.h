#pragma once
// Makes a control of a window as its design describes it: the kind, the
// object name (tests find controls by it) and the rectangle.

#include <QRect>
#include <QString>
#include <QWidget>

template <typename T>
T* Control(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}
