#include "printers/PrintingPrefs.h"

namespace {
tPrintingPrefs MakeFactoryRecord()
{
    tPrintingPrefs prefs;
    setMyPrintingPrefToFactoryDefaults(&prefs);
    return prefs;
}
tPrintingPrefs gPrintingPrefs = MakeFactoryRecord();
}

tPrintingPrefs* getMyPrintingPrefs()
{
    return &gPrintingPrefs;
}

short setMyPrintingPrefToFactoryDefaults(tPrintingPrefs* prefs)
{
    if (!prefs)
        return 0;
    prefs->unmarkAfterPrinting = 1;
    prefs->autoSaveAfterPrinting = 0;
    prefs->showQuantityDialog = 0;
    prefs->overwriteExistingFiles = 0;
    prefs->autoDeleteAfterPrinting = 0;
    prefs->mediaTypeMustMatch = 0;
    prefs->showGroupPhotosBeforePrintingOrders = 0;
    prefs->promptForPackageNumber = 0;
    prefs->useScsiAdapterBlockSize = 5;
    prefs->autoRemoveAfterPrinting = 0;
    prefs->doPromptForEditableText = 1;
    prefs->doPromptForFileOverlay = 1;
    return 1;
}
