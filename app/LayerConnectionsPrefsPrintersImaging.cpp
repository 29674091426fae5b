#include "app/LayerConnections.h"

#include "app/Vorl2000Application.h"
#include "chromakey/ChromaKeyView.h"
#include "chromakey/MaskEditors.h"
#include "chromakey/ShellKeyMgr.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/KioskWindows.h"
#include "imaging/SepiaPanels.h"
#include "jobexport/VorlXmlWriter.h"
#include "layout/TImageObject.h"
#include "net/VorlNSXmlParser.h"
#include "prefs/PreferencesWindow.h"
#include "printers/CurrentSitting.h"
#include "printers/settings/FujiPrinterPanel.h"
#include "sittings/BalloonBehaviors.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

namespace {

// The preferences window asks for the application's main control window.
TWindow* mainControlWindow()
{
    TVorl2000Application* application = gVorlApplication();
    return application ? application->fMainWindow : nullptr;
}

// The print-to-file settings and the package validations read the sitting
// through the current input handler.
bool currentImageFileName(CStr255_AC& name)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return false;
    name = handler->GetFileName();
    return true;
}

bool currentFolder(FSSpec& item)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return false;
    handler->GetCurrentFolderFSSpec(item);
    return true;
}

short markedImageCount()
{
    const TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetNumberOfMarkedImages() : 0;
}

// The sepia panels' 'appl': the sitting's image list announces the new tint.
void announceSepiaSettingsApplied()
{
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        if (TImageFileList* list = handler->GetFileList())
            list->Changed(kSepiaSettingsApplied, nullptr);
}

// The XML writer's trial parse of a written document goes through the reply
// parser; the log names the entries found, never their values.
QString trialParseXmlFile(const QString& path)
{
    const PlistValue result = testParser(path);
    if (result.isNull())
        return QStringLiteral("not readable");
    return QStringLiteral("%1 entries [%2]").arg(result.count()).arg(result.keys().join(QStringLiteral(", ")));
}

// The key managers halve the matte softening unless a print preview is shown.
bool inputHandlerShowsPrintPreview()
{
    const TVORLFileHandler* handler = getCurrentInputHandler();
    return handler && handler->IsPrintPreview();
}

// The mask editors edit the input handler's current image.
bool inputHandlerCurrentImage(FSSpec& file)
{
    const TVORLFileHandler* handler = getCurrentInputHandler();
    return handler && handler->GetCurrentFile(&file) == 0 && file.name[0] != 0;
}

// The chroma-key view's hover labels are the icon balloons of the sittings.
TBehavior* chromaKeyBalloon(TView* view, short listID, short item, short style)
{
    return new TIconShowBalloonBehavior(view, listID, item, style);
}

// The Fuji panel leaves its controls enabled after a printer change while the
// settings lock is off for the application.
bool settingsUnlocked()
{
    const TVorl2000Application* application = gVorlApplication();
    return application && application->fSettingsUnlocked;
}

// A click into the kiosk start window: the find-image e-mail entry.
void kioskFindImageAndEnterEmail()
{
    if (TVorl2000Application* application = gVorlApplication())
        application->FindImageAndEnterEmail();
}

} // namespace

void ConnectPrefsPrintersImaging()
{
    setMainControlWindowSource(mainControlWindow);
    setCurrentSittingSources({ currentImageFileName, currentFolder, markedImageCount });
    setSepiaSettingsAppliedAnnouncer(announceSepiaSettingsApplied);
    SetXmlTrialParser(trialParseXmlFile);
    setKeyManagerSources({ inputHandlerShowsPrintPreview, DrawRotatedGWorld });
    setMaskEditorImageSource(inputHandlerCurrentImage);
    setChromaKeyBalloonMaker(chromaKeyBalloon);
    SetFujiSettingsUnlockedAccessor(settingsUnlocked);
    setKioskClickAction(kioskFindImageAndEnterEmail);
}
