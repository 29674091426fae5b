/*
 * Reorders the bytes of printer-settings records in place, one run of equal-width fields at a
 * time. Where a record is swapped in both directions, one helper lists its offsets and counts and
 * takes the direction as a tDirection, so both directions touch the same bytes. The public
 * functions choose the direction, or call the host-side primitives directly, and hand `flag`
 * through unchanged. Offsets and counts have to follow the record layouts, because nothing here
 * checks one against the other.
 */
#include "printers/settings/PrinterSettingsSwaps.h"

#include "prefs/ByteSwap.h"

#include <cstddef>

namespace {

// One direction of the swap: the primitives on packed fields.
struct tDirection {
    // Arguments: the record, a byte offset into it, the number of fields and the flag.
    void (*fields16)(void*, std::size_t, std::size_t, bool);
    void (*fields32)(void*, std::size_t, std::size_t, bool);
};

// Both members have the same type, so the 16-bit primitive must come first; exchanged initialisers
// would still compile.
constexpr tDirection kFromHost { swapFromHost_Fields16, swapFromHost_Fields32 };
constexpr tDirection kToHost { swapFields16, swapFields32 };

// The colour adjustment embedded `at` bytes into a record.
void SwapUpdColorAdjustInfoAt(void* record, std::size_t at, const tDirection& d, bool flag)
{
    // Ten value records of three 32-bit numbers each make the 30 fields, 120 bytes.
    d.fields32(record, at, 30, flag);
    d.fields16(record, at + offsetof(myUpdColorAdjustInfo, useLaminationType), 1, flag);
}

void SwapKodak(KodakSettings& r, const tDirection& d, bool flag)
{
    // Nine fields cover bytes 0-17, two from 20 cover 20-23 and two from 28 cover 28-31.
    d.fields16(&r, 0, 9, flag);
    d.fields16(&r, offsetof(KodakSettings, reserved20), 2, flag);
    d.fields16(&r, offsetof(KodakSettings, reserved28), 2, flag);
}

void SwapFuji(myFujiColorAdjustInfo& r, const tDirection& d, bool flag)
{
    // The 36 values are 32 bits wide and sit between 16-bit fields, so each width needs a call of
    // its own.
    d.fields16(&r, 0, 3, flag);
    d.fields32(&r, offsetof(myFujiColorAdjustInfo, values), 36, flag);
    d.fields16(&r, offsetof(myFujiColorAdjustInfo, noisSwitch), 2, flag);
}

void SwapMitsubishi(tMitsubishiSettings& r, const tDirection& d, bool flag)
{
    d.fields16(&r, 0, 7, flag);
    d.fields32(&r, offsetof(tMitsubishiSettings, reservedLongs), 9, flag);
    d.fields16(&r, offsetof(tMitsubishiSettings, reserved52), 3, flag);
    SwapUpdColorAdjustInfoAt(&r, offsetof(tMitsubishiSettings, colorAdjust), d, flag);
    d.fields16(&r, offsetof(tMitsubishiSettings, printParam1), 3, flag);
}

void SwapShinko(tShinkoPrinterSettings& r, const tDirection& d, bool flag)
{
    d.fields16(&r, offsetof(tShinkoPrinterSettings, printMode), 1, flag);
    // The colour adjustment starts the record, hence offset 0. `printMode` lies outside its
    // fields, so the order of the two calls is free.
    SwapUpdColorAdjustInfoAt(&r, 0, d, flag);
}

} // namespace

void swapFromHost_ValueRec(myValueRec& record, bool flag) { swapFromHost_Fields32(&record, 0, 3, flag); }
void swapMyValueRec(myValueRec& record, bool flag) { swapFields32(&record, 0, 3, flag); }

void swapFromHost_MyUpdColorAdjustInfo(myUpdColorAdjustInfo& record, bool flag)
{
    SwapUpdColorAdjustInfoAt(&record, 0, kFromHost, flag);
}

void swapMyUpdColorAdjustInfo(myUpdColorAdjustInfo& record, bool flag)
{
    SwapUpdColorAdjustInfoAt(&record, 0, kToHost, flag);
}

void swapFromHost_MyCocoaImageColorAdjustInfoSettings(myCocoaImageColorAdjustInfo& record, bool flag)
{
    // The floats are swapped as plain 32-bit words; once swapped they are bit patterns for the
    // file, not numbers to calculate with.
    swapFromHost_Fields32(&record, 0, 10, flag);
}

void swapFromHost_MyUpdColorAdjustInfo2(myUpdColorAdjustInfo2& record, bool flag)
{
    swapFromHost_Fields16(&record, 0, 2, flag);
    // From `red` on, this record must be laid out like myUpdColorAdjustInfo, because the helper
    // takes the offset of `useLaminationType` from that type.
    SwapUpdColorAdjustInfoAt(&record, offsetof(myUpdColorAdjustInfo2, red), kFromHost, flag);
    swapFromHost_MyCocoaImageColorAdjustInfoSettings(record.cocoaColor, flag);
}

void swapFromHost_KodakSettings(KodakSettings& record, bool flag) { SwapKodak(record, kFromHost, flag); }
void swapMyKodakSettings(KodakSettings& record, bool flag) { SwapKodak(record, kToHost, flag); }

void swapFromHost_myFujiColorAdjustInfo(myFujiColorAdjustInfo& record, bool flag) { SwapFuji(record, kFromHost, flag); }
void swapMyFujiColorAdjustInfo(myFujiColorAdjustInfo& record, bool flag) { SwapFuji(record, kToHost, flag); }

void swapFromHost_tMitsubishiSettings(tMitsubishiSettings& record, bool flag)
{
    SwapMitsubishi(record, kFromHost, flag);
}

void swapMyMitsubishiSettings(tMitsubishiSettings& record, bool flag) { SwapMitsubishi(record, kToHost, flag); }

void swapFromHost_tShinkoPrinterSettings(tShinkoPrinterSettings& record, bool flag)
{
    SwapShinko(record, kFromHost, flag);
}

void swapMyShinkoPrinterSettings(tShinkoPrinterSettings& record, bool flag) { SwapShinko(record, kToHost, flag); }

void swapFromHost_tNoritsuPrinterSettings(tNoritsuPrinterSettings& record, bool flag)
{
    SwapUpdColorAdjustInfoAt(&record, 0, kFromHost, flag);
}

void swapMyNoritsuPrinterSettings(tNoritsuPrinterSettings& record, bool flag)
{
    SwapUpdColorAdjustInfoAt(&record, 0, kToHost, flag);
}

void swapFromHost_tOlmecOP800PrinterSettings(tOlmecOP800PrinterSettings& record, bool flag)
{
    // The Olmec record has the Noritsu layout, so again only the colour adjustment changes.
    swapFromHost_tNoritsuPrinterSettings(record, flag);
}

void swapFromHost_MyDNPPrinterSettings(tDNPPrinterSettings& record, bool flag)
{
    // The three groups must not overlap: a field swapped twice would be back in host order.
    swapFromHost_Fields16(&record, 0, 2, flag);
    swapFromHost_MyCocoaImageColorAdjustInfoSettings(record.cocoaColor, flag);
    swapFromHost_Fields16(&record, offsetof(tDNPPrinterSettings, lamination), 1, flag);
}
