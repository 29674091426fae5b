#pragma once
// The barcode-app preference group: how customers are identified (one or
// three IDs, a location ID), automatic filling of new customer IDs, the
// special packages printed on the way back to the main window, the companion
// e-mail entry application, the group-code web service and a few switches of
// the checkout and print-station paths. One global record, stored by the
// preference store under "barcodeAPPrefs".
//
// The record is not given factory values when all preferences are read: it
// starts zero, the stored value is read over it, and the validation then
// gives the package numbers and popup items their floor.

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tBarcodeAppPrefs {
    SInt16 threeIDs { 0 };
    SInt16 autoSelect { 0 };
    SInt16 useLocationID { 0 };
    CStr31_AC location;
    SInt16 enableJollivane { 0 };
    float value1 { 0.0f }; // seconds before the first grab of the trigger sequence
    float value2 { 0.0f }; // seconds before the second grab
    SInt16 XdemoMode0 { 0 };
    SInt16 XdemoMode1 { 0 };
    SInt16 autoFillWithDate { 0 };
    SInt16 swapEditableTextWithLocationID { 0 };
    SInt16 useNewPOSNegativeQtyMethod { 0 };
    SInt16 XpackageForLandscapeImage { 0 };
    SInt16 XpackageForPortraitImage { 0 };
    SInt16 doNOTUseSesionPrinting { 0 };
    SInt16 XdoNotAutoEnterStartSitting { 0 };
    SInt16 XdoDisplayMessageToUser { 0 };
    SInt16 printSpecialPackageOnReturnToMain { 0 };
    SInt16 specialPackageNumber { 0 };
    SInt16 printSpecialPackageBeforeCommand1 { 0 };
    SInt16 specialPackageNumber2 { 0 };
    SInt16 promptBeforeSending { 0 };
    SInt16 printSpecialPackage2OnReturnToMain { 0 };
    SInt16 openPreviewerApp { 0 };
    SInt16 getEmailAppMode { 0 };
    SInt16 sendWhatToEmailApp { 0 };
    CStr63_AC ipAddress;
    SInt16 autoFillWithRandomHexString { 0 };
    SInt16 hideEmailButton { 0 };
    SInt16 doNotAcceptNotifications { 0 };
    SInt16 enableNewCheckForEmailMethod { 0 };
    SInt16 showErrorsForNewCheckForEmailMethod { 0 };
    SInt16 clearExternalMonitors { 0 };
    SInt16 appendLSSuffix { 0 };
    SInt16 useEmailApps { 0 };
    SInt16 skipTillwo { 0 };
    SInt16 getCustomerIDThroughVorlBrowser { 0 };
    UInt8 reserved[92] {};
};
static_assert(sizeof(tBarcodeAppPrefs) == 262);
static_assert(offsetof(tBarcodeAppPrefs, enableJollivane) == 38);
static_assert(offsetof(tBarcodeAppPrefs, XdemoMode0) == 48);
static_assert(offsetof(tBarcodeAppPrefs, ipAddress) == 86);
static_assert(offsetof(tBarcodeAppPrefs, autoFillWithRandomHexString) == 150);
static_assert(offsetof(tBarcodeAppPrefs, reserved) == 170);
#pragma pack(pop)

tBarcodeAppPrefs* getMyBarcodeAppPrefs();

// The panel's factory values; promptBeforeSending and the reserved bytes stay
// as they are. False (and nothing done) for a null record.
bool setMyBarcodeAppPrefToFactoryDefaults(tBarcodeAppPrefs* prefs);

// On the global record, after every reading of the stored value: package
// numbers below 1 become 1, an e-mail application mode of 0 becomes 2, a
// send-what item of 0 becomes 1, and the message switch is always 1.
void validateBarcodeAppPrefs();

// For the readable preference dump: the 37 fields under their names. The
// address of the web service is never written: "ipAddress" holds a fixed
// sample address. A null value for a null record.
PlistValue myConvertBarcodeAppPrefs(tBarcodeAppPrefs* prefs);

// The writer object of "barcodeAPPrefs" (168 bytes and the two strings'
// characters). A value that ends early, or a string longer than its field,
// ends the reading at that item; the later fields keep their values.
class TBarcodeAppPref : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteBarcodeAppPref(bool synchronize);
void myReadBarcodeAppPrefs();
