/*
 * Runs a small window listing the recent files in a popup, placed under the top of the main window
 * each time it becomes active. Row 0 of the popup is a heading, and rows 1 to RecentCount are the
 * first column of LBRecents, so popup row n stands for list row n - 1. Choosing a row opens that
 * file and hides the window. The erase button clears the whole list after a yes, and a right-click
 * on a chosen row offers to erase that one entry.
 */
#include "dialogs/WRecents.h"

#include "dialogs/DialogControls.h"
#include "platform/Menu.h"
#include "platform/MsgBox.h"
#include "platform/Numbers.h"
#include "shell/MainWindowModel.h"
#include "shell/RecentFiles.h"

#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>


namespace {
constexpr int kWidth = 300;
constexpr int kHeight = 94;
} // namespace

WRecents::WRecents()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WRecents"));
    Layout();
    CreateControls();
}

void WRecents::Layout()
{
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setWindowTitle(QStringLiteral("Fichiers récents"));
    setVisible(false);
}

void WRecents::CreateControls()
{
    _CreateControls0();
}

void WRecents::_CreateControls0()
{
    PBErase = Control<QPushButton>(this, "PBErase", {20, 14, 260, 16});
    SetTextSize(PBErase, 10);
    PBErase->setText(QStringLiteral("Sans_titre"));
    PBErase->setAutoDefault(false);
    connect(PBErase, &QPushButton::clicked, this, [this] { PBErase_Action(); });

    PPRecents = Control<QComboBox>(this, "PPRecents", {20, 39, 260, 20});
    SetTextSize(PPRecents, 12);
    // A right-click sends customContextMenuRequested instead of opening Qt's own menu.
    PPRecents->setContextMenuPolicy(Qt::CustomContextMenu);
    // activated: a row chosen by the user, even the one already shown.
    connect(PPRecents, &QComboBox::activated, this, [this] { PPRecents_Change(); });
    connect(PPRecents, &QComboBox::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowContextualMenu(at); });
}

// The window is centred on the main window's width, 48 below its top: Left 100 and Width 800 give
// 100 + (800 - 300) / 2 = 350.
void WRecents::Event_Activate()
{
    const MainWindowModel& main = MainWindowModelInstance();
    const int left = ToInt32(main.Left() + (main.Width() - width()) / 2.0);
    const int top = main.Top() + 48;
    setGeometry(left, top, width(), height());
    Init();
}

void WRecents::Init()
{
    // CanChange stays false while the popup is cleared and refilled, and PPRecents_Change ignores
    // any change in that time.
    CanChange = false;
    PBErase->setText(RecentEraseText);
    PBErase->resize(PBErase->width(), 16);
    PPRecents->resize(PPRecents->width(), 20);
    PPRecents->clear();
    PPRecents->addItem(RecentListText);
    const Listbox& list = MainWindowModelInstance().LBRecents;
    for (qint32 i = 1; i <= RecentCount; ++i)
        PPRecents->addItem(list.Cell(i - 1, 0));
    PPRecents->setCurrentIndex(0);
    CanChange = true;
}

// Choosing row 0, the heading, opens nothing but still hides the window.
void WRecents::PPRecents_Change()
{
    if (!CanChange)
        return;
    const int row = PPRecents->currentIndex();
    if (row > 0)
        OpenRecentRow(row - 1);
    hide();
}

void WRecents::PBErase_Action()
{
    // Any answer other than Yes leaves the list and the window as they are.
    if (MsgBox(RecentEraseQuestion, MsgBoxYesNo + MsgBoxCautionIcon) != MsgBoxAnswerYes)
        return;
    // Written at once, as the submenu's erase does: the entries do not come
    // back at the next start.
    EraseRecentList();
    hide();
}

// Returns false, and no menu shows, when the heading row is current.
bool WRecents::PPRecents_ConstructContextualMenu(QComboBox* popup, MenuItem& base, int, int)
{
    const int row = popup->currentIndex();
    if (row < 1)
        return false;
    const QString name = MainWindowModelInstance().LBRecents.Cell(row - 1, 0);
    auto item = std::make_shared<MenuItem>();
    item->SetText(RecentEraseItemText + QStringLiteral(": ") + name);
    // Erases that entry alone; the window stays open on the shorter list.
    item->Action = [this, name] {
        qint32 listed = -1;
        if (!IsNewRecent(name, listed))
            RemoveRecentRow(listed);
        Init();
    };
    base.Append(item);
    return true;
}

void WRecents::ShowContextualMenu(const QPoint& at)
{
    // The menu is kept in the member: popup returns at once while the menu is still open, and the
    // item's Action must still exist when it is chosen.
    contextualMenu_ = std::make_shared<MenuItem>();
    if (PPRecents_ConstructContextualMenu(PPRecents, *contextualMenu_, at.x(), at.y()))
        contextualMenu_->QtMenu()->popup(PPRecents->mapToGlobal(at));
}

void WRecents::ShowModal()
{
    exec();
}

void WRecents::showEvent(QShowEvent* event)
{
    // Placed and filled before it appears; the activation that follows
    // does it again.
    Event_Activate();
    QDialog::showEvent(event);
}

void WRecents::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

// The QPointer turns null once the window is deleted, so a new one is made on the next call.
WRecents* WRecentsInstance()
{
    // Made again when a test has deleted it, so that each test case can start
    // without it.
    static QPointer<WRecents> window;
    if (!window)
        window = new WRecents;
    return window;
}
