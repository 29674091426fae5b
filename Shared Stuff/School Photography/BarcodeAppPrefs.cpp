/*
 * Keeps one global record of settings and moves it between memory, a byte stream and a readable
 * dictionary. Two tables of member pointers give the 16-bit fields in record order, and resetting,
 * dumping, writing and reading all walk these tables, so a change of order there changes the
 * stored format too. TBarcodeAppPref has no data of its own here: its stream methods work on the
 * global record. Values read from a stream are taken as they come, and validateBarcodeAppPrefs
 * then corrects those that must not be zero.
 */
#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"

#include "prefs/PreferenceBlocks.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "foundation/CocoaContext.h"
#include "system/PlistValue.h"

namespace {

// Equals the room the record gives the string: location runs from offset 6 to 38, ipAddress from
// 86 to 150. ReadFrom passes these sizes as the limits of its string reads.
constexpr short kLocationSize = 32;  // a field of 31 characters
constexpr short kIpAddressSize = 64; // a field of 63 characters

// The dump never shows the web service's address.
constexpr const char kSampleIpAddress[] = "192.168.1.10";

// Zero at program start, strings empty; the reading of all preferences
// never gives it factory values.
tBarcodeAppPrefs gBarcodeAppPrefs;

// The nineteen 16-bit fields from XdemoMode0 to sendWhatToEmailApp, then the
// ten from autoFillWithRandomHexString on, in the record's order.
SInt16 tBarcodeAppPrefs::* const kMiddleFields[] = {
    &tBarcodeAppPrefs::XdemoMode0,
    &tBarcodeAppPrefs::XdemoMode1,
    &tBarcodeAppPrefs::autoFillWithDate,
    &tBarcodeAppPrefs::swapEditableTextWithLocationID,
    &tBarcodeAppPrefs::useNewPOSNegativeQtyMethod,
    &tBarcodeAppPrefs::XpackageForLandscapeImage,
    &tBarcodeAppPrefs::XpackageForPortraitImage,
    &tBarcodeAppPrefs::doNOTUseSesionPrinting,
    &tBarcodeAppPrefs::XdoNotAutoEnterStartSitting,
    &tBarcodeAppPrefs::XdoDisplayMessageToUser,
    &tBarcodeAppPrefs::printSpecialPackageOnReturnToMain,
    &tBarcodeAppPrefs::specialPackageNumber,
    &tBarcodeAppPrefs::printSpecialPackageBeforeCommand1,
    &tBarcodeAppPrefs::specialPackageNumber2,
    &tBarcodeAppPrefs::promptBeforeSending,
    &tBarcodeAppPrefs::printSpecialPackage2OnReturnToMain,
    &tBarcodeAppPrefs::openPreviewerApp,
    &tBarcodeAppPrefs::getEmailAppMode,
    &tBarcodeAppPrefs::sendWhatToEmailApp,
};
// Paired with kMiddleFields by index, so entry 11 must name the field that entry 11 points to. A
// swapped pair would still compile and put a value under the wrong key in the dump.
const char* const kMiddleNames[] = {
    "XdemoMode0", "XdemoMode1", "autoFillWithDate", "swapEditableTextWithLocationID",
    "useNewPOSNegativeQtyMethod", "XpackageForLandscapeImage", "XpackageForPortraitImage",
    "doNOTUseSesionPrinting", "XdoNotAutoEnterStartSitting", "XdoDisplayMessageToUser",
    "printSpecialPackageOnReturnToMain", "specialPackageNumber", "printSpecialPackageBeforeCommand1",
    "specialPackageNumber2", "promptBeforeSending", "printSpecialPackage2OnReturnToMain", "openPreviewerApp",
    "getEmailAppMode", "sendWhatToEmailApp",
};
// These follow ipAddress in the record, which is why they cannot share one table with the middle
// fields: the string has to be streamed between the two groups.
SInt16 tBarcodeAppPrefs::* const kLastFields[] = {
    &tBarcodeAppPrefs::autoFillWithRandomHexString,
    &tBarcodeAppPrefs::hideEmailButton,
    &tBarcodeAppPrefs::doNotAcceptNotifications,
    &tBarcodeAppPrefs::enableNewCheckForEmailMethod,
    &tBarcodeAppPrefs::showErrorsForNewCheckForEmailMethod,
    &tBarcodeAppPrefs::clearExternalMonitors,
    &tBarcodeAppPrefs::appendLSSuffix,
    &tBarcodeAppPrefs::useEmailApps,
    &tBarcodeAppPrefs::skipTillwo,
    &tBarcodeAppPrefs::getCustomerIDThroughVorlBrowser,
};
const char* const kLastNames[] = {
    "autoFillWithRandomHexString", "hideEmailButton", "doNotAcceptNotifications", "enableNewCheckForEmailMethod",
    "showErrorsForNewCheckForEmailMethod", "clearExternalMonitors", "appendLSSuffix", "useEmailApps",
    "skipTillwo", "getCustomerIDThroughVorlBrowser",
};
// The asserts catch an entry missing from one table, but not two entries in the wrong order.
static_assert(std::size(kMiddleFields) == 19 && std::size(kMiddleNames) == 19);
static_assert(std::size(kLastFields) == 10 && std::size(kLastNames) == 10);

} // namespace

// Hands out the global record itself, not a copy, so a change through the pointer is what the next
// WriteTo stores.
tBarcodeAppPrefs* getMyBarcodeAppPrefs()
{
    return &gBarcodeAppPrefs;
}

bool setMyBarcodeAppPrefToFactoryDefaults(tBarcodeAppPrefs* prefs)
{
    if (!prefs)
        return false;
    // Saved first because the field is in kMiddleFields and the loop below would clear it.
    const SInt16 promptBeforeSending = prefs->promptBeforeSending;
    for (auto field : kMiddleFields)
        prefs->*field = 0;
    for (auto field : kLastFields)
        prefs->*field = 0;
    // Must stay after the loops, as must the assignments of 1 below; moved above them, these
    // values would be zeroed again.
    prefs->promptBeforeSending = promptBeforeSending;
    prefs->threeIDs = 1;
    prefs->autoSelect = 1;
    prefs->useLocationID = 0;
    prefs->location = CStr31_AC();
    prefs->enableJollivane = 0;
    prefs->value1 = 0.0f;
    prefs->value2 = 0.0f;
    prefs->XpackageForLandscapeImage = 1;
    prefs->XpackageForPortraitImage = 1;
    prefs->specialPackageNumber = 1;
    prefs->specialPackageNumber2 = 1;
    // The factory mode is 1, while validateBarcodeAppPrefs turns a stored 0 into 2; the two values
    // are separate.
    prefs->getEmailAppMode = 1;
    prefs->sendWhatToEmailApp = 1;
    prefs->ipAddress = CStr63_AC();
    return true;
}

void validateBarcodeAppPrefs()
{
    tBarcodeAppPrefs& p = gBarcodeAppPrefs;
    // Negative numbers are raised too, so -3 becomes 1. The two e-mail items below are compared
    // with 0 alone and keep any other value.
    if (p.specialPackageNumber < 1)
        p.specialPackageNumber = 1;
    if (p.specialPackageNumber2 < 1)
        p.specialPackageNumber2 = 1;
    if (p.getEmailAppMode == 0)
        p.getEmailAppMode = 2;
    if (p.sendWhatToEmailApp == 0)
        p.sendWhatToEmailApp = 1;
    p.XdoDisplayMessageToUser = 1;
}

PlistValue myConvertBarcodeAppPrefs(tBarcodeAppPrefs* prefs)
{
    if (!prefs)
        return {};
    const auto number = [](SInt16 value) { return PlistValue::Integer(value); };
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("threeIDs"), number(prefs->threeIDs));
    d.insert(QStringLiteral("autoSelect"), number(prefs->autoSelect));
    d.insert(QStringLiteral("useLocationID"), number(prefs->useLocationID));
    d.insert(QStringLiteral("location"), PlistValue(CStr255ToNSString(CStr255_AC(prefs->location))));
    d.insert(QStringLiteral("enableJollivane"), number(prefs->enableJollivane));
    d.insert(QStringLiteral("value1"), PlistValue::Real(prefs->value1));
    d.insert(QStringLiteral("value2"), PlistValue::Real(prefs->value2));
    // Seven fields before this loop, 19 in it, the address and the last ten make the 37 entries.
    for (std::size_t i = 0; i < std::size(kMiddleFields); ++i)
        d.insert(QString::fromLatin1(kMiddleNames[i]), number(prefs->*kMiddleFields[i]));
    d.insert(QStringLiteral("ipAddress"), PlistValue(QString::fromLatin1(kSampleIpAddress)));
    for (std::size_t i = 0; i < std::size(kLastFields); ++i)
        d.insert(QString::fromLatin1(kLastNames[i]), number(prefs->*kLastFields[i]));
    return d;
}

void TBarcodeAppPref::WriteTo(CStream_AC* stream) const
{
    const tBarcodeAppPrefs& p = gBarcodeAppPrefs;
    // The order here is the stored format and must match ReadFrom item for item. The 33 integers
    // take 66 bytes, the two floats 8 and the reserved bytes 92; with a length byte for each
    // string that gives 168.
    stream->WriteInteger(p.threeIDs);
    stream->WriteInteger(p.autoSelect);
    stream->WriteInteger(p.useLocationID);
    stream->WriteString(p.location.Data());
    stream->WriteInteger(p.enableJollivane);
    stream->WriteFloat(p.value1);
    stream->WriteFloat(p.value2);
    for (auto field : kMiddleFields)
        stream->WriteInteger(p.*field);
    stream->WriteString(p.ipAddress.Data());
    for (auto field : kLastFields)
        stream->WriteInteger(p.*field);
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

void TBarcodeAppPref::ReadFrom(CStream_AC* stream)
{
    tBarcodeAppPrefs& p = gBarcodeAppPrefs;
    // Fields are assigned directly in the global record, with no copy to fall back on. If the
    // value ends after value2, the fields up to value2 are new and those from XdemoMode0 on are
    // unchanged.
    ReadUntilFirstError([&] {
        p.threeIDs = stream->ReadInteger();
        p.autoSelect = stream->ReadInteger();
        p.useLocationID = stream->ReadInteger();
        stream->ReadString(p.location.Data(), kLocationSize);
        p.enableJollivane = stream->ReadInteger();
        p.value1 = stream->ReadFloat();
        p.value2 = stream->ReadFloat();
        for (auto field : kMiddleFields)
            p.*field = stream->ReadInteger();
        stream->ReadString(p.ipAddress.Data(), kIpAddressSize);
        for (auto field : kLastFields)
            p.*field = stream->ReadInteger();
        stream->ReadBytes(p.reserved, sizeof p.reserved);
    });
}

MStreamable_AC* TBarcodeAppPref::Clone() const
{
    // The caller owns the new object. It refers to the same global record, so a clone does not
    // preserve earlier settings.
    return new TBarcodeAppPref(*this);
}

void myWriteBarcodeAppPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kBarcodeAppPrefKey), synchronize);
}

void myReadBarcodeAppPrefs()
{
    myReadPreferenceGroup(QString::fromLatin1(kBarcodeAppPrefKey));
}
