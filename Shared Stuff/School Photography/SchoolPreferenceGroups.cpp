// The preference groups of school photography: barcode app, student
// database and customer order.

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"
#include "prefs/DatabasePrefs.h"

#include "prefs/PreferenceGroups.h"

#include "system/PlistValue.h"

// Registers each group as a record of function pointers and plain data. The lambdas capture
// nothing and fetch their record when called, so registering does not itself read any preferences.
// Members that are not assigned keep whatever tPreferenceGroup gives them.
void RegisterSchoolPhotographyPreferenceGroups()
{
    // Not reset by the reading of all preferences: the record starts zero,
    // and its factory function belongs to the panel alone.
    tPreferenceGroup barcode;
    barcode.name = "tBarcodeAppPrefs";
    barcode.key = kBarcodeAppPrefKey;
    barcode.record = [] { return static_cast<void*>(getMyBarcodeAppPrefs()); };
    // The record travels as void*, so this size is all that goes with it: it must be the sizeof of
    // the type that the record function returns.
    barcode.recordSize = sizeof(tBarcodeAppPrefs);
    // A temporary stream object is built for each call, so nothing is kept between one write or
    // read and the next.
    barcode.writeTo = [](CStream_AC* stream) { TBarcodeAppPref().WriteTo(stream); };
    barcode.readFrom = [](CStream_AC* stream) { TBarcodeAppPref().ReadFrom(stream); };
    barcode.validate = [] { validateBarcodeAppPrefs(); };
    // Clears the switch whatever the record held: a stored 1 does not outlive this step.
    barcode.fixUp = [] { getMyBarcodeAppPrefs()->enableJollivane = 0; };
    barcode.dumpKey = "Advanced1+2Prefs";
    barcode.convertToDictionary = [] { return myConvertBarcodeAppPrefs(getMyBarcodeAppPrefs()); };
    RegisterPreferenceGroup(barcode);

    tPreferenceGroup database;
    database.name = "tDatabasePrefs";
    database.key = kDatabasePrefKey;
    database.record = [] { return static_cast<void*>(getMyDatabasePrefs()); };
    database.recordSize = sizeof(tDatabasePrefs);
    database.writeTo = [](CStream_AC* stream) { TDatabasePrefs().WriteTo(stream); };
    database.readFrom = [](CStream_AC* stream) { TDatabasePrefs().ReadFrom(stream); };
    // Passes on the result of the factory function, unlike the validating steps, which return
    // nothing.
    database.setToFactoryDefaults = [] { return setMyDatabasePrefsToFactoryDefaults(getMyDatabasePrefs()); };
    database.factoryStep = "setMyDatabasePrefsToFactoryDefaults";
    // This group fills validateLegacyImport and leaves validate alone; the barcode group does the
    // opposite.
    database.validateLegacyImport = [] { validateMyDatabasePrefs(getMyDatabasePrefs()); };
    database.dumpKey = "databasePrefs";
    database.convertToDictionary = [] { return myConvertDatabasePrefs(getMyDatabasePrefs()); };
    RegisterPreferenceGroup(database);

    tPreferenceGroup customerOrder;
    customerOrder.name = "tCustomerOrderPref";
    customerOrder.key = kCustomerOrderPrefKey;
    customerOrder.record = [] { return static_cast<void*>(getMyCustomerOrderPrefs()); };
    customerOrder.recordSize = sizeof(tCustomerOrderPref);
    customerOrder.writeTo = [](CStream_AC* stream) { TCustomerOrderPrefObject().WriteTo(stream); };
    customerOrder.readFrom = [](CStream_AC* stream) { TCustomerOrderPrefObject().ReadFrom(stream); };
    customerOrder.setToFactoryDefaults = [] {
        return setMyCustomerOrderPrefsToFactoryDefaults(getMyCustomerOrderPrefs());
    };
    customerOrder.factoryStep = "setMyCustomerOrderPrefsToFactoryDefaults";
    customerOrder.validateLegacyImport = [] { validateMyCustomerOrderPrefs(getMyCustomerOrderPrefs()); };
    // Works on the record handed in, not on the one from getMyCustomerOrderPrefs, so a copy can be
    // converted too. The cast is valid only for a tCustomerOrderPref.
    customerOrder.swapFromHost = [](void* record, bool flag) {
        swapFromHost_MyCustomerOrderPref(static_cast<tCustomerOrderPref*>(record), flag);
    };
    customerOrder.swapToHost = [](void* record, bool flag) {
        swap_MyCustomerOrderPref(static_cast<tCustomerOrderPref*>(record), flag);
    };
    customerOrder.dumpKey = "customerOrderPrefs";
    customerOrder.convertToDictionary = [] { return myConvertCustomerOrderPrefs(getMyCustomerOrderPrefs()); };
    RegisterPreferenceGroup(customerOrder);
}
