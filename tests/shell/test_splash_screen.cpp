// The splash window: built with its pictures, labels and timer, and never shown.

#include "content/ResourceCatalogue.h"
#include "platform/Application.h"
#include "shell/SplashScreen.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts the show events of the splash window and everything on it.
class ShowRecorder : public QObject {
public:
    // Show events seen on the splash window or any widget inside it.
    int shows = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            // Walks up the parents, so a label on the splash also counts as the splash.
            for (QObject* o = watched; o; o = o->parent())
                if (qobject_cast<SplashScreen*>(o))
                    ++shows;
        }
        // Only watches; every event goes on to its receiver.
        return false;
    }
};

// An application folder holding the two pictures of the window.
class SplashScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        // An App folder with Resources and bin side by side, holding copies of the two pictures.
        const QString resources = tmp_.path() + "/App/Resources";
        ASSERT_TRUE(QDir().mkpath(resources));
        ASSERT_TRUE(QDir().mkpath(tmp_.path() + "/App/bin"));
        const QString source = QStringLiteral(TAPELOUNET_TEST_FIXTURES "/../../resources/");
        for (const QString& name : {QStringLiteral("A Dog.jpg"), QStringLiteral("Icon120x120.jpg")})
            ASSERT_TRUE(QFile::copy(source + name, resources + "/" + name)) << name.toStdString();
        // Points the application at App/bin, so the pictures copied into App/Resources are the
        // ones loaded.
        Application::SetExecutableFileForTests(FolderItem(tmp_.path() + "/App/bin/tapelounet"));
        // Resetting the catalogue drops pictures loaded by earlier tests, so opened records each
        // load again.
        resourcecatalogue::ResetForTests();
        resourcecatalogue::SetOpenObserverForTests([this](const QString& name) { opened << name; });
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, so later tests see no observer and the real executable.
        resourcecatalogue::SetOpenObserverForTests({});
        resourcecatalogue::ResetForTests();
        Application::SetExecutableFileForTests(std::nullopt);
    }

    QTemporaryDir tmp_;
    QStringList opened;
};

TEST_F(SplashScreenTest, SingleWindowIsNeverShownWhileItsTimerRuns)
{
    ShowRecorder recorder;
    qApp->installEventFilter(&recorder);
    SplashScreen* splash = SplashScreenInstance();
    // A second call returns the same window.
    EXPECT_EQ(SplashScreenInstance(), splash); // no second window
    ASSERT_NE(splash->TimerSplash(), nullptr);
    QSignalSpy fired(splash->TimerSplash(), &QTimer::timeout);
    // Waits up to kHangMs for the timer to fire.
    EXPECT_TRUE(fired.wait(testsupport::kHangMs));
    ASSERT_TRUE(testsupport::WaitUntilSettled()); // what the timer posted is done
    qApp->removeEventFilter(&recorder);

    EXPECT_EQ(fired.count(), 1); // single shot
    EXPECT_EQ(recorder.shows, 0);
    EXPECT_TRUE(splash->isHidden());
    EXPECT_FALSE(splash->isVisible());
    // No visible top-level window is a splash.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            EXPECT_FALSE(qobject_cast<SplashScreen*>(w));
        }
    }
}

TEST_F(SplashScreenTest, WindowDesign)
{
    SplashScreen splash;
    EXPECT_TRUE(splash.isHidden());
    EXPECT_EQ(splash.size(), QSize(500, 162));
    EXPECT_EQ(splash.minimumSize(), splash.maximumSize()); // not resizable
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(splash.isWindow());
    EXPECT_EQ(splash.windowTitle(), "");
    // A tolerance of 2 pixels allows for rounding when halving odd sizes.
    const QPoint offCentre = splash.geometry().center() - QGuiApplication::primaryScreen()->geometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2); // centred, to the pixel

    QLabel* title = splash.STSplash();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->geometry(), QRect(160, 14, 320, 126));
    EXPECT_EQ(title->text(), "Bienvenue dans \nCaravelon !");
    EXPECT_EQ(title->font().family(), "Arial");
    EXPECT_EQ(title->font().pixelSize(), 18);
    EXPECT_TRUE(title->font().bold());
    EXPECT_TRUE(title->font().italic());
    EXPECT_FALSE(title->font().underline());
    EXPECT_TRUE(title->wordWrap());
    EXPECT_TRUE(title->alignment().testFlag(Qt::AlignHCenter));
    EXPECT_FALSE(title->autoFillBackground());
    EXPECT_EQ(title->textInteractionFlags(), Qt::NoTextInteraction);

    QLabel* infos = splash.STInfos();
    ASSERT_NE(infos, nullptr);
    EXPECT_EQ(infos->parentWidget(), title);
    // infos is a child of title, so it is mapped into splash coordinates: title's top at 14 plus
    // 106 within it gives 120.
    EXPECT_EQ(QRect(infos->mapTo(&splash, QPoint(0, 0)), infos->size()), QRect(160, 120, 320, 20));
    EXPECT_TRUE(infos->text().isEmpty());
    EXPECT_FALSE(infos->wordWrap());

    QLabel* well = splash.ImageWell1();
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->geometry(), QRect(20, 14, 128, 128));

    SplashScreen::_wrapper_TimerSplash* timer = splash.TimerSplash();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 100);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->Window(), &splash);
    // Index 0 is the timer's index on the splash window.
    EXPECT_EQ(timer->_Index(), 0);
}

TEST_F(SplashScreenTest, PicturesComeFromTheirSharedGetters)
{
    // Loaded first, so the splash opens only the dog picture and reuses the shared icon.
    const Picture icon = Icon120x120(); // already loaded by the About box by then
    opened.clear();
    SplashScreen splash;
    EXPECT_EQ(opened, QStringList({"A Dog.jpg"}));

    ASSERT_FALSE(splash.Backdrop().IsNull());
    EXPECT_EQ(splash.Backdrop(), A_Dog());
    ASSERT_FALSE(icon.IsNull());
    // Equal cache keys show the well holds the icon getter's own pixmap.
    EXPECT_EQ(splash.ImageWell1()->pixmap().cacheKey(), icon.Pixmap().cacheKey());

    // The backdrop is drawn from the window's top left corner, under the labels.
    const QImage drawn = splash.grab().toImage();
    const QImage dog = splash.Backdrop().Pixmap().toImage();
    // (5, 5) lies left of the image well at x 20, so only the backdrop is drawn there.
    EXPECT_EQ(drawn.pixelColor(5, 5).rgb(), dog.pixelColor(5, 5).rgb());
}

TEST_F(SplashScreenTest, MissingPicturesLeaveAnEmptyWindow)
{
    // Both pictures are gone: each getter yields a null picture.
    QFile::remove(tmp_.path() + "/App/Resources/A Dog.jpg");
    QFile::remove(tmp_.path() + "/App/Resources/Icon120x120.jpg");
    SplashScreen splash;
    EXPECT_TRUE(splash.Backdrop().IsNull());
    EXPECT_TRUE(splash.ImageWell1()->pixmap().isNull());
    // The window still paints with no backdrop.
    EXPECT_FALSE(splash.grab().isNull()); // still paints
}

TEST_F(SplashScreenTest, ClickIsNotConsumedAndChangesNothing)
{
    SplashScreen splash;
    // The click is left unhandled and the window stays hidden.
    EXPECT_FALSE(splash.Event_MouseDown(10, 10));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splash, &press);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_TRUE(splash.isHidden());
}

} // namespace
