// The preview window's e-mail entries: the customer's full-screen entry over
// the image on show, and one address for every marked image.

#include "preview/TPreviewImageWindow.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "imaging/Offscreen.h"
#include "net/EnterEmailWindow.h"
#include "preview/TPreviewImage.h"
#include "sittings/ImageEmailEntry.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacException_AC.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "system/Log.h"
#include "system/SysBeep.h"

namespace {

constexpr short kEmailForMarkedDialog = 1262;
constexpr IDType kEmailFieldID = MakeOSType("eml1");
constexpr int kAddressesPerImage = 5;

} // namespace

void TPreviewImageWindow::GotoEnterEmailWindow()
{
    // Only the one-image modes show 'cpic'; elsewhere there is nothing to do.
    auto* shown = dynamic_cast<TPreviewImage*>(FindSubView(kPreviewImageViewID));
    if (!shown)
        return;
    const short image = shown->GetImageToPrint();
    if (image < 1) {
        SysBeep(1);
        SysBeep(1);
        return;
    }
    if (fMode != 1 && fMode != 4)
        return;
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;

    // No idle work (new files, timers) while the customer types.
    const bool sitting = handler->IsStartSitting();
    const long idleFrequency = getApplicationIdleFreq();
    if (sitting)
        setApplicationIdleFreq(kNoIdleFrequency);

    GWorldPtr preview = shown->GetPreviewOffscreen();
    HideMenuBar();
    EnterEmailForImage(*handler, image, preview ? myDuplicateGWorld(preview) : nullptr, [this] { UpdateWindow(); });
    ShowMenuBar();

    if (sitting)
        setApplicationIdleFreq(idleFrequency);
}

void TPreviewImageWindow::EnterEmailForMarked()
{
    TemplatePascalStr<64> addresses[kAddressesPerImage];
    TWindow* dialog = nullptr;
    try {
        dialog = NewTemplateWindow(kEmailForMarkedDialog, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The e-mail dialog (view %d) cannot be made: %s", int(kEmailForMarkedDialog), e.what());
        return;
    }
    if (!dialog)
        return;
    auto* field = dynamic_cast<TEditText*>(dialog->FindSubView(kEmailFieldID));
    if (field)
        field->SetText(fEmailAddress, false);

    for (;;) {
        if (dialog->PoseModally() != MakeOSType("ok  "))
            break;
        CStr255_AC typed;
        if (field)
            field->GetText(typed);
        if (!IsValidEmailAddress(typed)) {
            DisplayNormalMessage("Invalid E-mail Address");
            continue;
        }
        // One that does not fit the record is refused, and stays for
        // correction.
        if (!CheckEmailAddressFitsRecord(typed))
            continue;
        addresses[0] = typed;
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            handler->SetEmailForMarked(addresses);
        fEmailAddress = addresses[0];
        break;
    }
    dialog->Close();
}
