/*
 * Builds the hidden event-log window and hands out its single instance. The constructor lays out
 * the window before creating the list, and resizeEvent keeps the list's margins as the window
 * changes size.
 */
#include "update/WEventLog.h"

#include "platform/Controls.h"
#include "update/VersionNumbers.h"

#include <QListWidget>
#include <QPointer>

WEventLog::WEventLog()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("WEventLog"));
    Layout();
    CreateControls();
}

void WEventLog::Layout()
{
    setWindowTitle(QStringLiteral("Eventlog"));
    resize(500, 180);
    setMinimumSize(500, 180);
    setMaximumSize(32000, 32000);
    setVisible(false);
}

void WEventLog::CreateControls()
{
    _CreateControls0();
}

void WEventLog::_CreateControls0()
{
    // At 500 x 180 this rect is exactly what resizeEvent computes: 500 - 40 = 460 wide, 180 - 34 =
    // 146 high.
    list_ = Control<QListWidget>(this, "List", QRect(20, 14, 460, 146));
    SetTextSize(list_, 10);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setDragEnabled(false);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setFrameShape(QFrame::StyledPanel);
}

void WEventLog::CheckVersion()
{
    CheckUpdateComponentVersion(QStringLiteral("WEventLog"), QStringLiteral("2.0.0"), QStringLiteral("2.0.0"));
}

void WEventLog::resizeEvent(QResizeEvent* event)
{
    // The null check covers any resize event that arrives before _CreateControls0 has made the
    // list.
    QWidget::resizeEvent(event);
    // The list is held to all four edges.
    if (list_)
        list_->setGeometry(20, 14, width() - 40, height() - 34);
}

WEventLog* WEventLogInstance()
{
    // Made again when a test has deleted it, so that each test case can start
    // without it.
    static QPointer<WEventLog> window;
    if (!window)
        window = new WEventLog;
    return window;
}
