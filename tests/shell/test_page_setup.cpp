// Page set-up values: the page set-up dialog (answered from a timer as a user
// would), the default page without a dialog, and the 72-dpi values that stand
// in when no page set-up can be had.

#include "platform/Exceptions.h"
#include "shell/App.h"
#include "shell/PageSetup.h"

#include <QApplication>
#include <QDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Millimetres per inch, turning a dots-per-inch resolution into pixels per millimetre: 72 dpi
// gives about 2.835 and 300 dpi about 11.811.
constexpr double kMmPerInch = 25.4;

// Runs act on the next modal dialog once it is shown (gives up after 10 s).
void AnswerNextModalDialog(std::function<void(QDialog*)> act)
{
    // The timer has no parent and frees itself through deleteLater once it stops. It must be
    // started before the call that opens the dialog, because that call blocks and the timer ticks
    // inside the dialog's own event loop.
    auto* timer = new QTimer;
    // Shared so that every copy of the lambda counts the same tries; 500 tries at 20 ms give the
    // 10 s limit.
    auto tries = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // While no modal dialog is up and tries remain, wait for the next tick. Once the tries run
        // out, act is never called.
        if (!dialog && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            act(dialog);
    });
    timer->start();
}

class PageSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Values that must survive a cancelled dialog or a failure untouched.
        app.PageTop = -11;
        app.PageLeft = -12;
        app.PageHeight = 1300;
        app.PageWidth = 1400;
    }
    void TearDown() override
    {
        pagesetup::SetPrinterAvailableForTests({});
        pagesetup::SetPageSetupDialogForTests({});
    }

    void ExpectPaperUntouched() const
    {
        EXPECT_EQ(app.PageTop, -11);
        EXPECT_EQ(app.PageLeft, -12);
        EXPECT_EQ(app.PageHeight, 1300);
        EXPECT_EQ(app.PageWidth, 1400);
    }

    void ExpectFallback(int width, int height) const
    {
        EXPECT_FALSE(app.PrinterExist);
        EXPECT_EQ(app.HorizontalResolution, 72);
        EXPECT_EQ(app.VerticalResolution, 72);
        EXPECT_EQ(app.PrintableWidthInPixels, width);
        EXPECT_EQ(app.PrintableHeightInPixels, height);
        EXPECT_DOUBLE_EQ(app.HPixelsPerMM, 72 / kMmPerInch);
        EXPECT_DOUBLE_EQ(app.VPixelsPerMM, 72 / kMmPerInch);
        ExpectPaperUntouched();
    }

    App app;
};

struct FallbackCase {
    qint32 orientation;
    int width;
    int height;
};

// Orientation 1 is portrait at 559 by 783 pixels, 2 swaps the two, and 3 takes the portrait pair.
const FallbackCase kFallbackCases[] = {
    {1, 559, 783}, // portrait
    {2, 783, 559}, // landscape
    {3, 559, 783}, // a hand-edited preference file: portrait values
};

TEST_F(PageSetupTest, DefaultPrinterWithoutPrinterKeepsOrientationWithItsFallback)
{
    // PrinterExist is set true on each round, so reading false afterwards shows the call cleared
    // it.
    pagesetup::SetPrinterAvailableForTests([] { return false; });
    for (const FallbackCase& c : kFallbackCases) {
        SCOPED_TRACE(c.orientation);
        app.PrinterExist = true;
        app.Orientation = c.orientation;
        app.DefaultPrinter();
        EXPECT_EQ(app.Orientation, c.orientation);
        ExpectFallback(c.width, c.height);
        // Without a printer, no set-up is created.
        EXPECT_EQ(app.PtrSp, nullptr);
    }
}

TEST_F(PageSetupTest, DefaultPrinterTakesThePageForTheOrientation)
{
    pagesetup::SetPrinterAvailableForTests([] { return true; });
    // A set-up given in advance at 300 dpi, so the expected resolutions are known.
    app.PtrSp = std::make_shared<QPrinter>(QPrinter::HighResolution);
    app.PtrSp->setResolution(300);
    const QPrinter* const setup = app.PtrSp.get();

    struct Case {
        qint32 orientation;
        QPageLayout::Orientation setupOrientation;
        bool crosswise;
    };
    // Orientations 2 and 3 take the set-up's paper and printable sizes crosswise, width for
    // height. Orientation 2 turns the set-up to landscape, while 3 leaves it in portrait.
    const Case cases[] = {
        {1, QPageLayout::Portrait, false},
        {2, QPageLayout::Landscape, true},
        {3, QPageLayout::Portrait, true}, // left in portrait, still taken crosswise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        app.Orientation = c.orientation;
        app.DefaultPrinter();

        ASSERT_EQ(app.PtrSp.get(), setup); // the same set-up on every call
        EXPECT_EQ(setup->pageLayout().orientation(), c.setupOrientation);
        const QRectF paper = setup->paperRect(QPrinter::DevicePixel);
        const QRectF printable = setup->pageRect(QPrinter::DevicePixel);
        const int paperW = qRound(paper.width()), paperH = qRound(paper.height());
        const int printW = qRound(printable.width()), printH = qRound(printable.height());
        // For instance, with orientation 3 and a portrait printable area 2400 wide and 3300 high,
        // PrintableWidthInPixels becomes 3300 and PrintableHeightInPixels 2400.
        EXPECT_EQ(app.PageWidth, c.crosswise ? paperH : paperW);
        EXPECT_EQ(app.PageHeight, c.crosswise ? paperW : paperH);
        EXPECT_EQ(app.PrintableWidthInPixels, c.crosswise ? printH : printW);
        EXPECT_EQ(app.PrintableHeightInPixels, c.crosswise ? printW : printH);
        // The page offsets are the printable area's top-left corner negated, so a printable top of
        // 50 pixels gives a PageTop of -50.
        EXPECT_EQ(app.PageTop, -qRound(printable.top()));
        EXPECT_EQ(app.PageLeft, -qRound(printable.left()));
        EXPECT_TRUE(app.PrinterExist);
        EXPECT_EQ(app.Orientation, c.orientation);
        EXPECT_EQ(app.HorizontalResolution, 300);
        EXPECT_EQ(app.VerticalResolution, 300);
        // 300 / 25.4 = 11.8110...
        EXPECT_NEAR(app.HPixelsPerMM, 11.811, 0.001);
        EXPECT_NEAR(app.VPixelsPerMM, 11.811, 0.001);
    }
}

TEST_F(PageSetupTest, DefaultPrinterCreatesTheSetUpOnceWhenAPrinterExists)
{
    pagesetup::SetPrinterAvailableForTests([] { return true; });
    app.Orientation = 1;
    app.DefaultPrinter();
    ASSERT_NE(app.PtrSp, nullptr);
    const QPrinter* first = app.PtrSp.get();
    EXPECT_TRUE(app.PrinterExist);
    // The default paper comes out taller than wide in portrait.
    EXPECT_GT(app.PageHeight, app.PageWidth); // portrait paper
    app.DefaultPrinter();
    EXPECT_EQ(app.PtrSp.get(), first);
}

// Backing out of the dialog, or a failure inside it, changes no orientation:
// the 72-dpi values of the orientation in force stand in.
TEST_F(PageSetupTest, CancelledDialogKeepsTheOrientationInForce)
{
    for (const FallbackCase& c : kFallbackCases) {
        SCOPED_TRACE(c.orientation);
        app.Orientation = c.orientation;
        app.PrinterExist = true;
        bool answered = false;
        // The real dialog runs, so answered proves it appeared before it was rejected.
        AnswerNextModalDialog([&answered](QDialog* dialog) {
            answered = true;
            dialog->reject();
        });
        app.PrinterSetUp();
        EXPECT_TRUE(answered); // the real dialog was shown
        // The set-up is created even when the dialog is cancelled.
        EXPECT_NE(app.PtrSp, nullptr);
        EXPECT_EQ(app.Orientation, c.orientation);
        ExpectFallback(c.width, c.height);
    }
}

TEST_F(PageSetupTest, FailureInsideTheDialogKeepsTheOrientationInForce)
{
    // Replaces the dialog with one that throws; the failure is absorbed and leads to the same
    // 72-dpi values as cancelling.
    pagesetup::SetPageSetupDialogForTests([](QPrinter&) -> bool {
        throw RuntimeException(QStringLiteral("the page set-up failed"));
    });
    for (const FallbackCase& c : kFallbackCases) {
        SCOPED_TRACE(c.orientation);
        app.Orientation = c.orientation;
        app.PrinterSetUp();
        EXPECT_EQ(app.Orientation, c.orientation);
        ExpectFallback(c.width, c.height);
    }
}

TEST_F(PageSetupTest, ConfirmedDialogTakesTheChosenOrientationAndStraightValues)
{
    app.Orientation = 1;
    AnswerNextModalDialog([](QDialog* dialog) {
        // Looks the radio button up by object name inside the dialog that is showing.
        auto* landscape = dialog->findChild<QRadioButton*>(QStringLiteral("landscape"));
        // A failed ASSERT here returns from the lambda only, not from the test.
        ASSERT_NE(landscape, nullptr);
        landscape->click();
        dialog->accept();
    });
    app.PrinterSetUp();

    ASSERT_NE(app.PtrSp, nullptr);
    const QPrinter* setup = app.PtrSp.get();
    EXPECT_EQ(setup->pageLayout().orientation(), QPageLayout::Landscape);
    const QRectF paper = setup->paperRect(QPrinter::DevicePixel);
    const QRectF printable = setup->pageRect(QPrinter::DevicePixel);
    EXPECT_TRUE(app.PrinterExist);
    EXPECT_EQ(app.Orientation, 2);
    // Taken as the dialog reports them, not crosswise: wider than high.
    EXPECT_EQ(app.PrintableWidthInPixels, qRound(printable.width()));
    EXPECT_EQ(app.PrintableHeightInPixels, qRound(printable.height()));
    // Confirmed values are taken as reported, not swapped: after landscape is chosen, the
    // printable area is wider than high.
    EXPECT_GT(app.PrintableWidthInPixels, app.PrintableHeightInPixels);
    EXPECT_EQ(app.PageWidth, qRound(paper.width()));
    EXPECT_EQ(app.PageHeight, qRound(paper.height()));
    EXPECT_EQ(app.PageTop, -qRound(printable.top()));
    EXPECT_EQ(app.PageLeft, -qRound(printable.left()));
    // Here the resolutions come from the set-up's logical dpi, not the fixed 72.
    EXPECT_EQ(app.HorizontalResolution, setup->logicalDpiX());
    EXPECT_DOUBLE_EQ(app.HPixelsPerMM, setup->logicalDpiX() / kMmPerInch);

    // The next command works on the same set-up; back to portrait.
    AnswerNextModalDialog([](QDialog* dialog) {
        auto* portrait = dialog->findChild<QRadioButton*>(QStringLiteral("portrait"));
        ASSERT_NE(portrait, nullptr);
        portrait->click();
        dialog->accept();
    });
    app.PrinterSetUp();
    // The second command reuses the set-up made by the first.
    EXPECT_EQ(app.PtrSp.get(), setup);
    EXPECT_EQ(app.Orientation, 1);
    EXPECT_LT(app.PrintableWidthInPixels, app.PrintableHeightInPixels);
}

TEST_F(PageSetupTest, SharedRulesForTheOrientation)
{
    app.PtrSp = std::make_shared<QPrinter>(QPrinter::HighResolution);
    app.PtrSp->setPageOrientation(QPageLayout::Portrait);
    const QRectF printable = app.PtrSp->pageRect(QPrinter::DevicePixel);

    app.Orientation = 2;
    // Orientation 2 swaps the set-up's printable width and height, even though the set-up itself
    // stays in portrait.
    pagesetup::ApplyOrientationRule(app);
    EXPECT_EQ(app.PrintableWidthInPixels, qRound(printable.height()));
    EXPECT_EQ(app.PrintableHeightInPixels, qRound(printable.width()));

    app.HorizontalResolution = 600;
    app.VerticalResolution = 300;
    // Each resolution is divided by 25.4: 600 gives about 23.62 and 300 about 11.81 pixels per
    // millimetre.
    pagesetup::ComputePixelsPerMM(app);
    EXPECT_DOUBLE_EQ(app.HPixelsPerMM, 600 / kMmPerInch);
    EXPECT_DOUBLE_EQ(app.VPixelsPerMM, 300 / kMmPerInch);

    App empty;
    // An App with no set-up has no sizes to take, and the rule throws instead of reading a null
    // set-up.
    EXPECT_THROW(pagesetup::ApplyOrientationRule(empty), NilObjectException);
}

} // namespace
