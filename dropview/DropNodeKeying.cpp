// The keyed image node of the chroma-key pages (modes 5 and 6): the keying
// pass that puts the node's picture over the page beneath it, the picture
// turned by a free angle before it is keyed, the composite built by a
// rebuild, and the key kept with the shown template in its ".ck" file
// (the key record, the colour record as 'Pref' 5002 and the exclusion mask
// as 'Pref' 5012), stored from the node and copied into its image file.

#include "dropview/TDropPreviewImage.h"

#include "dropview/TDragAndDropToolWindow.h"
#include "chromakey/ChromaKeySettings.h"
#include "chromakey/ChromaKeyView.h"
#include "chromakey/JunkMasks.h"
#include "chromakey/ShellKeyMgr.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/PortHelpers.h"
#include "imaging/ColorCorrectionValues.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "layout/TImageObject.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/FinderInfo.h"
#include "files/TFile.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <cstring>
#include <memory>

namespace {

constexpr IDType kChromaKeyToolViewID = MakeOSType("tool");
constexpr short kTemplateHoldsOtherKeyAlert = 1040;
constexpr short kKeepTemplateKeyItem = 2;
constexpr OSType kKeyFileType = MakeOSType("TEXT");
constexpr OSType kKeyFileCreator = MakeOSType("ZARe");

TDropPreviewImage::KeyingCallObserver gKeyingCallObserver = nullptr;

void Tell(const char* name, GWorldPtr world = nullptr, short angle = 0)
{
    if (gKeyingCallObserver)
        gKeyingCallObserver({ name, world, angle });
}

CRect_AC BoundsOf(GWorldPtr world)
{
    Rect bounds {};
    GetPortBounds(world, &bounds);
    return CRect_AC(bounds);
}

GWorldPtr NewWorld(CRect_AC bounds)
{
    Rect r = bounds;
    return myNewGWorld(&r);
}

PreviewWindowForPrinting* PreviewWindow()
{
    return dynamic_cast<PreviewWindowForPrinting*>(FindWindowWithIdentifier(kPreviewWindowIdentifier));
}

// The turn a free angle asks for: direction 1 turns back by the angle.
short TurnOf(short on, short angle, short direction)
{
    if (on == 0)
        return 0;
    return direction == 1 ? short(360 - angle) : direction == 2 ? angle : short(0);
}

} // namespace

void TDropPreviewImage::SetKeyingCallObserver(KeyingCallObserver observer)
{
    gKeyingCallObserver = observer;
}

void TDropPreviewImage::SetDoComposite(bool composite)
{
    fComposite = composite;
    fixcoef key;
    if (fKeyMgr && getDefaultChromaKeySettings(&key))
        fKeyMgr->SetParameters(key);
}

// ---- The keying pass ------------------------------------------------------------------------------------

void TDropPreviewImage::DoChromaKeying(GWorldPtr foreground, GWorldPtr background, GWorldPtr output, bool fresh)
{
    if (!fKeyMgr)
        return;
    Tell("SetFGGWorldPtr", foreground);
    fKeyMgr->SetFGGWorldPtr(foreground);
    Tell("SetBGGWorldPtr", background);
    fKeyMgr->SetBGGWorldPtr(background);
    // The tool window's key view starts over with the backing selection
    // showing the composite.
    if (TWindow* tools = FindWindowWithIdentifier(kDragAndDropToolWindowID))
        if (auto* keyView = dynamic_cast<TChromaKeyView*>(tools->FindSubView(kChromaKeyToolViewID))) {
            Tell("InitializeModes");
            keyView->InitializeModes();
        }
    Tell("Initialize");
    if (const short result = fKeyMgr->Initialize(); result != 0) {
        // No pair to key (a world missing or of another size): the output
        // keeps what it had rather than a stale key of another picture.
        NSLog("TDropPreviewImage::DoChromaKeying: the key manager refused the pictures (%d)", result);
        return;
    }
    Tell("SetOutGWorldPtr", output);
    fKeyMgr->SetOutGWorldPtr(output);
    const short angle = TurnOf(fAnyAngleOn, fAngle, fAngleDirection);
    const FSSpec file = fImage && fImage->GetFile() ? FSSpec(fImage->GetFile()->GetFileSpec()) : FSSpec {};
    Tell("SetDoExclusionMask", fPreviewOffscreen, angle);
    fKeyMgr->SetDoExclusionMask(file, fPreviewOffscreen, fCKSrcRect, fCKDstRect, angle, true, 1.0f);
    if (fresh) {
        Tell("Reshape");
        fKeyMgr->Reshape(10, 10, true);
        fixcoef key;
        if (getDefaultChromaKeySettings(&key)) {
            Tell("SetParameters");
            fKeyMgr->SetParameters(key);
        }
    }
    Tell("DisplayImage", output);
    fKeyMgr->DisplayImage();
}

// ---- A rebuild's keyed steps ------------------------------------------------------------------------------

void TDropPreviewImage::DrawTurnedComposite(GWorldPtr preview, CRect_AC source, CRect_AC target, bool junkMask)
{
    GWorldPtr turned = NewWorld(target);
    if (!turned)
        return;
    const FSSpec file = fImage && fImage->GetFile() ? FSSpec(fImage->GetFile()->GetFileSpec()) : FSSpec {};
    if (fKeyMgr)
        fKeyMgr->SetDoExternalMask(junkMask);
    myCopyBits(preview, turned, &source, &target, srcCopy, nullptr);
    const short angle = TurnOf(1, fAngle, fAngleDirection);
    if (!fOverlayOffscreen)
        NewPrepareOverlayOffscreen();
    myFillOffscreen(turned);
    DrawRotatedGWorld(angle, fViewOffscreen, turned, target, fZoomBoxFactor);

    if (junkMask && !fDragging) {
        // The junk mask turns with the picture and becomes its alpha.
        const CRect_AC all = BoundsOf(fViewOffscreen);
        GWorldPtr mask = NewWorld(all);
        GWorldPtr shapes = getNewJunkMaskOffscreen(preview, file, 1.0f);
        if (mask && shapes) {
            {
                SavedPort saved;
                SetGWorld(mask, nullptr);
                static constexpr RGBColor kBlack { 0, 0, 0 };
                RGBBackColor(&kBlack);
                const Rect r = all;
                EraseRect(&r);
                static constexpr RGBColor kWhite { 65535, 65535, 65535 };
                RGBBackColor(&kWhite);
            }
            GWorldPtr placed = NewWorld(all);
            if (placed) {
                myCopyBits(shapes, placed, &source, &all, srcCopy, nullptr);
                shapes = myDisposeGWorld(shapes, false);
                myFillOffscreen(placed);
                DrawRotatedGWorld(angle, mask, placed, target, fZoomBoxFactor);
                placed = myDisposeGWorld(placed, false);
                myClearOffscreen(fViewOffscreen);
                myCopyMaskGworldToAlphaChannel(fViewOffscreen, mask);
            }
        }
        myDisposeGWorld(shapes, false);
        myDisposeGWorld(mask, false);
    }
    myDisposeGWorld(turned, false);
}

void TDropPreviewImage::BuildComposite(CRect_AC box)
{
    // A node without width or height has no picture to key.
    if (box.IsEmpty() || !fViewOffscreen)
        return;
    if (!fOverlayReady) {
        NewPrepareOverlayOffscreen();
        fCompositeOffscreen = myDisposeGWorld(fCompositeOffscreen, false);
        fCompositeOffscreen = NewWorld(box);
    }
    // A page with nothing beneath the node gives no snapshot: a white one of
    // the picture's size stands in, so that the pair can still be keyed.
    if (!fOverlayOffscreen)
        fOverlayOffscreen = NewWorld(box);
    if (!fCompositeOffscreen)
        fCompositeOffscreen = NewWorld(box);
    if (!fOverlayOffscreen || !fCompositeOffscreen)
        return;
    if (fDragging) {
        // The fast path: the snapshot with the picture copied over it.
        myNewCopyGWorldToGWorld(fOverlayOffscreen, fCompositeOffscreen, BoundsOf(fOverlayOffscreen), box);
        myNewCopyGWorldToGWorld(fViewOffscreen, fCompositeOffscreen, fCKDstRect, fCKDstRect);
    } else {
        DoChromaKeying(fViewOffscreen, fOverlayOffscreen, fCompositeOffscreen, false);
    }
    fOverlayReady = true;
}

// ---- The template's ".ck" file -------------------------------------------------------------------------------

bool TDropPreviewImage::TemplateKeyFile(FSSpec& out, bool create) const
{
    PreviewWindowForPrinting* preview = PreviewWindow();
    if (!preview)
        return false;
    const FSSpec shown = preview->GetTemplateSpec();
    if (shown.name[0] == 0)
        return false;
    // The template's full name: a long name leaves no room for the suffix in
    // the 63 bytes of a short one.
    const CStr255_AC fullName = GetFullFileName(&shown);
    if (fullName.Length() + 3 > 255)
        return false;
    CStr255_AC name = fullName;
    name += ".ck";
    out = shown;
    OSErr err = GetValidFileFSSpec(name, &out, false, true);
    if (err == fnfErr && create) {
        out = shown;
        err = GetValidFileFSSpec(name, &out, true, true);
        FInfo info {};
        if (err == noErr && FSpGetFInfo(&out, &info) == noErr) {
            info.fdType = kKeyFileType;
            info.fdCreator = kKeyFileCreator;
            FSpSetFInfo(&out, &info);
        }
    }
    return err == noErr;
}

bool TDropPreviewImage::SaveCKPropertiesWithCKFile(bool ask)
{
    if (PreviewMode() != 6 || !fImage || !fImage->GetFile())
        return false;
    auto record = std::make_unique<tCKImageProperties>();
    FillCKRecord(*record, false);
    NSLog("my fExclusionMask save ck equal %d %d %d %d", fExclusionMask.rect.left, fExclusionMask.rect.top,
          fExclusionMask.rect.right, fExclusionMask.rect.bottom);
    myCocoaImageColorAdjustInfo colours {};
    colours.saturation = float(mySaturation);
    colours.brightness = float(myBrightness);
    colours.contrast = float(myContrast);
    colours.red = float(myRedness);
    colours.green = float(myGreenness);
    colours.blue = float(myBlueness);
    colours.sharpness = float(mySharpness);
    colours.gamma = float(myGamma);
    colours.exposure = float(myExposure);
    colours.hue = float(myHue);

    const FSSpec image = fImage->GetFile()->GetFileSpec();
    FSSpec keyFile {};
    const bool existed = TemplateKeyFile(keyFile, false);
    if (existed)
        saveCurrentExclusionMaskSettingsFromFileToFile(image, keyFile);
    if (ask) {
        auto stored = std::make_unique<tCKImageProperties>();
        const bool read = existed && loadCKPropertiesFromTemplateFile(keyFile, stored.get());
        if (read && std::memcmp(stored.get(), record.get(), sizeof(tCKImageProperties)) == 0)
            return false;
        if (myMacAppAlert(kTemplateHoldsOtherKeyAlert, nullptr, kKeepTemplateKeyItem) == kKeepTemplateKeyItem)
            return false;
    }
    if (!existed && !TemplateKeyFile(keyFile, true)) {
        NSLog("TDropPreviewImage::SaveCKPropertiesWithCKFile: the template's key file cannot be made");
        return false;
    }
    saveCKPropertiesToTemplateFile(keyFile, record.get());
    saveColorAdjustToFile(keyFile, &colours);
    // A key file made just now had no place for the mask before.
    if (!existed)
        saveCurrentExclusionMaskSettingsFromFileToFile(image, keyFile);
    return true;
}

void TDropPreviewImage::LoadCKPropertiesFromTemplateFile()
{
    if (PreviewMode() != 6 || !fImage || !fImage->GetFile())
        return;
    FSSpec keyFile {};
    if (!TemplateKeyFile(keyFile, false))
        return;
    TFile* image = fImage->GetFile();
    auto record = std::make_unique<tCKImageProperties>();
    if (loadCKPropertiesFromTemplateFile(keyFile, record.get()))
        saveCKPropertiesToFile(image, record.get());
    myCocoaImageColorAdjustInfo colours {};
    if (loadColorAdjustFromFile(keyFile, &colours))
        saveColorAdjustToFile(image, &colours);
    saveCurrentExclusionMaskSettingsFromFileToFile(keyFile, image->GetFileSpec());
}

void TDropPreviewImage::LoadCKColorAdjustPropertiesFromTemplateFile()
{
    if (PreviewMode() != 6)
        return;
    FSSpec keyFile {};
    myCocoaImageColorAdjustInfo colours {};
    if (!TemplateKeyFile(keyFile, false) || !loadColorAdjustFromFile(keyFile, &colours))
        return;
    mySaturation = colours.saturation;
    myBrightness = colours.brightness;
    myContrast = colours.contrast;
    myRedness = colours.red;
    myGreenness = colours.green;
    myBlueness = colours.blue;
    mySharpness = colours.sharpness;
    myGamma = colours.gamma;
    myExposure = colours.exposure;
    myHue = colours.hue;
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        if (TImageFileList* list = handler->GetFileList())
            list->Changed(kCurrentColorValuesChanged, nullptr);
}
