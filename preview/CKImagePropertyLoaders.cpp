#include "preview/CKImagePropertyLoaders.h"

#include "chromakey/JunkMasks.h"
#include "prefs/Advanced2Prefs.h"
#include "preview/CKTemplatesFromFileNames.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/ImageProperties.h"

#include "foundation/FileIdentity.h"

#include "base/PathComponent.h"

#include <cstring>

namespace {

constexpr short kChromaKeyTemplateMode = 6;
constexpr std::string_view kKeyFileSuffix = ".ck";

// The ".ck" file beside `templateFile`, when there is one.
bool FindKeyFile(const FSSpec& templateFile, FSSpec& keyFile)
{
    const std::string_view name(reinterpret_cast<const char*>(templateFile.name + 1), templateFile.name[0]);
    if (!IsOnePathComponent(name) || name.size() + kKeyFileSuffix.size() > 63)
        return false;
    keyFile = templateFile;
    std::memcpy(keyFile.name + 1 + name.size(), kKeyFileSuffix.data(), kKeyFileSuffix.size());
    keyFile.name[0] = static_cast<UInt8>(name.size() + kKeyFileSuffix.size());
    return IsExistingFileIgnoringCase(&keyFile);
}

bool ReadKeyFile(const FSSpec& templateFile, tCKImageProperties* props, myCocoaImageColorAdjustInfo* colour)
{
    FSSpec keyFile {};
    if (!FindKeyFile(templateFile, keyFile) || !loadCKPropertiesFromTemplateFile(keyFile, props))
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
    if (ShownTemplate(templateFile) && FindKeyFile(templateFile, keyFile))
        saveCurrentExclusionMaskSettingsFromFileToFile(keyFile, image);
    return false;
}
