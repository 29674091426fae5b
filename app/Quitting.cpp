#include "app/Quitting.h"

#include "foundation/CurrentInputHandler.h"
#include "app/Vorl2000Application.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "prefs/InputPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/FileDeletion.h"
#include "imaging/CacheFiles.h"
#include "net/VorlNSNotificationCenter.h"
#include "prefs/PreferenceStore.h"

#include "framework/Window.h"
#include "system/AppleEvents.h"
#include "system/AutoreleasePool.h"
#include "system/Log.h"


VorlNSNotificationCenter* gVorlNotificationCenter = nullptr;

void setupNotificationCenter()
{
    AutoreleasePool pool;
    if (gVorlNotificationCenter)
        return;
    gVorlNotificationCenter = new VorlNSNotificationCenter;
    gVorlNotificationCenter->setup();
}

void setupListenerApps()
{
    if (!gVorlNotificationCenter)
        gVorlNotificationCenter = new VorlNSNotificationCenter;
    gVorlNotificationCenter->setupListenerForChildApps();
}

void setupApplicationMessaging()
{
    StartAppleEventService();
    setupNotificationCenter();
    const short mode = getMyBarcodeAppPrefs()->getEmailAppMode;
    if (mode >= 2 && mode <= 4)
        setupListenerApps();
}

void TVorl2000Application::Close()
{
    deleteCacheFileHandler();
    if (TWindow* cameraWindow = FindWindowWithIdentifier(MakeOSType("cams")))
        cameraWindow->Close(); // closing frees it
    deleteAllFilesInFolder(gMiscellaneousFolder);
    SavePreferences();
    if (getCurrentInputHandler())
        destroyFileHandler(getMyInputPrefs()->input);
    mySendNotification(CStr255_AC::FromUtf8("quit"));
    delete gVorlNotificationCenter;
    gVorlNotificationCenter = nullptr;
    TApplication::Close();
}
