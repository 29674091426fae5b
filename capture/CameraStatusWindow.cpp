/*
 * Shows the state of image capture as a coloured text with an icon, and passes the grab button on
 * to the camera. Open registers the window with the input handler's file list as a dependent, and
 * changes then arrive in DoUpdate. That picks the handler's own status, a fixed text from the
 * table, or the renaming of a saved picture. Both kinds of status are put on display by
 * ShowStatus.
 */
#include "capture/CameraStatusWindow.h"

#include "foundation/FreeScreenArea.h"

#include "prefs/InputPrefs.h"
#include "capture/TCameraHandler.h"

#include "sittings/CurrentCameraHandler.h"
#include "prefs/Advanced2Prefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Events.h"

#include <cstdio>

namespace {

constexpr IDType kStatusTextID = MakeOSType("stat");
constexpr IDType kStatusIconID = MakeOSType("icn1");
constexpr IDType kGrabButtonID = MakeOSType("grab");

constexpr RGBColor kRed { 0xFFFF, 0, 0 };
constexpr RGBColor kBlack { 0, 0, 0 };

// DoUpdate takes the first row with the change code, so a second row with the same code would not
// be reached. Codes that showsHandlerStatus accepts are tested earlier and would have no effect
// here.
struct FixedStatus {
    long change;
    bool red;
    short icon;
    const char* text; // UTF-8
};

// What the capture side reports, shown as it comes.
constexpr FixedStatus kFixedStatuses[] = {
    { 1323, true, kCameraBusyIcon, "Acquiring Image From Camera…" },
    { 1329, true, kCameraBusyIcon, "Re-Try Data Transfer…" },
    { 1332, true, kCameraBusyIcon, "New file detected…" },
    { 1337, false, kCameraBusyIcon, "Synchronizing…" },
    { 1345, false, kCameraReadyIcon, "PC-Card was unmounted…" },
    { 1356, true, kCameraBusyIcon, "CAMERA DISCONNECTED!" },
    { 1357, true, kCameraBusyIcon, "CAMERA IS UPDATING IMAGE FILE…" },
    { 1377, true, kCameraBusyIcon, "CAMERA STATUS UNKNOWN…" },
    { 1601, true, kCameraReadyIcon, "WAITING for System To START..." },
    { 1602, true, kCameraBusyIcon, "SCAN YOUR BARCODE..." },
    { 1603, true, kCameraBusyIcon, "Waiting to Grab Image1..." },
    { 1604, true, kCameraBusyIcon, "Waiting to Grab Image2..." },
    { 1605, true, kCameraBusyIcon, "WAITING for System To Release..." },
    { 1606, true, kCameraBusyIcon, "ERROR: cAccessIOStateForceQuit..." },
    { 1607, true, kCameraBusyIcon, "ERROR: cAccessIOStateHasERROR..." },
};

// The changes after which the input handler's own status is shown again.
bool showsHandlerStatus(long change)
{
    return change == 1320 || change == 1328 || change == 1330 || change == 1340;
}

// The tethered cameras have a grab button: Kodak, Nikon, Canon.
bool hasGrabButton(short input)
{
    return input == 7 || input == 17 || input == 18;
}

} // namespace

const char* const ClassName_TCameraStatusWindow = "TCameraStatusWindow";

TView* _DefaultConstructor_TCameraStatusWindow()
{
    return new TCameraStatusWindow;
}

TCameraStatusWindow::TCameraStatusWindow()
    : TWindow(WindowKind::floating)
{
}

// fStatusText and fRegistered are left out: one points into the other window, and the other tells
// of that window's registration. DoPostCreate sets both.
TCameraStatusWindow::TCameraStatusWindow(const TCameraStatusWindow& other)
    : TWindow(other)
    , fLastChange(other.fLastChange)
{
}

TCameraStatusWindow::~TCameraStatusWindow() = default;

void TCameraStatusWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    // Null when the view is missing; ShowStatus then sets the icon alone. It has to be found
    // before ShowHandlerStatus runs below, or the first text would not appear.
    fStatusText = dynamic_cast<TStaticText*>(FindSubView(kStatusTextID));
    if (TView* grab = FindSubView(kGrabButtonID))
        grab->Show(hasGrabButton(getMyInputPrefs()->input), false);
    ShowHandlerStatus();
    if (getMyAdvanced2Prefs()->doNewStuff) {
        char title[64];
        std::snprintf(title, sizeof title, "sitting status window #%d", int(getMyAdvanced2Prefs()->computerStation));
        SetTitle(CStr255_AC(title));
    }
    fRegistered = false;
}

void TCameraStatusWindow::Open()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    // The flag keeps a window that is opened again from being added to the list twice. With no
    // handler or list yet it stays false, and the next Open tries again.
    if (!fRegistered && handler && handler->GetFileList()) {
        handler->GetFileList()->AddDependent(this);
        fRegistered = true;
    }
    ShowHandlerStatus();
    // Not over the thumbnails or the other floating windows' controls.
    SetFrame(FrameClearOfFloatingWindows(*this), false);
    TWindow::Open();
}

void TCameraStatusWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (auto* view = dynamic_cast<TView*>(source); view && view->GetIdentifier() == kGrabButtonID) {
        // The event ends here even without a camera handler, so the base class does not see the
        // grab button.
        if (TCameraHandler* camera = getCurrentCameraHandler())
            camera->GrabImage();
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void TCameraStatusWindow::ShowStatus(bool red, short icon, const CStr255_AC& text)
{
    if (fStatusText)
        fStatusText->SetTextColor(red ? kRed : kBlack, false);
    if (auto* view = dynamic_cast<TIcon*>(FindSubView(kStatusIconID)))
        view->SetIconID(icon, true);
    if (fStatusText)
        fStatusText->SetText(text, true);
}

// The text is black in any state, as the handler gives an icon and a text but no colour. Without a
// handler the window keeps what it shows.
void TCameraStatusWindow::ShowHandlerStatus()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;
    CStr255_AC text;
    const short icon = handler->GetIconAndStatusText(text);
    ShowStatus(false, icon, text);
}

void TCameraStatusWindow::DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                                   CDependencySpace_AC* dependencySpace)
{
    fLastChange = changeCode;
    if (showsHandlerStatus(changeCode)) {
        ShowHandlerStatus();
        return;
    }
    // Change 1356, for example, finds its row and shows "CAMERA DISCONNECTED!" in red with the
    // busy icon. A change handled here is not passed on to TWindow::DoUpdate.
    for (const FixedStatus& status : kFixedStatuses) {
        if (status.change == changeCode) {
            ShowStatus(status.red, status.icon, CStr255_AC::FromUtf8(status.text));
            return;
        }
    }
    if (changeCode == kCapturedImageSaved) {
        // The cast is unchecked, so a sender of this change must pass a TImageFileObject or null.
        // Null stands for the last picture of the list: positions count from one, so with three
        // pictures number 3 is taken. With an empty list nothing is renamed.
        auto* image = static_cast<TImageFileObject*>(changeData);
        if (!image) {
            TVORLFileHandler* handler = getCurrentInputHandler();
            TImageFileList* list = handler ? handler->GetFileList() : nullptr;
            image = list && list->GetSize() > 0 ? list->GetImage(list->GetSize()) : nullptr;
        }
        if (image)
            image->RenameFileWithprefix();
        return;
    }
    TWindow::DoUpdate(changeCode, changedObject, changeData, dependencySpace);
}
