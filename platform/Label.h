#pragma once
// The framework's label: a line of text that hands its MouseEnter, MouseExit
// and MouseDown events to the handlers its owner sets (most labels have
// none).

#include <QLabel>
#include <functional>

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    std::function<void()> MouseEnter;
    std::function<void()> MouseExit;
    std::function<bool(int x, int y)> MouseDown;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
