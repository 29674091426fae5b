#pragma once
// The records of the student database and of the compile log. A student
// record has 41 text fields (field 1 the student's ID, fields 1 to 20 the
// labelled ones, 21 to 40 carried along unseen, 41 never filled by a
// reader); every field is a length-prefixed MacRoman string of at most 255
// bytes.

#include "Shared Stuff/School Photography/DatabaseLookup.h"

#include "base/CStr255_AC.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr short kRecordFieldCount = 41;
inline constexpr short kLogRecordFieldCount = 11;

// The filtered copy of an imported field: when its first and last bytes are
// both a double quote, those two go (a lone quote becomes empty); then every
// byte from 0 to 31 goes.
CStr255_AC filterString(CStr255_AC text);

// One student record. The fields are kept back to back (a database holds
// tens of thousands of records, most fields short or empty); Get and GetAll
// answer them as the 41 strings of a tRecordStruct. A new record has 41
// empty fields. Copies are independent.
class TRecordObject {
public:
    TRecordObject();

    // Stores filterString(text) into field n (1 to 41; others are ignored).
    void Set(short n, CStr255_AC text);
    // Fills the record from the fields of one imported line, which the
    // reader has already unquoted: field k to field k for k = 1 to 40, the
    // others empty. Only the bytes 0 to 31 are taken out, so a value that
    // itself begins and ends with a quote keeps them; at most 255 bytes of
    // each field are kept.
    void SetImportedFields(const std::vector<std::string>& fields);

    // A copy of field n (empty outside 1 to 41).
    CStr255_AC Get(short n) const;
    // Field n's bytes, valid until the record changes.
    std::string_view FieldBytes(short n) const;
    // All 41 fields into *out.
    void GetAll(tRecordStruct* out) const;

    // True when fields 1 to 20 are all empty.
    bool HasNoLabelledField() const;

private:
    void Store(short n, std::string_view bytes);
    std::size_t OffsetOf(short n) const;

    // 41 length-prefixed strings, field 1 first.
    std::string fFields;
};

// One line of the compile log: 11 strings, all empty when made.
struct tLogRecordStruct {
    Str255 field[kLogRecordFieldCount];
    tLogRecordStruct();
};

class TLogRecordObject {
public:
    TLogRecordObject() = default;

    // Stores `text` into field n (1 to 11) as it is.
    void Set(short n, CStr255_AC text);
    // A copy of field n (empty outside 1 to 11).
    CStr255_AC Get(short n) const;

    tLogRecordStruct fRecord;
};
