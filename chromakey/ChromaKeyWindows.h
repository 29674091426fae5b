#pragma once
// The windows that hold a chroma-key view (ChromaKeyView.h) and their entry
// points:
//
// - TestChromaKey: the stand-alone test window (view resource 2120), in
//   which the operator loads any foreground and background and keys them.
// - TestChromaKey2: the zoomed editing window of a drop node (view 2122,
//   the view 'tool'), filling its screen. It keys scaled copies of the
//   node's images with a manager of its own, loaded with the node's key;
//   only OK hands the edited key back to the node's manager (and offers it
//   as the default key), Cancel leaves the node as it was.
//
// Both windows hide the visible floating windows while they are open and
// show them again when they close. Main thread only.

#include "base/Geometry.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "framework/Window.h"
#include "graphics/QDTypes.h"

#include <memory>

class TShellKeyMgr2;
class THiddenFloatingWindows;

inline constexpr short kChromaKeyTestWindowView = 2120;
inline constexpr short kChromaKeyZoomWindowView = 2122;

class TChromaKeyWindow : public TWindow {
public:
    // Hides the visible floating windows.
    TChromaKeyWindow();
    // A copy hides nothing and has nothing to show again.
    TChromaKeyWindow(const TChromaKeyWindow& other);
    // Shows the hidden floating windows again; when accepted the node's
    // manager takes the edited key, re-keys and the node redraws, and the
    // key is offered as the default; the open colour tuning and chroma-key
    // tool windows close.
    ~TChromaKeyWindow() override;
    TChromaKeyWindow* Clone() const override { return new TChromaKeyWindow(*this); }

    // The node the window edits for (the zoomed editing window).
    void SetVariables(TShellKeyMgr2* nodeManager, TView* nodeView);

    // 'oka1' accepts and closes, 'canc' closes.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The window enables no menu command of its own.
    void DoSetupMenus() override { }

    bool IsAccepted() const { return fAccepted; }

private:
    bool fAccepted { false };
    TShellKeyMgr2* fNodeManager { nullptr };
    TView* fNodeView { nullptr };
    std::unique_ptr<THiddenFloatingWindows> fHiddenFloaters;
};

// The matte defocus settings dialog (view 2148): ended by any of its
// buttons, answering the button's identifier.
class TDefocusSettingsDialog : public TWindow {
public:
    TDefocusSettingsDialog()
        : TWindow(WindowKind::modal)
    {
    }
    TDefocusSettingsDialog(const TDefocusSettingsDialog&) = default;
    TDefocusSettingsDialog* Clone() const override { return new TDefocusSettingsDialog(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// Opens the test window.
void TestChromaKey();

// Opens the zoomed editing window on `fullForeground` (taken over: disposed
// here) and `background` (the caller's), with the key of `nodeManager`, in
// `operationMode`.
void TestChromaKey2(GWorldPtr fullForeground, GWorldPtr background, TShellKeyMgr2* nodeManager, TView* node,
                    short operationMode);

// Asks for an image file and reads it whole. 0 when a file was chosen: when
// it could be read, the old `image` is disposed of, `image` is the new world
// and `imageFile` the file; when it could not, `image` and `imageFile` stay as they
// were. A cancelled dialog answers its non-zero status and changes nothing.
short PromptAndLoadImage(GWorldPtr& image, FSSpec& imageFile);

// Hides the visible floating windows but the external video monitors and
// the slide shows ('vdeo', 'slwd', 'show'); the caller shows them again
// (ShowAgain) when its modal editor is done.
std::unique_ptr<THiddenFloatingWindows> getAndHideAllFloatWindows();

// A new 32-bit world of width x height holding `part` of `source` scaled
// into it; null when no world can be made.
GWorldPtr NewScaledGWorld(GWorldPtr source, const Rect& part, short width, short height);

void RegisterChromaKeyWindowClasses();
