/*
 * Packs customer data into a keyed archive and hands it to the current input handler as a block of
 * fixed size. The overloads for group code and ticket number build on each other: an image number
 * is resolved to a file name, the name to a dictionary, and saveArchiveToCurrentCustomerBuffer
 * does the size check and the storing. Each step answers false without touching the buffer when
 * something it needs is absent.
 */
#include "Shared Stuff/School Photography/CustomerBuffer.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "foundation/CurrentInputHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Alerts.h"
#include "system/KeyedArchive.h"
#include "system/Log.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// The refusal reaches the operator once: a run of background jobs would
// otherwise stop at every job with the same message.
std::atomic<bool> gOversizedArchiveShown { false };

QString Text(const CStr255_AC& text) { return QString::fromStdString(text.ToUtf8()); }

} // namespace

bool saveArchiveToCurrentCustomerBuffer(const ArchivedObject& dictionary)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return false;
    QString error;
    const QByteArray archive = ArchivedDataWithRootObject(dictionary, &error);
    if (archive.isEmpty()) {
        NSLog("The customer data cannot be archived: %s", qUtf8Printable(error));
        return false;
    }
    if (std::size_t(archive.size()) > kCustomerBufferSize) {
        NSLog("The customer data (%lld bytes) does not fit the %zu bytes a print job carries; the customer buffer "
              "is not changed",
            static_cast<long long>(archive.size()), kCustomerBufferSize);
        // exchange sets the flag and returns its former value in one step, so of several threads
        // refused at once only one shows the alert.
        if (!gOversizedArchiveShown.exchange(true)) {
            if (AlertPresenter* presenter = GetAlertPresenter())
                presenter->ShowAlertPanel("The customer data is too large for the print job and was not saved with it.",
                    "OK");
        }
        return false;
    }
    // The full size is passed on, not the archive's, so that zeros follow a short archive in place
    // of a longer one's remains.
    std::vector<char> buffer(kCustomerBufferSize, 0);
    std::copy(archive.begin(), archive.end(), buffer.begin());
    handler->SetCurrentCustomerBuffer(buffer.data(), buffer.size());
    return true;
}

bool doSaveGroupCodeAndTicketNumberToCurrentBuffer(const CStr255_AC& fileName)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return false;
    ArchivedObject dictionary = ArchivedObject::Dictionary();
    dictionary.insert(QStringLiteral("groupCode"), ArchivedObject::String(Text(handler->GetGroupCode())));
    // 1234_001.jpg gives 1234; a name without an underscore goes in whole, extension included.
    dictionary.insert(QStringLiteral("ticketNumber"), ArchivedObject::String(Text(getBaseNameBeforeUnderscore(fileName))));
    return saveArchiveToCurrentCustomerBuffer(dictionary);
}

bool doSaveGroupCodeAndTicketNumberToCurrentBuffer(short imageNumber)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    // Image numbers count from 1, so the list's size is itself a valid number.
    if (!list || imageNumber < 1 || imageNumber > list->GetSize())
        return false;
    return doSaveGroupCodeAndTicketNumberToCurrentBuffer(list->GetImage(imageNumber)->GetFileName());
}
