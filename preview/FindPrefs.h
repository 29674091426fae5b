#pragma once
// The find record of the jump-to dialog: how the operator last looked for an
// image (by position, by special number or by name) and what was entered.
// One global record for the whole run (gFindInfo, reached through
// getMyFindPrefs). It has no user-defaults key: the store keeps it in memory
// and in the legacy preference file, where it is 'Pref' 5037 "Find Prefs",
// the whole record in host order. Main thread only.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

// The kinds of search.
inline constexpr OSType kFindByPosition = MakeOSType("noty");
inline constexpr OSType kFindBySpecialNumber = MakeOSType("spty");
inline constexpr OSType kFindByName = MakeOSType("naty");

#pragma pack(push, 2)
struct tFindStruct {
    OSType kind { 0 };            // 'noty', 'spty' or 'naty'
    SInt32 index { 0 };           // the position last entered
    SInt32 number { 0 };          // the special number last entered
    TemplatePascalStr<32> name;   // the name last entered
    UInt8 reserved[128] {};       // zero
};
#pragma pack(pop)
static_assert(sizeof(tFindStruct) == 172);
static_assert(offsetof(tFindStruct, index) == 4);
static_assert(offsetof(tFindStruct, number) == 8);
static_assert(offsetof(tFindStruct, name) == 12);
static_assert(offsetof(tFindStruct, reserved) == 44);

extern tFindStruct gFindInfo;

tFindStruct* getMyFindPrefs();
// Zero-fills the record and sets kind 'noty', index 1, number 1, an empty
// name. True; false (nothing done) for a null record.
bool setMyFindPrefToFactoryDefaults(tFindStruct* prefs);

// Registers the record with the preference store.
void RegisterFindPreferenceGroup();
