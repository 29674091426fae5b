#pragma once
// The burned-CD window (view resource 1390, identifier 'bcdw'): the
// disc-burning companion's result with a picture of the CD's first image.
// Its buttons close it ('done', 'abrt') or close it and start the burner
// again on the staging folder ('trya', 'burn'). Main thread only.

#include "framework/Window.h"

inline constexpr short kBurnedCDWindowID = 1390;

// The burner's results (the script commands of its events).
inline constexpr long kCDBurnReady = 1801;
inline constexpr long kCDBurnFailed = 1802;
inline constexpr long kCDNotBlank = 1803;
inline constexpr long kCDBurnInProgress = 1804;
inline constexpr long kCDInsertBlank = 1805;
inline constexpr long kCDBurnerQuit = 1806;
inline constexpr long kCDBurnDeclined = 1807;
inline constexpr long kCDBurnerNotFound = 1808;

// Shows the result `resultCode` in the burned-CD window (the open one, else
// a new one): the buttons laid out for success or for an error, the text of
// the code (any other code leaves the text), and a copy of the CD picture.
// 1801 also counts one finished CD for the current canvas.
void showCDImageThatWasBurned(long resultCode);

class TShowBurnedImageWindow : public TFloatWindow {
public:
    TShowBurnedImageWindow() = default;
    TShowBurnedImageWindow(const TShowBurnedImageWindow&) = default;
    TShowBurnedImageWindow* Clone() const override { return new TShowBurnedImageWindow(*this); }

    // 'abrt', 'burn', 'done' and 'trya' (as event numbers, or the press of
    // a button with that identifier) hide the window and post its close;
    // 'burn' and 'trya' then start the burner again.
    void DoEvent(EventNumber number, TEventHandler* source, TEvent* event) override;
};

void RegisterBurnedCDWindowClasses();
