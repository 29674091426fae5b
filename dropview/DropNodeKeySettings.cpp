// The image node's stored key settings: the record kept in the image file
// (resource 5003) with the offset, zoom, key coefficients, junk and
// exclusion shapes, matte values and free angle, restored when the node
// takes an image and stored after a change; and the accessors of the masks
// and the matte values.
//
// The stored offset belongs to the unrotated image: a node turned by its
// template by 90 or 270 degrees turns it on the way out and back.

#include "dropview/TDropPreviewImage.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/ChromaKeySettings.h"
#include "chromakey/ShellKeyMgr.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "foundation/CurrentInputHandler.h"

#include "files/TFile.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A shape kind the node does not know becomes `fallback`.
OSType KnownKind(OSType kind, OSType fallback)
{
    return kind == kMaskShapeRect || kind == kMaskShapeOval ? kind : fallback;
}

tJunkMaskStructure JunkShape(const tJunkMaskStructure& stored)
{
    // The rectangle is kept even when its kind is replaced, so a stored mask with an unknown kind
    // stays in place and becomes an oval.
    return { stored.rect, KnownKind(stored.shape, kMaskShapeOval) };
}

// Both tests compare exactly. Any other angle, 180 included, leaves the offset unturned when
// storing and when restoring alike.
bool TurnedBy90(float degrees) { return degrees == 90; }
// A quarter turn back may be held as 270 or as -90, and both must take the same branch.
bool TurnedBy270(float degrees) { return degrees == 270 || degrees == -90; }

} // namespace

// ---- The record -------------------------------------------------------------------------------------

void TDropPreviewImage::FillCKRecord(tCKImageProperties& record, bool turned) const
{
    // Several fields below are filled only under a condition, and SaveCKPropertiesWithCKFile
    // compares whole records with memcmp, so leftover bytes would make equal settings look
    // different.
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    tImageProperties& image = record.imageProperties;
    CPoint_AC offset = fOffset;
    // SaveCKPropertiesToFile asks for the turn, SaveCKPropertiesWithCKFile does not. At 270
    // degrees an offset of h = 10, v = 4 is stored as h = -4, v = 10; at 90 degrees it is stored
    // as h = 4, v = -10.
    if (turned && TurnedBy270(fRotationStartValue))
        offset = CPoint_AC(short(-fOffset.v), fOffset.h); // v = h, h = -v
    else if (turned && TurnedBy90(fRotationStartValue))
        offset = CPoint_AC(fOffset.v, short(-fOffset.h)); // v = -h, h = v
    image.offset.v = offset.v;
    image.offset.h = offset.h;
    image.zoom = fZoomSteps;
    image.rotation = fImage ? fImage->GetRotation() : 0;
    image.croppingMode = fCroppingMode;
    image.hRatio = float(fHRatio);
    image.vRatio = float(fVRatio);
    image.cropWhere = fCropWhere;
    image.colorAdjust = fColorSettings;
    // Without a preview offscreen the stored size stays 0 by 0.
    if (fPreviewOffscreen) {
        Rect bounds {};
        GetPortBounds(fPreviewOffscreen, &bounds);
        image.imageSize.v = short(bounds.bottom - bounds.top);
        image.imageSize.h = short(bounds.right - bounds.left);
    }
    // Without a key manager the coefficients stay all zero in the record.
    if (fKeyMgr)
        std::memcpy(static_cast<void*>(&record.coefficients), fKeyMgr->GetParameters(), sizeof(fixcoef));

    tCKImageKeySettings& key = record.keySettings;
    if (auto* preview = dynamic_cast<PreviewWindowForPrinting*>(FindWindowWithIdentifier(kPreviewWindowIdentifier))) {
        const unsigned char* name = preview->GetTemplateSpec().name;
        // The name is a Pascal string with its length in byte 0. A name of 70 characters is cut to
        // 63 and the length byte is written as 63, so length and text still agree.
        const UInt8 length = std::min<UInt8>(name[0], 63);
        key.templateName[0] = length;
        std::memcpy(key.templateName + 1, name + 1, length);
    }
    // Only elements 1 and 2 of fJunkMask go into the record; element 0 is not stored.
    key.firstJunkMask = fJunkMask[1];
    key.defocus = fDefocus;
    key.inward = fInward;
    key.shrink = fShrink;
    key.secondJunkMask = fJunkMask[2];
    key.angle = fAngle;
    key.angleDirection = fAngleDirection;
    key.exclusionMask = fExclusionMask;
    key.zoomBoxFactor = fZoomBoxFactor;
}

// Takes back only part of what FillCKRecord writes: rotation, cropping mode, the two ratios, the
// image size and the template name are not read here. The defocus values reach only the node's
// fields, so the caller must pass them to the key manager afterwards.
void TDropPreviewImage::TakeCKRecord(const tCKImageProperties& record, bool withCropMark)
{
    const tImageProperties& image = record.imageProperties;
    const tCKImageKeySettings& key = record.keySettings;
    // The restore for mode 6 passes false and so keeps the node's present fCropWhere.
    if (withCropMark)
        fCropWhere = image.cropWhere;
    const CPoint_AC stored(image.offset.h, image.offset.v);
    // Exact inverse of the turn in FillCKRecord, so the two must change together. At 270 degrees
    // the stored h = -4, v = 10 comes back as h = 10, v = 4.
    if (TurnedBy270(fRotationStartValue))
        fOffset = CPoint_AC(stored.v, short(-stored.h)); // v = -h, h = v
    else if (TurnedBy90(fRotationStartValue))
        fOffset = CPoint_AC(short(-stored.v), stored.h); // v = h, h = -v
    else
        fOffset = stored;
    fZoomSteps = image.zoom;
    if (fKeyMgr) {
        fixcoef coefficients;
        std::memcpy(static_cast<void*>(&coefficients), &record.coefficients, sizeof(fixcoef));
        fKeyMgr->SetParameters(coefficients);
    }
    fJunkMask[1] = JunkShape(key.firstJunkMask);
    fJunkMask[2] = JunkShape(key.secondJunkMask);
    fDefocus = key.defocus;
    fInward = key.inward;
    fShrink = key.shrink;
    fColorSettings = image.colorAdjust;
    fZoomBoxFactor = key.zoomBoxFactor;
    SetZoomBoxFactor(fZoomBoxFactor, false);
    // Direction 0 stands for no turn, as in TurnOf. Such a record leaves the node's angle and
    // direction alone, even if it holds an angle.
    if (key.angleDirection != 0)
        SetDoOtherAngle(fAnyAngleOn, key.angle, key.angleDirection, false);
    fExclusionMask = key.exclusionMask;
}

// Stands in for a missing record, but leaves offset, zoom, crop mark and angle untouched; a caller
// that wants those reset must do it itself.
void TDropPreviewImage::TakeCKDefaults()
{
    fJunkMask[1] = { CRect_AC(0, 0, 0, 0), kMaskShapeOval };
    fJunkMask[2] = { CRect_AC(0, 0, 0, 0), kMaskShapeOval };
    fDefocus = gDefocusValue;
    fInward = gInwardFlag;
    fShrink = gShrinkValue;
    if (fKeyMgr) {
        fixcoef coefficients;
        // If no default key can be had, the manager keeps its present coefficients, yet it is
        // still marked as reshaped.
        if (getDefaultChromaKeySettings(&coefficients))
            fKeyMgr->SetParameters(coefficients);
        fKeyMgr->SetReshaped(1);
    }
    // An unknown kind becomes a rectangle here, whereas junk masks fall back to an oval.
    fExclusionMask = { gExclusionMaskRect.rect, KnownKind(gExclusionMaskRect.shape, kMaskShapeRect) };
}

// ---- Restore and store ----------------------------------------------------------------------------

void TDropPreviewImage::LoadCKPropertiesFromFile()
{
    if (!fImage || !fImage->GetFile())
        return;
    tCKImageProperties record;
    // The record is uninitialised until this call fills it, so it may be read only where `stored`
    // is true.
    const bool stored = loadCKPropertiesFromFile(fImage->GetFile(), &record);
    const short mode = PreviewMode();
    const tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
    auto takePreferences = [&] {
        fOffset = CPoint_AC(prefs->defaultOffset.h, prefs->defaultOffset.v);
        fZoomSteps = prefs->defaultZoom;
        fColorSettings = prefs->defaultColorSettings;
    };

    if (InModalPreview() || mode == 5) {
        takePreferences();
        // Start values not recorded yet (-99) leave the angle as it is.
        if (fStartAngle != -99) {
            // Must come before TakeCKRecord: a stored angle with a non-zero direction then
            // replaces the start angle, and otherwise the start angle stands.
            fAngle = fStartAngle;
            fAngleDirection = fStartDirection;
        }
        if (stored) {
            TakeCKRecord(record, true);
            NSLog("my zoom box factor equals %d", fZoomBoxFactor);
        } else {
            takePreferences();
            TakeCKDefaults();
        }
        // Needed after either branch, since both set only the node's own defocus fields.
        if (fKeyMgr)
            fKeyMgr->SetDefocusValues(fDefocus, fInward, fShrink);
    } else if (mode == 3) {
        // Mode 3 restores just the junk masks and the key coefficients; offset, zoom, angle and
        // exclusion mask stay as they are.
        fJunkMask[1] = { CRect_AC(0, 0, 0, 0), kMaskShapeOval };
        if (stored) {
            fJunkMask[1] = JunkShape(record.keySettings.firstJunkMask);
            fJunkMask[2] = JunkShape(record.keySettings.secondJunkMask);
            if (fKeyMgr) {
                fixcoef coefficients;
                std::memcpy(static_cast<void*>(&coefficients), &record.coefficients, sizeof(fixcoef));
                fKeyMgr->SetParameters(coefficients);
            }
        }
    } else if (mode == 6) {
        // The all-tools window (and its set-up mode, which suspends the
        // restore) is the chroma-key tools' window, not built yet.
        if (stored) {
            TakeCKRecord(record, false);
            const tJunkMaskStructure junk = fJunkMask[1];
            NSLog("my fJunkMask rectangle equal %d %d %d %d", junk.rect.left, junk.rect.top, junk.rect.right,
                  junk.rect.bottom);
            NSLog("my fExclusionMask rectangle equal %d %d %d %d", fExclusionMask.rect.left,
                  fExclusionMask.rect.top, fExclusionMask.rect.right, fExclusionMask.rect.bottom);
        } else {
            TakeCKDefaults();
        }
        if (fKeyMgr)
            fKeyMgr->SetDefocusValues(fDefocus, fInward, fShrink);
    }
    fColorSettings = myImageColorAdjustInfo {};
}

void TDropPreviewImage::SaveCKPropertiesToFile()
{
    const short mode = PreviewMode();
    // Mode 3 reads the record but does not write it back, so its changes do not reach the image
    // file through here.
    if (!(InModalPreview() || mode == 5 || mode == 6) || !fImage || !fImage->GetFile())
        return;
    tCKImageProperties record;
    FillCKRecord(record, true);
    saveCKPropertiesToFile(fImage->GetFile(), &record);
}

// Works from the record already in this image's file, not from the node's fields. Changes not yet
// stored with SaveCKPropertiesToFile are therefore not passed on, and without a stored record
// nothing happens.
void TDropPreviewImage::ApplyCKPropertiesToAllFiles()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || !fImage || !fImage->GetFile())
        return;
    const auto record = std::make_unique<tCKImageProperties>();
    if (!loadCKPropertiesFromFile(fImage->GetFile(), record.get()))
        return;
    FSSpec imageFile {};
    fImage->GetFile()->GetFileSpec(imageFile);
    handler->ApplyCKSettingsToAllImages(record.get(), imageFile);
}

// ---- Accessors --------------------------------------------------------------------------------------

void TDropPreviewImage::SetDefocusValues(short defocus, short inward, float shrink)
{
    // Changes the node's copy only; the key manager is not told here.
    fDefocus = defocus;
    fInward = inward;
    fShrink = shrink;
}

void TDropPreviewImage::GetDefocusValues(short* defocus, short* inward, float* shrink) const
{
    // Each pointer may be null when the caller does not need that value.
    if (defocus)
        *defocus = fDefocus;
    if (inward)
        *inward = fInward;
    if (shrink)
        *shrink = fShrink;
}

void TDropPreviewImage::GetJunkMaskData(tJunkMaskStructure* out) const
{
    // Copies the whole array, element 0 included, so `out` must have room for as many elements as
    // fJunkMask.
    if (out)
        std::copy(std::begin(fJunkMask), std::end(fJunkMask), out);
}

void TDropPreviewImage::GetJunkMaskPoints(CPoint_AC* out) const
{
    if (out)
        std::copy(std::begin(fJunkMaskPoints), std::end(fJunkMaskPoints), out);
}

tJunkMaskStructure TDropPreviewImage::GetExclusionMask(CPoint_AC*) const
{
    // The point argument is ignored and nothing is written through it.
    return fExclusionMask;
}

void TDropPreviewImage::SetExclusionMask(tJunkMaskStructure mask, CPoint_AC*)
{
    // Neither stores the record nor informs the key manager; the new mask reaches the file with
    // the next save.
    fExclusionMask = mask;
    NSLog("my SetExclusionMask  equal %d %d %d %d", mask.rect.left, mask.rect.top, mask.rect.right, mask.rect.bottom);
}
