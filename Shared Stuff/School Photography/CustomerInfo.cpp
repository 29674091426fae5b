/*
 * Reads and writes one fixed-size order record per customer, kept in a file named by the customer
 * id with .info. Calls by id first locate the file beside the input handler's current file, then
 * pass its FSSpec to readInfo and writeRecord, which convert the numbers between file and host
 * order; the record a caller holds is in host order. Changes are made by reading the whole record,
 * altering fields and writing it all back, so a write must follow a usable read or the other
 * fields would be lost.
 */
#include "Shared Stuff/School Photography/CustomerInfo.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/FileObjects.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/DateUtilities.h"
#include "foundation/Messages.h"
#include "sittings/TVORLFileHandler.h"

#include "base/ByteOrder.h"
#include "base/MacDates.h"
#include "base/MacRoman.h"
#include "files/TFile.h"
#include "system/Log.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

namespace {

constexpr mode_t kCustomerDataMode = 0600;
// While this is not noErr, openFile returns it without opening anything.
std::atomic<OSErr> gOpenFailure { noErr };

// Between host and file order: only the four numbers are swapped.
void swapNumbers(tCustOrder& record)
{
    // Swapping twice gives the old value back, so the same function serves reading and writing.
    record.recordVersion = HostToBig(static_cast<UInt32>(record.recordVersion));
    record.dateOrdered = HostToBig(static_cast<UInt32>(record.dateOrdered));
    record.dateProcessed = HostToBig(static_cast<UInt32>(record.dateProcessed));
    record.processedFlag = HostToBig(static_cast<UInt16>(record.processedFlag));
}

unsigned long now()
{
    unsigned long secs = 0;
    GetDateTime(&secs);
    return secs;
}

OSErr openFile(TFile& file)
{
    if (const OSErr injected = gOpenFailure.load(); injected != noErr)
        return injected;
    return file.OpenFile();
}

// The opened file or null; `err` the reason.
TFile* openInfoFile(FSSpec& fileSpec, OSErr& err)
{
    std::unique_ptr<TFile> file(createFileObject(fileSpec, kCustomerDataMode));
    if (!file) {
        err = ioErr;
        return nullptr;
    }
    err = openFile(*file);
    if (err != noErr) {
        DisplayNormalMessage(err == wrPermErr ? "Write Permissions Error\xC9" : "Unable to open customer info file\xC9");
        return nullptr;
    }
    // From here the caller owns the file object; on the earlier returns the unique_ptr deletes it.
    return file.release();
}

TFile* createInfoFile(FSSpec& fileSpec, OSErr& err)
{
    std::unique_ptr<TFile> file(createFileObject(fileSpec, kCustomerDataMode));
    if (!file) {
        DisplayNormalMessage("createCustomerInfoFile: Unable to create customer info file\xC9");
        err = ioErr;
        return nullptr;
    }
    err = openFile(*file);
    if (err != noErr) {
        DisplayNormalMessage("Unable to create customer info file\xC9");
        return nullptr;
    }
    return file.release();
}

bool fileExists(const FSSpec& fileSpec)
{
    FSSpec probe {};
    return FSMakeFSSpec(fileSpec.vRefNum, fileSpec.parID, fileSpec.name, &probe) == noErr;
}

OSErr writeRecord(TFile& file, const tCustOrder& record)
{
    // The swap is done on a copy, so the caller's record stays in host order and can still be used
    // after the write.
    tCustOrder onDisk = record;
    swapNumbers(onDisk);
    long count = sizeof onDisk;
    OSErr err = file.SetDataMark(0);
    if (err == noErr)
        err = file.WriteData(&onDisk, count);
    // A short write that reports no error becomes ioErr. The file is closed in either case, and a
    // write error takes precedence over a close error.
    if (err == noErr && count != long(sizeof onDisk))
        err = ioErr;
    const OSErr closeErr = file.CloseFile();
    return err != noErr ? err : closeErr;
}

OSErr readInfo(FSSpec& fileSpec, tCustOrder* record, bool create)
{
    if (!record)
        return paramErr;
    // Zeroed first, so the fields a short file does not reach are 0 rather than leftover memory;
    // that makes a record with eofErr fit for writing back.
    std::memset(record, 0, sizeof *record);
    OSErr err = noErr;
    if (!fileExists(fileSpec)) {
        if (!create)
            return -1;
        // A missing file is created with an otherwise empty record at once, so a plain read with
        // `create` can add a file to the folder.
        std::unique_ptr<TFile> file(createInfoFile(fileSpec, err));
        if (!file)
            return -1;
        record->recordVersion = kCustomerInfoVersion;
        record->dateOrdered = static_cast<UInt32>(now());
        return writeRecord(*file, *record);
    }
    std::unique_ptr<TFile> file(openInfoFile(fileSpec, err));
    if (!file)
        return err; // nothing was read: the caller must not write this record
    long count = sizeof *record;
    err = file->SetDataMark(0);
    if (err == noErr)
        err = file->ReadData(record, count);
    file->CloseFile();
    // Swapped even after a failed read, because the part that did arrive is in file order and
    // writeRecord will swap it again.
    swapNumbers(*record);
    return err;
}

// Whether a record whose read answered `readErr` may be written back: after
// a whole read, or a short file read in part (written back extended).
bool mayWriteBack(OSErr readErr)
{
    return readErr == noErr || readErr == eofErr;
}

// The file `name` beside the item `inFolder` names, its name compared
// without regard to case as the Mac file system did (an order file is named
// by the upper-cased ID, the ID may be typed in lower case): exact first.
OSErr findInfoFileIgnoringCase(const FSSpec& inFolder, const CStr255_AC& name, FSSpec& found)
{
    // Only fnfErr starts the slower folder scan; success and other errors are final.
    const OSErr exact = findFileByLongName(inFolder, name, found);
    if (exact != fnfErr)
        return exact;
    FSSpec folder { inFolder.vRefNum, inFolder.parID, {} };
    std::string path;
    if (FSSpecToPath(folder, path) != noErr)
        return exact;
    const auto upper = [](std::string_view bytes) {
        std::string out(bytes);
        for (char& c : out)
            c = static_cast<char>(MacRomanUpper(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string wanted = upper(name.Bytes());
    std::error_code error;
    // If the folder cannot be opened the loop has no entries and fnfErr is returned. The scan
    // order is unspecified, so among names that differ only in case, with none matching exactly,
    // whichever comes first is taken.
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        const std::string entryName = Utf8ToMacRoman(entry.path().filename().string());
        if (entryName.size() == wanted.size() && upper(entryName) == wanted && entry.is_regular_file(error))
            return findFileByLongName(inFolder, CStr255_AC::FromBytes(entryName), found);
    }
    return exact;
}

// The info file of `customerID` beside the item `inFolder` names: noErr
// when it exists, fnfErr when it does not (the FSSpec names it), bdNamErr
// when its name cannot be a file name an FSSpec holds.
OSErr infoFileSpec(const FSSpec& inFolder, const CStr255_AC& customerID, FSSpec& fileSpec)
{
    // The suffix has 5 characters and the string holds at most 255, so an id of 250 is the longest
    // that can be tried.
    if (customerID.Length() + 5 > 255)
        return bdNamErr;
    const CStr255_AC name = customerID + ".info";
    OSErr err = findInfoFileIgnoringCase(inFolder, name, fileSpec);
    if (err != fnfErr)
        return err;
    // Tested only after the search, so an existing file with a longer name is still found. For a
    // new file the id may have at most 58 characters (58 + 5 = 63), and the colon is refused as
    // the Mac path separator.
    if (name.Length() > 63 || name.Bytes().find(':') != std::string_view::npos)
        return bdNamErr;
    fileSpec = { inFolder.vRefNum, inFolder.parID, {} };
    std::memcpy(fileSpec.name, name.Data(), name.Length() + 1u);
    return fnfErr;
}

// An item of the sitting folder: the current input handler's current file.
bool sittingFolder(FSSpec& inFolder)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler && handler->GetCurrentFile(&inFolder) == 0;
}

// The record of `customerID` in the folder of `inFolder`; `fileSpec` names
// the info file when it could be named.
OSErr readByID(const FSSpec& inFolder, const CStr255_AC& customerID, FSSpec& fileSpec, tCustOrder& record, bool create)
{
    std::memset(&record, 0, sizeof record);
    const OSErr err = infoFileSpec(inFolder, customerID, fileSpec);
    if (err != noErr && err != fnfErr)
        return -1;
    return readInfo(fileSpec, &record, create);
}

CStr255_AC yearbookNameOf(const tCustOrder& record)
{
    unsigned char name[32];
    std::memcpy(name, record.yearbookPhotoName, sizeof name);
    // The length byte comes from the file; 200 would be cut to 31, which keeps the string inside
    // the 32 copied bytes.
    name[0] = std::min<unsigned char>(name[0], 31);
    return CStr255_AC(name);
}

} // namespace

TFile* createCustomerInfoFile(FSSpec& fileSpec)
{
    OSErr err = noErr;
    return createInfoFile(fileSpec, err);
}

TFile* openCustomerInfoFile(FSSpec& fileSpec)
{
    OSErr err = noErr;
    return openInfoFile(fileSpec, err);
}

OSErr readCustomerInfo(FSSpec& fileSpec, tCustOrder* record)
{
    return readInfo(fileSpec, record, true);
}

OSErr readCustomerInfo2(FSSpec& fileSpec, tCustOrder* record)
{
    return readInfo(fileSpec, record, false);
}

OSErr readCustomerInfoDoNotCreate(FSSpec& fileSpec, tCustOrder* record)
{
    return readInfo(fileSpec, record, false);
}

OSErr writeCustomerInfo(FSSpec& fileSpec, const tCustOrder* record)
{
    if (!record)
        return paramErr;
    OSErr err = noErr;
    std::unique_ptr<TFile> file(fileExists(fileSpec) ? openInfoFile(fileSpec, err) : createInfoFile(fileSpec, err));
    if (!file)
        return err != noErr ? err : OSErr(ioErr);
    return writeRecord(*file, *record);
}

OSErr GetValidCustomerInfoFileFSSpec(const CStr255_AC& customerID, FSSpec& fileSpec)
{
    FSSpec inFolder {};
    if (!sittingFolder(inFolder))
        return dirNFErr;
    FSSpec found {};
    // `fileSpec` is changed only on success; the length is tested before the suffix is appended.
    const OSErr err = customerID.Length() + 5 > 255 ? OSErr(bdNamErr) : findInfoFileIgnoringCase(inFolder, customerID + ".info", found);
    if (err == noErr)
        fileSpec = found;
    return err;
}

// Needs a complete read: unlike in updateDateOrdered, a short file is refused here and left alone.
// A flag of 0 makes wasCustomerProcessed answer false again, though the date is still set.
OSErr markAsProcessed(const CStr255_AC& customerID, short flag)
{
    FSSpec fileSpec {};
    if (const OSErr err = GetValidCustomerInfoFileFSSpec(customerID, fileSpec); err != noErr)
        return err;
    tCustOrder record;
    if (readCustomerInfo(fileSpec, &record) != noErr)
        return -1;
    record.dateProcessed = static_cast<UInt32>(now());
    record.processedFlag = static_cast<UInt16>(flag);
    return writeCustomerInfo(fileSpec, &record);
}

// Failures answer in two ways: true when there is no sitting folder or no info file, false when
// the file exists but is not read in full.
bool wasCustomerProcessed(const CStr255_AC& customerID)
{
    FSSpec fileSpec {};
    if (GetValidCustomerInfoFileFSSpec(customerID, fileSpec) != noErr)
        return true;
    tCustOrder record;
    if (readCustomerInfo(fileSpec, &record) != noErr)
        return false;
    return record.processedFlag != 0;
}

OSErr updateDateOrdered(const CStr255_AC& customerID)
{
    FSSpec fileSpec {};
    if (const OSErr err = GetValidCustomerInfoFileFSSpec(customerID, fileSpec); err != noErr)
        return err;
    tCustOrder record;
    const OSErr readErr = readCustomerInfo(fileSpec, &record);
    if (!mayWriteBack(readErr))
        return -1;
    record.dateOrdered = static_cast<UInt32>(now());
    const OSErr writeErr = writeCustomerInfo(fileSpec, &record);
    // After a short read the record has been written back, yet the answer is -1, so -1 does not
    // mean the file is unchanged.
    return readErr != noErr ? -1 : writeErr;
}

// Creates the info file when the customer has none, as does the overload with a folder; the one
// taking only an id does not. An empty result means either a failure or no name chosen.
CStr255_AC getYearbookPhotoFileName(const FSSpec& imageSpec)
{
    FSSpec inFolder {};
    if (!sittingFolder(inFolder))
        return {};
    const CStr255_AC customerID = getCustomerNameFromFileName(GetFullFileName(&imageSpec));
    FSSpec fileSpec {};
    tCustOrder record;
    if (readByID(inFolder, customerID, fileSpec, record, true) != noErr)
        return {};
    return yearbookNameOf(record);
}

CStr255_AC getYearbookPhotoFileName(const CStr255_AC& customerID)
{
    FSSpec inFolder {};
    if (!sittingFolder(inFolder))
        return {};
    FSSpec fileSpec {};
    tCustOrder record;
    if (readByID(inFolder, customerID, fileSpec, record, false) != noErr)
        return {};
    return yearbookNameOf(record);
}

CStr255_AC getYearbookPhotoFileName(const CStr255_AC& customerID, const FSSpec& inFolder)
{
    FSSpec fileSpec {};
    tCustOrder record;
    if (readByID(inFolder, customerID, fileSpec, record, true) != noErr)
        return {};
    return yearbookNameOf(record);
}

OSErr setYearbookPhotoFileName(const FSSpec& imageSpec, const CStr255_AC& name)
{
    FSSpec inFolder {};
    if (!sittingFolder(inFolder))
        return dirNFErr;
    const CStr255_AC customerID = getCustomerNameFromFileName(GetFullFileName(&imageSpec));
    FSSpec fileSpec {};
    tCustOrder record;
    const OSErr readErr = readByID(inFolder, customerID, fileSpec, record, true);
    if (!mayWriteBack(readErr))
        return -1;
    // The field holds a length byte and up to 31 characters, so a 40-character name loses its last
    // 9. Clearing the field first removes the tail of a longer former name.
    const unsigned char length = std::min<unsigned char>(name.Length(), 31);
    std::memset(record.yearbookPhotoName, 0, sizeof record.yearbookPhotoName);
    record.yearbookPhotoName[0] = length;
    std::memcpy(record.yearbookPhotoName + 1, name.Data() + 1, length);
    const OSErr writeErr = writeCustomerInfo(fileSpec, &record);
    return readErr != noErr ? -1 : writeErr;
}

void SetCustomerInfoOpenFailureForTesting(OSErr err)
{
    gOpenFailure = err;
}
