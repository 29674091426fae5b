/*
 * Brings a student's customer info file up to date from the database record. Field 1 is both data
 * and file name, so IsInfoFileID checks it before a file is looked up with it. The file is then
 * read into memory, changed there and written back, so whatever the record does not cover is
 * carried over from the read.
 */
#include "Shared Stuff/School Photography/InfoFileUpdates.h"

#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/StudentRecords.h"

#include "base/PathComponent.h"
#include "system/Log.h"

#include <cstring>
#include <memory>

namespace {

constexpr short kInfoFields = 20;
constexpr std::size_t kDatabaseNameLength = sizeof(tCustOrder::databaseName) - 1; // 63

} // namespace

bool IsInfoFileID(std::string_view id)
{
    return !id.empty() && id.size() <= kLongestInfoFileID && IsOnePathComponent(id)
        && id.find(':') == std::string_view::npos;
}

InfoFileUpdate UpdateInfoFileFromRecord(const TRecordObject& record, const FSSpec& folder,
                                        const CStr255_AC& databaseName)
{
    const std::string id(record.FieldBytes(1));
    if (!IsInfoFileID(id)) {
        NSLog("info file update: the ID [%s] names no info file; skipped", CStr255_AC::FromBytes(id).ToUtf8().c_str());
        return InfoFileUpdate::skipped;
    }
    FSSpec infoFile {};
    // Every error here counts as missing, not only a file that is not found, and none is logged.
    if (FSMakeFSSpec(folder.vRefNum, folder.parID, CStr255_AC::FromBytes(id + ".info"), &infoFile) != noErr)
        return InfoFileUpdate::missing;
    auto info = std::make_unique<tCustOrder>();
    if (readCustomerInfoDoNotCreate(infoFile, info.get()) != noErr) {
        NSLog("info file update: [%s.info] could not be read whole; left as it is", id.c_str());
        return InfoFileUpdate::failed;
    }
    for (short n = 1; n <= kInfoFields; ++n) {
        const CStr255_AC field = record.Get(n);
        // Field n goes to slot n - 1. A text of 5 bytes copies 6, and the slot's bytes after those
        // keep their old contents.
        std::memcpy(info->databaseFields[n - 1], field.Data(), std::size_t(field.Length()) + 1);
    }
    info->fromDatabase = 1;
    // A name of 70 bytes is cut to 63, which leaves byte 0 of the array for the length.
    const std::string_view name = databaseName.Bytes().substr(0, kDatabaseNameLength);
    std::memset(info->databaseName, 0, sizeof info->databaseName);
    info->databaseName[0] = static_cast<unsigned char>(name.size());
    std::memcpy(info->databaseName + 1, name.data(), name.size());
    if (const OSErr err = writeCustomerInfo(infoFile, info.get()); err != noErr) {
        NSLog("info file update: [%s.info] could not be written (error %d)", id.c_str(), err);
        return InfoFileUpdate::failed;
    }
    return InfoFileUpdate::updated;
}
