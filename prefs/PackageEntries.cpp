/*
 * Stores the print packages in the user defaults: one header entry with the count and one entry
 * per package, numbered from 1, each a little-endian stream that TPackage writes and reads.
 * Functions that need the header call SpecifyPackageFile first, which creates an empty one if none
 * can be read. Deleting and inserting move whole entries between numbers and then rewrite the
 * count. One recursive lock guards the store, and each successful write calls the hook set by
 * setPackagesChangedHook. The lookups by name, code and price and the popup menu are built on
 * these reads.
 */
#include "prefs/PackageEntries.h"

#include "prefs/ByteSwap.h"
#include "prefs/PreferenceExport.h"
#include "prefs/PreferenceKeys.h"

#include "base/CBufferStream_AC.h"
#include "base/MacException_AC.h"
#include "base/StreamFilters.h"
#include "framework/Menus.h"
#include "system/Log.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

tPrintPackage gPrintPackage;

namespace {

std::atomic<void (*)()> gPackagesChanged { nullptr };

// A write that took tells whoever shows the packages.
bool Told(bool written)
{
    // The hook is loaded once into a local, so a change by another thread between the test and the
    // call can't leave a null pointer to be called. The write functions call this with the store
    // lock held: the hook may read packages on the same thread, but must not wait for another
    // thread that needs the store.
    if (void (*hook)() = gPackagesChanged.load(); written && hook)
        hook();
    return written;
}

constexpr OSType kPackageSignature = MakeOSType("pack");
constexpr int kMaxPLUCodeLength = 14;

// One lock over the whole store: operations that move several entries keep
// it until the store is consistent again.
std::recursive_mutex& StoreLock()
{
    // Recursive because the functions nest: writePackageNew holds the lock while
    // SpecifyPackageFile, readPackageIDDefaults and writePackageItem take it again. A plain mutex
    // would deadlock there.
    static std::recursive_mutex lock;
    return lock;
}

using tStoreGuard = std::lock_guard<std::recursive_mutex>;

MenuRef gPackageMenuHandle = nullptr;

bool WriteEntry(const QString& key, const CBufferStream_AC& stream)
{
    const QByteArray block(reinterpret_cast<const char*>(stream.GetBuffer()), int(stream.GetSize()));
    return WriteToMyUserDefaults(PlistValue(block), key, true);
}

std::unique_ptr<CBufferStream_AC> LittleEndianStream()
{
    auto stream = std::make_unique<CBufferStream_AC>();
    stream->SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    return stream;
}

short ItemCount(const tPrintPackage& package)
{
    // Keeps a damaged count from running a loop past the item table: -1 gives 0, and a count above
    // kMaxPackageItems gives kMaxPackageItems.
    return std::clamp<short>(package.numOfItems, 0, kMaxPackageItems);
}

// The code as a string of at most 14 characters.
CStr255_AC CodeOf(const tPrintPackage& package)
{
    // The first byte is the length. ReadFrom accepts a length of 15, so the cut is needed here
    // too: such a code is shown and compared by its first 14 characters.
    const std::size_t length = std::min<std::size_t>(package.pluCode[0], kMaxPLUCodeLength);
    return CStr255_AC::FromBytes(std::string_view(reinterpret_cast<const char*>(package.pluCode + 1), length));
}

QString TrimmedText(const CStr255_AC& text)
{
    return QString::fromStdString(text.ToUtf8()).trimmed();
}

} // namespace

void TPackage::WriteTo(CStream_AC* stream, const tPrintPackage* package) const
{
    if (!stream || !package)
        return;
    // The name is copied with its length limited to 31, so length byte and text fit the 32 bytes;
    // a length byte of 40 would otherwise make the copy run over the buffer.
    UInt8 name[32] = {};
    const UInt8 nameLength = package->packageName[0] > 31 ? 31 : package->packageName[0];
    name[0] = nameLength;
    std::memcpy(name + 1, package->packageName + 1, nameLength);
    stream->WriteString(name);
    stream->WriteInteger(package->numOfItems);
    // Every slot is written, whatever numOfItems says. That keeps the price and the fields after
    // it at a fixed place for ReadFrom, which also reads all slots.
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
}

void TPackage::ReadFrom(CStream_AC* stream, tPrintPackage* package) const
{
    if (!stream || !package)
        return;
    stream->ReadString(package->packageName, sizeof(package->packageName));
    package->numOfItems = stream->ReadInteger();
    for (tPrintPackageItem& item : package->items) {
        item.printerType = stream->ReadInteger();
        item.canvasNumber = stream->ReadInteger();
        item.quantity = stream->ReadInteger();
    }
    package->price = stream->ReadFloat();
    package->copies = stream->ReadInteger();
    package->flashCardAll = stream->ReadInteger();
    package->minNumOfImages = stream->ReadInteger();
    package->maxNumOfImages = stream->ReadInteger();
    // Read into a local buffer first: if the stream ends here with an exception, the code in the
    // package stays as it was.
    UInt8 code[16];
    stream->ReadBytes(code, sizeof(code));
    // 16 bytes hold the length and at most 15 characters, so a greater length can't belong to a
    // valid code and the whole code is emptied.
    if (code[0] > 15)
        std::memset(code, 0, sizeof(code));
    std::memcpy(package->pluCode, code, sizeof(code));
}

void TPackage::WriteID(CStream_AC* stream, const tPackageIdStruct* header) const
{
    if (!stream || !header)
        return;
    stream->WriteInteger(header->version);
    stream->WriteUnsignedLong(header->signature);
    stream->WriteInteger(header->numOfPackages);
}

void TPackage::ReadID(CStream_AC* stream, tPackageIdStruct* header) const
{
    if (!stream || !header)
        return;
    header->version = stream->ReadInteger();
    header->signature = OSType(stream->ReadUnsignedLong());
    header->numOfPackages = stream->ReadInteger();
}

bool readPackageIDDefaults(tPackageIdStruct* header)
{
    if (!header)
        return false;
    tStoreGuard guard(StoreLock());
    const QByteArray block = ReadFromMyUserDefaults(QString::fromLatin1(kPackageIDInfoKey)).toData();
    if (block.size() < long(sizeof(tPackageIdStruct)))
        return false;
    CBufferStream_AC stream(block.constData(), block.size());
    stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    // Read into a local header, so the caller's one is untouched when the entry is missing, too
    // short or ends the read with an exception.
    tPackageIdStruct read;
    TPackage().ReadID(&stream, &read);
    *header = read;
    return true;
}

bool writePackageIDDefaults(tPackageIdStruct* header)
{
    if (!header)
        return false;
    tStoreGuard guard(StoreLock());
    auto stream = LittleEndianStream();
    TPackage().WriteID(stream.get(), header);
    return Told(WriteEntry(QString::fromLatin1(kPackageIDInfoKey), *stream));
}

void setPackagesChangedHook(void (*hook)())
{
    gPackagesChanged = hook;
}

void announcePackagesChanged()
{
    Told(true);
}

// True when a header can be read afterwards. The second read is the check that the write took,
// which is why the result of the write isn't used. Package entries are not touched.
bool SpecifyPackageFile()
{
    tStoreGuard guard(StoreLock());
    tPackageIdStruct header;
    if (readPackageIDDefaults(&header))
        return true;
    header.version = kPackageStoreVersion;
    header.signature = kPackageSignature;
    header.numOfPackages = 0;
    writePackageIDDefaults(&header);
    return readPackageIDDefaults(&header);
}

// False means a null package or no entry under this number; a damaged entry still gives true.
// Fields the read didn't reach keep the caller's values, so pass a fresh record.
bool readPackageItem(tPrintPackage* package, short number)
{
    if (!package)
        return false;
    tStoreGuard guard(StoreLock());
    const PlistValue value = ReadFromMyUserDefaults(GetPackageKey(number));
    if (value.isNull())
        return false;
    const QByteArray block = value.toData();
    CBufferStream_AC stream(block.constData(), block.size());
    stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    // A short or damaged entry ends the read: what was read so far stays.
    try {
        TPackage().ReadFrom(&stream, package);
    } catch (const CMacException_AC&) {
    }
    return true;
}

bool writePackageItem(tPrintPackage* package, short number)
{
    if (!package)
        return false;
    tStoreGuard guard(StoreLock());
    auto stream = LittleEndianStream();
    TPackage().WriteTo(stream.get(), package);
    return Told(WriteEntry(GetPackageKey(number), *stream));
}

bool writePackage(tPrintPackage* package, short number, bool setCount)
{
    return writePackageNew(package, number, setCount);
}

bool writePackageNew(tPrintPackage* package, short number, bool setCount)
{
    tStoreGuard guard(StoreLock());
    if (!package || !SpecifyPackageFile())
        return false;
    // The number itself becomes the count, which suits appending: with 4 packages stored, writing
    // number 5 makes the count 5. Writing number 3 this way would lower it to 3, so replace an
    // existing package with setCount false.
    if (setCount) {
        tPackageIdStruct header;
        if (!readPackageIDDefaults(&header))
            return false;
        header.numOfPackages = number;
        if (!writePackageIDDefaults(&header))
            return false;
    }
    return writePackageItem(package, number);
}

// True says that the store is usable, not that the package exists: the result of the read is
// dropped, and without an entry the record stays as passed in. Use readPackageItem where the
// difference matters.
bool GetPackage(short number, tPrintPackage* package)
{
    tStoreGuard guard(StoreLock());
    if (!SpecifyPackageFile())
        return false;
    readPackageItem(package, number);
    return true;
}

// 0 stands both for an empty store and for one whose header can't be read or created.
short GetNumberOfPackages()
{
    tStoreGuard guard(StoreLock());
    if (!SpecifyPackageFile())
        return 0;
    tPackageIdStruct header;
    if (!readPackageIDDefaults(&header))
        return 0;
    return header.numOfPackages;
}

void DeletePackage(short number)
{
    tStoreGuard guard(StoreLock());
    if (!SpecifyPackageFile())
        return;
    tPackageIdStruct header;
    if (!readPackageIDDefaults(&header))
        return;
    // Moves the following packages down by one, in ascending order so that each is read before it
    // is overwritten. Deleting 2 of 4 copies 3 to 2 and 4 to 3, and the count becomes 3; the old
    // entry 4 stays stored, but beyond the count.
    for (short k = number; k < header.numOfPackages; ++k) {
        // A fresh record for each step, so that a damaged entry can't take over fields from the
        // package moved before it.
        tPrintPackage package;
        if (readPackageItem(&package, short(k + 1)))
            writePackageItem(&package, k);
    }
    if (header.numOfPackages > 0)
        header.numOfPackages--;
    writePackageIDDefaults(&header);
}

void InsertPackage(short number)
{
    tStoreGuard guard(StoreLock());
    if (!SpecifyPackageFile())
        return;
    tPackageIdStruct header;
    if (!readPackageIDDefaults(&header))
        return;
    // Runs downwards, as going up would overwrite packages not yet moved. Inserting at 2 of 3
    // copies 3 to 4 and 2 to 3, and the count becomes 4. Entry 2 still holds its old package until
    // the caller writes the new one.
    for (short k = header.numOfPackages; k >= number; --k) {
        tPrintPackage package;
        if (readPackageItem(&package, k))
            writePackageItem(&package, short(k + 1));
    }
    header.numOfPackages++;
    writePackageIDDefaults(&header);
}

void GetPackageName(short number, CStr255_AC& name)
{
    tPrintPackage package;
    GetPackage(number, &package);
    name = CStr255_AC(package.packageName);
}

// Unlike GetPackageName, it checks that the entry exists and returns a default string when it
// doesn't.
CStr255_AC GetMyPackageName(short number)
{
    tStoreGuard guard(StoreLock());
    tPrintPackage package;
    if (!SpecifyPackageFile() || !readPackageItem(&package, number))
        return CStr255_AC();
    return CStr255_AC(package.packageName);
}

CStr255_AC GetMyPackageUPC(short number)
{
    tStoreGuard guard(StoreLock());
    tPrintPackage package;
    if (!SpecifyPackageFile() || !readPackageItem(&package, number))
        return CStr255_AC();
    return CodeOf(package);
}

// With duplicate codes the lowest number wins; -1 means no match. Stored codes are cut to 14
// characters by CodeOf but the code sought is not, so a longer one finds nothing.
short getPackageNumberFromUPC(const CStr255_AC& code)
{
    tStoreGuard guard(StoreLock());
    const short count = GetNumberOfPackages();
    for (short number = 1; number <= count; ++number) {
        tPrintPackage package;
        if (readPackageItem(&package, number) && CodeOf(package) == code)
            return number;
    }
    return -1;
}

short getNumberOfItemsInPackage(short number)
{
    tStoreGuard guard(StoreLock());
    if (number < 1 || number > GetNumberOfPackages())
        return 0;
    tPrintPackage package;
    readPackageItem(&package, number);
    int prints = 0;
    // Adds up the quantities of the used items, not the items: two items with quantities 2 and 3
    // give 5. The package's copies are not multiplied in.
    for (short i = 0; i < ItemCount(package); ++i)
        prints += package.items[i].quantity;
    return short(prints);
}

float GetPackagePrice(short number)
{
    tPrintPackage package;
    if (!GetPackage(number, &package))
        return 0;
    return package.price;
}

bool isEmailPackage(short number)
{
    const PlistValue helper = readVORLDictionaryFile();
    if (!helper.isDictionary())
        return false;
    // A reference into helper, which therefore has to stay alive until the loop is done.
    const PlistValue& listed = helper.value(QStringLiteral("emailPackages"));
    if (!listed.isArray())
        return false;
    tPrintPackage package;
    GetPackage(number, &package);
    const QString name = TrimmedText(CStr255_AC(package.packageName));
    const QString code = TrimmedText(CodeOf(package));
    for (std::size_t i = 0; i < listed.count(); ++i) {
        const QString entry = listed.at(i).toString().trimmed();
        // An empty entry would otherwise match every package that has no code.
        if (entry.isEmpty())
            continue;
        if (entry.compare(name, Qt::CaseInsensitive) == 0 || entry.compare(code, Qt::CaseInsensitive) == 0) {
            NSLog("Found PLU = %s", qUtf8Printable(entry));
            return true;
        }
    }
    return false;
}

void PreparePackagePopupMenu()
{
    MenuRef menu = GetMenuHandle(kPackagePopupMenu);
    if (!menu)
        return;
    // Emptied first, so that item n of the menu is package n.
    DeleteAllMenuItems(menu);
    const short count = GetNumberOfPackages();
    for (short number = 1; number <= count; ++number) {
        // The item is added under a placeholder (\x08 is its length byte) and named afterwards:
        // the Menu Manager's AppendMenu treats characters such as ; ( and / in the text as
        // commands, while SetMenuItemText takes a package name literally. The new item is the last
        // one, so the item count is its index.
        AppendMenu(menu, reinterpret_cast<const unsigned char*>("\x08Tempname"));
        const CStr255_AC name = GetMyPackageName(number);
        SetMenuItemText(menu, short(CountMenuItems(menu)), name);
    }
}

void DisposePackagePopupMenu()
{
    // The menu 2019 that PreparePackagePopupMenu fills stays with the
    // framework; only a handle held here would be let go.
    gPackageMenuHandle = nullptr;
}

// Swaps the numbers in place; the name and the code are byte strings without a byte order and stay
// as they are. There is no flag to switch it off, so call it once per record: a second call undoes
// the first.
void swap_PackageStructure(tPrintPackage* package)
{
    if (!package)
        return;
    swapFields16(package, offsetof(tPrintPackage, numOfItems), 1, true);
    for (int i = 0; i < 10; ++i)
        swapFields16(package, offsetof(tPrintPackage, items) + std::size_t(i) * sizeof(tPrintPackageItem), 3, true);
    swapFields32(package, offsetof(tPrintPackage, price), 1, true);
    // Four 16-bit fields in a row from copies on, so the order of the members in tPrintPackage
    // matters here.
    swapFields16(package, offsetof(tPrintPackage, copies), 4, true);
}
