// The preferences dialog: its places and texts, the language chosen in it,
// the hidden length field and orientation boxes, OK and Cancel.

#include "DialogsTestFixture.h"

#include "dialogs/PrefsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using testsupport::ChooseRow;
using testsupport::Press;
using testsupport::WhileModal;

namespace {
QStringList Rows(const QComboBox* popup)
{
    QStringList rows;
    for (int i = 0; i < popup->count(); ++i)
        rows << popup->itemText(i);
    return rows;
}

using PrefsDialogTest = DialogsTest;
} // namespace

TEST_F(PrefsDialogTest, PlacesAndTextsOfEachLanguage)
{
    struct Case {
        qint32 code;
        const char* title;
        const char* label;
        QStringList rows;
        const char* calibration;
        const char* inches;
        const char* landscape;
        const char* lengthLabel;
    };
    const Case cases[] = {
        {0, "Preferences", "Langage choice", {"Automatic", "English", "French", "German"}, "Screen calibration",
         "inches", "Landscape", "Set the red stroke length(in mm)"},
        {1, "Préférences", "Choix du langage", {"Automatique", "Anglais", "Français", "Allemand"},
         "Étalonnage de l'écran", "pouces", "Paysage", "Donnez la longueur du trait rouge(en mm)"},
        {2, "Einstellungen", "Auswahl der Sprache", {"Automatik", "Englisch", "Französisch", "Deutsch"},
         "Kalibrierung des Bildschirms", "inch", "Landschaft", "Geben Sie die Länge der roten Linie(in mm)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SetLanguage(c.code);
        // Built after SetLanguage so that it takes that language's texts; being built does not
        // show it.
        PrefsDlg dialog;
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(dialog.STLangage->text(), QString::fromUtf8(c.label));
        // In each language the first row is the automatic choice, followed by the three languages
        // in code order: 0 English, 1 French, 2 German.
        EXPECT_EQ(Rows(dialog.PPLangage), c.rows);
        EXPECT_EQ(dialog.GBScaling->title(), QString::fromUtf8(c.calibration));
        EXPECT_EQ(dialog.RBInch->text(), QString::fromUtf8(c.inches));
        EXPECT_EQ(dialog.RBmm->text(), QStringLiteral("mm"));
        EXPECT_EQ(dialog.CBPortrait->text(), QStringLiteral("Portrait"));
        EXPECT_EQ(dialog.CBLandscape->text(), QString::fromUtf8(c.landscape));
        // The length label is reached through the number-edit's own sub-controls; here it names
        // millimetres, and the inches wording is checked in the length test.
        EXPECT_EQ(dialog.NEditA->STTextC()->ST()->text(), QString::fromUtf8(c.lengthLabel));
    }

    // As designed, before the start-up moves the buttons up: the buttons at
    // 242, the dialog 282 high; the language controls and the update box
    // centred left of the picture.
    PrefsDlg dialog;
    // Width is read with Qt's width() but height with the dialog's own Height(), which Init
    // recomputes below.
    EXPECT_EQ(dialog.width(), 539);
    EXPECT_EQ(dialog.Height(), 282);
    EXPECT_EQ(dialog.PBOk->geometry(), QRect(132, 242, 80, 20));
    EXPECT_EQ(dialog.PBCancel->geometry(), QRect(308, 242, 80, 20));
    EXPECT_EQ(dialog.ImageWell1->geometry(), QRect(376, 14, 128, 128));
    EXPECT_EQ(dialog.STLangage->geometry(), QRect(116, 44, 143, 20));
    EXPECT_EQ(dialog.PPLangage->geometry(), QRect(128, 68, 120, 20));
    EXPECT_EQ(dialog.CBUpdAtStart->geometry(), QRect(35, 14, 306, 20));
    EXPECT_EQ(dialog.GBScaling->geometry(), QRect(14, 149, 512, 81));
    EXPECT_EQ(dialog.Line1->width(), 500);
    // mapTo gives positions relative to the dialog, so these hold for controls inside the scaling
    // group box at (14, 149).
    EXPECT_EQ(dialog.Line1->mapTo(&dialog, QPoint(0, 0)), QPoint(20, 200));
    EXPECT_EQ(dialog.RBInch->mapTo(&dialog, QPoint(0, 0)), QPoint(158, 204));
    EXPECT_EQ(dialog.NEditA->y(), 165);
    // isVisibleTo asks whether the widget would show with the dialog, which works before the
    // dialog is shown: the orientation controls are hidden, the update box is not.
    EXPECT_FALSE(dialog.STOrientation->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.CBPortrait->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.CBLandscape->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.CBUpdAtStart->isVisibleTo(&dialog));

    // The buttons where the start-up puts them: the dialog follows.
    dialog.PBOk->move(dialog.PBOk->x(), 155);
    // Init sizes the dialog from the OK button: y 242 gave height 282 and y 155 gives 195, the
    // button's y plus 40 in both.
    dialog.Init();
    EXPECT_EQ(dialog.Height(), 195);
}

TEST_F(PrefsDialogTest, ShowsTheGamesPictureAsItIs)
{
    const Picture icon = Icon120x120();
    // A null picture would make the comparisons below say nothing, hence ASSERT rather than
    // EXPECT.
    ASSERT_FALSE(icon.IsNull());
    PrefsDlg dialog;
    const QPixmap shown = dialog.ImageWell1->pixmap();
    // The very picture of the getter, at its own size, centred in the well.
    EXPECT_EQ(shown.cacheKey(), icon.Pixmap().cacheKey());
    EXPECT_EQ(shown.size(), QSize(120, 120));
    EXPECT_EQ(dialog.ImageWell1->alignment(), Qt::AlignCenter);
    // Without scaled contents the 120 by 120 picture keeps its size inside the 128 by 128 well.
    EXPECT_FALSE(dialog.ImageWell1->hasScaledContents());
}

TEST_F(PrefsDialogTest, ThePopupShowsTheLanguageInForce)
{
    struct Case {
        qint32 code;
        bool automatic;
        int row;
    };
    // A fixed choice selects row code + 1, e.g. code 2 gives row 3; an automatic one selects row 0
    // whatever the code.
    for (const Case& c : {Case{0, false, 1}, Case{1, false, 2}, Case{2, false, 3}, Case{2, true, 0}, Case{1, true, 0}}) {
        // One trace number per case, e.g. 21 for code 2 chosen automatically.
        SCOPED_TRACE(c.code * 10 + c.automatic);
        SetLanguage(c.code);
        // Set before the dialog is built, so the popup built next must reflect it.
        LanguageIsAutomatic = c.automatic;
        PrefsDlg dialog;
        EXPECT_EQ(dialog.PPLangage->currentIndex(), c.row);
    }
}

TEST_F(PrefsDialogTest, ALanguageChosenAppliesAtOnce)
{
    struct Case {
        qint32 codeBefore;
        const char* autoLangage; // the system's language, as the program reads it
        int row;                 // chosen by the user
        qint32 code;
        bool automatic;
        const char* title;
        const char* label;
        const char* rowText;
    };
    // Rows 1 to 3 give codes 0 to 2; row 0 takes the code from the system language given in
    // autoLangage, e.g. "1" with row 0 gives French and marks the choice automatic.
    const Case cases[] = {
        {0, "1", 3, 2, false, "Einstellungen", "Auswahl der Sprache", "Deutsch"},
        {1, "0", 2, 1, false, "Préférences", "Choix du langage", "Français"},
        {2, "1", 0, 1, true, "Préférences", "Choix du langage", "Automatique"},
        {1, "", 0, 0, true, "Preferences", "Langage choice", "Automatic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SetAutoLangageForTests(QString::fromUtf8(c.autoLangage));
        SetLanguage(c.codeBefore);
        // Every case starts from a fixed choice, so row 0 shows the switch to automatic.
        LanguageIsAutomatic = false;
        PrefsDlg dialog;
        // WhileModal runs the second function while ShowModal's loop is open, so the checks inside
        // see the dialog live, before it closes.
        WhileModal(&dialog, [&] { dialog.ShowModal(); }, [&] {
            ChooseRow(&dialog, "PPLangage", c.row);
            // The globals change at the choice itself, before OK or Cancel.
            EXPECT_EQ(LanguageCode, c.code);
            EXPECT_EQ(LanguageIsAutomatic, c.automatic);
            // The whole program speaks it, and the dialog with it.
            EXPECT_EQ(PreferencesText, QString::fromUtf8(c.title));
            EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title));
            EXPECT_EQ(dialog.STLangage->text(), QString::fromUtf8(c.label));
            EXPECT_EQ(dialog.PPLangage->currentIndex(), c.row);
            EXPECT_EQ(dialog.PPLangage->currentText(), QString::fromUtf8(c.rowText));
            // Cancel ends the modal loop; the language chosen stays in force, as checked after it.
            Press(&dialog, "PBCancel");
        });
        // The dialog restores nothing itself: that is for its caller.
        EXPECT_EQ(LanguageCode, c.code);
        EXPECT_FALSE(dialog.Ok);
    }
}

TEST_F(PrefsDialogTest, TheLengthFieldConvertsTheLengthItHolds)
{
    SetLanguage(0);
    PrefsDlg dialog;
    dialog.Longueur = 135.0;
    // Unit 0 shows the length in millimetres, 1 in inches; Longueur itself is in millimetres.
    dialog.Unit = 0;
    WhileModal(&dialog, [&] { dialog.ShowModal(); }, [&] {
        EXPECT_TRUE(dialog.RBmm->isChecked());
        // Millimetres show one decimal.
        EXPECT_EQ(dialog.NEditA->EditNumC()->EF()->text(), QStringLiteral("135.0"));

        Press(&dialog, "RBInch");
        EXPECT_EQ(dialog.Unit, 1);
        EXPECT_FALSE(dialog.RBmm->isChecked());
        // 135 / 25.4 = 5.3149…, shown with two decimals as 5.31.
        EXPECT_EQ(dialog.NEditA->EditNumC()->EF()->text(), QStringLiteral("5.31"));
        EXPECT_EQ(dialog.NEditA->STTextC()->ST()->text(), QStringLiteral("Set the red stroke length(in inches)"));

        Press(&dialog, "RBmm");
        EXPECT_EQ(dialog.Unit, 0);
        // Back in millimetres the field shows 135.0, not 5.31 × 25.4 = 134.874 shown as 134.9, so
        // it converts from the held length rather than from its own text.
        EXPECT_EQ(dialog.NEditA->EditNumC()->EF()->text(), QStringLiteral("135.0"));
        Press(&dialog, "RBInch");
        Press(&dialog, "PBOk");
    });
    EXPECT_TRUE(dialog.Ok);
    EXPECT_EQ(dialog.Unit, 1);
    // OK without typing changes only the unit; the length is the same 135 mm.
    EXPECT_NEAR(dialog.Longueur, 135.0, 1e-9);

    // A length typed in inches is stored in millimetres.
    WhileModal(&dialog, [&] { dialog.ShowModal(); }, [&] {
        // selectAll first so the typed text replaces the field's text instead of being added to
        // it.
        dialog.NEditA->EditNumC()->EF()->selectAll();
        QTest::keyClicks(dialog.NEditA->EditNumC()->EF(), QStringLiteral("5.5"));
        Press(&dialog, "PBOk");
    });
    // 5.5 inches × 25.4 = 139.7 mm.
    EXPECT_NEAR(dialog.Longueur, 139.7, 1e-9);

    // Shown again, the field starts from the length: what was typed last
    // time and not taken is gone.
    WhileModal(&dialog, [&] { dialog.ShowModal(); }, [&] {
        // 139.7 / 25.4 = 5.5, shown in inches with two decimals.
        EXPECT_EQ(dialog.NEditA->EditNumC()->EF()->text(), QStringLiteral("5.50"));
        dialog.NEditA->EditNumC()->EF()->selectAll();
        QTest::keyClicks(dialog.NEditA->EditNumC()->EF(), QStringLiteral("7"));
        Press(&dialog, "PBCancel");
    });
    // Cancel leaves the typed 7 untaken: the length stays 139.7 and Init refills the field from
    // it.
    EXPECT_FALSE(dialog.Ok);
    EXPECT_NEAR(dialog.Longueur, 139.7, 1e-9);
    dialog.Init();
    EXPECT_EQ(dialog.NEditA->EditNumC()->EF()->text(), QStringLiteral("5.50"));
}

TEST_F(PrefsDialogTest, TheOrientationBoxesActAsOneChoice)
{
    SetLanguage(0);
    PrefsDlg dialog;
    dialog.Orientation = 1;
    // Init copies Orientation to the boxes: 1 ticks portrait.
    dialog.Init();
    EXPECT_TRUE(dialog.CBPortrait->isChecked());
    // The boxes are hidden; their clicks still work.
    dialog.CBPortrait->click();
    EXPECT_FALSE(dialog.CBPortrait->isChecked());
    EXPECT_TRUE(dialog.CBLandscape->isChecked());
    // Unticking portrait ticks landscape and sets 2; unticking landscape then goes back to
    // portrait and 1.
    EXPECT_EQ(dialog.Orientation, 2);
    dialog.CBLandscape->click();
    EXPECT_TRUE(dialog.CBPortrait->isChecked());
    EXPECT_EQ(dialog.Orientation, 1);
    // Another stored value ticks the landscape box.
    dialog.Orientation = 7;
    dialog.Init();
    EXPECT_TRUE(dialog.CBLandscape->isChecked());
}

TEST_F(PrefsDialogTest, OkCancelAndEscape)
{
    SetLanguage(1);
    PrefsDlg dialog;
    struct Case {
        const char* name;
        std::function<void()> close;
        bool ok;
    };
    const Case cases[] = {
        {"OK", [&] { Press(&dialog, "PBOk"); }, true},
        {"Cancel", [&] { Press(&dialog, "PBCancel"); }, false},
        {"Escape", [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }, false},
        {"Return", [&] { QTest::keyClick(&dialog, Qt::Key_Return); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ok starts as the opposite of what the case expects, so the check after the loop proves
        // the dialog set it.
        dialog.Ok = !c.ok;
        // Ticked before each run, to see that no way of closing clears it.
        dialog.CBUpdAtStart->setChecked(true);
        WhileModal(&dialog, [&] { dialog.ShowModal(); }, [&] {
            // While shown, the buttons and the popup are 20 pixels high.
            EXPECT_EQ(dialog.PBOk->height(), 20);
            EXPECT_EQ(dialog.PPLangage->height(), 20);
            // Per the table, Return closes as OK and Escape as Cancel.
            c.close();
        });
        EXPECT_EQ(dialog.Ok, c.ok);
        // The update box is the caller's to read: the dialog leaves it.
        EXPECT_TRUE(dialog.CBUpdAtStart->isChecked());
    }
}
