#include "app/LayerConnections.h"

// The owners of preference groups, in the order the store registers them.
// Each folder that owns groups registers them (prefs/PreferenceGroups.h) in
// one function of its own; the store runs this list once, before its first
// use. The registrations are explicit calls because the folders are linked
// from static libraries, where self-registering objects would be dropped by
// the linker.

// prefs/
void RegisterGeneralPreferenceGroups(); // general, advanced, image selection
void RegisterAdvanced2PreferenceGroups(); // advanced 2, Kestrovane edition, video
void RegisterLegacyPreferenceFile(); // factory canvases of the legacy factory file
void RegisterColorSyncPreferenceGroups(); // colour matching
void RegisterOutputPreferenceGroups(); // output files
void RegisterSittingPreferenceGroups(); // start sitting, backup folders, sitting folders
void RegisterCapturePreferenceGroups(); // input
// imaging/
void RegisterResizePreferenceGroups(); // resize
void RegisterSepiaPreferenceGroups(); // sepia tone, old-time photo
// printers/
void RegisterCDWritePreferenceGroups(); // CD writing
void RegisterPrintingPreferenceGroups(); // general and system printing, print to file, media, print-to-file sets
// printers/canvases/
void RegisterCanvasPreferenceGroups(); // canvas tables, current printer and canvas, use-printer flags
// printers/settings/
void RegisterPrinterSettingsPreferenceGroups(); // driver settings of the printers
// sittings/
void RegisterOutputMediaGroups(); // floppy and USB, flash card, disc burning
void RegisterImagePropertiesPreferenceGroups(); // image colour defaults
// sittings/kodak/
void RegisterKodak760PreferenceGroup(); // Kodak raw development defaults (kept in memory and the legacy file)
// capture/canon/, capture/nikon/
void RegisterCanonCameraPreferenceGroup(); // Canon camera defaults
void RegisterNikonCameraPreferenceGroup(); // Nikon camera defaults
// Shared Stuff/School Photography/
void RegisterSchoolPhotographyPreferenceGroups(); // barcode app, student database, customer order
// net/
void RegisterInternetUploadPreferenceGroups(); // internet upload (kept in memory and the legacy file)
// chromakey/
void RegisterChromaKeyPreferenceGroups(); // chroma-key (one-up)
// preview/
void RegisterPreviewPreferenceGroups(); // preview window, preview images
void RegisterFindPreferenceGroup(); // the jump-to dialog's find record (kept in memory and the legacy file)
// editor/
void RegisterGraphicsFolderPreferenceGroups(); // graphics folder
// orders/
void RegisterOrdersPreferenceGroups(); // print log, print counts
// layout/
void RegisterPredefinedTextPreferenceGroups(); // predefined texts (the readable dump only)
// dropview/
void RegisterDropViewPreferenceGroups(); // external video monitors, slide show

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
    RegisterKodak760PreferenceGroup,
    RegisterCanonCameraPreferenceGroup,
    RegisterNikonCameraPreferenceGroup,
    RegisterChromaKeyPreferenceGroups,
    RegisterImagePropertiesPreferenceGroups,
    RegisterPreviewPreferenceGroups,
    RegisterFindPreferenceGroup,
    RegisterSittingPreferenceGroups,
    RegisterInternetUploadPreferenceGroups,
    RegisterGraphicsFolderPreferenceGroups,
    RegisterOrdersPreferenceGroups,
    RegisterPredefinedTextPreferenceGroups,
    RegisterDropViewPreferenceGroups,
};

} // namespace

void RegisterPreferenceGroupOwners()
{
    for (auto registerGroups : kOwnerRegistrations)
        registerGroups();
}
