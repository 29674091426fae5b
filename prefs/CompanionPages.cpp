/*
 * Turns entries of the helper dictionaries into addresses and opens them with GotoNSURL. The two
 * pages that take a value go through openFormattedCompanionURL, which fills it into the format;
 * the two customer-ID pages open their address as stored. The dictionary is asked for anew at each
 * call, and a missing dictionary or an entry that is not a string ends the call without opening
 * anything.
 */
#include "prefs/CompanionPages.h"

#include "foundation/CocoaUtilities.h"
#include "foundation/GotoURL.h"
#include "prefs/PreferenceExport.h"

#include "system/Log.h"
#include "system/PlistValue.h"

namespace {

// Opens the formatted "browserAppURL" of a helper dictionary.
void openFormattedCompanionURL(const PlistValue& dictionary, const QString& value)
{
    if (!dictionary.isDictionary())
        return;
    const PlistValue& format = dictionary.value(QStringLiteral("browserAppURL"));
    if (!format.isString())
        return;
    NSLog("newNSString %s", format.toString().toUtf8().constData());
    GotoNSURL(FormatCompanionURL(format.toString(), value));
}

void openCompanionURL(const QString& key)
{
    const PlistValue dictionary = readVORLDictionaryFile();
    if (!dictionary.isDictionary())
        return;
    const PlistValue& address = dictionary.value(key);
    if (!address.isString())
        return;
    NSLog("urlString %s", address.toString().toUtf8().constData());
    GotoNSURL(address.toString());
}

} // namespace

void jumpToBrowserAppPOS(const QString& value)
{
    openFormattedCompanionURL(readPOSDictionaryFile(), value);
}

void jumpToBrowserAppGeneral(const QString& value)
{
    openFormattedCompanionURL(readVORLDictionaryFile(), value);
}

void jumpToBrowserAppToGetCustomerID()
{
    openCompanionURL(QStringLiteral("browserAppURL4CustomerID"));
}

void jumpToBrowserAppToGetCustomerIDStartSitting()
{
    openCompanionURL(QStringLiteral("browserAppURL4CustomerIDStartSitting"));
}

short whatBrowserToUse()
{
    const PlistValue dictionary = readVORLDictionaryFile();
    if (!dictionary.isDictionary())
        return -1;
    const PlistValue& browser = dictionary.value(QStringLiteral("browserToUse"));
    // An entry that is not a number counts as a missing one and gives 2.
    return browser.isNumber() ? short(browser.toInteger(2)) : short(2);
}
