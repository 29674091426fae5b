/*
 * Keeps the order of one image in a small file beside it, and opens the package log of a folder.
 * Reading and testing an order share readOrderBytes, which finds, opens and closes the file and
 * reports how many bytes it gave; writing goes into the existing file or makes a new one and then
 * stamps the customer's order date. The numbers are converted between the file's big-endian bytes
 * and host order on the way in and out. Functions that return a TFile hand the open file to the
 * caller, who must close and delete it.
 */
#include "Shared Stuff/School Photography/StudentOrderFiles.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/FileObjects.h"
#include "foundation/DateUtilities.h"
#include "foundation/Messages.h"
#include "prefs/PackageEntries.h"

#include "base/ByteOrder.h"
#include "files/TFile.h"
#include "system/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr long kOrderFileBytes = kStudentOrderSlots * 4;

OSErr formOrderFileName(FSSpec& fileSpec, std::string_view ending)
{
    const CStr255_AC image = GetFullFileName(&fileSpec);
    // The sum is checked before the two are joined, because a CStr255_AC holds at most 255 bytes:
    // an image name of 251 bytes with ".info" would need 256 and is refused.
    if (image.Length() + ending.size() > 255)
        return bdNamErr;
    const CStr255_AC name = image + ending;
    FSSpec found {};
    const OSErr err = findFileByLongName(fileSpec, name, found);
    if (err == noErr) {
        fileSpec = found;
        return noErr;
    }
    // No file was found, so the name could only be handed back in the FSSpec itself, whose name
    // field has room for 63 bytes and the length byte.
    if (name.Length() > 63)
        return bdNamErr;
    // Data() starts with the length byte, hence the one extra byte to copy.
    std::memcpy(fileSpec.name, name.Data(), name.Length() + 1u);
    return fnfErr;
}

void prefill(tStudentOrderStruct* order)
{
    for (short i = 0; i < kStudentOrderSlots; ++i) {
        order[i].packageNumber = static_cast<SInt16>(i + 1);
        order[i].quantity = 0;
    }
}

// The bytes of the order file found beside the image: how many were read
// (up to 200), or -1 when there is none or it cannot be opened.
long readOrderBytes(const FSSpec& imageSpec, unsigned char (&bytes)[kOrderFileBytes])
{
    // The search redirects the FSSpec it is given to the order file, so it works on a copy and the
    // copy is what gets opened.
    FSSpec orderSpec = imageSpec;
    if (!doesStudentOrderFileExistNew(orderSpec))
        return -1;
    std::unique_ptr<TFile> file(openStudentOrderFile(orderSpec));
    if (!file)
        return -1;
    long count = kOrderFileBytes;
    file->SetDataMark(0);
    file->ReadData(bytes, count); // a short file gives what it holds
    file->CloseFile();
    // Callers use the count as the bound of what they may decode, so it is held between 0 and the
    // size of their buffer.
    return std::clamp(count, 0L, kOrderFileBytes);
}

} // namespace

OSErr formStudentOrderFileName(FSSpec& fileSpec)
{
    return formOrderFileName(fileSpec, ".info");
}

OSErr formStudentOrderFileNameOld(FSSpec& fileSpec)
{
    return formOrderFileName(fileSpec, ".i");
}

bool doesStudentOrderFileExist(const FSSpec& imageSpec)
{
    FSSpec copy = imageSpec;
    return doesStudentOrderFileExistNew(copy);
}

TFile* createStudentOrderFile(FSSpec& fileSpec)
{
    std::unique_ptr<TFile> file(createFileObject(fileSpec));
    if (!file) {
        DisplayNormalMessage("createStudentOrderFile: Unable to create student order file\xC9");
        NSLog("Unable to Create student/customer order file...");
        return nullptr;
    }
    if (const OSErr err = file->OpenFile(); err != noErr) {
        char text[96];
        std::snprintf(text, sizeof text, "Unable to Open student/customer order file, error code %d", int(err));
        NSLog("%s", text);
        DisplayNormalMessage(text);
        return nullptr;
    }
    // Up to here an early return closes the object through the unique_ptr; from here the caller
    // owns it.
    return file.release();
}

TFile* openStudentOrderFile(FSSpec& fileSpec)
{
    std::unique_ptr<TFile> file(createFileObject(fileSpec));
    if (!file)
        return nullptr;
    if (const OSErr err = file->OpenFile(); err != noErr) {
        DisplayNormalMessage(err == wrPermErr ? "Write Permissions Error\xC9" : "Unable to open student order file\xC9");
        return nullptr;
    }
    return file.release();
}

bool readStudentOrderFile(const FSSpec& imageSpec, tStudentOrderStruct* order)
{
    if (!order)
        return false;
    // The prefill comes before the file is looked for, so a caller with a valid array has a usable
    // empty order even when false is returned.
    prefill(order);
    unsigned char bytes[kOrderFileBytes] = {};
    const long count = readOrderBytes(imageSpec, bytes);
    if (count < 0)
        return false;
    // Only the fields read whole replace their prefill.
    for (short i = 0; i < kStudentOrderSlots; ++i) {
        // A field counts when its last byte was read. With 6 bytes, slot 0 is whole, slot 1 takes
        // its package number (4 + 2 = 6) but keeps quantity 0, as that would need 8 bytes.
        if (4 * i + 2 <= count)
            order[i].packageNumber = static_cast<SInt16>(ReadBE16(bytes + 4 * i));
        if (4 * i + 4 <= count)
            order[i].quantity = static_cast<SInt16>(ReadBE16(bytes + 4 * i + 2));
    }
    return true;
}

void writeStudentOrderFile(const FSSpec& imageSpec, const tStudentOrderStruct* order)
{
    if (!order)
        return;
    // The caller's order stays in host order: the print request may still
    // hold its address.
    unsigned char bytes[kOrderFileBytes];
    for (short i = 0; i < kStudentOrderSlots; ++i) {
        WriteBE16(bytes + 4 * i, static_cast<UInt16>(order[i].packageNumber));
        WriteBE16(bytes + 4 * i + 2, static_cast<UInt16>(order[i].quantity));
    }
    FSSpec orderSpec = imageSpec;
    std::unique_ptr<TFile> file;
    if (doesStudentOrderFileExistNew(orderSpec)) {
        file.reset(openStudentOrderFile(orderSpec));
    } else {
        // The new file is made by its long name, since that may not fit into an FSSpec.
        const CStr255_AC image = GetFullFileName(&imageSpec);
        OSErr err = bdNamErr;
        std::unique_ptr<TFile> made;
        if (image.Length() + 2 <= 255)
            made.reset(createFileObjectByLongName(imageSpec, image + ".i", 0644, &err));
        if (made) {
            // The FSSpec of the file just made is fetched from its object, which is then let go
            // before createStudentOrderFile opens the same file through a second object.
            made->GetFileSpec(orderSpec);
            made.reset();
            file.reset(createStudentOrderFile(orderSpec));
        } else {
            DisplayNormalMessage("createStudentOrderFile: Unable to create student order file\xC9");
            NSLog("Unable to Create student/customer order file...");
        }
    }
    if (file) {
        long count = kOrderFileBytes;
        OSErr err = file->SetDataMark(0);
        if (err == noErr)
            err = file->WriteData(bytes, count);
        file->CloseFile();
        if (err != noErr)
            NSLog("writeStudentOrderFile: the order was not written (%d)", err);
    }

    // Every order write stamps the customer's order date.
    CStr255_AC name = GetFullFileName(&imageSpec);
    convertStringToUpper(name);
    updateDateOrdered(getCustomerNameFromFileName(name));
}

bool doesStudentHaveOrders(const FSSpec& imageSpec)
{
    unsigned char bytes[kOrderFileBytes] = {};
    const long count = readOrderBytes(imageSpec, bytes);
    if (count < 0)
        return false;
    // Slots are judged by position, not by their package number. With 12 packages defined, slots 0
    // to 11 are looked at, and a quantity left in slot 12 does not make an order.
    const long packages = std::min<long>(GetNumberOfPackages(), kStudentOrderSlots);
    for (long i = 0; i < packages; ++i) {
        if (4 * i + 4 <= count && static_cast<SInt16>(ReadBE16(bytes + 4 * i + 2)) > 0)
            return true;
    }
    return false;
}

TFile* createPackageLogFile(const FSSpec& inFolder, bool fresh)
{
    FSSpec logSpec { inFolder.vRefNum, inFolder.parID, {} };
    const CStr255_AC name("Package Orders");
    std::memcpy(logSpec.name, name.Data(), name.Length() + 1u);
    if (fresh) {
        // The old log is deleted rather than emptied, so the file made below starts at length 0
        // and the mark set at its end is also its start.
        FSSpec old {};
        if (FSMakeFSSpec(logSpec.vRefNum, logSpec.parID, logSpec.name, &old) == noErr)
            FSpDelete(&old);
    }
    std::unique_ptr<TFile> file(createFileObject(logSpec));
    if (!file) {
        DisplayNormalMessage("createPackageLogFile: Unable to file\xC9");
        return nullptr;
    }
    if (file->OpenFile() != noErr)
        return nullptr;
    long end = 0;
    if (file->GetDataLength(end) != noErr || file->SetDataMark(end) != noErr)
        return nullptr;
    return file.release();
}
