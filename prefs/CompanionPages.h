#pragma once
// The companions' web pages named by the helper dictionaries beside the
// application (readVORLDictionaryFile, readPOSDictionaryFile). A format's
// first "%@" takes the value percent-encoded (FormatCompanionURL); any other
// '%' stays as written. The page for the customer of the image the preview
// window shows is jumpToBrowserApp (preview/CustomerWebPage.h).

#include <QString>

void jumpToBrowserAppPOS(const QString& value);
void jumpToBrowserAppGeneral(const QString& value);
void jumpToBrowserAppToGetCustomerID();
void jumpToBrowserAppToGetCustomerIDStartSitting();
// The helper dictionary's "browserToUse"; 2 without the key, -1 without the
// dictionary.
short whatBrowserToUse();
