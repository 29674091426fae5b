/*
 * Turns the store header and the package records into byte streams under user-defaults keys and
 * back again. The order of the fields is the format: each read function takes them in the order
 * its write partner put them, so the two have to change together. Counting, deleting and storing
 * first call SpecifyPackageFile for a header, then read the count from the defaults again, as no
 * copy is kept between calls. swap_PackageStructure stands apart: it works on a record in memory
 * and never touches the defaults.
 */
#include "print/PackageStore.h"

#include "prefs/ByteSwap.h"
#include "prefs/PreferenceKeys.h"

#include "base/CBufferStream_AC.h"
#include "base/MacException_AC.h"
#include "base/StreamFilters.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <QByteArray>

#include <cstring>
#include <memory>

namespace {

constexpr OSType kPackageSignature = MakeOSType("pack");
constexpr int kMaxPLUCodeLength = 14;

// QByteArray copies the bytes here, so the value stays valid after the stream is gone.
PlistValue ToData(const CBufferStream_AC& stream)
{
    return PlistValue(QByteArray(reinterpret_cast<const char*>(stream.GetBuffer()), int(stream.GetSize())));
}

void WriteEntry(const QString& key, const CBufferStream_AC& stream)
{
    WriteToMyUserDefaults(ToData(stream), key, true);
}

// Both writers start from this stream. The readers put the same filter on theirs; without it the
// numbers would come back in another byte order.
std::unique_ptr<CBufferStream_AC> LittleEndianStream()
{
    auto stream = std::make_unique<CBufferStream_AC>();
    stream->SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    return stream;
}

} // namespace

bool readPackageIDDefaults(tPackageIdStruct* header)
{
    if (!header)
        return false;
    const QByteArray block = ReadFromMyUserDefaults(QString::fromLatin1(kPackageIDInfoKey)).toData();
    if (block.size() < long(sizeof(tPackageIdStruct)))
        return false;
    CBufferStream_AC stream(block.constData(), block.size());
    stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    // The fields go into a local record first, so the caller's header changes only once all three
    // have been read.
    tPackageIdStruct read;
    read.version = stream.ReadInteger();
    read.signature = OSType(stream.ReadUnsignedLong());
    read.numOfPackages = stream.ReadInteger();
    *header = read;
    return true;
}

void writePackageIDDefaults(tPackageIdStruct* header)
{
    if (!header)
        return;
    auto stream = LittleEndianStream();
    stream->WriteInteger(header->version);
    stream->WriteUnsignedLong(header->signature);
    stream->WriteInteger(header->numOfPackages);
    WriteEntry(QString::fromLatin1(kPackageIDInfoKey), *stream);
}

bool SpecifyPackageFile()
{
    tPackageIdStruct header;
    if (readPackageIDDefaults(&header))
        return true;
    header.version = kPackageStoreVersion;
    header.signature = kPackageSignature;
    header.numOfPackages = 0;
    writePackageIDDefaults(&header);
    // The write reports nothing, so reading the header back is what tells whether it was stored.
    return readPackageIDDefaults(&header);
}

bool readPackageItem(tPrintPackage* package, short number)
{
    if (!package)
        return false;
    const PlistValue value = ReadFromMyUserDefaults(GetPackageKey(number));
    // Only a missing key answers false. An entry that is present but too short still answers true,
    // and its unread fields keep what the caller passed in.
    if (value.isNull())
        return false;
    const QByteArray block = value.toData();
    CBufferStream_AC stream(block.constData(), block.size());
    stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    // A short or damaged entry ends the read: what was read so far stays.
    try {
        stream.ReadString(package->packageName, sizeof(package->packageName));
        package->numOfItems = stream.ReadInteger();
        for (tPrintPackageItem& item : package->items) {
            item.printerType = stream.ReadInteger();
            item.canvasNumber = stream.ReadInteger();
            item.quantity = stream.ReadInteger();
        }
        package->price = stream.ReadFloat();
        package->copies = stream.ReadInteger();
        package->flashCardAll = stream.ReadInteger();
        package->minNumOfImages = stream.ReadInteger();
        package->maxNumOfImages = stream.ReadInteger();
        // The code goes through a local buffer, so a short read cannot leave half a code in the
        // record. A length byte above 15 cannot describe text in 16 bytes (1 + 15) and makes the
        // whole code empty.
        UInt8 code[16];
        stream.ReadBytes(code, sizeof(code));
        if (code[0] > 15)
            std::memset(code, 0, sizeof(code));
        std::memcpy(package->pluCode, code, sizeof(code));
    } catch (const CMacException_AC&) {
    }
    return true;
}

void writePackageItem(tPrintPackage* package, short number)
{
    if (!package)
        return;
    auto stream = LittleEndianStream();
    // The length is held to 31, so length byte and text fit the 32 bytes: a length byte of 40 is
    // written as 31. The zeroed buffer keeps stray bytes behind the name out of the copy.
    UInt8 name[32] = {};
    const UInt8 nameLength = package->packageName[0] > 31 ? 31 : package->packageName[0];
    name[0] = nameLength;
    std::memcpy(name + 1, package->packageName + 1, nameLength);
    stream->WriteString(name);
    stream->WriteInteger(package->numOfItems);
    for (const tPrintPackageItem& item : package->items) {
        stream->WriteInteger(item.printerType);
        stream->WriteInteger(item.canvasNumber);
        stream->WriteInteger(item.quantity);
    }
    stream->WriteFloat(package->price);
    stream->WriteInteger(package->copies);
    stream->WriteInteger(package->flashCardAll);
    stream->WriteInteger(package->minNumOfImages);
    stream->WriteInteger(package->maxNumOfImages);
    // The code is cut to 14 characters; the rest of its 16 bytes are kept.
    UInt8 code[16];
    std::memcpy(code, package->pluCode, sizeof(code));
    if (code[0] > kMaxPLUCodeLength)
        code[0] = kMaxPLUCodeLength;
    stream->WriteBytes(code, sizeof(code));
    WriteEntry(GetPackageKey(number), *stream);
}

bool writePackage(tPrintPackage* package, short number, bool setCount)
{
    if (!SpecifyPackageFile())
        return true;
    if (setCount) {
        tPackageIdStruct header;
        if (readPackageIDDefaults(&header)) {
            header.numOfPackages = number;
            writePackageIDDefaults(&header);
        }
    }
    writePackageItem(package, number);
    return true;
}

short GetNumberOfPackages()
{
    if (!SpecifyPackageFile())
        return 0;
    tPackageIdStruct header;
    if (!readPackageIDDefaults(&header))
        return 0;
    return header.numOfPackages;
}

void DeletePackage(short number)
{
    if (!SpecifyPackageFile())
        return;
    tPackageIdStruct header;
    if (!readPackageIDDefaults(&header))
        return;
    // Goes upwards so that each entry is read before it is overwritten: deleting 2 of 4 copies 3
    // to 2, then 4 to 3. The package is declared inside the loop, so a short entry leaves defaults
    // in its unread fields, not values of the package before it.
    for (short k = number; k < header.numOfPackages; ++k) {
        tPrintPackage package;
        if (readPackageItem(&package, short(k + 1)))
            writePackageItem(&package, k);
    }
    if (header.numOfPackages > 0)
        header.numOfPackages--;
    writePackageIDDefaults(&header);
}

void swap_PackageStructure(tPrintPackage* package)
{
    if (!package)
        return;
    swapFields16(package, offsetof(tPrintPackage, numOfItems), 1, true);
    // The items lie 16 bytes apart, at offsets 34, 50 and so on up to 178. Only the first three
    // 16-bit fields of each are swapped; the ten bytes after them are skipped.
    for (int i = 0; i < 10; ++i)
        swapFields16(package, offsetof(tPrintPackage, items) + std::size_t(i) * sizeof(tPrintPackageItem), 3, true);
    swapFields32(package, offsetof(tPrintPackage, price), 1, true);
    swapFields16(package, offsetof(tPrintPackage, copies), 4, true);
}
