#pragma once
// The splash window: built at start and kept hidden.

#include <QWidget>

class SplashScreen : public QWidget {
public:
    SplashScreen();
};

SplashScreen* SplashScreenInstance();
