/*
 * Runs the Qt application around one empty, titled and sized main window until it quits.
 */
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tapelounet"));
    window.resize(968, 473);
    window.show();
    return app.exec();
}
