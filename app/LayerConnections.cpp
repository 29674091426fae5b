/*
 * Hands functions of the upper layers to setters of the lower ones, then runs the connect function
 * of each part. The functions are stored as pointers, so the preview window is looked up when its
 * mode is asked for, not at start-up.
 */
#include "app/LayerConnections.h"

#include "orders/PrintCountFiles.h"
#include "orders/PrintLog.h"
#include "orders/SessionPrint.h"
#include "print/TGeneralPrintHandler.h"
#include "prefs/AppMode.h"
#include "prefs/PreferenceGroups.h"
#include "printers/PrintStatistics.h"
#include "preview/TPreviewImageWindow.h"

namespace {

// False, with mode left untouched, while no preview window exists.
bool previewWindowMode(short& mode)
{
    const TPreviewImageWindow* window = GetPreviewImageWindow();
    if (!window)
        return false;
    mode = window->GetMode();
    return true;
}

} // namespace

void ConnectLayers()
{
    setPreferenceGroupOwners(RegisterPreferenceGroupOwners);
    setPreviewWindowModeSource(previewWindowMode);
    // The cast names the exact function type, which selects the overload.
    setPrintStatisticsWriters(static_cast<PrintCountRecorder>(&addToPrintCount), &writeLog);
    ConnectFoundation();
    ConnectPrefsPrintersImaging();
    ConnectSittingsCaptureLayoutEditor();
    ConnectPrintPreview();
    ConnectMessaging();
    ConnectCompileUtilities();
    setSessionPrintCollector(&SessionPrintTakePackage);
}
