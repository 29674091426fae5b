/*
 * Runs the address entry for one image, from emptying the shared address table to leaving an
 * accepted image in the upload folder.
 */
#include "sittings/ImageEmailEntry.h"

#include "foundation/EmailAddresses.h"
#include "foundation/FolderAliases.h"
#include "net/EnterEmailWindow.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"

#include <cstring>

OSType EnterEmailForImage(TVORLFileHandler& handler, short index, GWorldPtr picture,
                          const std::function<void()>& accepted)
{
    // The table is shared, so it is cleared before the lookup; otherwise addresses entered for the
    // previous image could remain in it.
    std::memset(static_cast<void*>(getMyEmailAddresses()), 0, sizeof(tEmailAddresses));
    handler.SetCurrentFile(index);
    FSSpec file {};
    if (handler.GetCurrentFile(&file) == 0)
        checkIfFileIsAlreadSaved(file);
    const IDType answer = EnterEmailAddress(picture);
    if (answer == MakeOSType("ok  ")) {
        if (accepted)
            accepted();
        handler.SaveToInternetUploadFolder(index, true);
    }
    return answer;
}
