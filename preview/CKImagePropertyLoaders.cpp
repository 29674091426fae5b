/*
 * Both loaders first settle on a template file and then go from it to the key file that
 * FindCKKeyFile gives. ShownTemplate supplies the preview window's template, and ReadKeyFile does
 * the reading for whichever template was chosen. Nothing is kept between calls.
 */
#include "preview/CKImagePropertyLoaders.h"

#include "chromakey/JunkMasks.h"
#include "prefs/Advanced2Prefs.h"
#include "layout/CKTemplateCategories.h"
#include "preview/CKTemplatesFromFileNames.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/ImageProperties.h"

#include "foundation/FileIdentity.h"

namespace {

constexpr short kChromaKeyTemplateMode = 6;

bool ReadKeyFile(const FSSpec& templateFile, tCKImageProperties* props, myCocoaImageColorAdjustInfo* colour)
{
    FSSpec keyFile {};
    // The || stops at the first failure, so the colour record is touched only after the chroma-key
    // record was read.
    if (!FindCKKeyFile(templateFile, keyFile) || !loadCKPropertiesFromTemplateFile(keyFile, props))
        return false;
    loadColorAdjustFromFile(keyFile, colour);
    return true;
}

// The template the preview window shows in mode 6.
bool ShownTemplate(FSSpec& templateFile)
{
    const TPreviewImageWindow* window = GetPreviewImageWindow();
    if (!window || window->GetMode() != kChromaKeyTemplateMode)
        return false;
    templateFile = window->GetTemplateSpec();
    return true;
}

} // namespace

bool loadFromTemplateFileNew(tCKImageProperties* props, myCocoaImageColorAdjustInfo* colour, CStr255_AC fileName)
{
    if (!props || !colour)
        return false;
    // getCKTemplateBasedOnFilename writes the spec only on success, so ShownTemplate starts from a
    // blank one.
    FSSpec templateFile {};
    if (!getMyAdvanced2Prefs()->openStandardFilesForHVQuinteloVersion
        && getCKTemplateBasedOnFilename(fileName, &templateFile))
        return ReadKeyFile(templateFile, props, colour);
    if (ShownTemplate(templateFile))
        return ReadKeyFile(templateFile, props, colour);
    return false;
}

bool loadExclusionMaskDataFromTemplateFileSaveToFS(FSSpec image)
{
    FSSpec templateFile {};
    FSSpec keyFile {};
    // ShownTemplate must come first, because it fills the spec that FindCKKeyFile starts from.
    if (ShownTemplate(templateFile) && FindCKKeyFile(templateFile, keyFile))
        saveCurrentExclusionMaskSettingsFromFileToFile(keyFile, image);
    return false;
}
