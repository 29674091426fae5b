// The checks a print request makes on its templates before it prints.
#include "print/TGeneralPrintHandler.h"

#include "app/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "sittings/TVORLFileHandler.h"

#include "base/TextUtils.h"
#include "framework/Alerts.h"
#include "system/SysBeep.h"

namespace {

constexpr short kMessagesList = 4600;
constexpr short kMissingTemplateMessage = 3;
constexpr short kTooFewMarkedImagesAlert = 1002;

} // namespace

bool TGeneralPrintHandler::ValidateCanvas()
{
    // Only the name of the template link counts: the file is looked up in
    // the templates folder.
    FSSpec templateFile = fCanvas.templateInfo.templateFile;
    if (!IsExistingTemplateFile(&templateFile)) {
        DisplayNormalMessage(kMessagesList, kMissingTemplateMessage);
        return false;
    }
    if (fCanvas.templateInfo.templateMode1 == 2) {
        const TVORLFileHandler* handler = getCurrentInputHandler();
        const short marked = handler ? handler->GetNumberOfMarkedImages() : 0;
        if (marked < fCanvas.templateInfo.minNumOfMarkedRequired) {
            SysBeep(2);
            Str255 minimum {};
            NumToString(fCanvas.templateInfo.minNumOfMarkedRequired, minimum);
            ParamText(minimum, nullptr, nullptr, nullptr);
            MacAppAlert(kTooFewMarkedImagesAlert, nullptr);
            return false;
        }
    }
    return true;
}
