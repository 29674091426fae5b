/*
 * Routes numbered Apple events from companion programs to the windows and handlers they concern,
 * and opens files handed to the application. DoScriptCommand chooses by number: barcode and disc
 * results go to DoHandleDoScriptCommandFromBarcodeApp, 1800 goes on to TranslateMessage, and
 * unknown numbers go to the inherited method. Barcode answers leave their outcome in
 * gBarcodeAppDone and gAbortOperation. OpenOld picks the template editor or the preview by the
 * active window and the type of the first file.
 */
#include "app/AppleEventDispatch.h"

#include "foundation/CompanionApps.h"
#include "foundation/CurrentInputHandler.h"
#include "app/Vorl2000Application.h"
#include "app/TillCommands.h"
#include "editor/EditorEntry.h"
#include "layout/TLayoutView.h"
#include "preview/TPreviewImageWindow.h"
#include "print/BurnedCDWindow.h"

#include "foundation/Kwelta_SecureSettings.h"
#include "foundation/Messages.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CList_AC.h"
#include "files/TFile.h"
#include "framework/Window.h"
#include "system/AppleEvents.h"
#include "system/Log.h"

namespace {

constexpr CommandNumber cForceQuit = 8888;

bool isOpen(const char (&id)[5])
{
    return FindWindowWithIdentifier(MakeOSType(id)) != nullptr;
}

} // namespace

// Relies on the window list running from front to back: the first window that is shown and not
// floating wins.
TWindow* GetFrontAppWindow()
{
    for (TWindow* window : GetWindowList()) {
        if (window->IsShown() && !window->IsFloating())
            return window;
    }
    return nullptr;
}

bool DoHandleDoScriptCommandFromBarcodeApp(long number, TAppleEvent* event)
{
    // Tested before the event is looked at, so a number outside the range has no side effects.
    if (number < 1801 || number > 1809)
        return false;
    // A missing event counts as a disc result as well. Only events of class 'barc' go on to the
    // answers below.
    if (!event || event->GetEventClass() != MakeOSType("barc")) {
        // The disc burner's results: the bus takes its events only from the
        // connection that owns the burner's name (scripting.json).
        showCDImageThatWasBurned(number);
        return true;
    }
    MyBringApplicationToFront(MakeOSType("ZARe"), MakeOSType("APPL"));
    // Any barcode answer, even an unknown one, closes the waiting window if it is open, before a
    // message can appear.
    if (TWindow* wait = FindWindowWithIdentifier(MakeOSType("bcwd")))
        wait->Dismiss(MakeOSType("but1"));
    const OSType id = event->GetEventID();
    switch (id) {
    case MakeOSType("ok01"):
        // Has to arrive before 'qend' for the end of the barcode program to count as expected.
        gBarcodeAppDone = true;
        break;
    case MakeOSType("ok02"):
        DisplayNormalMessage("Erasing PC-Card Photos and Data In Barcode Unit Were Successful!");
        break;
    case MakeOSType("qend"): {
        TVORLFileHandler* handler = getCurrentInputHandler();
        // The message appears only when the program ended without an 'ok01' during a sitting
        // start. gAbortOperation is set below in either case.
        if (!gBarcodeAppDone && handler && handler->IsStartSitting())
            DisplayNormalMessage("The Barcode Matching Has Unexpectedly Quit???\rPlease Retry the Start Sitting Process "
                                 "Again.\r\rIf Still Not Successful - Please contact tech support??");
        gAbortOperation = true;
        break;
    }
    // 'err0', 'err1', 'err3' and 'abrt' all set gAbortOperation and send 'quit'. 'err2' only shows
    // its message, so the operation is not aborted by it.
    case MakeOSType("err0"):
        DisplayNormalMessage("Unable to Find Your Physical Barcode Device???\rPlease Retry the Start Sitting Process "
                             "Again.\r\rIf Still Not Successful - Please contact tech support??");
        gAbortOperation = true;
        mySendDummyEvent(MakeOSType("quit"));
        break;
    case MakeOSType("err1"):
        gAbortOperation = true;
        DisplayNormalMessage("Unable to Match Barcode IDs with PC-Card Images???\rPlease Retry the Start Sitting Process Again.");
        mySendDummyEvent(MakeOSType("quit"));
        break;
    case MakeOSType("err2"):
        DisplayNormalMessage("Problem with Deleting Data in Barcode Device - You NEED to Delete Data Manually From the Device!!!");
        break;
    case MakeOSType("err3"):
        DisplayNormalMessage("Folder Path is empty or contains bad characters???\rPlease Check Your Vorl-X Folder "
                             "Paths.\r\rIf Still Not Successful, please call for tech support.");
        gAbortOperation = true;
        mySendDummyEvent(MakeOSType("quit"));
        break;
    case MakeOSType("abrt"):
        gAbortOperation = true;
        DisplayNormalMessage("Barcode Process Aborted by User;\rPlease Retry the Start Sitting Process Again.");
        mySendDummyEvent(MakeOSType("quit"));
        break;
    default:
        // An unknown answer is shown to the operator as its four-character code.
        DisplayNormalMessage(OSTypeToText(id).c_str());
        break;
    }
    return true;
}

void TVorl2000Application::DoScriptCommand(long number, TAppleEvent* event, TAppleEvent* reply)
{
    // The event may be null; its class then counts as 0, which matches none of the classes tested
    // below.
    const OSType eventClass = event ? event->GetEventClass() : 0;
    switch (number) {
    case 44: {
        // With one of these two windows open the quit request is dropped: the application only
        // comes to the front and neither quit command is sent.
        if (isOpen("prfW") || isOpen("plWd")) {
            MyBringApplicationToFront(MakeOSType("ZARe"), MakeOSType("APPL"));
            NSLog("trying to quit with pref window open...");
            return;
        }
        NSLog("cAEQuit");
        TWindow* front = GetFrontAppWindow();
        // With the main window or 'utlw' in front, the ordinary quit command is skipped. With
        // another window in front, or none, cQuit is handled first; cForceQuit follows in all
        // these cases.
        if (fMainWindow && front == fMainWindow)
            NSLog("fMainWindow is in front = okay to issue cForceQuit");
        else if (front && front->GetIdentifier() == MakeOSType("utlw"))
            NSLog("utilWindow is in Front = okay to issue cForceQuit");
        else
            HandleMenuCommand(cQuit);
        HandleMenuCommand(cForceQuit);
        return;
    }
    case 1800:
        // The spooler changed the class-wide settings store: read it anew.
        if (Kwelta_SecureSettings::isInternalDataStoreLoaded())
            Kwelta_SecureSettings::freeInstance();
        // Runs after the old settings instance is freed, and also when none was loaded.
        TranslateMessage(number, event);
        return;
    case 1801:
    case 1802:
    case 1803:
    case 1804:
    case 1805:
    case 1806:
    case 1807:
    case 1808:
    case 1809:
        // The result can be ignored, as it is true for each of these nine numbers.
        DoHandleDoScriptCommandFromBarcodeApp(number, event);
        return;
    case 1900:
        // Events of another class with this number are ignored without a message.
        if (eventClass == MakeOSType("cmra"))
            DisplayNormalMessage("Got Message from CameraApp");
        return;
    case 2000:
        DoHandleDoScriptCommandFromTillwoApp(number, event, reply);
        return;
    case 3000:
        // The colour change is announced through the file list of the current input handler, and
        // only while the preview window is open; without a handler or a list nothing happens.
        if (isOpen("prev")) {
            if (TVORLFileHandler* handler = getCurrentInputHandler(); handler && handler->GetFileList())
                handler->GetFileList()->Changed(kCurrentColorValuesChanged, nullptr);
        }
        return;
    case 2101: {
        // A companion names an image of the sitting: the preview window shows it.
        std::string name;
        TPreviewImageWindow* preview = GetPreviewImageWindow();
        // The name is used only if the preview window exists and the direct parameter can be read
        // as text. Otherwise the event goes to the inherited method, unlike 2100 below, which then
        // does nothing.
        if (preview && event && event->HasParameter(MakeOSType("----"))
            && event->GetTextParameter(MakeOSType("----"), name) == noErr) {
            preview->FindImageAndLoad(CStr255_AC::FromUtf8(name));
            return;
        }
        TApplication::DoScriptCommand(number, event, reply);
        return;
    }
    case 2100: {
        // A companion names the next customer of the school sitting.
        std::string id;
        TPreviewImageWindow* preview = GetPreviewImageWindow();
        if (preview && event && event->HasParameter(MakeOSType("----"))
            && event->GetTextParameter(MakeOSType("----"), id) == noErr)
            preview->NewSchoolPhotographySitting(CStr255_AC::FromUtf8(id));
        return;
    }
    default:
        TApplication::DoScriptCommand(number, event, reply);
        return;
    }
}

void TVorl2000Application::TranslateMessage(long number, TAppleEvent* event)
{
    // 1800 is the only number accepted here; for others the operator sees a message.
    if (number != 1800) {
        DisplayNormalMessage("Unknown Apple Event Message");
        return;
    }
    // Both parameters are optional and read only to be checked.
    std::string text;
    std::vector<std::string> files;
    if (event) {
        event->GetTextParameter(MakeOSType("TEXT"), text);
        event->GetFileListParameter(MakeOSType("fss "), files);
    }
    // The preview window shows no print count that the spooler's counts
    // would change: nothing there to update.
}

// Returns false on every path, so the result does not tell whether anything was opened.
bool TVorl2000Application::OpenOld(long, CList_AC* files)
{
    // Also guards the access to the first file below, which needs a list that is not empty.
    if (!fMainWindow || !files || files->GetSize() == 0)
        return false;
    // The active window: the front one that is shown and not floating.
    TWindow* active = nullptr;
    // Asks IsVisible, where GetFrontAppWindow asks IsShown, so check both tests before replacing
    // this loop with that function.
    for (TWindow* window : GetWindowList())
        if (window->IsVisible() && !window->IsFloating()) {
            active = window;
            break;
        }
    if (active == fMainWindow) {
        // The list counts from 1, and the cast is unchecked: its entries must be TFile objects.
        // Only the first file's type is looked at, so a layout in second place does not open the
        // editor.
        const auto* first = static_cast<const TFile*>(files->At(1));
        const OSType type = first->GetFileType();
        if (type == kTemplateLayoutType || type == kNodeLayoutType) {
            // The main window is hidden before the editor is opened, which is why the handler
            // below has to show it again before passing the exception on.
            fMainWindow->Show(false, true);
            FSSpec file {};
            first->GetFileSpec(file);
            try {
                gotoTemplateEditor(type, file, fMainWindow);
            } catch (...) {
                // No editor came up (a missing file): the main window is not
                // left hidden.
                fMainWindow->Show(true, true);
                throw;
            }
            return false;
        }
    }
    // From the main window, or into the preview window that is open.
    if (active == fMainWindow || fPreviewWindow) {
        // The whole list is handed over, not just the first file. An existing preview window is
        // enough for this, even if another window is active.
        PreviewFromDirectory(files);
        return false;
    }
    NSLog("OpenOld: files not opened (neither the main window nor a preview window is active)");
    return false;
}
