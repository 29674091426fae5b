// The input handler copies one image's settings to the other images of the
// sitting: its framing, its classic and new colour values, its chroma-key
// record and masks. The settings live in each image file's own records, so
// copying them rewrites those records in every chosen file; the list then
// tells its views which images changed. Main thread only.

#include "sittings/TVORLFileHandler.h"

#include "chromakey/JunkMasks.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/EventPolling.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/PanelControls.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "files/TFile.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <functional>
#include <memory>

namespace {

constexpr short kProgressWindow = 9003;
constexpr short kApplyFramingWindow = 1810;
constexpr short kApplyKeyWindow = 1813;
constexpr short kApplyNewColorWindow = 1825;
constexpr short kPortrait = 2;

const IDType kSelection = MakeOSType("sele");
const IDType kAllImages = MakeOSType("alli");
const IDType kMarkedImages = MakeOSType("mari");
const IDType kOrientation = MakeOSType("rota");
const IDType kAnyOrientation = MakeOSType("anyo");
const IDType kOwnOrientation = MakeOSType("defo");

// Which images an operation goes to, as its choice window was answered.
struct ImageChoice {
    IDType selection { kAllImages };
    bool anyOrientation { true };
    short orientation { 0 };

    bool Takes(TImageFileObject* image) const
    {
        if (selection == kMarkedImages && !image->IsImageMarked())
            return false;
        if (selection != kAllImages && selection != kMarkedImages)
            return false;
        return anyOrientation || image->GetOrientation() == orientation;
    }
};

// Poses choice window `resourceID` with 'sele' on 'mari' when an image is
// marked, else on 'alli'; `setUp` and `readBack` as PosePanelDialog's. True
// when confirmed with 'ok  ', `choice` then holding the selection.
bool AskForImages(short resourceID, short markedCount, ImageChoice& choice,
                  const std::function<void(TWindow*)>& setUp = {},
                  const std::function<void(TWindow*)>& readBack = {})
{
    try {
        return PosePanelDialog(
            resourceID,
            [&](TWindow* window) {
                ChoosePanelRadio(window, markedCount == 0 ? kAllImages : kMarkedImages);
                if (setUp)
                    setUp(window);
            },
            [&](TWindow* window) {
                choice.selection = GetPanelClusterChoice(window, kSelection);
                if (readBack)
                    readBack(window);
            });
    } catch (const std::exception& error) {
        NSLog("Window %d cannot be made: %s", int(resourceID), error.what());
        return false;
    }
}

// Window 1810: the images and, unless 'anyo', only those of `orientation`.
bool AskForImagesOfOrientation(short markedCount, short orientation, ImageChoice& choice)
{
    choice.orientation = orientation;
    return AskForImages(
        kApplyFramingWindow, markedCount, choice,
        [&](TWindow* window) {
            if (orientation == kPortrait)
                SetPanelText(window, kOwnOrientation, CStr255_AC::FromUtf8("Portrait Only"));
        },
        [&](TWindow* window) { choice.anyOrientation = GetPanelClusterChoice(window, kOrientation) == kAnyOrientation; });
}

// The progress window of an operation over `maximum` images.
class Progress {
public:
    Progress(const char* title, long maximum)
    {
        if (gProgressIndicator)
            gProgressIndicator->Start(maximum, kProgressWindow, CStr255_AC::FromUtf8(title), 0);
    }
    ~Progress()
    {
        if (gProgressIndicator)
            gProgressIndicator->Stop();
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void Advance()
    {
        if (gProgressIndicator)
            gProgressIndicator->Continue(1);
        myApplicationPollEvent();
    }
};

FSSpec FileSpecOf(TImageFileObject* image)
{
    FSSpec fileSpec {};
    if (image && image->GetFile())
        image->GetFile()->GetFileSpec(fileSpec);
    return fileSpec;
}

// The writers turn the record they are given into its stored byte order,
// so every file gets a fresh copy.
void WriteProperties(const FSSpec& file, tImageProperties properties)
{
    TFile target;
    if (target.Specify(file) == noErr)
        savePropertiesToFile(&target, &properties);
}

void WriteColorAdjust(const FSSpec& file, myCocoaImageColorAdjustInfo colour)
{
    saveColorAdjustToFile(file, &colour);
}

// Copies the mask `id` of `source` into `image`, or removes the image's
// own when the source has none.
void CopyOrRemoveMask(const FSSpec& source, const FSSpec& image, short id, bool sourceHasMask)
{
    if (sourceHasMask)
        copyMaskFromSrcToDstFile(source, image, id);
    else
        removeObjectResource(image, id);
}

} // namespace

void TVORLFileHandler::ApplyZoomShiftColorSettingsToAllImages(TImageFileObject* source)
{
    if (!source || !source->GetFile())
        return;
    const FSSpec sourceFile = FileSpecOf(source);
    ImageChoice choice;
    if (!AskForImagesOfOrientation(GetNumberOfMarkedImages(), source->GetOrientation(), choice))
        return;

    Progress progress("Saving Zoom/Shift/Color Settings to All Images…", fImageList->GetSize());
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        TImageFileObject* image = fImageList->GetImage(index);
        if (!image->GetFile() || !choice.Takes(image))
            continue;
        // Read again for every image: the source is one of them.
        tImageProperties properties {};
        const bool hasProperties = loadPropertiesFromFile(sourceFile, &properties);
        const auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
        const bool hasColour = loadColorAdjustFromFile(sourceFile, colour.get());
        const FSSpec imageFile = FileSpecOf(image);
        // The framing and colour are the source's; the turn and the size
        // stay the image's own (without a record of its own, the turn it is
        // shown at), or a portrait at 270 degrees would stand on its head.
        tImageProperties own {};
        if (loadPropertiesFromFile(imageFile, &own)) {
            properties.rotation = own.rotation;
            properties.imageSize = own.imageSize;
        } else {
            properties.rotation = image->GetRotation();
        }
        // What the source does not hold is not written.
        if (hasProperties)
            WriteProperties(imageFile, properties);
        if (hasColour)
            WriteColorAdjust(imageFile, *colour);
        fImageList->Changed(kZoomShiftColorReplaced, image);
        progress.Advance();
    }
}

void TVORLFileHandler::ApplyShiftZoomSettingsToAllImages(TImageFileObject* source)
{
    if (!source || !source->GetFile())
        return;
    const FSSpec sourceFile = FileSpecOf(source);
    tImageProperties framing {};
    const bool hasFraming = loadPropertiesFromFile(sourceFile, &framing);
    ImageChoice choice;
    if (!AskForImagesOfOrientation(GetNumberOfMarkedImages(), source->GetOrientation(), choice) || !hasFraming)
        return;

    Progress progress("Saving Zoom/Shift Settings to All Images…", fImageList->GetSize());
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        TImageFileObject* image = fImageList->GetImage(index);
        if (!image->GetFile() || !choice.Takes(image))
            continue;
        const FSSpec imageFile = FileSpecOf(image);
        tImageProperties own {};
        if (loadPropertiesFromFile(imageFile, &own)) {
            own.offset = framing.offset;
            own.zoom = framing.zoom;
            own.croppingMode = framing.croppingMode;
            own.hRatio = framing.hRatio;
            own.vRatio = framing.vRatio;
            own.cropWhere = framing.cropWhere;
            WriteProperties(imageFile, own);
        }
        progress.Advance();
    }
}

void TVORLFileHandler::ApplyColorAdjustSettingsToAllImages(TImageFileObject* source, bool markedOnly)
{
    if (!source || !source->GetFile())
        return;
    const FSSpec sourceFile = FileSpecOf(source);
    tImageProperties sourceProperties {};
    const bool hasClassic = loadPropertiesFromFile(sourceFile, &sourceProperties);
    const auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
    const bool hasColour = loadColorAdjustFromFile(sourceFile, colour.get());

    Progress progress("Saving Zoom/Shift Settings to All Images…", fImageList->GetSize());
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        TImageFileObject* image = fImageList->GetImage(index);
        if (!image->GetFile() || (markedOnly && !image->IsImageMarked()))
            continue;
        const FSSpec imageFile = FileSpecOf(image);
        tImageProperties own {};
        if (hasClassic && loadPropertiesFromFile(imageFile, &own)) {
            own.colorAdjust = sourceProperties.colorAdjust;
            WriteProperties(imageFile, own);
            fImageList->Changed(kImageSettingsReplaced, image);
        }
        if (hasColour) {
            WriteColorAdjust(imageFile, *colour);
            fImageList->Changed(kColorSettingsApplied, image);
        }
        progress.Advance();
    }
}

void TVORLFileHandler::ApplyNewColorAdjustSettingsToAllImages(TImageFileObject* source, bool)
{
    if (!source || !source->GetFile())
        return;
    ImageChoice choice;
    if (!AskForImages(kApplyNewColorWindow, GetNumberOfMarkedImages(), choice))
        return;
    const auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
    // Without the record (or with the colour records switched off) there is
    // nothing to copy.
    if (!loadColorAdjustFromFile(FileSpecOf(source), colour.get()))
        return;
    TVORLFileHandler* current = getCurrentInputHandler();
    TImageFileList* told = current && current->GetFileList() ? current->GetFileList() : fImageList;

    Progress progress("Saving New Color Adjust Settings to All Images…", fImageList->GetSize());
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        TImageFileObject* image = fImageList->GetImage(index);
        if (!image->GetFile() || !choice.Takes(image))
            continue;
        WriteColorAdjust(FileSpecOf(image), *colour);
        told->Changed(kImageSettingsReplaced, image);
        progress.Advance();
    }
}

void TVORLFileHandler::ApplyCKSettingsToAllImages(tCKImageProperties* settings, FSSpec sourceFile)
{
    if (!settings)
        return;
    ImageChoice choice;
    bool framing = false, colours = false, key = false, junkMask = false, exclusionMask = false;
    const bool confirmed = AskForImages(kApplyKeyWindow, GetNumberOfMarkedImages(), choice, {}, [&](TWindow* window) {
        framing = GetPanelCheckBox(window, MakeOSType("set1"), false);
        colours = GetPanelCheckBox(window, MakeOSType("set2"), false);
        key = GetPanelCheckBox(window, MakeOSType("set3"), false);
        junkMask = GetPanelCheckBox(window, MakeOSType("junk"), false);
        exclusionMask = GetPanelCheckBox(window, MakeOSType("excl"), false);
    });
    if (!confirmed)
        return;
    const bool sourceHasJunkMask = junkMask && hasExternalMask(sourceFile);
    const bool sourceHasExclusionMask = exclusionMask && hasExclusionMask(sourceFile);

    Progress progress("Saving Zoom/Shift/Color Settings to All Images…", fImageList->GetSize());
    const auto record = std::make_unique<tCKImageProperties>();
    const auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        TImageFileObject* image = fImageList->GetImage(index);
        if (!image->GetFile() || !choice.Takes(image))
            continue;
        const FSSpec imageFile = FileSpecOf(image);
        // An image without a record of its own starts from the settings,
        // never from what the image before it held.
        if (!loadCKPropertiesFromFile(imageFile, record.get()))
            *record = *settings;
        tImageProperties& own = record->imageProperties;
        if (framing) {
            own.offset = settings->imageProperties.offset;
            own.zoom = settings->imageProperties.zoom;
        }
        if (colours) {
            own.colorAdjust = settings->imageProperties.colorAdjust;
            if (loadColorAdjustFromFile(sourceFile, colour.get()))
                WriteColorAdjust(imageFile, *colour);
            fImageList->Changed(kImageSettingsReplaced, image);
        }
        if (key) {
            record->coefficients = settings->coefficients;
            record->keySettings.defocus = settings->keySettings.defocus;
            record->keySettings.inward = settings->keySettings.inward;
            record->keySettings.shrink = settings->keySettings.shrink;
        }
        saveCKPropertiesToFile(imageFile, record.get());
        if (junkMask)
            CopyOrRemoveMask(sourceFile, imageFile, kJunkMaskResourceID, sourceHasJunkMask);
        if (exclusionMask)
            CopyOrRemoveMask(sourceFile, imageFile, kExclusionMaskResourceID, sourceHasExclusionMask);
        progress.Advance();
    }
}
