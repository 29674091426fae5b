/*
 * Builds a web address for the customer of the image in the preview window's operations area and
 * opens it if the helper dictionary allows. The customer's name comes from the image's file name,
 * the address pattern and the permission from the dictionary. A missing image is reported to the
 * operator; missing dictionary entries end the call silently.
 */
#include "preview/CustomerWebPage.h"

#include "foundation/CocoaContext.h"
#include "foundation/CocoaUtilities.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/GotoURL.h"
#include "foundation/Messages.h"
#include "preview/TPreviewImageWindow.h"
#include "prefs/PreferenceExport.h"
#include "sittings/InputImagePaths.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "Shared Stuff/School Photography/CustomerIds.h"

#include "framework/Window.h"
#include "system/Log.h"
#include "system/PlistValue.h"

namespace {

// The image the preview window shows in its operations area (1-based), or
// 0 without the window.
short imageInOperationsArea()
{
    // A window of another class under this identifier also counts as none.
    auto* preview = dynamic_cast<TPreviewImageWindow*>(FindWindowWithIdentifier(MakeOSType("prev")));
    return preview ? preview->GetCurrentImageInOperationsWindow() : 0;
}

} // namespace

void jumpToBrowserApp()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    const short number = imageInOperationsArea();
    // The handler is tested before its file count is read. Positions run from 1 to the count, so
    // 0, meaning no window, is refused too.
    if (number < 1 || !handler || number > handler->GetNumberOfFiles()) {
        DisplayNormalMessage("No Image!");
        return;
    }
    TImageFileObject* image = handler->GetFileList() ? handler->GetFileList()->GetImage(number) : nullptr;
    if (imageFilePath(image).isEmpty())
        return;
    const PlistValue dictionary = readVORLDictionaryFile();
    if (!dictionary.isDictionary())
        return;
    NSLog("Vorl Helper file Dictionary contains %s", dictionary.ToXml().constData());
    // Refers into `dictionary`, which must therefore outlive it.
    const PlistValue& format = dictionary.value(QStringLiteral("browserAppURL"));
    if (!format.isString())
        return;
    const QString customer = CStr255ToNSString(getCustomerNameFromFileName(image->GetFileName()));
    const QString address = FormatCompanionURL(format.toString(), customer);
    NSLog("urlString %s", format.toString().toUtf8().constData());
    NSLog("newNSString %s", address.toUtf8().constData());
    const PlistValue& browser = dictionary.value(QStringLiteral("browserToUse"));
    // The address is built and logged in any case, but a missing, non-numeric or other value than
    // 1 opens nothing.
    if (browser.isNumber() && browser.toInteger() == 1)
        GotoNSURL(address);
}
