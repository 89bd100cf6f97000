#pragma once
// The page set-up values of the application object (paper, printable area,
// resolution, orientation). App::PrinterSetUp and App::DefaultPrinter fill
// them; the rules below are shared with the preferences command, which derives
// the values again when the orientation changes.

#include <functional>

class App;
class QPrinter;

namespace pagesetup {

// Printable area of the 72-dpi stand-in values, in pixels.
constexpr int kFallbackResolution = 72;
constexpr int kFallbackLongSide = 783;
constexpr int kFallbackShortSide = 559;

// Takes the paper size and the printable area from the page set-up
// app.PtrSp for app.Orientation: as reported for portrait (1), crosswise for
// any other orientation. Raises when app.PtrSp is missing.
void ApplyOrientationRule(App& app);

// The 72-dpi values used when no page set-up can be had: landscape
// (Orientation 2) 783 wide and 559 high, anything else 559 wide and 783 high.
// Orientation and the four paper values are left as they are.
void ApplyFallback(App& app);

// HPixelsPerMM and VPixelsPerMM from the two resolutions (dots per inch).
void ComputePixelsPerMM(App& app);

// Test seams. An empty function puts the real behaviour back.
// Whether a printer is configured on this machine (real: the system's
// printer list is not empty).
void SetPrinterAvailableForTests(std::function<bool()> available);
// Shows the page set-up dialog for printer and answers true when the user
// confirms it (real: a modal QPageSetupDialog without a parent window).
void SetPageSetupDialogForTests(std::function<bool(QPrinter& printer)> dialog);

} // namespace pagesetup
