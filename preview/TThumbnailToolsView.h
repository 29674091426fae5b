#pragma once
// The tools beside the thumbnail strip (view 'tntl' of the thumbnail window,
// view resource 1201): six buttons in two columns ('frst', 'prev', 'jump' on
// the left, 'last', 'next', 'adfl' on the right), 'up  ' and 'down' for the
// strip of several rows, and the popups 'pop1' to 'pop4' that a press held on
// 'frst', 'last' or 'adfl' poses (TPopupCommand). The add-files button and
// its popups add images: during a sitting by DoStartSittingChoice, otherwise
// by DoPreviewImagesChoice.
//
// - TJumpToWindow (view resource 1022): finds an image by position ('indx'),
//   special number ('numb') or name ('name'), chosen in the cluster 'clus'
//   ('noty', 'spty', 'naty'); the last entries stay in the find record.
// - MyTimerObject: with the automatic-print switch of the advanced
//   preferences, the tool view keeps a repeating timer that looks for new
//   images in the entertainment mode (4) and prints the chosen package for
//   them in the background (repeatAction).
//
// Main thread only (the timer fires on the interface thread too).

#include "framework/View.h"
#include "framework/Window.h"

#include "base/Geometry.h"

#include <memory>

class NSTimer;
class TN_UPThumbNailView;

inline constexpr IDType kThumbnailToolsViewID = MakeOSType("tntl");
inline constexpr short kJumpToWindowResource = 1022;
// The add-images menu of 'pop3'; item 5 repeats the sitting's start.
inline constexpr short kAddImagesMenu = 2032;
inline constexpr short kRepeatStartItem = 5;
// "Remove the images of the list first?": item 2 keeps them.
inline constexpr short kRemoveBeforeAddingAlert = 1032;
// The preview window's new-customer command.
inline constexpr long kNewCustomerCommand = 1197;

class TThumbnailToolsView : public TView {
public:
    TThumbnailToolsView() = default;
    // A copy runs no timer of its own.
    TThumbnailToolsView(const TThumbnailToolsView& other);
    // Closing the view (its window going) ends the timer it started.
    ~TThumbnailToolsView() override;
    TThumbnailToolsView* Clone() const override { return new TThumbnailToolsView(*this); }

    // Ignores everything while the progress indicator shows; answers the
    // buttons and the choices of the popups.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Starts the automatic-print timer when it is switched on, titles 'jump',
    // 'up  ' and 'down', and names item 5 of menu 2032 for the sitting.
    void DoPostCreate(TDocument* itsDocument) override;
    // Ends the automatic-print timer when this view started it.
    void Close();
    // The frame, then the buttons laid out for it.
    void SetFrame(const CLongRect_AC& frame, bool redraw) override;

    // The one layout rule of the six buttons: three rows in a frame at most
    // 200 high, 3 pixels apart; the left column at 3, the right column 4
    // right of 'sep2'; as wide as 'sep1' stands from the left less 6.
    void CalculateButtonLocations(const CLongRect_AC& frame);
    // 1 another folder or chosen files, 2 the select-image window, 3 repeat
    // the sitting's start, 4 a memory-card sitting; any other nothing.
    void DoStartSittingChoice(short choice);
    // 1 another folder, 2 a folder with its sub-folders, 3 the select-image
    // window, 4 the current folder again; the list may be emptied first.
    void DoPreviewImagesChoice(short choice);
    // The jump-to dialog, then the strip jumps to the image found.
    void JumpToImage();

private:
    void RepeatStartSitting();
    TN_UPThumbNailView* GetStrip() const;

    bool fStartedTimer { false };
};

class TJumpToWindow : public TWindow {
public:
    TJumpToWindow() = default;
    TJumpToWindow(const TJumpToWindow&) = default;
    ~TJumpToWindow() override = default;
    TJumpToWindow* Clone() const override { return new TJumpToWindow(*this); }

    // A radio turned on shows its field only and makes it the target; the
    // window becoming the target makes the stored kind's field the target.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The automatic-print timer: one repeating platform timer whose every firing
// runs repeatAction.
class MyTimerObject {
public:
    MyTimerObject() = default;
    ~MyTimerObject();
    MyTimerObject(const MyTimerObject&) = delete;
    MyTimerObject& operator=(const MyTimerObject&) = delete;

    // First firing `seconds` from now, then every `seconds`.
    void setupTimerAndFire(long seconds);
    void timerFireMethod(NSTimer* timer);
    // Stops the timer and frees the object (gTimerObject forgets it).
    void endTimer();

    NSTimer* fTimer { nullptr };
};

// The one timer object, while the tool view runs it.
extern MyTimerObject* gTimerObject;

// One step of the timer: in mode 4 the current folder is read again, and
// when that brought images and the preview window is open, the package of
// the advanced preferences is printed in the background.
void repeatAction();

// What the tools ask of the application layer; the application gives them
// at start-up (its layer connections). A missing one is logged and skipped.
struct ThumbnailToolsServices {
    void (*newPCCardSitting)(short choice) { nullptr };
    void (*startDirectConnectWithoutCard)() { nullptr };
    void (*deletePCCardAndUnmount)() { nullptr };
    // Prints a package from the open preview window; by default that
    // window's PrintPackage.
    short (*printPackage)(short package, bool background, bool preview, bool priority) { nullptr };
};
void setThumbnailToolsServices(const ThumbnailToolsServices& services);
const ThumbnailToolsServices& getThumbnailToolsServices();

// Registers the tool view and the jump-to window for the view resources.
void RegisterThumbnailToolsClasses();
