// Save to file: the rendered page of any printer written to a file the
// operator names in the save dialog.

#include "print/handlers/TVorlPrintHandler.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/CocoaUtilities.h"
#include "foundation/FileDialogs.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ColorSyncMatching.h"
#include "imaging/ImageFile.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "printers/PrintStatistics.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/OutputPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CStr255_AC.h"
#include "files/CFSSpec_AC.h"
#include "files/Files.h"
#include "framework/Menus.h"
#include "graphics/CoreGraphics.h"
#include "system/Log.h"

#include <QString>

#include <string>

namespace {

constexpr short kSavePagePrompt = 39;
// Item 1 of the save dialog's save-as popup ("Original Format") means
// nothing for a rendered page.
constexpr short kOriginalFormatItem = 1;
constexpr short kSaveAsJPEG = 3;
// The kind of count of a page saved to a file.
constexpr short kSaveToFileCountKind = 6;

const char kSaveFailedMessage[] = "An error occured while trying to save the file!";

// Item 1 of the popup is disabled while the dialog is up and enabled again
// however the dialog ends.
class OriginalFormatDisabled {
public:
    OriginalFormatDisabled()
        : fMenu(GetMenu(kSaveAsPopupMenuID))
    {
        if (fMenu)
            DisableMenuItem(fMenu, kOriginalFormatItem);
    }
    ~OriginalFormatDisabled()
    {
        if (fMenu)
            EnableMenuItem(fMenu, kOriginalFormatItem);
    }
    OriginalFormatDisabled(const OriginalFormatDisabled&) = delete;
    OriginalFormatDisabled& operator=(const OriginalFormatDisabled&) = delete;

private:
    MenuRef fMenu;
};

// Writes the page as save-as type 2, 3, 4 or 9 through the image writer,
// opaque (a page's alpha byte carries nothing), labelled `dpi`. The writer
// puts the file in place only once it is whole.
bool writeThroughImageWriter(GWorldPtr page, const std::string& path, short type, short dpi)
{
    myFillOffscreen(page);
    CGImageRef image = OffscreenToImageRef(page);
    if (!image)
        return false;
    const bool written = saveCGImageRefToPath(image, QString::fromStdString(path), type,
                                              float(getMyOutputPrefs()->jpegImageQuality), dpi);
    CGImageRelease(image);
    return written;
}

} // namespace

bool TVorlPrintHandler::CanPrintToFile(CFSSpec_AC* file)
{
    if (!NavigationServicesAvailable())
        return false;
    CStr255_AC extension;
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        extension = getExtensionFromSourceFile(handler->GetFileName());
    setDefaultExtension(extension);
    setCurrentSaveAsType(getMyOutputPrefs()->fileTypeForSaveCompositionAs);

    bool saved = false;
    {
        OriginalFormatDisabled disabled;
        CVorlNavClass nav;
        nav.SetPrompt(kSavePagePrompt);
        FSSpec chosen {};
        saved = nav.SaveFile(&chosen);
        if (saved && file)
            *file = chosen;
    }
    if (!saved)
        return false;
    if (gSelectedItemRef() == kOriginalFormatItem) {
        gSelectedItemRef() = kSaveAsJPEG;
        setCurrentSaveAsType(kSaveAsJPEG);
    }
    return true;
}

bool TVorlPrintHandler::PrintToFile(GWorldPtr page, CFSSpec_AC file)
{
    if (!page)
        return false;
    matchInputAndOutput(page);
    if (gProgressIndicator)
        gProgressIndicator->SetStatus(CStr255_AC("Saving File\xC9"));

    // The file is not made before the page is written: each writer writes a
    // temporary file beside it and renames it over the name when whole.
    const short type = getCurrentSaveAsType();
    bool written = false;
    try {
        if (type == 2 || type == 3 || type == 4 || type == 9) {
            std::string path;
            const OSErr err = FSSpecToPath(file, path);
            if (err != noErr && err != fnfErr)
                NSLog("PrintToFile: no path for the chosen file (%d)", int(err));
            else
                written = writeThroughImageWriter(page, path, type, PageResolution());
        } else {
            written = NewSaveOffscreenToFile(type, page, file, true, PageResolution());
        }
    } catch (const std::exception& e) {
        NSLog("PrintToFile: the page could not be written: %s", e.what());
        written = false;
    }
    myDisposeGWorld(page, false);
    if (!written) {
        DisplayNormalMessage(kSaveFailedMessage);
        return false;
    }
    countPrints(1, kSaveToFileCountKind, getMyPrinterType(), getCurrentCanvasNumber());
    return true;
}
