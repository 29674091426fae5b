// The settings menu item (command 1014): the preferences window, posed
// modally, then either every preference read again from the store (Cancel)
// or the input handler brought in line with the input group and every
// preference saved (OK).

#include "foundation/CurrentInputHandler.h"
#include "app/MainWindow.h"
#include "app/Quitting.h"
#include "app/Vorl2000Application.h"
#include "dropview/ExternalVideoMonitors.h"
#include "orders/SessionPrint.h"
#include "editor/GraphicsFolderPrefs.h"
#include "layout/CurrentCategory.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "prefs/InputPrefs.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceStore.h"
#include "prefs/PreferencesWindow.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/EventPump.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <algorithm>
#include <string>

namespace {

constexpr short kSavingPreferencesWindowID = 9002;
constexpr IDType kCancelButton = MakeOSType("canc");

// Lets the window system finish with the closed window: two passes over its
// queue (repaints and the like; no key or mouse event is taken).
void LetEventLoopRunTwice()
{
    EventRecord event;
    for (int turn = 0; turn < 2; ++turn)
        EventAvail(0, &event);
}

} // namespace

void TVorl2000Application::DoVorlSettingsMenuItem()
{
    const short inputType = getMyInputPrefs()->input;

    // Factory Settings shows factory values in the window; the stored ones
    // stay until OK.
    BeginProvisionalFactoryResets();
    TWindow* window = NewTemplateWindow(kPreferencesWindowID, nullptr);
    const IDType answer = window->PoseModally();
    if (auto* list = dynamic_cast<TPreferencesListView*>(window->FindSubView(MakeOSType("cate"))))
        list->FreePrefView(); // the panel writes its controls into its group
    window->Close();
    LetEventLoopRunTwice();

    if (answer == kCancelButton) {
        if (!UndoFactoryResets())
            NSLog("The stored preferences could not be written back after Cancel; they are written at the next save");
        ReadPreferences();
        return;
    }
    KeepFactoryResets();

    if (fMainWindow && fMainWindow->IsShown()) {
        if (getMyInputPrefs()->input != inputType) {
            destroyFileHandler(inputType);
            initializeInputHandler();
            if (TWindow* camera = FindWindowWithIdentifier(MakeOSType("cams")))
                camera->Close();
        }
        if (auto* main = dynamic_cast<TMainWindow*>(fMainWindow))
            main->UpdateTitle();
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            handler->SetRotation(getMyInputPrefs()->rotation);
    }

    TMyProgressIndicator* progress = getTMyProgressIndicator();
    const CStr255_AC saving("Saving Preferences");
    progress->Start(-1, kSavingPreferencesWindowID, saving, 0);
    progress->SetText4(saving);
    std::string saveError;
    const bool saved = SavePreferences(&saveError);
    // The customers' monitors follow the saved switch (monitors already
    // set up stay as they are). The graphics category chosen in the panel
    // becomes the current one.
    if (fExternalVideoServer) {
        fExternalVideoServer->SetDoUseExternalWindows(getMyExternalVideoPref()->useExternalVideoMonitors != 0);
        fExternalVideoServer->DoInit();
    }
    {
        const unsigned char* name = getMySelectOverlayfolderPrefs()->name;
        setCurrentCategory(TemplatePascalStr<32>::FromBytes(
            std::string_view(reinterpret_cast<const char*>(name + 1), std::min<std::size_t>(name[0], 31))));
    }
    progress->Stop();
    if (!saved) {
        // The groups keep the window's values; the next save (at the latest
        // when quitting) writes them.
        const std::string text = FailedPreferenceSaveText(saveError);
        DisplayNormalMessage(text.c_str());
    }

    const short emailMode = getMyBarcodeAppPrefs()->getEmailAppMode;
    if (emailMode >= 2 && emailMode <= 4)
        setupListenerApps();

    PlaceCheckoutEmailButton();
}
