/*
 * Reads, converts and stores the default chroma key, and writes a key to binary or text parameter
 * files. A stored value is copied into a zeroed record and checked there; only a usable key goes
 * on to the caller, and the fixcoef reader also fills the process-wide values from it.
 * setDefaultChromaKeySettings goes the other way, joining the caller's coefficients with those
 * globals, so the two must belong to the same key when it is called. Default keys are kept in host
 * order, while old defaults and the binary parameter file are big-endian and pass through the
 * reversal helpers.
 */
#include "chromakey/ChromaKeySettings.h"
#include "base/CLocaleText.h"

#include "foundation/QVLogFileManager.h"
#include "prefs/PreferenceKeys.h"

#include "base/ByteOrder.h"
#include "base/CBufferStream_AC.h"
#include "base/CStream_AC.h"
#include "base/MacException_AC.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// The fixcoef reader sets these only after the stored key has passed its checks.
// setDefaultChromaKeySettings and SaveKeyParameterToFile read them beside the coefficients they
// are given, so a caller must pass the coefficients these values belong to.
SInt16 gDefocusValue = 0;
SInt16 gInwardFlag = 0;
float gShrinkValue = 0;
tJunkMaskStructure gExclusionMaskRect;
CPoint_AC exclusionMaskPoints[kKeyMaskPointCount];

tChromaKeySettings::tChromaKeySettings()
{
    // Runs after the members' own constructors and overwrites whatever they set. The readers
    // depend on it: fields that a shorter stored value does not reach stay zero, and a zero
    // rectangle means no shape.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

namespace {

const QString& NewKey()
{
    static const QString key = QString::fromLatin1(kChromaKeySettings50Key);
    return key;
}

const QString& OldKey()
{
    static const QString key = QString::fromLatin1(kChromaKeySettingsKey);
    return key;
}

// In-place byte reversals at a byte offset (records are 2-byte packed, so
// their words are reached through their bytes).
void Reverse16(unsigned char* p, std::size_t offset)
{
    // Swaps single bytes, so the offset needs no alignment: 12 34 becomes 34 12.
    std::swap(p[offset], p[offset + 1]);
}

void Reverse32(unsigned char* p, std::size_t offset)
{
    // The outer pair, then the inner pair: 01 02 03 04 becomes 04 03 02 01. A second call restores
    // the first order.
    std::swap(p[offset], p[offset + 3]);
    std::swap(p[offset + 1], p[offset + 2]);
}

void Reverse32Range(unsigned char* p, std::size_t from, std::size_t to)
{
    // `to` is exclusive and the span must be a multiple of 4, otherwise the last word would reach
    // past `to`.
    for (std::size_t offset = from; offset < to; offset += 4)
        Reverse32(p, offset);
}

// The stored files' treatment of a coefficient record; it is its own
// inverse, so it serves both directions.
void ReverseCoefficientRecord(fixcoef* rec)
{
    // On a big-endian host the stored order is already the host's, so nothing may be reversed.
    if constexpr (!kHostIsLittleEndian)
        return;
    unsigned char* p = reinterpret_cast<unsigned char*>(rec);
    // Each range ends at the offset of the field that follows it. A field inserted into fixcoef
    // inside a range would be reversed as 4-byte words too, so a change of the record has to be
    // checked against these bounds.
    Reverse32Range(p, offsetof(fixcoef, center_r), offsetof(fixcoef, flag));
    // flag and the two defocus levels: the first two bytes of each word.
    for (std::size_t offset : { offsetof(fixcoef, flag), offsetof(fixcoef, FGdefocuslevel), offsetof(fixcoef, BGdefocuslevel) })
        Reverse16(p, offset);
    // The two file names stay as they are.
    for (std::size_t offset = offsetof(fixcoef, trans); offset < offsetof(fixcoef, l_in); offset += 2)
        Reverse16(p, offset);
    // The radii and the planes of the three shells.
    Reverse32Range(p, offsetof(fixcoef, l_in), offsetof(fixcoef, pass_center));
    // The per-pass fields stay; the colour corrections are floats.
    Reverse32Range(p, offsetof(fixcoef, huefg), offsetof(fixcoef, g1xs));
    // The twelve window words: their first two bytes only.
    for (std::size_t offset = offsetof(fixcoef, g1xs); offset < offsetof(fixcoef, rt_base); offset += 4)
        Reverse16(p, offset);
    // Reversed over all four bytes, unlike the window words just before them.
    Reverse32(p, offsetof(fixcoef, rt_base));
    Reverse32(p, offsetof(fixcoef, rt_key));
    // rt_col stays; of the shape entries only base and key of entries 0-5.
    for (int entry = 0; entry < 6; ++entry) {
        // The entries lie one after another, so entry 3 starts three entry sizes after
        // rtplus_shape; the other members of an entry keep their order.
        const std::size_t offset = offsetof(fixcoef, rtplus_shape) + std::size_t(entry) * sizeof(rtplus_entry);
        Reverse32(p, offset + offsetof(rtplus_entry, base));
        Reverse32(p, offset + offsetof(rtplus_entry, key));
    }
    // grain_level stays.
    Reverse32(p, offsetof(fixcoef, grain_tolerance));
    // The mask-shape slots stay; simrender_a and _b: their first two bytes.
    Reverse16(p, offsetof(fixcoef, simrender_a));
    Reverse16(p, offsetof(fixcoef, simrender_b));
}

void ReverseMaskShape(unsigned char* p, std::size_t offset)
{
    // The four coordinates of the rectangle are 2-byte words at 0, 2, 4 and 6, and the 4-byte
    // shape code follows at 8; the asserts in the header hold this layout.
    for (std::size_t i = 0; i < 4; ++i)
        Reverse16(p, offset + 2 * i);
    Reverse32(p, offset + offsetof(tJunkMaskStructure, shape));
}

// A stored default too short to be used is logged once for each length in a
// row, not on every read.
void LogShortDefault(long length)
{
    // Only the last length is remembered: reads of 100, 100, 200 and 100 bytes log three lines. No
    // byte count equals -1, so the first short value is always logged.
    static long lastLogged = -1;
    if (length == lastLogged)
        return;
    lastLogged = length;
    myFPrintf(stderr, "chromaKeySettings 5.0 holds %ld bytes, fewer than the %ld of a key: no default key\n", length,
              kMinimumStoredKeySize);
}

// A stored key whose values cannot be keyed with (a value that is not a
// number or infinite, an RT key without a span) is no key: refused and
// logged once for each kind of record in a row.
bool UsableStoredKey(const tChromaKeySettings& rec, const char* which)
{
    // The shrink lies outside the coefficient record, so keycoef_usable does not see it and it
    // needs a test of its own. The record must be in host order by now, or the floats tested would
    // be meaningless.
    if (keycoef_usable(&rec.coefficients) && std::isfinite(rec.shrink))
        return true;
    // Compared by content with the label of the last refusal. A usable key in between does not
    // reset it, so the same label refused again stays silent until another label has been logged.
    static std::string lastLogged;
    if (lastLogged != which) {
        lastLogged = which;
        myFPrintf(stderr, "%s holds a key that cannot be used (a value out of range): no default key\n", which);
    }
    return false;
}

// Formats one line, numbers in the C form whatever the locale, and appends
// it whole.
__attribute__((format(printf, 2, 3))) void AppendLine(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A va_list can be walked only once, so the line is formatted in a single call before va_end.
    out += FormatCv(format, args);
    va_end(args);
}

// A name field of 256 bytes: up to its terminating zero, at most 255
// characters, never past the field.
int NameLength(const char (&field)[256])
{
    // The result is the precision of a %.*s, which takes an int and prints no more than that many
    // characters. A field of 256 nonzero bytes gives 255 and is never read past its end.
    return int(strnlen(field, sizeof field - 1));
}

// Prints the record in the order of its fields and expects host order: the values are neither
// swapped nor changed. The RT and grain fields are not part of the text.
std::string KeyParameterText(const fixcoef& c)
{
    std::string out;
    // Capacity only; the text may grow beyond it. The tables alone add 66 + 128 + 128 + 3 * 128 =
    // 706 rows.
    out.reserve(64 * 1024);
    AppendLine(out, "center_r: %f\ncenter_g: %f\ncenter_b: %f\n", double(c.center_r), double(c.center_g),
               double(c.center_b));
    AppendLine(out, "flag: %i\nFGdefocuslevel: %i\nBGdefocuslevel: %i\n", int(c.flag), int(c.FGdefocuslevel),
               int(c.BGdefocuslevel));
    // One name a line, so that two long names still fit the line buffer.
    AppendLine(out, "maskfilename: %.*s\n", NameLength(c.maskfilename), c.maskfilename);
    AppendLine(out, "transfilename: %.*s\n", NameLength(c.transfilename), c.transfilename);
    AppendLine(out, "PIXEL trans: r=%x, g=%x,b=%x,a=%x\n\n", unsigned(c.trans.r), unsigned(c.trans.g),
               unsigned(c.trans.b), unsigned(c.trans.a));

    AppendLine(out, "\nindex  l_in[%i],l_mid[%i],l_out[%i]\n", 66, 66, 66);
    // The loop bounds and the counts in the headings are written out by hand and must follow the
    // array lengths in fixcoef. %02i is a minimum width: row 7 prints as [07], row 100 as [100].
    for (int i = 0; i < 66; ++i)
        AppendLine(out, "[%02i]  %f  %f  %f\n", i, double(c.l_in[i]), double(c.l_mid[i]), double(c.l_out[i]));
    AppendLine(out, "\nindex  a_in[%i],a_mid[%i],a_out[%i]\n", 128, 128, 128);
    for (int i = 0; i < 128; ++i)
        AppendLine(out, "[%02i]  %f  %f  %f\n", i, double(c.a_in[i]), double(c.a_mid[i]), double(c.a_out[i]));
    AppendLine(out, "\nindex  b_in[%i],b_mid[%i],b_out[%i]\n", 128, 128, 128);
    for (int i = 0; i < 128; ++i)
        AppendLine(out, "[%02i]  %f  %f  %f\n", i, double(c.b_in[i]), double(c.b_mid[i]), double(c.b_out[i]));

    // Heading and byte offset of each shell, so that one loop prints all three.
    const struct {
        const char* header;
        std::size_t offset;
    } shells[] = {
        { "\nindex   pl_in.k, pl_in.l, pl_in.m, pl_in.n\n", offsetof(fixcoef, pl_in) },
        { "\nindex   pl_mid.k, pl_mid.l, pl_mid.m, pl_mid.n\n", offsetof(fixcoef, pl_mid) },
        { "\nindex   pl_out.k, pl_out.l, pl_out.m, pl_out.n\n", offsetof(fixcoef, pl_out) },
    };
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&c);
    for (const auto& shell : shells) {
        AppendLine(out, "%s", shell.header);
        for (int i = 0; i < 128; ++i) {
            fixplane plane;
            // Copied out because the record is 2-byte packed: a plane may lie at an address that
            // is not aligned for float, and reading it through a fixplane reference would be
            // undefined there. Row i starts i plane sizes after the shell's offset.
            std::memcpy(&plane, bytes + shell.offset + std::size_t(i) * sizeof plane, sizeof plane);
            AppendLine(out, "[%02i]  %f  %f  %f  %f\n", i, double(plane.k), double(plane.l), double(plane.m),
                       double(plane.n));
        }
    }

    AppendLine(out, "huefg=%f  lumfg=%f  satfg=%f\n", double(c.huefg), double(c.lumfg), double(c.satfg));
    AppendLine(out, "redpedfg=%f  grnpedfg=%f  blupedfg=%f\n", double(c.redpedfg), double(c.grnpedfg),
               double(c.blupedfg));
    AppendLine(out, "redvalfg=%f  grnvalfg=%f  bluvalfg=%f\n", double(c.redvalfg), double(c.grnvalfg),
               double(c.bluvalfg));
    AppendLine(out, "redgamfg=%f  grngamfg=%f  blugamfg=%f\n", double(c.redgamfg), double(c.grngamfg),
               double(c.blugamfg));
    AppendLine(out, "huebg=%f  lumbg=%f  satbg=%f\n", double(c.huebg), double(c.lumbg), double(c.satbg));
    AppendLine(out, "redpedbg=%f  grnpedbg=%f  blupedbg=%f\n", double(c.redpedbg), double(c.grnpedbg),
               double(c.blupedbg));
    AppendLine(out, "redvalbg=%f  grnvalbg=%f  bluvalbg=%f\n", double(c.redvalbg), double(c.grnvalbg),
               double(c.bluvalbg));
    AppendLine(out, "redgambg=%f  grngambg=%f  blugambg=%f\n", double(c.redgambg), double(c.grngambg),
               double(c.blugambg));

    // Printed in hexadecimal through unsigned, so a negative word appears as its two's complement:
    // -1 as ffffffff.
    AppendLine(out, "g1xs=%x, g1ys=%x, g1xe=%x,g1ye=%x\n", unsigned(c.g1xs), unsigned(c.g1ys), unsigned(c.g1xe),
               unsigned(c.g1ye));
    AppendLine(out, "g2xs=%x, g2ys=%x, g2xe=%x,g2ye=%x\n", unsigned(c.g2xs), unsigned(c.g2ys), unsigned(c.g2xe),
               unsigned(c.g2ye));
    AppendLine(out, "f1xs=%x, f1ys=%x, f1xe=%x,f1ye=%x\n", unsigned(c.f1xs), unsigned(c.f1ys), unsigned(c.f1xe),
               unsigned(c.f1ye));
    return out;
}

// Writes `bytes` at the start of the file's data fork, which then ends
// there. A file that is not open yet is opened for writing and closed again;
// one that does not open is left untouched.
void WriteWholeDataFork(TFile* file, const void* bytes, long count)
{
    // Remembers whether this call opened the file; one that was open already stays open for its
    // owner.
    bool opened = false;
    if (!file->IsOpen()) {
        SInt8 dataPermission = 0;
        SInt8 rsrcPermission = 0;
        // Fetched first so that only the data permission is raised; the resource permission goes
        // back in as it was.
        file->GetPermissions(dataPermission, rsrcPermission);
        file->SetPermissions(fsRdWrPerm, rsrcPermission);
        if (file->OpenFile() != noErr)
            return;
        opened = true;
    }
    // Old content is overwritten from the start and cut only after the whole write succeeded: 100
    // bytes written over a file of 300 leave 100. When the write fails or falls short the length
    // is not touched. No error reaches the caller.
    if (file->SetDataMark(0, fsFromStart) == noErr) {
        long written = count;
        if (file->WriteData(bytes, written) == noErr && written == count)
            file->SetDataLength(count);
    }
    if (opened)
        file->CloseFile();
}

} // namespace

// The same reversal as swapFromHost_fixcoef; the two names only tell the direction at the call. A
// null record is ignored.
void swapfixcoef(fixcoef* rec)
{
    if (rec)
        ReverseCoefficientRecord(rec);
}

void swapFromHost_fixcoef(fixcoef* rec)
{
    if (rec)
        ReverseCoefficientRecord(rec);
}

void swapChromaKeySettings(tChromaKeySettings* rec)
{
    if (!rec)
        return;
    // swapfixcoef makes this test for itself, but the fields reversed below need it as well.
    if constexpr (!kHostIsLittleEndian)
        return;
    swapfixcoef(&rec->coefficients);
    // The fields are reached by their offsets from the start of the record. The loop at the end
    // runs from 10,932 up to 11,132: 200 bytes, or 100 coordinates, which are the two sets of 25
    // points. The reserved bytes behind them keep their order.
    unsigned char* p = reinterpret_cast<unsigned char*>(rec);
    ReverseMaskShape(p, offsetof(tChromaKeySettings, exclusionMask));
    Reverse16(p, offsetof(tChromaKeySettings, defocus));
    Reverse16(p, offsetof(tChromaKeySettings, inward));
    Reverse32(p, offsetof(tChromaKeySettings, shrink));
    // Of the four junk-mask shapes, the second and the third.
    ReverseMaskShape(p, offsetof(tChromaKeySettings, junkMasks) + 1 * sizeof(tJunkMaskStructure));
    ReverseMaskShape(p, offsetof(tChromaKeySettings, junkMasks) + 2 * sizeof(tJunkMaskStructure));
    // Every coordinate of the exclusion and the junk-mask points.
    for (std::size_t offset = offsetof(tChromaKeySettings, exclusionPoints);
         offset < offsetof(tChromaKeySettings, reserved); offset += 2)
        Reverse16(p, offset);
}

void writeDefaultChromaKeySettings(const tChromaKeySettings* rec)
{
    if (!rec)
        return;
    // The byte array takes its own copy of the record. The bytes go out in host order, and both
    // readers take them back without a swap.
    const QByteArray bytes(reinterpret_cast<const char*>(rec), int(sizeof *rec));
    WriteToMyUserDefaults(PlistValue(bytes), NewKey(), true);
}

bool convertFromOldChromaKeySettings()
{
    // Nothing is stored until the old value has been read in full, swapped and checked, so each
    // early way out leaves the defaults as they were.
    const PlistValue stored = ReadFromMyUserDefaults(OldKey());
    if (stored.isNull())
        return false;
    const QByteArray bytes = stored.toData();
    auto old = std::make_unique<tOldChromaKeySettings>();
    {
        CBufferStream_AC stream(bytes.constData(), long(bytes.size()));
        stream.ReadBytes(old.get(), long(sizeof *old)); // paramErr when short
    }
    auto rec = std::make_unique<tChromaKeySettings>();
    // The old coefficient record fills the first 10,696 bytes of the new one, which has 10,864;
    // the last 168 stay zero from the constructor.
    std::memcpy(static_cast<void*>(&rec->coefficients), old->coefficients, sizeof old->coefficients);
    unsigned char* to = reinterpret_cast<unsigned char*>(rec.get());
    const unsigned char* from = reinterpret_cast<const unsigned char*>(old.get());
    // Moved as raw big-endian bytes, since one swap of the whole record follows. The offsets
    // differ between the two records: defocus goes from 10,708 to 10,876. The mask shapes and
    // points are not carried over and stay zero.
    std::memcpy(to + offsetof(tChromaKeySettings, defocus), from + offsetof(tOldChromaKeySettings, defocus), 2);
    std::memcpy(to + offsetof(tChromaKeySettings, inward), from + offsetof(tOldChromaKeySettings, inward), 2);
    std::memcpy(to + offsetof(tChromaKeySettings, shrink), from + offsetof(tOldChromaKeySettings, shrink), 4);
    swapChromaKeySettings(rec.get());
    if (!UsableStoredKey(*rec, "chromaKeySettings"))
        return false;
    writeDefaultChromaKeySettings(rec.get());
    return true;
}

bool readDefaultChromaKeySettingsNew(fixcoef* out)
{
    if (!out)
        return false;
    PlistValue stored = ReadFromMyUserDefaults(NewKey());
    if (stored.isNull()) {
        // The conversion raises when the old value is shorter than its record. This reader answers
        // false instead, so the error ends here.
        try {
            if (!convertFromOldChromaKeySettings())
                return false;
        } catch (const CMacException_AC& e) {
            myFPrintf(stderr, "chromaKeySettings could not be converted (error %d): no default key\n",
                      int(e.GetError()));
            return false;
        }
        // The converted key is read back from the defaults, so it passes the same length and value
        // checks as any other stored key.
        stored = ReadFromMyUserDefaults(NewKey());
        if (stored.isNull())
            return false;
    }
    const QByteArray bytes = stored.toData();
    // A longer value is read only up to the record's size. One between 10,884 and 11,444 bytes is
    // accepted and the rest of the record stays zero: with 10,900 bytes, the exclusion points are
    // all zero.
    const long length = std::min(long(bytes.size()), long(sizeof(tChromaKeySettings)));
    if (length < kMinimumStoredKeySize) {
        LogShortDefault(long(bytes.size()));
        return false;
    }
    auto rec = std::make_unique<tChromaKeySettings>();
    {
        CBufferStream_AC stream(bytes.constData(), long(bytes.size()));
        stream.ReadBytes(rec.get(), length);
    }
    if (!UsableStoredKey(*rec, "chromaKeySettings 5.0"))
        return false;
    // No check follows from here on, so the caller's coefficients and the process-wide values
    // change together or not at all.
    std::memcpy(static_cast<void*>(out), &rec->coefficients, sizeof *out);
    gExclusionMaskRect = rec->exclusionMask;
    gDefocusValue = rec->defocus;
    gInwardFlag = rec->inward;
    gShrinkValue = rec->shrink;
    std::copy(std::begin(rec->exclusionPoints), std::end(rec->exclusionPoints), exclusionMaskPoints);
    return true;
}

bool getDefaultChromaKeySettings(fixcoef* out)
{
    // The type of `out` picks the overload that also converts an old default and fills the
    // process-wide values.
    return readDefaultChromaKeySettingsNew(out);
}

bool readDefaultChromaKeySettingsNew(tChromaKeySettings* out)
{
    if (!out)
        return false;
    const PlistValue stored = ReadFromMyUserDefaults(NewKey());
    if (stored.isNull())
        return false;
    const QByteArray bytes = stored.toData();
    // This reader wants the full record: a stored value of 10,900 bytes, which the fixcoef
    // overload accepts, raises here. Reading into a record of its own keeps `out` untouched in
    // that case.
    auto rec = std::make_unique<tChromaKeySettings>();
    {
        CBufferStream_AC stream(bytes.constData(), long(bytes.size()));
        stream.ReadBytes(rec.get(), long(sizeof *rec)); // paramErr when short
    }
    if (!UsableStoredKey(*rec, "chromaKeySettings 5.0"))
        return false;
    *out = *rec;
    return true;
}

bool readDefaultChromaKeySettings(tChromaKeySettings* out)
{
    // Picks the overload for the whole record, which leaves the process-wide values alone.
    return readDefaultChromaKeySettingsNew(out);
}

bool setDefaultChromaKeySettings(const fixcoef* coef, bool noConfirm)
{
    if (!coef)
        return false;
    // With `noConfirm` the alert is not shown at all; otherwise any answer but item 1 goes on to
    // store.
    if (!noConfirm && MacAppAlert(kSetDefaultKeyAlert, nullptr) == 1)
        return false;
    // Starts from zero, so the junk-mask shapes and points are stored empty, whatever the former
    // default held there.
    auto rec = std::make_unique<tChromaKeySettings>();
    std::memcpy(static_cast<void*>(&rec->coefficients), coef, sizeof *coef);
    rec->exclusionMask = gExclusionMaskRect;
    rec->defocus = gDefocusValue;
    rec->inward = gInwardFlag;
    rec->shrink = gShrinkValue;
    std::copy(std::begin(exclusionMaskPoints), std::end(exclusionMaskPoints), rec->exclusionPoints);
    writeDefaultChromaKeySettings(rec.get());
    return true;
}

void TChromaKeySettings::WriteTo(CStream_AC* stream, const tChromaKeySettings* rec)
{
    // Host order, unlike the key-parameter file, which is big-endian.
    if (stream && rec)
        stream->WriteBytes(rec, long(sizeof *rec));
}

void SaveKeyParameterToFile(TFile* file, const fixcoef* coef)
{
    if (!file || !coef)
        return;
    auto bytes = std::make_unique<unsigned char[]>(std::size_t(kKeyParameterFileSize));
    // The swap works in place, so it is done on a copy and the caller's key keeps its host order.
    auto converted = std::make_unique<fixcoef>();
    std::memcpy(static_cast<void*>(converted.get()), coef, sizeof *coef);
    swapFromHost_fixcoef(converted.get());
    unsigned char* p = bytes.get();
    std::memcpy(p, converted.get(), sizeof *converted);
    p += sizeof *converted;
    // The inward flag before the defocus, the reverse of the stored key.
    WriteBE16(p, UInt16(gInwardFlag));
    // The 20 bytes after the record: inward at 0, defocus at 2, shrink at 4, the rectangle at 8 to
    // 15 and the shape code at 16. With the 10,864 of the record this makes 10,884.
    WriteBE16(p + 2, UInt16(gDefocusValue));
    WriteBE32(p + 4, FloatBits(gShrinkValue));
    const tJunkMaskStructure shape = gExclusionMaskRect;
    WriteBE16(p + 8, UInt16(shape.rect.top));
    WriteBE16(p + 10, UInt16(shape.rect.left));
    WriteBE16(p + 12, UInt16(shape.rect.bottom));
    WriteBE16(p + 14, UInt16(shape.rect.right));
    WriteBE32(p + 16, shape.shape);
    static_assert(sizeof(fixcoef) + 20 == std::size_t(kKeyParameterFileSize));
    WriteWholeDataFork(file, bytes.get(), kKeyParameterFileSize);
}

void SaveKeyParameterToAsciiFile(TFile* file, const fixcoef* coef)
{
    if (!file || !coef)
        return;
    const std::string text = KeyParameterText(*coef);
    // The length is the number of characters; no terminating zero goes into the file.
    WriteWholeDataFork(file, text.data(), long(text.size()));
}
