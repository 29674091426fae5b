// The driver-settings records in file order: each swap against the
// big-endian image made from the record's table of swapped fields.

#include "printers/settings/PrinterSettingsSwaps.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A field is given by its byte offset from the start of the record, independently of the struct
// declaration, so the tables also notice when a member moves.
struct Field {
    std::size_t offset;
    std::size_t width; // 2 or 4
};

using Fields = std::vector<Field>;

// Lists adjacent fields of equal width: Repeat(16, 9, 4) gives the offsets 16, 20 and so on up to
// 48, covering bytes 16 to 51.
Fields Repeat(std::size_t offset, std::size_t count, std::size_t width)
{
    Fields fields;
    for (std::size_t i = 0; i < count; ++i)
        fields.push_back({ offset + i * width, width });
    return fields;
}

// Joins two tables. Their fields must not overlap, because BigEndianImage would reverse the shared
// bytes twice.
Fields operator+(Fields a, const Fields& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The embedded colour adjustment: thirty 32-bit values and a 16-bit one.
Fields ColourAdjustAt(std::size_t offset)
{
    // Covers 122 bytes in all: 30 values of 4 bytes, then 2 bytes at offset 120.
    return Repeat(offset, 30, 4) + Repeat(offset + 120, 1, 2);
}

// Calls a typed swap on a byte image of the record.
template <typename T, void (*Swap)(T&, bool)>
void OnImage(Bytes& image, bool flag)
{
    // The swap works on a real T, copied in and out, because the vector's buffer is not an object
    // of that type. This also gives all swaps one signature, so they fit in one table. The image
    // must hold at least sizeof(T) bytes.
    T record;
    std::memcpy(static_cast<void*>(&record), image.data(), sizeof record);
    Swap(record, flag);
    std::memcpy(image.data(), static_cast<const void*>(&record), sizeof record);
}

struct Case {
    const char* name;
    // Has to match the size of the record type, since OnImage copies that many bytes from an image
    // made with this size.
    std::size_t size;
    Fields fields;
    void (*fromHost)(Bytes&, bool);
    void (*toHost)(Bytes&, bool); // nullptr where the record has no file-to-host swap
};

Bytes Pattern(std::size_t size)
{
    Bytes bytes(size);
    // Neighbouring bytes differ by 13 modulo 256, so reversing a field of 2 or 4 bytes always
    // changes it and a forgotten swap cannot go unnoticed. The pattern starts 05 12 1F 2C.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 13 + 5);
    return bytes;
}

// Reversing each listed field turns a little-endian image into the big-endian one: a 4-byte field
// 05 12 1F 2C becomes 2C 1F 12 05. Bytes outside the table stay as they are.
Bytes BigEndianImage(Bytes bytes, const Fields& fields)
{
    for (const Field& f : fields)
        std::reverse(bytes.begin() + long(f.offset), bytes.begin() + long(f.offset + f.width));
    return bytes;
}

} // namespace

TEST(PrinterSettingsSwaps, EachRecordSwapsExactlyItsTableOfFieldsAndTwiceRestoresIt)
{
    // Each row gives the full size but lists only the swapped fields, so the remaining bytes are
    // checked to stay. In myUpdColorAdjustInfo2 the fields cover bytes 0 to 3, 4 to 125 and 126 to
    // 165, and the other bytes up to 1224 must not change.
    const Case cases[] = {
        { "myValueRec", 12, Repeat(0, 3, 4), OnImage<myValueRec, swapFromHost_ValueRec>,
          OnImage<myValueRec, swapMyValueRec> },
        { "myUpdColorAdjustInfo", 122, ColourAdjustAt(0), OnImage<myUpdColorAdjustInfo, swapFromHost_MyUpdColorAdjustInfo>,
          OnImage<myUpdColorAdjustInfo, swapMyUpdColorAdjustInfo> },
        { "myCocoaImageColorAdjustInfo", 1048, Repeat(0, 10, 4),
          OnImage<myCocoaImageColorAdjustInfo, swapFromHost_MyCocoaImageColorAdjustInfoSettings>, nullptr },
        { "myUpdColorAdjustInfo2", 1224, Repeat(0, 2, 2) + ColourAdjustAt(4) + Repeat(126, 10, 4),
          OnImage<myUpdColorAdjustInfo2, swapFromHost_MyUpdColorAdjustInfo2>, nullptr },
        // Bytes 18-19 and 24-27 stay.
        { "KodakSettings", 32, Repeat(0, 9, 2) + Repeat(20, 2, 2) + Repeat(28, 2, 2),
          OnImage<KodakSettings, swapFromHost_KodakSettings>, OnImage<KodakSettings, swapMyKodakSettings> },
        { "myFujiColorAdjustInfo", 282, Repeat(0, 3, 2) + Repeat(6, 36, 4) + Repeat(150, 2, 2),
          OnImage<myFujiColorAdjustInfo, swapFromHost_myFujiColorAdjustInfo>,
          OnImage<myFujiColorAdjustInfo, swapMyFujiColorAdjustInfo> },
        // Bytes 14-15 and the floats from 186 stay.
        { "tMitsubishiSettings", 10296,
          Repeat(0, 7, 2) + Repeat(16, 9, 4) + Repeat(52, 3, 2) + ColourAdjustAt(58) + Repeat(180, 3, 2),
          OnImage<tMitsubishiSettings, swapFromHost_tMitsubishiSettings>,
          OnImage<tMitsubishiSettings, swapMyMitsubishiSettings> },
        // matte at 124 stays.
        { "tShinkoPrinterSettings", 380, Repeat(122, 1, 2) + ColourAdjustAt(0),
          OnImage<tShinkoPrinterSettings, swapFromHost_tShinkoPrinterSettings>,
          OnImage<tShinkoPrinterSettings, swapMyShinkoPrinterSettings> },
        { "tNoritsuPrinterSettings", 634, ColourAdjustAt(0),
          OnImage<tNoritsuPrinterSettings, swapFromHost_tNoritsuPrinterSettings>,
          OnImage<tNoritsuPrinterSettings, swapMyNoritsuPrinterSettings> },
        { "tOlmecOP800PrinterSettings", 634, ColourAdjustAt(0),
          OnImage<tOlmecOP800PrinterSettings, swapFromHost_tOlmecOP800PrinterSettings>, nullptr },
        { "tDNPPrinterSettings", 1308, Repeat(0, 2, 2) + Repeat(4, 10, 4) + Repeat(1052, 1, 2),
          OnImage<tDNPPrinterSettings, swapFromHost_MyDNPPrinterSettings>, nullptr },
    };
    for (const Case& c : cases) {
        const Bytes host = Pattern(c.size);
        const Bytes file = BigEndianImage(host, c.fields);

        // The image is carried from one call to the next, so the order matters: unchanged without
        // the flag, then file order, then host order again.
        Bytes image = host;
        c.fromHost(image, false);
        EXPECT_EQ(image, host) << c.name << ": no swap without the flag";
        c.fromHost(image, true);
        EXPECT_EQ(image, file) << c.name;
        c.fromHost(image, true);
        EXPECT_EQ(image, host) << c.name << ": swapped twice";
        if (c.toHost) {
            // Starts again from the expected file image, not from a swap's output, so the
            // file-to-host function is tested on its own.
            image = file;
            c.toHost(image, false);
            EXPECT_EQ(image, file) << c.name;
            c.toHost(image, true);
            EXPECT_EQ(image, host) << c.name << ": file to host";
        }
    }
}

TEST(PrinterSettingsSwaps, SonyAndDNPFloatsTurnBigEndianWhileTheMitsubishiFloatsStay)
{
    // Fixed values with known bytes complement the table test, which would not notice if a table
    // and its swap left out the same field.
    myUpdColorAdjustInfo2 sony {};
    sony.cocoaColor.saturation = 1.0f;
    sony.printQty = { 1, 1, 100 };
    swapFromHost_MyUpdColorAdjustInfo2(sony, true);
    const auto* s = reinterpret_cast<const unsigned char*>(&sony);
    // 1.0f is 0x3F800000, so the high byte comes first once it is swapped.
    EXPECT_EQ(vorltest::ToHex(s + 126, 4), "3F 80 00 00");
    // The print quantity takes the last three of the thirty 32-bit values: it starts at 4 + 27 * 4
    // = 112. The maximum of 100 is 0x64.
    EXPECT_EQ(vorltest::ToHex(s + 112, 12), "00 00 00 01 00 00 00 01 00 00 00 64");

    tDNPPrinterSettings dnp {};
    dnp.cocoaColor.gamma = 1.0f;
    dnp.lamination = 2;
    swapFromHost_MyDNPPrinterSettings(dnp, true);
    const auto* d = reinterpret_cast<const unsigned char*>(&dnp);
    // The colour block starts at byte 4, and gamma is its eighth 32-bit value, 28 bytes further
    // on.
    EXPECT_EQ(vorltest::ToHex(d + 4 + 28, 4), "3F 80 00 00");
    EXPECT_EQ(vorltest::ToHex(d + 1052, 2), "00 02");

    tMitsubishiSettings mitsubishi {};
    mitsubishi.cocoaColor.saturation = 1.0f;
    // The two bytes differ so that a swap would be visible: in host order they are 02 01, while a
    // swapped field would read 01 02.
    mitsubishi.reserved14 = 0x0102;
    mitsubishi.copies = 3;
    swapFromHost_tMitsubishiSettings(mitsubishi, true);
    const auto* m = reinterpret_cast<const unsigned char*>(&mitsubishi);
    // This field does turn big-endian, which shows that the swap ran and that the two unchanged
    // fields below were really passed over.
    EXPECT_EQ(vorltest::ToHex(m, 2), "00 03");
    EXPECT_EQ(vorltest::ToHex(m + 14, 2), "02 01");
    EXPECT_EQ(vorltest::ToHex(m + 186, 4), "00 00 80 3F");
}
