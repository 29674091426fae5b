/*
 * Asks the operator for a customer set and loads its preferences. The window's answer becomes a
 * number that is handed unchanged to one of two loaders, and a negative one ends the work before
 * any preference is touched.
 */
#include "app/CustomerSetWindow.h"

#include "prefs/InputPrefs.h"
#include "prefs/PreferenceExport.h"

#include "base/MacException_AC.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

short PoseCustomerSetWindow()
{
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kCustomerSetWindowID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The customer-set window (view %d) cannot be built: %s", kCustomerSetWindowID, e.what());
    }
    if (!window)
        return -1;
    IDType answer = 0;
    try {
        answer = window->PoseModally();
    } catch (...) {
        // An exception from the modal run must not leave the window behind, so it is closed before
        // the exception goes on.
        window->Close();
        throw;
    }
    window->Close();
    if (answer == MakeOSType("hoop"))
        return 1;
    if (answer == MakeOSType("brin"))
        return 0;
    return -1;
}

bool ChooseCustomerSet(CustomerSetFiles files)
{
    const short which = PoseCustomerSetWindow();
    if (which < 0)
        return false;
    if (files == CustomerSetFiles::capture)
        LoadFromNewBrindlesOrHooperPreferencesFile(which);
    else
        LoadFromNewBrindlesOrHooperPreferencesFileForPreview(which);
    // Set after the load, so it holds whatever the loader put in the preferences.
    getMyInputPrefs()->enableCustomerOrderMode = 1;
    return true;
}
