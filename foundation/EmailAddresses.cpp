#include "foundation/EmailAddresses.h"

#include <string_view>

namespace {

tEmailAddresses gEmailAddresses;

constexpr std::size_t kRecordCount = 6;
constexpr std::size_t kRecordStride = 100;
constexpr std::size_t kLastNameOffset = 15;
constexpr std::size_t kFirstNameOffset = 40;
constexpr std::size_t kEmailOffset = 65;
constexpr std::size_t kNameLength = 25;
constexpr std::size_t kEmailLength = 50;
// One past the last byte any field reads (615).
constexpr std::size_t kBytesRead = kEmailOffset + kRecordStride * (kRecordCount - 1) + kEmailLength;
static_assert(kBytesRead <= kEmailBufferSize);

// The field at [offset, offset + length) of the buffer without its trailing
// blanks; false when it does not lie wholly inside the buffer.
bool readField(const char* buffer, std::size_t size, std::size_t offset, std::size_t length, std::string_view& out)
{
    if (offset > size || length > size - offset)
        return false;
    std::string_view field(buffer + offset, length);
    const std::size_t last = field.find_last_not_of(' ');
    out = last == std::string_view::npos ? std::string_view() : field.substr(0, last + 1);
    return true;
}

} // namespace

tEmailAddresses* getMyEmailAddresses()
{
    return &gEmailAddresses;
}

void Buffer2EmailStruct(char* buffer)
{
    Buffer2EmailStruct(buffer, kEmailBufferSize);
}

bool Buffer2EmailStruct(const char* buffer, std::size_t size)
{
    if (!buffer)
        return false;
    // Read everything first so that a short buffer leaves the table as it was.
    tEmailAddresses table;
    for (std::size_t i = 0; i < kRecordCount; ++i) {
        std::string_view lastName, firstName, email;
        const std::size_t base = kRecordStride * i;
        if (!readField(buffer, size, base + kLastNameOffset, kNameLength, lastName)
            || !readField(buffer, size, base + kFirstNameOffset, kNameLength, firstName)
            || !readField(buffer, size, base + kEmailOffset, kEmailLength, email))
            return false;
        tEmailRecord& record = table.records[i];
        record.lastName = CStr31_AC::FromBytes(lastName);
        record.firstName = CStr31_AC::FromBytes(firstName);
        record.emailAddress = CStr63_AC::FromBytes(email);
    }
    gEmailAddresses = table;
    return true;
}
