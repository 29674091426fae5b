// The e-mail table filled from a saved fixed-width buffer.

#include "foundation/EmailAddresses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

std::string text(const CStr31_AC& s) { return std::string(s.Bytes()); }
std::string text(const CStr63_AC& s) { return std::string(s.Bytes()); }

// A saved buffer: every byte the reader must skip is 'x'; the fields are
// blank-padded on the right.
std::string savedBuffer()
{
    // Each record takes 100 bytes from offset 15: last name 25, first name 25, address 50, with no
    // gap between them. Record 5 therefore ends at 65 + 500 + 50 = 615, and only the first 15
    // bytes and those from 615 on keep their 'x'.
    std::string buffer(kEmailBufferSize, 'x');
    auto put = [&buffer](std::size_t offset, std::size_t width, const std::string& value) {
        // The replaced and the new text are both `width` bytes long, so later offsets do not move.
        // A value longer than its field would make the padding count wrap around, so values must
        // fit.
        buffer.replace(offset, width, value + std::string(width - value.size(), ' '));
    };
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        put(15 + 100 * i, 25, "Last" + n);
        put(40 + 100 * i, 25, "First" + n);
        put(65 + 100 * i, 50, "person" + n + "@example.com");
    }
    return buffer;
}

void fillTable(const char* value)
{
    for (tEmailRecord& record : getMyEmailAddresses()->records) {
        record.firstName = CStr31_AC(value);
        record.lastName = CStr31_AC(value);
        record.emailAddress = CStr63_AC(value);
        record.spareText1 = CStr31_AC(value);
        record.spareText2 = CStr31_AC(value);
    }
}

} // namespace

TEST(EmailBuffer, FillsAllSixRecordsFromTheirOffsets)
{
    // Old text in every field, the spare ones included, shows that the reader overwrites the names
    // and empties the spare texts.
    fillTable("old");
    std::string buffer = savedBuffer();
    Buffer2EmailStruct(buffer.data());

    for (std::size_t i = 0; i < 6; ++i) {
        const tEmailRecord& record = getMyEmailAddresses()->records[i];
        const std::string n = std::to_string(i);
        EXPECT_EQ(text(record.lastName), "Last" + n) << i;   // the field at 15 + 100 i
        EXPECT_EQ(text(record.firstName), "First" + n) << i; // the field at 40 + 100 i
        EXPECT_EQ(text(record.emailAddress), "person" + n + "@example.com") << i;
        EXPECT_TRUE(record.spareText1.IsEmpty());
        EXPECT_TRUE(record.spareText2.IsEmpty());
    }
}

TEST(EmailBuffer, OnlyTrailingBlanksAreRemoved)
{
    std::string buffer = savedBuffer();
    buffer.replace(15, 25, std::string(25, ' '));                      // all blank
    buffer.replace(40, 25, " Anne Marie" + std::string(14, ' '));      // inner and leading kept
    // With no blank to end it, this field runs straight into record 1, so only the width of 50 can
    // stop the reader before the 'L's.
    buffer.replace(65, 50, std::string(50, 'e'));                      // full width
    buffer.replace(115, 25, std::string(25, 'L'));                     // record 1, full width
    Buffer2EmailStruct(buffer.data());

    const tEmailRecord* records = getMyEmailAddresses()->records;
    EXPECT_EQ(text(records[0].lastName), "");
    EXPECT_EQ(text(records[0].firstName), " Anne Marie");
    EXPECT_EQ(text(records[0].emailAddress), std::string(50, 'e'));
    EXPECT_EQ(text(records[1].lastName), std::string(25, 'L'));
}

TEST(EmailBuffer, BuffersTooShortForEveryFieldLeaveTheTableAlone)
{
    const std::string saved = savedBuffer();
    // 615 is the end of record 5's address. At 614 only its last byte is missing, and at 300
    // records 0 and 1 are complete, yet both sizes are refused.
    struct Case {
        std::size_t size;
        bool accepted;
    } cases[] = { { 0, false }, { 14, false }, { 300, false }, { 614, false }, { 615, true }, { 1000, true } };
    for (const Case& c : cases) {
        fillTable("old");
        // Exactly `size` bytes on the heap, so a read past them is caught.
        std::unique_ptr<char[]> bytes(new char[c.size ? c.size : 1]);
        // The largest case copies 1000 bytes, so `kEmailBufferSize` must not fall below that.
        std::memcpy(bytes.get(), saved.data(), c.size);
        EXPECT_EQ(Buffer2EmailStruct(bytes.get(), c.size), c.accepted) << c.size;
        EXPECT_EQ(text(getMyEmailAddresses()->records[5].emailAddress), c.accepted ? "person5@example.com" : "old")
            << c.size;
        // Checking the first record as well as the last shows that a refused buffer is not read in
        // part.
        EXPECT_EQ(text(getMyEmailAddresses()->records[0].lastName), c.accepted ? "Last0" : "old") << c.size;
    }

    fillTable("old");
    EXPECT_FALSE(Buffer2EmailStruct(nullptr, kEmailBufferSize));
    Buffer2EmailStruct(nullptr);
    EXPECT_EQ(text(getMyEmailAddresses()->records[0].firstName), "old");
}
