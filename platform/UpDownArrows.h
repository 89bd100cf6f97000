#pragma once
// A pair of small stacked arrow buttons, the framework's up-down arrows: a
// press on the upper one raises Up, on the lower one Down, again and again
// while the button is held. The pair takes the keyboard focus by Tab only
// (a click leaves the focus where it was, so that the field the arrows step
// keeps it); with the focus, the Up and Down keys act as the buttons.

#include <QWidget>

class QToolButton;

class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

signals:
    void Up();
    void Down();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
};
