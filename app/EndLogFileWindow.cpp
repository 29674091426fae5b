/*
 * Shows a modal window with the path of a log file and offers a menu of that path. The show
 * function builds the window from its template, lends it a file object, fills in the path text and
 * runs it; button hits and title clicks then arrive through the event methods. The window class
 * has to be registered first, so that the template can yield this type.
 */
#include "app/EndLogFileWindow.h"

#include "foundation/WindowPathMenu.h"
#include "prefs/PanelControls.h"

#include "base/MacException_AC.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "framework/Events.h"
#include "framework/TitleStrip.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <memory>
#include <string>

TEndLogFileWindow::TEndLogFileWindow()
    : TWindow(WindowKind::plain)
{
    SetWindowTitleStrip(this, true);
}

TEndLogFileWindow::TEndLogFileWindow(const TEndLogFileWindow& other)
    : TWindow(other)
    , fLogFile(other.fLogFile)
{
    // A clone is a window of its own, so the title strip is switched on for it again. The log file
    // pointer is only shared.
    SetWindowTitleStrip(this, true);
}

void TEndLogFileWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    (void)event;
    if (eventNumber != mButtonHit)
        return;
    const auto* view = dynamic_cast<TView*>(source);
    if (!view)
        return;
    const IDType id = view->GetIdentifier();
    // The menu comes first, while the window is still up, and 'reve' then also meets the next test
    // and ends the modal run.
    if (id == MakeOSType("reve"))
        HandlePathSelect(nullptr);
    if (id == MakeOSType("done") || id == MakeOSType("reve"))
        Dismiss(id);
    // Any other source is ignored.
}

bool TEndLogFileWindow::HandlePathSelect(TToolboxEvent* event)
{
    (void)event;
    if (!fLogFile)
        return false;
    std::string path;
    if (fLogFile->GetFileSpec().GetPOSIXPath(path) != noErr)
        return false;
    ShowWindowPathMenu(path, false);
    return true;
}

OSStatus TEndLogFileWindow::HandleWindowEvent(void* call, TWindowEvent& event)
{
    if (event.kind == kEventWindowPathSelect) {
        HandlePathSelect(event.event);
        // Counts as handled even when the menu could not be shown, so the base class does not see
        // this event.
        return noErr;
    }
    return TWindow::HandleWindowEvent(call, event);
}

void ShowEndLogFileWindow(const FSSpec& logFile)
{
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kEndLogFileViewResource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("ShowEndLogFileWindow: window %d could not be made (%d)", kEndLogFileViewResource,
              static_cast<int>(e.GetError()));
        return;
    }
    auto* endLog = dynamic_cast<TEndLogFileWindow*>(window);
    // The cast gives null both for a missing window and for one of another class, and only the
    // latter has to be closed.
    if (!endLog) {
        if (window)
            window->Close();
        return;
    }
    // Lives in this function while the window keeps just a pointer to it. That holds because the
    // modal run and the closing are both over before the function returns.
    TFile file;
    if (file.Specify(logFile) != noErr) {
        endLog->Close();
        return;
    }
    endLog->SetLogFile(&file);
    // The station's own path of the log, as the operator knows it.
    std::string path;
    FSSpecToPath(logFile, path);
    SetPanelText(endLog, MakeOSType("path"), CStr255_AC::FromUtf8(path));
    endLog->PoseModally();
    endLog->Close();
}

void RegisterEndLogFileWindowClasses()
{
    RegisterViewClass<TEndLogFileWindow>("TEndLogFileWindow");
}
