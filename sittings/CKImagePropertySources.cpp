/*
 * Supplies the chroma-key properties of an image, from the defaults or from a sitting's template.
 * loadFromDefault copies preferences and the default key into the caller's record. The template
 * calls go through two function pointers, which setCKTemplatePropertyLoaders must set first;
 * giving it null disconnects them again.
 */
#include "sittings/CKImagePropertySources.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/ChromaKeySettings.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/ImageProperties.h"

#include <memory>

namespace {

CKTemplatePropertiesLoader gTemplateProperties = nullptr;
CKTemplateExclusionMaskCopier gTemplateExclusionMask = nullptr;

} // namespace

void loadFromDefault(tCKImageProperties* props)
{
    if (!props)
        return;
    const tNewOneUpPrefStruct* oneUp = getMyNewOneUpPrefs();
    const tPreviewPrefStruct* preview = getMyPreviewPrefs();
    tImageProperties& image = props->imageProperties;
    image.offset = oneUp->defaultOffset;
    image.zoom = oneUp->defaultZoom;
    image.croppingMode = preview->croppingMode;
    image.hRatio = static_cast<float>(preview->HRatio);
    image.vRatio = static_cast<float>(preview->VRatio);
    image.cropWhere = preview->cropWhere;
    image.colorAdjust = oneUp->defaultColorSettings;

    tCKImageKeySettings& key = props->keySettings;
    key.firstJunkMask.shape = kMaskShapeOval;
    key.secondJunkMask.shape = kMaskShapeOval;
    const auto coefficients = std::make_unique<fixcoef>();
    // The key is read into a buffer of its own, so a failed read leaves the record's coefficients
    // untouched.
    if (getDefaultChromaKeySettings(coefficients.get()))
        props->coefficients = *coefficients;
    // These globals are read only after getDefaultChromaKeySettings, which refreshes them; read
    // earlier, they could hold the values from before that call.
    key.defocus = gDefocusValue;
    key.inward = gInwardFlag;
    key.shrink = gShrinkValue;
    key.exclusionMask = gExclusionMaskRect;
}

void setCKTemplatePropertyLoaders(CKTemplatePropertiesLoader properties, CKTemplateExclusionMaskCopier exclusionMask)
{
    gTemplateProperties = properties;
    gTemplateExclusionMask = exclusionMask;
}

bool loadCKPropertiesFromSittingTemplate(tCKImageProperties* props, myCocoaImageColorAdjustInfo* colour,
                                         const CStr255_AC& fileName)
{
    return gTemplateProperties && gTemplateProperties(props, colour, fileName);
}

// The loader's bool result is dropped, so the caller cannot tell whether a mask was copied.
void copyExclusionMaskFromSittingTemplate(const FSSpec& image)
{
    if (gTemplateExclusionMask)
        gTemplateExclusionMask(image);
}
