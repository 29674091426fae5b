#pragma once
// The customers' external video monitors: up to four displays beside the
// main one, each showing an image full screen, fitted and turned to the
// screen's orientation, with the text stamps of the external video
// preferences over it.
//
// - TQDDevice: the displays, the main one first (at most six).
// - TExternalWindowInfo: what a monitor shows: the image and its texts.
// - TExternalVideoWindow (view 1212, 'vdeo'): one monitor's full-screen window.
// - TExternalVideoWindowServer: the one server that owns the monitor
//   windows and moves each new image along them, or asks which monitor
//   shows it (view 1280).
// - The stamps' geometry: computeExtVideoRects, getDrawBox, drawTextInRect.
// - doPreviewWithExternalVideoGraphic: the drop view's images in the
//   monitors' own chroma-key template.
//
// Ownership: DisplayImage, ShiftImages and PromptAndDisplayImage take the
// record passed in and free it exactly once, whatever they do; SetImage and
// SetImageToMonitor copy it and leave it to the caller. A window copies the
// picture it is given: the caller's offscreen is never taken over.
//
// Main thread only; a monitor redraws at once.

#include "dropview/ExternalVideoPrefs.h"
#include "foundation/WindowBases.h"

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "graphics/QDTypes.h"

class TImageFileObject;

inline constexpr short kExternalVideoWindowID = 1212;
inline constexpr short kMonitorChooserWindowID = 1280;
inline constexpr short kExternalVideoTemplateViews = 1308;
inline constexpr int kMaxQDDevices = 6;
inline constexpr int kMaxExternalMonitors = 4;
// The monitor test's menu command.
inline constexpr long cTestMultipleDevice = 1252;

// ---- Displays --------------------------------------------------------------------------

class TQDDevice {
public:
    // Enumerates the displays (FindAllQDDevices).
    TQDDevice();
    void FindAllQDDevices();
    GDHandle GGetMainDevice() const { return fMainDevice; }
    short GGetTotalDeviceCount() const { return fCount; }
    // Slot i; a negative i counts as 0; null at or above the count.
    GDHandle GGetPreviewDevice(short i) const;

private:
    GDHandle fMainDevice { nullptr };
    GDHandle fDeviceList { nullptr };
    GDHandle fDevices[kMaxQDDevices] {};
    short fCount { 0 };
};

// ---- What a monitor shows ----------------------------------------------------------------

struct TExternalWindowInfo {
    GWorldPtr image { nullptr }; // not owned
    // Indexed by stamp type: [0] empty, [1] date, [2] time, [3] file name,
    // [4] folder name, [5] package name.
    Str255 text[6] {};
};

// A zero-filled record; null when memory is short.
TExternalWindowInfo* NewTExternalWindowInfoPtr();

// ---- Stamp geometry ------------------------------------------------------------------------

// The base rectangle and the bands a stamp may lie in.
struct extVideoRects {
    CRect_AC base;
    CRect_AC top;
    CRect_AC bottom;
    CRect_AC left;
    CRect_AC right;
    CRect_AC longBand; // horizontal, as long as the base is high
};

// Fills the bands of a base of W x H for text of `size` points (the base's
// top-left corner is rects->base's); false without rects.
bool computeExtVideoRects(short width, short height, short size, extVideoRects* rects);
// The band a stamp lies in: horizontal text on the top band with
// alignToTop 1, else the bottom; text reading upward (2) left with
// alignToTop, else right; reading downward (1) right with alignToTop, else left.
CRect_AC getDrawBox(const extVideoRects& rects, const tMonitorStamp* stamp);
// The stamp's text is turned (rotation other than 3).
bool checkIfNeedDrawBox(const tMonitorStamp* stamp);
// One stamp on `port` along the base rectangle `base` (port coordinates):
// its band, the text cut as StampedText says, turned text written in a
// turned copy of the band.
void drawStampInBase(GWorldPtr port, const CRect_AC& base, const tMonitorStamp* stamp, CStr255_AC text);
// What a stamp prints of `text`: a file name (type 3) with hideExtension
// is cut before its last '.', when it has one.
CStr255_AC StampedText(const tMonitorStamp* stamp, const CStr255_AC& text);
// Draws `text` in the stamp's style into `rect` of `world`, keeping the
// current port and colours: -1 without world, -2 without stamp, 0 otherwise
// (an empty text draws nothing).
int drawTextInRect(GWorldPtr world, CRect_AC rect, const CStr255_AC& text, const tMonitorStamp* stamp);

// ---- The monitor window ---------------------------------------------------------------------

class TExternalVideoWindow : public TAlignWindow {
public:
    TExternalVideoWindow() = default;
    TExternalVideoWindow(const TExternalVideoWindow& other);
    TExternalVideoWindow& operator=(const TExternalVideoWindow&) = delete;
    ~TExternalVideoWindow() override;
    TExternalVideoWindow* Clone() const override { return new TExternalVideoWindow(*this); }

    // The monitor keeps the frame the server gave it.
    void DoPostCreate(TDocument* itsDocument) override;
    // The picture fitted to the monitor, then the stamps.
    void Draw(const CLongRect_AC& area) override;

    // Copies `source` fitted (and turned when the orientations differ) into
    // a new draw offscreen, which it answers; null leaves the window blank.
    GWorldPtr SetDrawOffscreen(GWorldPtr source);
    // Takes `world` as it is (the old one is disposed).
    void SetDrawOffscreenNew(GWorldPtr world);
    GWorldPtr GetDrawOffscreen() const { return fDrawOffscreen; }
    // Lets go of the draw offscreen without disposing it (a slide-show page
    // that owns it moved on to another window).
    void ReleaseDrawOffscreen() { fDrawOffscreen = nullptr; }
    // Copies the record; null is ignored.
    void SetDrawInfo(const TExternalWindowInfo* info);
    const TExternalWindowInfo& GetDrawInfo() const { return fDrawInfo; }
    void SetWindowRect(const Rect& rect) { fWindowRect = rect; }
    Rect GetWindowRect() const { return fWindowRect; }
    void SetDoMatchOrientation(bool match) { fMatchOrientation = match; }
    bool GetDoMatchOrientation() const { return fMatchOrientation; }
    void SetOrientationRotation(UInt8 rotation) { fOrientationRotation = rotation; }
    UInt8 GetOrientationRotation() const { return fOrientationRotation; }
    void SetShowServerImage(bool show) { fShowServerImage = show; }
    bool GetShowServerImage() const { return fShowServerImage; }

    // The frame becomes the display's rectangle; the window is redrawn.
    void AdjustWindowRect();
    // Redraws `rect` (the whole window for null) at once.
    void DoInvalidateRect(const Rect* rect);
    // The stamps of `prefs` over the picture placed by `bounds`.
    void DrawString(const CRect_AC& bounds, const tExternalVideoPrefStruct* prefs);
    void DrawStamp(const tMonitorStamp* stamp, const CRect_AC& bounds, CStr255_AC text);

    // Removes and frees the slide show's view 'ssvw' and shows the server's
    // image again.
    void TakeBackFromSlideShow();

private:
    // The window's extent as a rectangle.
    CRect_AC ExtentRect() const;

    GWorldPtr fDrawOffscreen { nullptr }; // owned
    Rect fWindowRect { 0, 0, 0, 0 };
    bool fMatchOrientation { true };
    UInt8 fOrientationRotation { 2 };
    TExternalWindowInfo fDrawInfo;
    bool fShowServerImage { false };
};

// The chooser of view 1280: any button ends it with its identifier.
class TMonitorChooserWindow : public TWindow {
public:
    TMonitorChooserWindow() = default;
    TMonitorChooserWindow(const TMonitorChooserWindow&) = default;
    TMonitorChooserWindow* Clone() const override { return new TMonitorChooserWindow(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// ---- The server ------------------------------------------------------------------------------

class TExternalVideoWindowServer {
public:
    // Enumerates the displays, reads the preferences and becomes the global.
    TExternalVideoWindowServer();
    ~TExternalVideoWindowServer();
    TExternalVideoWindowServer(const TExternalVideoWindowServer&) = delete;
    TExternalVideoWindowServer& operator=(const TExternalVideoWindowServer&) = delete;

    // Opens the monitor windows once (with the use switch on).
    void DoInit();
    // Shows a new image; takes the record.
    short DisplayImage(TExternalWindowInfo* info);
    // Every monitor takes its right neighbour's picture; the last is blank.
    short ClearImage();
    // Shows the record on monitor m (1-based; above the count: the last).
    short SetImageToMonitor(const TExternalWindowInfo* info, short monitor);
    short SetImage(TExternalVideoWindow* window, const TExternalWindowInfo* info);
    // Take the record.
    short ShiftImages(TExternalWindowInfo* info);
    short PromptAndDisplayImage(TExternalWindowInfo* info);
    short ShiftImagesLeft(const TExternalWindowInfo* info);
    short ShiftImagesRight(const TExternalWindowInfo* info);

    short GetNumberOfExternalDevices() const { return fNumberOfMonitors; }
    short GetShiftImagesDirection() const { return fShiftDirection; }
    bool GetDoUseExternalWindows() const { return fUseExternalWindows; }
    void SetDoUseExternalWindows(bool use) { fUseExternalWindows = use; }
    void ReadPreferences();
    // Slot 0 belongs to the main display, 1-4 to the monitors.
    TExternalVideoWindow* GetWindow(short slot) const;
    const TQDDevice& GetDevices() const { return fDevices; }

private:
    void TakeNewImage(TExternalVideoWindow* window, const TExternalWindowInfo* info);
    void TakeNeighbour(TExternalVideoWindow* window, TExternalVideoWindow* from);

    TExternalVideoWindow* fWindows[kMaxExternalMonitors + 1] {};
    TQDDevice fDevices;
    short fNumberOfMonitors { 0 };
    short fShiftDirection { 1 };
    bool fUseExternalWindows { false };
    bool fMatchOrientation { true };
    UInt8 fRotationMode { 2 };
};

TExternalVideoWindowServer* getTExternalVideoWindowServer();
void setTExternalVideoWindowServer(TExternalVideoWindowServer* server);
// The server exists, its preference is on and it has a monitor.
bool useExternalVideoMonitors();

// The record for `picture` with the sitting's date, time and folder, the
// image's file and folder names and the package name; null for a null
// picture. The picture is not owned by the record.
TExternalWindowInfo* CreateDisplayImageInfo(GWorldPtr picture, TImageFileObject* image);

// The stamp texts of a picture of `image` (may be null): the sitting's date,
// time and folder (the image's folder when there is an image), the image's
// file name and the current package.
void FillStampTexts(Str255 (&text)[6], TImageFileObject* image);

// The sitting's date, time and folder name come from the application.
using SittingFolderStrings = void (*)(CStr31_AC& date, CStr31_AC& time, CStr255_AC& folderName);
void setSittingFolderStringsSource(SittingFolderStrings source);

// The current drop-view images in "TemplateLS" (orientation 1) or
// "TemplatePRT" of "externalDisplayTemplate" in the chroma-key templates
// folder; a new offscreen the caller owns, or null.
GWorldPtr doPreviewWithExternalVideoGraphic(short orientation);

// Shows "Total Number of Monitors: %i".
void TestMulipleDevice();

void RegisterExternalVideoWindowClasses();
// Connects the monitors to the layers below (capture, print, preview).
void ConnectExternalVideoMonitors();
