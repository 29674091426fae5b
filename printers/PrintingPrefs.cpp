/*
 * Keeps the global record of general printing switches and converts it between factory values,
 * legacy byte order, stream and readable dictionary. Most of the work goes by position: loops walk
 * the leading 16-bit fields at byte offset 2 * i, so the order of the struct's fields, the name
 * table and the stream must agree. The stream object works on the global record itself, while the
 * factory, validation, swap and dictionary functions take the record they are given.
 */
#include "printers/PrintingPrefs.h"

#include "prefs/ByteSwap.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "system/PlistValue.h"

#include <QString>

#include <cstring>

namespace {

tPrintingPrefs MakeFactoryRecord()
{
    tPrintingPrefs prefs;
    setMyPrintingPrefToFactoryDefaults(&prefs);
    return prefs;
}
tPrintingPrefs gPrintingPrefs = MakeFactoryRecord();

// Twelve fields of 2 bytes cover offsets 0 to 23; the reserved bytes start at 24 and stay outside
// the loops.
constexpr std::size_t kSwitchCount = 12;

// Entry i names the field at offset 2 * i: "showQuantityDialog" is entry 2, at offset 4.
constexpr const char* kSwitchNames[kSwitchCount] = {
    "unmarkAfterPrinting",     "autoSaveAfterPrinting",   "showQuantityDialog",
    "overwriteExistingFiles",  "autoDeleteAfterPrinting", "mediaTypeMustMatch",
    "showGroupPhotosBeforePrintingOrders", "promptForPackageNumber", "useScsiAdapterBlockSize",
    "autoRemoveAfterPrinting", "doPromptForEditableText", "doPromptForFileOverlay",
};

} // namespace

tPrintingPrefs* getMyPrintingPrefs()
{
    return &gPrintingPrefs;
}

short setMyPrintingPrefToFactoryDefaults(tPrintingPrefs* prefs)
{
    if (!prefs)
        return 0;
    prefs->unmarkAfterPrinting = 1;
    prefs->autoSaveAfterPrinting = 0;
    prefs->showQuantityDialog = 0;
    prefs->overwriteExistingFiles = 0;
    prefs->autoDeleteAfterPrinting = 0;
    prefs->mediaTypeMustMatch = 0;
    prefs->showGroupPhotosBeforePrintingOrders = 0;
    prefs->promptForPackageNumber = 0;
    prefs->useScsiAdapterBlockSize = 5;
    prefs->autoRemoveAfterPrinting = 0;
    prefs->doPromptForEditableText = 1;
    prefs->doPromptForFileOverlay = 1;
    return 1;
}

short validateMyPrintingPref(tPrintingPrefs* prefs)
{
    if (!prefs)
        return 0;
    // Anything but 1 counts as off, so a stored 2 or -1 becomes 0.
    prefs->doPromptForEditableText = prefs->doPromptForEditableText == 1 ? 1 : 0;
    prefs->doPromptForFileOverlay = prefs->doPromptForFileOverlay == 1 ? 1 : 0;
    if (prefs->autoRemoveAfterPrinting == 0)
        prefs->autoDeleteAfterPrinting = 0;
    return 1;
}

void swap_MyPrintingPrefs(tPrintingPrefs& prefs, bool fromFile)
{
    swapFields16(&prefs, 0, kSwitchCount, fromFile);
}

void swapFromHost_MyPrintingPrefs(tPrintingPrefs& prefs, bool toFile)
{
    swapFromHost_Fields16(&prefs, 0, kSwitchCount, toFile);
}

PlistValue myConvertPrintingPrefs(tPrintingPrefs* prefs)
{
    if (!prefs)
        return {};
    PlistValue d = PlistValue::Dictionary();
    for (std::size_t i = 0; i < kSwitchCount; ++i)
        d.insert(QString::fromLatin1(kSwitchNames[i]), PlistValue::Integer(GetField16(prefs, 2 * i)));
    return d;
}

void TPrintingPrefObject::WriteTo(CStream_AC* stream) const
{
    for (std::size_t i = 0; i < kSwitchCount; ++i)
        stream->WriteInteger(GetField16(&gPrintingPrefs, 2 * i));
}

void TPrintingPrefObject::ReadFrom(CStream_AC* stream)
{
    // Each value goes straight into the global record. If the stream ends early, the switches
    // already read keep their new values and the rest their old ones.
    for (std::size_t i = 0; i < kSwitchCount; ++i)
        SetField16(&gPrintingPrefs, 2 * i, stream->ReadInteger());
}

MStreamable_AC* TPrintingPrefObject::Clone() const
{
    return new TPrintingPrefObject(*this);
}

void myWriteGeneralPrintingPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kGeneralPrintingPrefKey), synchronize);
}

void myReadGeneralPrintingPrefs()
{
    myReadPreferenceGroup(QString::fromLatin1(kGeneralPrintingPrefKey));
}
