/*
 * Stores student records and log records as numbered text fields. A student record packs its 41
 * length-prefixed strings into one std::string, so reaching field n means walking over the
 * prefixes of the fields before it, and storing a field moves those after it. Text set by hand
 * passes through filterString, while imported lines take a separate way that packs the record in
 * one go. Log records use fixed 256-byte fields instead and need no walk.
 */
#include "Shared Stuff/School Photography/StudentRecords.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kMaxFieldBytes = 255;

// The cast matters: as a signed char, MacRoman bytes from 128 up would be negative and would count
// as control bytes.
bool IsControlByte(char c) { return static_cast<unsigned char>(c) < 32; }

std::string WithoutControlBytes(std::string_view bytes)
{
    std::string kept;
    kept.reserve(bytes.size());
    for (char c : bytes)
        if (!IsControlByte(c))
            kept.push_back(c);
    return kept;
}

bool IsRecordField(short n) { return n >= 1 && n <= kRecordFieldCount; }

} // namespace

CStr255_AC filterString(CStr255_AC text)
{
    std::string_view bytes = text.Bytes();
    if (!bytes.empty() && bytes.front() == '"' && bytes.back() == '"') {
        // A lone quote is both the first and the last byte.
        bytes = bytes.size() == 1 ? std::string_view() : bytes.substr(1, bytes.size() - 2);
    }
    return CStr255_AC::FromBytes(WithoutControlBytes(bytes));
}

// 41 zero bytes are 41 empty strings. OffsetOf and the loops over the fields depend on these
// prefixes being there.
TRecordObject::TRecordObject() : fFields(static_cast<std::size_t>(kRecordFieldCount), '\0') { }

std::size_t TRecordObject::OffsetOf(short n) const
{
    // Each step skips one length byte and the text behind it. With "12" in field 1 and "Ann" in
    // field 2, field 3 starts at 1 + 2 + 1 + 3 = 7.
    std::size_t offset = 0;
    for (short k = 1; k < n; ++k)
        offset += 1 + static_cast<unsigned char>(fFields[offset]);
    return offset;
}

void TRecordObject::Store(short n, std::string_view bytes)
{
    if (!IsRecordField(n))
        return;
    // The length has to fit into the one prefix byte; a longer text would make the offsets of the
    // later fields wrong.
    bytes = bytes.substr(0, std::min(bytes.size(), kMaxFieldBytes));
    const std::size_t offset = OffsetOf(n);
    const std::size_t oldLength = static_cast<unsigned char>(fFields[offset]);
    // The text is replaced first and its prefix after it, since the old length is needed to know
    // how many bytes to take out.
    fFields.replace(offset + 1, oldLength, bytes.data(), bytes.size());
    fFields[offset] = static_cast<char>(bytes.size());
}

void TRecordObject::Set(short n, CStr255_AC text)
{
    const CStr255_AC filtered = filterString(text);
    Store(n, filtered.Bytes());
}

void TRecordObject::SetImportedFields(const std::vector<std::string>& fields)
{
    constexpr std::size_t kImportedFields = 40;
    const std::size_t count = std::min(fields.size(), kImportedFields);
    // Starts with the 41 length bytes and adds the texts at their raw length, so it is an upper
    // bound: taking out control bytes can only shorten a field.
    std::size_t size = kRecordFieldCount;
    for (std::size_t k = 0; k < count; ++k)
        size += std::min(fields[k].size(), kMaxFieldBytes);
    // One block of the size the record needs: a database holds many.
    std::string packed;
    packed.reserve(size);
    for (std::size_t k = 0; k < static_cast<std::size_t>(kRecordFieldCount); ++k) {
        std::string_view field = k < count ? std::string_view(fields[k]) : std::string_view();
        std::string kept;
        if (std::any_of(field.begin(), field.end(), IsControlByte)) {
            kept = WithoutControlBytes(field);
            // The view now points into `kept`, which must therefore outlive the append below.
            field = kept;
        }
        field = field.substr(0, std::min(field.size(), kMaxFieldBytes));
        packed.push_back(static_cast<char>(field.size()));
        packed.append(field);
    }
    fFields = std::move(packed);
}

std::string_view TRecordObject::FieldBytes(short n) const
{
    if (!IsRecordField(n))
        return {};
    const std::size_t offset = OffsetOf(n);
    return std::string_view(fFields).substr(offset + 1, static_cast<unsigned char>(fFields[offset]));
}

CStr255_AC TRecordObject::Get(short n) const { return CStr255_AC::FromBytes(FieldBytes(n)); }

void TRecordObject::GetAll(tRecordStruct* out) const
{
    if (!out)
        return;
    std::size_t offset = 0;
    for (short n = 1; n <= kRecordFieldCount; ++n) {
        const std::size_t length = static_cast<unsigned char>(fFields[offset]);
        // Copies the length byte and the text; the bytes behind them in the target field are left
        // as they were.
        std::memcpy(out->field[n - 1], fFields.data() + offset, length + 1);
        offset += length + 1;
    }
}

bool TRecordObject::HasNoLabelledField() const
{
    std::size_t offset = 0;
    for (short n = 1; n <= 20; ++n) {
        const std::size_t length = static_cast<unsigned char>(fFields[offset]);
        if (length != 0)
            return false;
        // The field is known to be empty here, so its length byte is the whole of it.
        offset += 1;
    }
    return true;
}

tLogRecordStruct::tLogRecordStruct()
{
    for (Str255& f : field)
        f[0] = 0;
}

void TLogRecordObject::Set(short n, CStr255_AC text)
{
    if (n < 1 || n > kLogRecordFieldCount)
        return;
    // The log field gets the length byte and the text unfiltered, unlike a student record's.
    std::memcpy(fRecord.field[n - 1], text.Data(), std::size_t(text.Length()) + 1);
}

CStr255_AC TLogRecordObject::Get(short n) const
{
    if (n < 1 || n > kLogRecordFieldCount)
        return CStr255_AC();
    return CStr255_AC(fRecord.field[n - 1]);
}
