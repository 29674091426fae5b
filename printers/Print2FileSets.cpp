/*
 * Holds the eight print-to-file sets in one static array and adds factory values, byte swapping
 * and streaming. SetIndex turns a printer type into an array index, and the lookups by type rely
 * on it to reject types without a set. A tPrintToFileWriteClass goes by set number 1-8 instead,
 * and needs a successful SetPrinter before it reads or writes anything.
 */
#include "printers/Print2FileSets.h"

#include "printers/SetStreams.h"

#include "prefs/ByteSwap.h"

#include "base/CStream_AC.h"

#include <cstring>

namespace {

constexpr int kPrint2FileSetCount = 8;
constexpr std::size_t kItemFieldCount = 9;
constexpr std::size_t kSwappedItemFieldCount = 3;

tPrint2FileSetPref gPrint2FileSetPref[kPrint2FileSetCount];

// 0-7 for the print-to-file set printer types, else -1.
int SetIndex(short printerType)
{
    // Two separate type ranges fill one index range: 25-28 give 0-3 and 49-52 give 4-7, so type 50
    // becomes 50 - 45 = 5.
    if (printerType >= 25 && printerType <= 28)
        return printerType - 25;
    if (printerType >= 49 && printerType <= 52)
        return printerType - 45;
    return -1;
}

} // namespace

tPrint2FileSetPref* getMyPrint2FileSetPref(short printerType)
{
    const int index = SetIndex(printerType);
    return index < 0 ? nullptr : &gPrint2FileSetPref[index];
}

short setMyPrintToFileItemPrefToFactoryDefaults(tPrint2FileItem* item, short printerType)
{
    if (!item)
        return 0;
    std::memset(static_cast<void*>(item), 0, sizeof *item);
    const int index = SetIndex(printerType);
    // Set numbers count from 1: type 50 has index 5 and gets 6, while 0 marks a type without a
    // set.
    item->setNumber = static_cast<SInt16>(index < 0 ? 0 : index + 1);
    return 1;
}

short setMyPrint2FileSetPrefToFactoryDefaults(tPrint2FileSetPref* set, short printerType)
{
    if (!set)
        return 0;
    std::memset(static_cast<void*>(set), 0, sizeof *set);
    for (tPrint2FileItem& item : set->entries)
        setMyPrintToFileItemPrefToFactoryDefaults(&item, printerType);
    return 1;
}

short findCanvasNameInPrint2FileSetList(CStr255_AC name, short printerType)
{
    if (SetIndex(printerType) < 0)
        return 0;
    return findCanvasNameInPrinterCanvases(printerType, name);
}

void swapFromHost_Print2FileMediaData(tPrint2FileItem& item, bool flag)
{
    swapFromHost_Fields16(&item, 0, kSwappedItemFieldCount, flag);
}

void swapMyPrint2FileMediaData(tPrint2FileItem& item, bool flag)
{
    swapFields16(&item, 0, kSwappedItemFieldCount, flag);
}

void swapFromHost_AllPrint2FileMediaData(tPrint2FileSetPref& set, bool flag)
{
    for (tPrint2FileItem& item : set.entries)
        swapFromHost_Print2FileMediaData(item, flag);
}

void swapAllPrint2FileMediaData(tPrint2FileSetPref& set, bool flag)
{
    for (tPrint2FileItem& item : set.entries)
        swapMyPrint2FileMediaData(item, flag);
}

bool tPrintToFileWriteClass::SetPrinter(short n)
{
    // Cleared first, so a failed call also drops the set chosen earlier.
    fPrefs = nullptr;
    // Turns the set number back into its printer type: 2 gives 26, and 6 gives 50.
    if (n >= 1 && n <= 4)
        fPrefs = getMyPrint2FileSetPref(static_cast<short>(n + 24));
    else if (n >= 5 && n <= 8)
        fPrefs = getMyPrint2FileSetPref(static_cast<short>(n + 44));
    return fPrefs != nullptr;
}

void tPrintToFileWriteClass::WriteTo(CStream_AC* stream) const
{
    if (!fPrefs)
        return;
    WriteSetEntries(stream, *fPrefs, kItemFieldCount);
}

void tPrintToFileWriteClass::ReadFrom(CStream_AC* stream)
{
    if (!fPrefs)
        return;
    ReadSetEntries(stream, *fPrefs, kItemFieldCount);
}

MStreamable_AC* tPrintToFileWriteClass::Clone() const
{
    // The copy points at the same global set as the original, not at a set of its own.
    return new tPrintToFileWriteClass(*this);
}
