/*
 * Builds the two arrow buttons as children of the widget and routes each one's clicked signal to
 * Up or Down. It splits the widget between them on every resize, and its key handler emits the
 * same signals for the arrow keys.
 */
#include "platform/UpDownArrows.h"

#include <QKeyEvent>
#include <QToolButton>

namespace {

QToolButton* MakeArrow(QWidget* parent, const QString& name, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    // With auto-repeat, a held button keeps emitting clicked, so Up or Down fires again and again.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    // The arrows are drawn in a few pixels: no minimum size from the style.
    button->setMinimumSize(0, 0);
    return button;
}

} // namespace

UpDownArrows::UpDownArrows(QWidget* parent)
    : QWidget(parent)
    , up_(MakeArrow(this, QStringLiteral("Up"), Qt::UpArrow))
    , down_(MakeArrow(this, QStringLiteral("Down"), Qt::DownArrow))
{
    setFocusPolicy(Qt::TabFocus);
    connect(up_, &QToolButton::clicked, this, &UpDownArrows::Up);
    connect(down_, &QToolButton::clicked, this, &UpDownArrows::Down);
    resize(11, 23);
}

void UpDownArrows::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // With height 23, upper is 11, so the lower button gets 12 rows; an odd row goes to Down.
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
}

void UpDownArrows::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up) {
        emit Up();
        return;
    }
    if (event->key() == Qt::Key_Down) {
        emit Down();
        return;
    }
    QWidget::keyPressEvent(event);
}
