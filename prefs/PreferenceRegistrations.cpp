// The owners of preference groups. Each subsystem that owns groups registers
// them (PreferenceGroups.h) in one function in its own folder, and that
// function is listed here once; the store runs the list before its first
// use. The registrations are explicit calls because the subsystems are
// linked from a static library, where self-registering objects would be
// dropped by the linker.

#include "prefs/PreferenceGroups.h"

// prefs/
void RegisterGeneralPreferenceGroups();   // general, advanced, image selection
void RegisterAdvanced2PreferenceGroups(); // advanced 2, Kestrovane edition, video
void RegisterLegacyPreferenceFile();      // factory canvases of the legacy factory file
// imaging/
void RegisterResizePreferenceGroups();    // resize
void RegisterColorSyncPreferenceGroups(); // colour matching
void RegisterSepiaPreferenceGroups();     // sepia tone, old-time photo
// printers/
void RegisterCDWritePreferenceGroups(); // CD writing
void RegisterCanvasPreferenceGroups();  // canvas tables, current printer and canvas, use-printer flags
void RegisterPrinterSettingsPreferenceGroups(); // driver settings of the printers
void RegisterPrintingPreferenceGroups(); // general and system printing, print to file, media, print-to-file sets
// sittings/
void RegisterOutputMediaGroups(); // floppy and USB, flash card, disc burning
void RegisterOutputPreferenceGroups(); // output files
void RegisterImagePropertiesPreferenceGroups(); // image colour defaults
void RegisterSittingPreferenceGroups(); // start sitting, backup folders, sitting folders
// Shared Stuff/School Photography/
void RegisterSchoolPhotographyPreferenceGroups(); // barcode app, student database, customer order
// capture/
void RegisterCapturePreferenceGroups(); // input
// net/
void RegisterInternetUploadPreferenceGroups(); // internet upload (kept in memory and the legacy file)
// chromakey/
void RegisterChromaKeyPreferenceGroups(); // chroma-key (one-up)
// preview/
void RegisterPreviewPreferenceGroups(); // preview window, preview images
// editor/
void RegisterGraphicsFolderPreferenceGroups(); // graphics folder
// orders/
void RegisterOrdersPreferenceGroups(); // print log, print counts

namespace {

void (*const kOwnerRegistrations[])() = {
    RegisterGeneralPreferenceGroups,
    RegisterAdvanced2PreferenceGroups,
    RegisterLegacyPreferenceFile,
    RegisterResizePreferenceGroups,
    RegisterColorSyncPreferenceGroups,
    RegisterSepiaPreferenceGroups,
    RegisterCDWritePreferenceGroups,
    RegisterCanvasPreferenceGroups,
    RegisterPrinterSettingsPreferenceGroups,
    RegisterPrintingPreferenceGroups,
    RegisterSchoolPhotographyPreferenceGroups,
    RegisterOutputMediaGroups,
    RegisterOutputPreferenceGroups,
    RegisterCapturePreferenceGroups,
    RegisterChromaKeyPreferenceGroups,
    RegisterImagePropertiesPreferenceGroups,
    RegisterPreviewPreferenceGroups,
    RegisterSittingPreferenceGroups,
    RegisterInternetUploadPreferenceGroups,
    RegisterGraphicsFolderPreferenceGroups,
    RegisterOrdersPreferenceGroups,
};

} // namespace

namespace {
bool gRegistered = false;
} // namespace

void RegisterAllPreferenceGroups()
{
    if (gRegistered)
        return;
    gRegistered = true;
    for (auto registerGroups : kOwnerRegistrations)
        registerGroups();
}

void ForgetPreferenceRegistrationsForTesting()
{
    ForgetPreferenceRegistryForTesting();
    gRegistered = false;
}
