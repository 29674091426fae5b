// The mask exports of a keyed image node: the matte alone, the node's
// picture with the matte as its alpha, and the keyed composite with the
// matte as its alpha. Each runs the key manager in its matte display for its
// duration and switches it back to the composite at the end.

#include "dropview/TDropPreviewImage.h"

#include "chromakey/ShellKeyMgr.h"
#include "foundation/FileDialogs.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"

#include "files/CFSSpec_AC.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

namespace {

constexpr short kPhotoshopFormat = 8; // 32 bits per pixel, the alpha kept
constexpr short kMaskResolution = 72;
constexpr short kCompositeDisplay = 0;
constexpr short kMatteDisplay = 1;

// Switches the manager to the matte when it shows the composite; true when
// it switched.
bool ShowMatte(TShellKeyMgr2* manager)
{
    if (manager->GetDisplayMode() != kCompositeDisplay)
        return false;
    manager->SetDisplayMode(kMatteDisplay);
    manager->DisplayImage();
    return true;
}

void ShowComposite(TShellKeyMgr2* manager)
{
    manager->SetDisplayMode(kCompositeDisplay);
    manager->DisplayImage();
}

// The save dialog proposing `name`; true with `target` the file to write.
bool AskForTarget(const char* name, FSSpec& target)
{
    target = FSSpec {};
    return MySaveFileAs(&target, CStr255_AC(name), 0) == noErr;
}

} // namespace

void TDropPreviewImage::SaveMask(long command)
{
    switch (command) {
    case kSaveMaskOnlyCommand:
        SaveMaskOnly();
        break;
    case kSaveImageWithMaskCommand:
        SaveImageWithMask();
        break;
    case kSaveKeyedImageWithMaskCommand:
        SaveCKImageWithMask();
        break;
    default:
        break;
    }
}

bool TDropPreviewImage::CanSaveMask(long command) const
{
    if (!fCompositeOffscreen || !fKeyMgr)
        return false;
    switch (command) {
    case kSaveMaskOnlyCommand:
        return true;
    case kSaveImageWithMaskCommand:
        return fViewOffscreen != nullptr;
    case kSaveKeyedImageWithMaskCommand:
        return fKeyMgr->GetDisplayMode() == kCompositeDisplay;
    default:
        return false;
    }
}

void TDropPreviewImage::SaveMaskOnly()
{
    if (!fCompositeOffscreen || !fKeyMgr)
        return;
    ShowMatte(fKeyMgr);
    FSSpec target;
    if (AskForTarget("Temp File", target)) {
        if (const OSErr result = writeGWorldToImageFile(fCompositeOffscreen, &target, kPhotoshopFormat, kMaskResolution);
            result != noErr)
            NSLog("TDropPreviewImage::SaveMaskOnly: the matte was not written (%d)", int(result));
    }
    ShowComposite(fKeyMgr);
}

void TDropPreviewImage::SaveImageWithMask()
{
    if (!fCompositeOffscreen || !fKeyMgr)
        return;
    ShowMatte(fKeyMgr);
    if (fViewOffscreen) {
        myCopyMaskGworldToAlphaChannel(fViewOffscreen, fCompositeOffscreen);
        FSSpec target;
        if (AskForTarget("Temp File 2", target)) {
            if (const OSErr result = writeGWorldToImageFile(fViewOffscreen, &target, kPhotoshopFormat, kMaskResolution);
                result != noErr)
                NSLog("TDropPreviewImage::SaveImageWithMask: the picture was not written (%d)", int(result));
        }
    }
    ShowComposite(fKeyMgr);
}

void TDropPreviewImage::SaveCKImageWithMask()
{
    if (!fCompositeOffscreen || !fKeyMgr)
        return;
    // Only a node showing its composite has one to save; a node showing the
    // matte stays on it and saves nothing.
    if (fKeyMgr->GetDisplayMode() != kCompositeDisplay)
        return;
    Rect bounds {};
    GetPortBounds(fCompositeOffscreen, &bounds);
    GWorldPtr copy = myNewGWorld(&bounds);
    if (copy)
        myCopyGWorldToGWorldPixelByPixel(fCompositeOffscreen, copy);
    ShowMatte(fKeyMgr);
    if (copy) {
        myCopyMaskGworldToAlphaChannel(copy, fCompositeOffscreen);
        FSSpec target;
        if (AskForTarget("Temp File 2", target)) {
            CFSSpec_AC output(target);
            try {
                if (!NewSaveOffscreenToFile(getCurrentSaveAsType(), copy, output, true))
                    NSLog("TDropPreviewImage::SaveCKImageWithMask: the composite was not written");
            } catch (...) {
                myDisposeGWorld(copy, false);
                ShowComposite(fKeyMgr);
                throw;
            }
        }
        myDisposeGWorld(copy, false);
    }
    ShowComposite(fKeyMgr);
}
