#include "shell/PageSetup.h"

#include "platform/Exceptions.h"
#include "shell/App.h"

#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace pagesetup {
namespace {

std::function<bool()>& PrinterAvailableOverride()
{
    static std::function<bool()> available;
    return available;
}

std::function<bool(QPrinter&)>& DialogOverride()
{
    static std::function<bool(QPrinter&)> dialog;
    return dialog;
}

bool PrinterAvailable()
{
    if (PrinterAvailableOverride())
        return PrinterAvailableOverride()();
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool RunPageSetupDialog(QPrinter& printer)
{
    if (DialogOverride())
        return DialogOverride()(printer);
    QPageSetupDialog dialog(&printer, nullptr);
    return dialog.exec() == QDialog::Accepted;
}

// What the page set-up reports, all read before anything is stored so that a
// failure half-way leaves the application's values untouched.
struct Reported {
    qint32 pageTop = 0;
    qint32 pageLeft = 0;
    qint32 pageHeight = 0; // the paper, in printer pixels
    qint32 pageWidth = 0;
    qint32 height = 0; // the printable area, in printer pixels
    qint32 width = 0;
    qint32 horizontalResolution = 0;
    qint32 verticalResolution = 0;
    bool landscape = false;
};

Reported Read(const std::shared_ptr<QPrinter>& printer)
{
    if (!printer)
        throw NilObjectException(QStringLiteral("No page set-up"));
    const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
    const QRectF printable = printer->pageRect(QPrinter::DevicePixel);
    Reported r;
    // The paper's corner as seen from the printable area: 0 or negative.
    r.pageTop = qRound(paper.top() - printable.top());
    r.pageLeft = qRound(paper.left() - printable.left());
    r.pageHeight = qRound(paper.height());
    r.pageWidth = qRound(paper.width());
    r.height = qRound(printable.height());
    r.width = qRound(printable.width());
    r.horizontalResolution = printer->logicalDpiX();
    r.verticalResolution = printer->logicalDpiY();
    r.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
    return r;
}

void ApplyOrientationRuleTo(App& app, const Reported& r)
{
    if (app.Orientation == 1) {
        app.PageHeight = r.pageHeight;
        app.PageWidth = r.pageWidth;
        app.PrintableHeightInPixels = r.height;
        app.PrintableWidthInPixels = r.width;
    } else {
        app.PageHeight = r.pageWidth;
        app.PageWidth = r.pageHeight;
        app.PrintableHeightInPixels = r.width;
        app.PrintableWidthInPixels = r.height;
    }
}

} // namespace

void ApplyOrientationRule(App& app)
{
    ApplyOrientationRuleTo(app, Read(app.PtrSp));
}

void ApplyFallback(App& app)
{
    app.HorizontalResolution = kFallbackResolution;
    app.VerticalResolution = kFallbackResolution;
    if (app.Orientation == 2) {
        app.PrintableWidthInPixels = kFallbackLongSide;
        app.PrintableHeightInPixels = kFallbackShortSide;
    } else {
        app.PrintableWidthInPixels = kFallbackShortSide;
        app.PrintableHeightInPixels = kFallbackLongSide;
    }
}

void ComputePixelsPerMM(App& app)
{
    app.HPixelsPerMM = app.HorizontalResolution / 25.4;
    app.VPixelsPerMM = app.VerticalResolution / 25.4;
}

void SetPrinterAvailableForTests(std::function<bool()> available)
{
    PrinterAvailableOverride() = std::move(available);
}

void SetPageSetupDialogForTests(std::function<bool(QPrinter&)> dialog)
{
    DialogOverride() = std::move(dialog);
}

} // namespace pagesetup

// The page set-up command. A confirmed dialog gives the page values and the
// orientation chosen there. A cancelled dialog, or any failure, keeps the
// orientation in force and gives the 72-dpi values for it: the user who
// backs out of the dialog has changed nothing.
void App::PrinterSetUp()
{
    PrinterExist = false;
    try {
        if (!PtrSp)
            PtrSp = std::make_shared<QPrinter>(QPrinter::HighResolution);
        if (pagesetup::RunPageSetupDialog(*PtrSp)) {
            const pagesetup::Reported r = pagesetup::Read(PtrSp);
            PageTop = r.pageTop;
            PageLeft = r.pageLeft;
            PageHeight = r.pageHeight;
            PageWidth = r.pageWidth;
            HorizontalResolution = r.horizontalResolution;
            VerticalResolution = r.verticalResolution;
            // Straight, whatever the orientation: the dialog already turned them.
            PrintableHeightInPixels = r.height;
            PrintableWidthInPixels = r.width;
            PrinterExist = true;
            Orientation = r.landscape ? 2 : 1;
        } else {
            pagesetup::ApplyFallback(*this);
        }
    } catch (const std::exception&) {
        PrinterExist = false;
        pagesetup::ApplyFallback(*this);
    }
    pagesetup::ComputePixelsPerMM(*this);
}

// The page values for the current orientation, without a dialog. Without a
// configured printer there is no default page to take: the 72-dpi values
// stand in.
void App::DefaultPrinter()
{
    PrinterExist = false;
    try {
        if (!PtrSp) {
            if (!pagesetup::PrinterAvailable())
                throw RuntimeException(QStringLiteral("No printer is configured"));
            PtrSp = std::make_shared<QPrinter>(QPrinter::HighResolution);
        }
        PtrSp->setPageOrientation(Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
        const pagesetup::Reported r = pagesetup::Read(PtrSp);
        PageTop = r.pageTop;
        PageLeft = r.pageLeft;
        HorizontalResolution = r.horizontalResolution;
        VerticalResolution = r.verticalResolution;
        pagesetup::ApplyOrientationRuleTo(*this, r);
        PrinterExist = true;
    } catch (const std::exception&) {
        PrinterExist = false;
        pagesetup::ApplyFallback(*this);
    }
    pagesetup::ComputePixelsPerMM(*this);
}
