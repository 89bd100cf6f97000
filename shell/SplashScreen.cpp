#include "shell/SplashScreen.h"

SplashScreen::SplashScreen()
{
    hide();
}

SplashScreen* SplashScreenInstance()
{
    static SplashScreen* window = new SplashScreen;
    return window;
}
