/*
 * Holds the process's single customer-order record and carries it to and from the preference
 * store. Callers get a pointer to the live record, so their edits take effect in memory at once;
 * storing them is a separate step, started by group key. The stream object works on that global
 * record, while the defaults, validation, byte-swap and dump functions act on whichever record
 * they are handed.
 */
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"

#include "prefs/ByteSwap.h"
#include "prefs/DumpPaths.h"
#include "prefs/PreferenceBlocks.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "system/PlistValue.h"

namespace {

constexpr short kStringSize = 64; // a field of 63 characters

tCustomerOrderPref gCustomerOrderPrefs;

} // namespace

tCustomerOrderPref* getMyCustomerOrderPrefs()
{
    return &gCustomerOrderPrefs;
}

bool setMyCustomerOrderPrefsToFactoryDefaults(tCustomerOrderPref* prefs)
{
    if (!prefs)
        return false;
    prefs->showEmptyOrders = 0;
    prefs->autoMarkOrderedImages = 0;
    prefs->salesTax = 0.0f;
    prefs->shippingHandling = 0.0f;
    return true;
}

bool validateMyCustomerOrderPrefs(tCustomerOrderPref* prefs)
{
    return prefs != nullptr;
}

// Reversing bytes is its own inverse, so reading reuses the writing routine with its flag set. The
// swap is done in place: a second call on the same record would undo the first.
void swap_MyCustomerOrderPref(tCustomerOrderPref* prefs, bool fromFile)
{
    if (!prefs || !fromFile || !isRunningOnIntelCPU())
        return;
    swapFromHost_MyCustomerOrderPref(prefs, true);
}

void swapFromHost_MyCustomerOrderPref(tCustomerOrderPref* prefs, bool toFile)
{
    if (!prefs)
        return;
    swapFromHost_Fields16(prefs, offsetof(tCustomerOrderPref, showEmptyOrders), 1, toFile);
    swapFromHost_Fields16(prefs, offsetof(tCustomerOrderPref, fileSpec) + offsetof(FSSpec, vRefNum), 1, toFile);
    swapFromHost_Fields32(prefs, offsetof(tCustomerOrderPref, fileSpec) + offsetof(FSSpec, parID), 1, toFile);
    swapFromHost_Fields16(prefs, offsetof(tCustomerOrderPref, autoMarkOrderedImages), 1, toFile);
    // The count of 2 takes in shippingHandling, which follows salesTax directly (offsets 202 and
    // 206). A field inserted between them would be swapped in its place.
    swapFromHost_Fields32(prefs, offsetof(tCustomerOrderPref, salesTax), 2, toFile);
}

PlistValue myConvertCustomerOrderPrefs(tCustomerOrderPref* prefs)
{
    if (!prefs)
        return {};
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("showEmptyOrders"), PlistValue::Integer(prefs->showEmptyOrders));
    d.insert(QStringLiteral("fileSpec"), PlistValue(DumpPathOfItem(prefs->fileSpec)));
    d.insert(QStringLiteral("category"), PlistValue(QStringLiteral("")));
    d.insert(QStringLiteral("fileName"), PlistValue(QStringLiteral("")));
    d.insert(QStringLiteral("autoMarkOrderedImages"), PlistValue::Integer(prefs->autoMarkOrderedImages));
    d.insert(QStringLiteral("salesTax"), PlistValue::Real(prefs->salesTax));
    d.insert(QStringLiteral("shippingHandling"), PlistValue::Real(prefs->shippingHandling));
    return d;
}

// The order of these calls is the stored layout, and ReadFrom must repeat it exactly. The file
// name goes out as its full 64 bytes whatever its length, whereas the two strings vary in size.
void TCustomerOrderPrefObject::WriteTo(CStream_AC* stream) const
{
    const tCustomerOrderPref& p = gCustomerOrderPrefs;
    stream->WriteInteger(p.showEmptyOrders);
    stream->WriteInteger(p.fileSpec.vRefNum);
    stream->WriteLong(p.fileSpec.parID);
    stream->WriteBytes(p.fileSpec.name, sizeof p.fileSpec.name);
    stream->WriteString(p.category.Data());
    stream->WriteString(p.fileName.Data());
    stream->WriteInteger(p.autoMarkOrderedImages);
    stream->WriteFloat(p.salesTax);
    stream->WriteFloat(p.shippingHandling);
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

void TCustomerOrderPrefObject::ReadFrom(CStream_AC* stream)
{
    tCustomerOrderPref& p = gCustomerOrderPrefs;
    p.showEmptyOrders = stream->ReadInteger();
    p.fileSpec.vRefNum = stream->ReadInteger();
    p.fileSpec.parID = static_cast<SInt32>(stream->ReadLong());
    stream->ReadBytes(p.fileSpec.name, sizeof p.fileSpec.name);
    // Done before the next read, so the name has already been checked if a later item raises an
    // error.
    DropBadName(p.fileSpec.name);
    stream->ReadString(p.category.Data(), kStringSize);
    stream->ReadString(p.fileName.Data(), kStringSize);
    p.autoMarkOrderedImages = stream->ReadInteger();
    p.salesTax = stream->ReadFloat();
    p.shippingHandling = stream->ReadFloat();
    stream->ReadBytes(p.reserved, sizeof p.reserved);
}

// The copy carries no settings: it streams the same global record as the original.
MStreamable_AC* TCustomerOrderPrefObject::Clone() const
{
    return new TCustomerOrderPrefObject(*this);
}

void myWriteCustomerOrderPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kCustomerOrderPrefKey), synchronize);
}

void myReadCustomerOrderPref()
{
    myReadPreferenceGroup(QString::fromLatin1(kCustomerOrderPrefKey));
}
