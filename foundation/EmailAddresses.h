#pragma once
// The customer e-mail table: up to six addresses, each with a first and a
// last name, that the e-mail entry window starts with and that an image
// saved for internet upload carries along. One global table, reached
// through getMyEmailAddresses.

#include "base/CStr255_AC.h"

#include <cstddef>

#pragma pack(push, 2)
struct tEmailRecord {
    CStr31_AC firstName;
    CStr31_AC lastName;
    CStr63_AC emailAddress;
    CStr31_AC spareText1; // kept and copied, not used
    CStr31_AC spareText2;
};
static_assert(sizeof(tEmailRecord) == 192);

struct tEmailAddresses {
    tEmailRecord records[6];
};
static_assert(sizeof(tEmailAddresses) == 1152);
#pragma pack(pop)

// The saved fixed-width buffer Buffer2EmailStruct reads.
inline constexpr std::size_t kEmailBufferSize = 1000;

// The global table (never null).
tEmailAddresses* getMyEmailAddresses();

// Fills the whole table from a saved buffer of kEmailBufferSize bytes: for
// record i (0 to 5) the blank-padded fields lastName at 15 + 100 i (25
// bytes), firstName at 40 + 100 i (25 bytes) and emailAddress at 65 + 100 i
// (50 bytes), trailing blanks removed. The spare texts are left empty. A
// null buffer changes nothing.
void Buffer2EmailStruct(char* buffer);
// The same for `size` bytes: false, and the table untouched, when the
// buffer is null or too short to hold every field.
bool Buffer2EmailStruct(const char* buffer, std::size_t size);
