/*
 * Decodes a print job front to back into a JobFileContents. A cursor hands out big-endian fields,
 * while the expected printer type and flags decide which optional sections are read and how long
 * some of them are. A failed check throws a file-local exception, which the byte-vector reader
 * turns into an error text with the position, so a failed result still holds the fields read
 * before it. One recursive record reader serves both the drop-view page and the main objects,
 * which share its image place list and its keyless flag.
 */
#include "support/JobFileReader.h"

#include <functional>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vorltest {

namespace {

// Carries bad values as well as missing bytes. ReadJobFile catches this type alone, so other
// exceptions reach the test.
struct Short : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Holds a reference, so the vector must outlive the cursor. The position moves only after the
// bounds check in Take, so it never passes the end and Left() cannot wrap below zero.
class Cursor {
public:
    explicit Cursor(const std::vector<uint8_t>& b) : fBytes(b) { }
    std::size_t Pos() const { return fPos; }
    std::size_t Left() const { return fBytes.size() - fPos; }
    std::vector<uint8_t> Take(std::size_t n, const char* what)
    {
        // Comparing with what is left avoids the overflow that fPos + n could have for a huge n.
        if (n > Left())
            throw Short(std::string("missing bytes in ") + what);
        std::vector<uint8_t> out(fBytes.begin() + long(fPos), fBytes.begin() + long(fPos + n));
        fPos += n;
        return out;
    }
    uint8_t U8(const char* what) { return Take(1, what)[0]; }
    int16_t I16(const char* what)
    {
        const auto b = Take(2, what);
        // Bytes B8 54 give 0xB854, which is -18348 as int16_t; the signature check casts it back
        // to uint16_t.
        return int16_t(uint16_t(b[0] << 8 | b[1]));
    }
    int32_t I32(const char* what)
    {
        const auto b = Take(4, what);
        // Each byte is widened to unsigned first, because shifting a promoted int left by 24 could
        // reach the sign bit.
        return int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]));
    }
    float F32(const char* what)
    {
        // Bytes 41 20 00 00 become 0x41200000, whose bits are the float 10.0.
        const uint32_t u = uint32_t(I32(what));
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    // Length byte and exactly that many characters.
    std::string PStr(std::size_t maxLength, const char* what, std::size_t* fieldBytes = nullptr)
    {
        const uint8_t n = U8(what);
        if (n > maxLength)
            throw Short(std::string("over-long string in ") + what);
        const auto b = Take(n, what);
        // Counts the length byte too: a name of 5 characters reports 6.
        if (fieldBytes)
            *fieldBytes = std::size_t(n) + 1;
        return std::string(b.begin(), b.end());
    }
    std::string Str256(const char* what)
    {
        // The field takes 256 bytes whatever the text's length. A length byte of 255 ends exactly
        // at the block's end, so no check is needed.
        const auto b = Take(256, what);
        return std::string(b.begin() + 1, b.begin() + 1 + b[0]);
    }

private:
    const std::vector<uint8_t>& fBytes;
    std::size_t fPos { 0 };
};

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
int32_t be32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

bool in(short v, std::initializer_list<short> list) { return std::find(list.begin(), list.end(), v) != list.end(); }

bool isPrintToFileSet(short t) { return (t >= 25 && t <= 28) || (t >= 49 && t <= 52); }

std::string cString(const std::vector<uint8_t>& b)
{
    // Without a zero byte the whole block becomes the string.
    const auto end = std::find(b.begin(), b.end(), uint8_t(0));
    return std::string(b.begin(), end);
}

} // namespace

// The lists do not overlap, so their order does not matter. A type in none of them, such as 8 or
// 25, gives 0, and H6 then reads nothing.
std::size_t JobColorCorrectionSize(short t)
{
    if (in(t, { 1, 10, 2, 3, 9, 18, 21, 37, 39, 41, 42, 24, 29, 33 }))
        return 1224;
    if (in(t, { 5, 6, 7 }))
        return 32 + 1224;
    if (in(t, { 12, 13, 19, 20 }))
        return 282;
    if (in(t, { 11, 23, 31, 32, 36, 43, 44, 47, 53, 56, 57 }))
        return 10296;
    if (in(t, { 15, 16, 40 }))
        return 380;
    if (in(t, { 30, 38 }))
        return 634;
    if (in(t, { 45, 46, 48, 54, 55, 58 }))
        return 1308;
    return 0;
}

JobFileContents ReadJobFile(const std::vector<uint8_t>& bytes, const JobExpectation& expect)
{
    JobFileContents job;
    Cursor c(bytes);
    const short type = expect.printerType;
    try {
        job.signature = uint16_t(c.I16("H1"));
        if (job.signature != 0xB854)
            throw Short("bad signature");
        job.printerType = c.I16("H2");
        // Must come before H6: the expected type picks that block's size and the media section, so
        // a job of another type would be misread from there on.
        if (job.printerType != type)
            throw Short("printer type " + std::to_string(job.printerType) + " where " + std::to_string(type) + " was expected");
        job.canvasNumber = c.I16("H3");
        job.mediaTypeMustMatch = c.I16("H4");
        job.useColorSettings = c.U8("H5");
        job.colorCorrection = c.Take(JobColorCorrectionSize(type), "H6");
        // This list, type 23 and the print-to-file types exclude one another, so at most one of
        // H7, H8 and H9 fills mediaRecord.
        const bool h7Type = in(type, { 9, 11, 15, 16, 21, 24, 29, 30, 31, 32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                                       45, 46, 47, 48, 53, 54, 55, 56, 57, 58 });
        if (h7Type && expect.canvasInModelTable)
            job.mediaRecord = c.Take(134, "H7");
        if (type == 23)
            job.mediaRecord = c.Take(148, "H8");
        if (isPrintToFileSet(type))
            job.mediaRecord = c.Take(130, "H9");
        // A record ending in 4D 07 gives entry 7. An empty or unmarked record leaves -1, which
        // fails the next check if an entry is expected.
        if (job.mediaRecord.size() >= 2 && job.mediaRecord[job.mediaRecord.size() - 2] == kMediaEntryMark)
            job.mediaEntry = job.mediaRecord.back();
        if (expect.mediaEntry >= 0 && job.mediaEntry != expect.mediaEntry)
            throw Short(job.mediaRecord.empty() ? "no media record where entry " + std::to_string(expect.mediaEntry)
                                                      + " was expected"
                                                : "media record of entry " + std::to_string(job.mediaEntry) + " where entry "
                                                      + std::to_string(expect.mediaEntry) + " was expected");
        job.printQuantity = c.I16("H11");
        job.canvasName = c.PStr(31, "H12", &job.canvasNameBytes);
        job.pageHeightPoints = c.I32("H13");
        job.pageWidthPoints = c.I32("H13");
        job.widthInches = c.F32("H14");
        job.heightInches = c.F32("H14");
        job.dpi = c.I16("H15");
        job.mirror = c.U8("H16");
        job.color = c.U8("H16");
        if (job.mirror > 1 || job.color > 1)
            throw Short("H16 flags not 0 or 1");
        job.downSizing = c.I16("H17");
        job.upSizing = c.I16("H17");
        job.colorSync = c.Take(47550, "H18");
        job.packageName = c.PStr(31, "H19", &job.packageNameBytes);
        job.specialPrintToFile = c.Take(982, "H20");
        // A nonzero 16-bit value at offset 362 of the block announces H21. If it disagreed with
        // the expectation, the writer and the test would differ on whether 20,992 more bytes
        // follow.
        const bool textData = be16(job.specialPrintToFile.data() + 362) != 0;
        if (textData != expect.textData)
            throw Short("H20's specialSwitch1 does not match the expectation");
        if (textData)
            job.textData = c.Take(2 * 10496, "H21");
        job.jobInfoOffset = c.Pos();
        job.jobInfo = c.Take(76, "H22");
        // The cap of 31 keeps the label inside the 76-byte block even when the length byte is
        // larger.
        job.jobLabel = std::string(job.jobInfo.begin() + 1, job.jobInfo.begin() + 1 + std::min<int>(job.jobInfo[0], 31));
        job.pageNumber = int16_t(be16(job.jobInfo.data() + 70));
        job.totalPages = int16_t(be16(job.jobInfo.data() + 72));
        job.matchOrientation = c.I16("H23");
        job.rotation = c.I16("H24");
        job.cropWhere = c.I16("H25");
        job.previewMode = c.I16("H26");
        job.croppingMode = c.I16("H27");
        job.hRatio = c.F32("H28");
        job.vRatio = c.F32("H28");
        job.finalCropWhere = c.I16("H29");
        job.canvasType = c.I16("H30");
        job.sepia = c.Take(12, "H31");
        job.printToFileNaming = c.I16("H32");
        job.jpegQuality = c.I16("H33");
        job.graphicName = c.PStr(255, "H34");
        job.oldTimePhoto = c.Take(142, "H35");
        job.mergeVideo = c.I16("H36");
        job.videoCopy = c.I16("H36");

        // One record; a node's record is followed by the count and the
        // records of its objects. A keyed image record is followed by its
        // key unless `keyless`.
        bool keyless = false;
        // A std::function, because the lambda calls itself for a node's objects. It captures by
        // reference, so it sees the value keyless has at the time of each call.
        std::function<JobObjectRecord()> readRecord = [&]() {
            JobObjectRecord record;
            const auto classID = c.Take(40, "O2 class id");
            record.version = be32(classID.data());
            record.tag = uint32_t(be32(classID.data() + 4));
            const int32_t length = c.I32("O2 length");
            // Checked before the cast to size_t, which would turn -1 into an enormous length.
            if (length < 0)
                throw Short("negative record length");
            record.offset = c.Pos();
            record.descriptor = c.Take(std::size_t(length), "O2 descriptor");
            if (record.tag == 0x696D6167) { // 'imag'
                // The file name's length byte is at 168 and its text, up to 63 bytes, starts at
                // 169, so it may reach 232.
                if (record.descriptor.size() < 232)
                    throw Short("image record too short");
                const uint8_t* d = record.descriptor.data();
                JobImagePlace place;
                place.top = be32(d);
                place.left = be32(d + 4);
                place.bottom = be32(d + 8);
                place.right = be32(d + 12);
                place.vRefNum = int16_t(be16(d + 162));
                place.parID = be32(d + 164);
                if (d[168] > 63)
                    throw Short("image file name over 63 bytes");
                place.fileName.assign(reinterpret_cast<const char*>(d + 169), d[168]);
                job.imagePlaces.push_back(place);
                // A descriptor of 318 bytes or fewer has no key byte and counts as not keyed.
                if (record.descriptor.size() > 318 && d[318] != 0 && !keyless)
                {
                    record.chromaKeySettings = c.Take(11444, "O3 chroma-key settings");
                    // Host order: defocus 0..50, inward 0 or 1, shrink 0..1.
                    const uint8_t* k = record.chromaKeySettings.data();
                    int16_t defocus = 0, inward = 0;
                    float shrink = 0;
                    std::memcpy(&defocus, k + 10876, 2);
                    std::memcpy(&inward, k + 10878, 2);
                    std::memcpy(&shrink, k + 10880, 4);
                    // The shrink test is negated as a whole so that NaN fails too. The ranges also
                    // expose swapped bytes: a defocus of 10 would read as 2560.
                    if (defocus < 0 || defocus > 50 || (inward != 0 && inward != 1) || !(shrink >= 0.0f && shrink <= 1.0f))
                        throw Short("O3 chroma-key settings out of range");
                }
            } else if (record.tag == 0x6E6F6465) { // 'node'
                // The count comes after the descriptor and is not part of its length. Objects are
                // read depth first, so image places inside nodes join the shared list in file
                // order.
                record.nodeObjectCount = c.I32("node object count");
                if (record.nodeObjectCount < 0)
                    throw Short("negative node object count");
                for (int32_t k = 0; k < record.nodeObjectCount; ++k)
                    record.nodeObjects.push_back(readRecord());
            }
            return record;
        };
        job.dropViewPage = c.U8("P1");
        if (job.dropViewPage > 1)
            throw Short("P1 is neither 0 nor 1");
        if (job.dropViewPage == 1) {
            job.dropViewWidthInches = c.F32("P2");
            job.dropViewHeightInches = c.F32("P2");
            job.ckMatchOrientation = c.U8("P3");
            job.ckRotation = c.I16("P4");
            job.ckResizeMode = c.I16("P5");
            const int32_t pageCount = c.I32("P6 object count");
            if (pageCount < 0)
                throw Short("negative drop-view object count");
            keyless = expect.specialOneUp;
            for (int32_t i = 0; i < pageCount; ++i)
                job.dropViewObjects.push_back(readRecord());
            // The shared list now holds only the drop-view places. They are moved out and the list
            // is cleared, since a moved-from vector has no guaranteed content, so the main objects
            // start with an empty one.
            job.dropViewImagePlaces = std::move(job.imagePlaces);
            job.imagePlaces.clear();
        }

        const int32_t count = c.I32("O1");
        if (count < 0)
            throw Short("negative object count");
        // Set again here because a given template drops the keys of these objects but not those of
        // the drop-view page.
        keyless = expect.specialOneUp || expect.givenTemplate;
        for (int32_t i = 0; i < count; ++i)
            job.objects.push_back(readRecord());

        job.tailOffset = c.Pos();
        job.currentPath = cString(c.Take(1024, "T1"));
        job.tailSpecialPrintToFile = c.Take(982, "T2");
        job.customerBuffer = c.Take(4096, "T3");
        // T4 and T5 are only checked for being present in full; their bytes are not kept.
        c.Take(32768, "T4");
        c.Take(4096, "T5");
        job.highResolutionMode = c.I16("T6");
        job.email = c.Str256("T7");
        job.chromaKeyTemplate = c.Str256("T8");
        job.groupCode = c.Str256("T9");
        job.saveChromaKey = c.I16("T10");
        job.blurBytes = c.Take(4, "T11");
        job.videoFile = cString(c.Take(1024, "T12"));
        const int16_t length = c.I16("T13");
        if (length < 0)
            throw Short("negative T13 length");
        if (type != 8 && length != 0)
            throw Short("T13 data outside printer type 8");
        job.systemPrinterSettings = c.Take(std::size_t(length), "T13");
        if (c.Left() != 0)
            throw Short(std::to_string(c.Left()) + " trailing bytes after T13");
        // Reached only when every section was read and no byte is left over.
        job.ok = true;
    } catch (const Short& e) {
        // After a failed Take the position is the start of the missing bytes; after a bad value it
        // is just past what was read. A wrong signature therefore reports byte 2.
        job.error = std::string(e.what()) + " (at byte " + std::to_string(c.Pos()) + ")";
    }
    return job;
}

JobFileContents ReadJobFile(const std::string& path, const JobExpectation& expect)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        JobFileContents job;
        job.error = "cannot open " + path;
        return job;
    }
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // gives an empty vector and fails at H1, byte 0.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadJobFile(bytes, expect);
}

} // namespace vorltest
