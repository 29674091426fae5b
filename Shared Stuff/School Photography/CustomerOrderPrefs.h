#pragma once
// The customer-order preference group: whether the order summary lists
// images without an order, whether ordered images are marked automatically,
// the sales tax and the shipping and handling of an order total, and the
// picture printed at the top of the printed order summary. One global
// record, stored under "customerOrderPrefs" and, big-endian, as 'Pref' 5050
// of the legacy preference file.

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tCustomerOrderPref {
    SInt16 showEmptyOrders { 0 };
    FSSpec fileSpec {};            // the overlay file of the printed summary
    CStr63_AC category;            // kept and streamed; nothing reads it
    CStr63_AC fileName;            // kept and streamed; nothing reads it
    SInt16 autoMarkOrderedImages { 0 };
    float salesTax { 0.0f };         // percent
    float shippingHandling { 0.0f }; // added once to an order total
    UInt8 reserved[126] {};
};
static_assert(sizeof(tCustomerOrderPref) == 336);
static_assert(offsetof(tCustomerOrderPref, fileSpec) == 2);
static_assert(offsetof(tCustomerOrderPref, category) == 72);
static_assert(offsetof(tCustomerOrderPref, fileName) == 136);
static_assert(offsetof(tCustomerOrderPref, autoMarkOrderedImages) == 200);
static_assert(offsetof(tCustomerOrderPref, salesTax) == 202);
static_assert(offsetof(tCustomerOrderPref, shippingHandling) == 206);
static_assert(offsetof(tCustomerOrderPref, reserved) == 210);
#pragma pack(pop)

tCustomerOrderPref* getMyCustomerOrderPrefs();

// The two switches and the two amounts become 0; the overlay file, the two
// strings and the reserved bytes stay. False (and nothing done) for a null
// record.
bool setMyCustomerOrderPrefsToFactoryDefaults(tCustomerOrderPref* prefs);

// Every value is valid: true when there is a record.
bool validateMyCustomerOrderPrefs(tCustomerOrderPref* prefs);

// The legacy file's byte order: the six numbers (the two switches, the
// overlay file's volume and folder, the two amounts) are swapped when
// `flag` is set, file to host only on a little-endian processor.
void swap_MyCustomerOrderPref(tCustomerOrderPref* prefs, bool fromFile);
void swapFromHost_MyCustomerOrderPref(tCustomerOrderPref* prefs, bool toFile);

// For the readable preference dump: the switches, the overlay file's path
// ("" when it cannot be found), "category" and "fileName" always "", and
// the amounts. A null value for a null record.
PlistValue myConvertCustomerOrderPrefs(tCustomerOrderPref* prefs);

// The writer object of "customerOrderPrefs": 210 bytes and the two strings'
// characters. A value that ends early, or a string longer than its field,
// raises paramErr: the items read keep their new values and the error goes
// on to the caller.
class TCustomerOrderPrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteCustomerOrderPref(bool synchronize);
void myReadCustomerOrderPref();
