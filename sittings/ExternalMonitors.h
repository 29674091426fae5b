#pragma once
// What the capture handlers, the preview views and the print pipeline ask
// of the customers' external video monitors. The monitors live in a layer
// above these callers: the application connects these functions
// (setExternalMonitorServices); an entry that is not connected answers as a
// station without monitors (false, null, 0, nothing shown).
//
// Main thread only.

#include "graphics/QDTypes.h"

class TImageFileObject;

struct ExternalMonitorServices {
    // The monitor server exists (it is made at start-up when the
    // preference "useExternalVideoMonitors" is on).
    bool (*serverExists)() { nullptr };
    // The preference "useExternalVideoMonitors" is on.
    bool (*useSwitchOn)() { nullptr };
    // Shows `picture` on the monitors as a new image, with the texts of
    // `image` (may be null) and, when given, `fileName` (a Pascal string) as
    // its file name. The picture is copied: the caller keeps it.
    short (*showImage)(GWorldPtr picture, TImageFileObject* image, const unsigned char* fileName) { nullptr };
    // The current drop-view images rendered into the monitors' chroma-key
    // template for the orientation (1 landscape, else portrait); a new
    // offscreen the caller owns, or null.
    GWorldPtr (*previewWithGraphic)(short orientation) { nullptr };
    // The monitors are in use: the server exists, its switch is on and it
    // has a monitor.
    bool (*inUse)() { nullptr };
    // The preference "previewOnExternalMonitorsOnly" is on.
    bool (*previewOnMonitorsOnly)() { nullptr };
    // The preference "backColor" (black when not connected).
    RGBColor (*backColor)() { nullptr };
    // Every monitor takes its right neighbour's picture, the last one is
    // left blank.
    short (*clearImage)() { nullptr };
};

void setExternalMonitorServices(const ExternalMonitorServices& services);

bool ExternalMonitorServerExists();
bool ExternalMonitorUseSwitchOn();
short ShowOnExternalMonitors(GWorldPtr picture, TImageFileObject* image, const unsigned char* fileName = nullptr);
GWorldPtr ExternalMonitorPreviewWithGraphic(short orientation);
bool ExternalMonitorsInUse();
bool PreviewOnExternalMonitorsOnly();
RGBColor ExternalMonitorBackColor();
short ClearExternalMonitors();
