#include "shell/ShellTestFixture.h"

#include "dialogs/PrefsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using DialogsTest = ShellTest;

TEST_F(DialogsTest, PreferencesDialogSetsItselfUpFromTheTexts)
{
    SetLanguage(1);
    PrefsDlg dialog;
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Height(), 282); // as designed: buttons at 242, 20 high
    EXPECT_EQ(dialog.PBOk->y(), 242);
    EXPECT_EQ(dialog.PBOk->height(), 20);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Préférences"));
    EXPECT_EQ(dialog.GBScaling->title(), QStringLiteral("Étalonnage de l'écran"));
    EXPECT_EQ(dialog.STLangage->text(), QStringLiteral("Choix du langage"));
    EXPECT_EQ(dialog.RBInch->text(), QStringLiteral("pouces"));
    EXPECT_EQ(dialog.CBLandscape->text(), QStringLiteral("Paysage"));
    EXPECT_EQ(dialog.PPLangage->count(), 4);

    dialog.Unit = 1;
    dialog.Init();
    EXPECT_TRUE(dialog.RBInch->isChecked());
    EXPECT_EQ(dialog.STNEditA->text(), QStringLiteral("Donnez la longueur du trait rouge(en pouces)"));
}

TEST_F(DialogsTest, PreferencesOkTakesTheLengthAndCancelLeavesIt)
{
    SetLanguage(0);
    PrefsDlg dialog;
    dialog.Unit = 1;
    dialog.Longueur = 127.0;
    QTimer::singleShot(0, &dialog, [&dialog] {
        EXPECT_EQ(dialog.NEditA->text(), QStringLiteral("5"));
        dialog.NEditA->setText(QStringLiteral("6"));
        dialog.PBOk->click();
    });
    dialog.ShowModal();
    EXPECT_TRUE(dialog.Ok);
    EXPECT_DOUBLE_EQ(dialog.Longueur, 6 * 25.4);
    EXPECT_FALSE(dialog.isVisible());

    QTimer::singleShot(0, &dialog, [&dialog] { dialog.PBCancel->click(); });
    dialog.ShowModal();
    EXPECT_FALSE(dialog.Ok);

    dialog.Ok = true;
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    dialog.ShowModal();
    EXPECT_FALSE(dialog.Ok);
}
