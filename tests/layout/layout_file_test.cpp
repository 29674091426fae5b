// The layout file: the records of the background and attribute objects
// against their exact bytes, the list reader and the header reader over the
// versions, signatures and counts, unknown records, the old records that
// become other classes, the writer's count and version, and hostile input
// (truncations, lengths and counts that do not fit).

#include "layout/LayoutFile.h"
#include "layout/TAttributeObject.h"
#include "layout/TBackColorObject.h"
#include "layout/TMyObject.h"

#include "base/ByteOrder.h"
#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "printers/canvases/CanvasRecord.h"

#include "support/LayoutFileFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingLayoutClasses.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using vorltest::FromHex;
using vorltest::ToHex;
using vorltest::TRecordingLayoutObject;
using Bytes = std::vector<unsigned char>;

namespace {

// The text is compared whole with the first parameter of an alert, so a change to its wording or
// to the bytes at its end makes the counts in UnknownMessages drop to 0.
constexpr char kUnknownMessage[] = "Unknown Object; object will be ignored\xE2\x80\xA6";

using vorltest::Append;
using vorltest::CroppingAttributes;
using vorltest::kAttributeRecordHex;
using vorltest::kBackColorRecordHex;
using vorltest::PageBackground;
using vorltest::PutBE32;
using vorltest::Zeros;

using vorltest::LayoutHeader;
using vorltest::LayoutRecord;

// A descriptor whose head is the rectangle (top 1, left 2, bottom 3, right 4
// points) with distinct inch values.
Bytes Descriptor(std::size_t size, UInt8 fill = 0)
{
    // The size has to be at least 32, because the eight four-byte values of the head are copied
    // over the fill without a check.
    Bytes d(size, fill);
    // The values are big-endian, as in a file: 16.16 fixed point for the rectangle (00010000 is
    // 1.0), then the floats 1 to 4. They all differ in their bytes, so a reader that mixes up two
    // fields gives a wrong rectangle.
    const Bytes head = FromHex("00010000" "00020000" "00030000" "00040000" "3F800000" "40000000" "40400000" "40800000");
    std::memcpy(d.data(), head.data(), head.size());
    return d;
}

// One read's outcome together with the objects it made. The list only holds pointers, so the
// destructor frees the objects, including those left by a read that failed half way. Declare a new
// one for each read, or the objects of two files end up in one list.
struct ListRead {
    short result { 0 };
    OSErr error { 0 }; // the failure raised, 0 for none
    CList_AC list;
    ~ListRead() { vorltest::FreeLayoutObjects(list); }
    long Size() const { return list.GetSize(); }
    // Positions start at 1, so a list of two objects is read with At(1) and At(2).
    TLayoutObject* At(long i) const { return static_cast<TLayoutObject*>(list.At(i)); }
    // The cast is unchecked. It holds only after RegisterRecordingLayoutClasses has put the
    // recording classes in place of the normal ones; otherwise use At and cast to the real class.
    TRecordingLayoutObject* Recorded(long i) const { return static_cast<TRecordingLayoutObject*>(list.At(i)); }
};

// A refusal comes back as a result and a read past the end as an exception; this keeps the two
// apart. After an exception the result still has its initial 0, which is why the cases that expect
// eofErr also expect result 0.
void ReadList(const Bytes& file, ListRead& read)
{
    CBufferStream_AC stream(file.data(), long(file.size()));
    try {
        read.result = checkIfNewLayoutFileAddToList(&stream, &read.list);
    } catch (const CMacException_AC& e) {
        read.error = e.GetError();
    }
}

// The classes that records turn into and the current layout version are global state, so each test
// starts from the reset classes and version 0.
class LayoutFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLayoutRecordClasses();
        setCurrentLayoutVersion(0);
    }
    // Classes registered by a test must not outlive it, or tests that cast to the real object
    // classes would be handed recording objects.
    void TearDown() override { ResetLayoutRecordClasses(); }

    vorltest::RecordingAlertPresenter fAlerts;

    // Counts the alerts whose first parameter is the message, so other alerts do not disturb the
    // result. The total runs over the whole test and is not reset between two reads.
    int UnknownMessages() const
    {
        int n = 0;
        for (const auto& alert : fAlerts.Alerts())
            n += alert.params[0] == kUnknownMessage;
        return n;
    }
};

TEST_F(LayoutFileTest, RecordsOfBackgroundAndAttributeObjectsMatchTheirBytes)
{
    std::unique_ptr<TBackColorObject> background(PageBackground());
    std::unique_ptr<TAttributeObject> attributes(CroppingAttributes());
    for (auto [object, hex] : { std::pair<TLayoutObject*, std::string>(background.get(), kBackColorRecordHex),
                                std::pair<TLayoutObject*, std::string>(attributes.get(), kAttributeRecordHex) }) {
        CBufferStream_AC stream;
        // SetConstants comes before the write, as it does in the helper of the layout lists tests,
        // so that the values it sets are in place when the record is written.
        object->SetConstants();
        object->WriteToNew(&stream);
        // The expected text goes through FromHex and ToHex too, so both sides have the same
        // spelling and only the bytes decide.
        EXPECT_EQ(ToHex(stream.GetBuffer(), std::size_t(stream.GetSize())), ToHex(FromHex(hex)));
    }

    // A bare object has no record.
    std::unique_ptr<TMyObject> bare(TMyObject::New(CLongRect_AC(0, 0, fixed1, fixed1)));
    CBufferStream_AC stream;
    bare->WriteToNew(&stream);
    EXPECT_EQ(stream.GetSize(), 0);
}

// Builds the file from the fixtures' bytes and not with WriteLayoutFile, so an error shared by the
// writer and the reader cannot cancel itself out here.
TEST_F(LayoutFileTest, HandBuiltFileReadsBackEqual)
{
    Bytes file = LayoutHeader(1101, 2);
    Append(file, FromHex(kBackColorRecordHex));
    Append(file, FromHex(kAttributeRecordHex));
    ListRead read;
    ReadList(file, read);
    ASSERT_EQ(read.result, kLayoutFileRead);
    ASSERT_EQ(read.Size(), 2);

    std::unique_ptr<TBackColorObject> background(PageBackground());
    std::unique_ptr<TAttributeObject> attributes(CroppingAttributes());
    // The wanted objects never pass through a file, so their constants are set by hand before the
    // fields are compared.
    background->SetConstants();
    attributes->SetConstants();
    // The tags are asserted first because the casts below are unchecked; with a wrong object the
    // test has to stop here.
    ASSERT_EQ(read.At(1)->fObjectType, kBackColorObjectTag);
    ASSERT_EQ(read.At(2)->fObjectType, kAttributeObjectTag);
    const auto* b = static_cast<TBackColorObject*>(read.At(1));
    const auto* a = static_cast<TAttributeObject*>(read.At(2));
    for (auto [got, want] : { std::pair<const TLayoutObject*, const TLayoutObject*>(b, background.get()),
                              std::pair<const TLayoutObject*, const TLayoutObject*>(a, attributes.get()) }) {
        EXPECT_EQ(got->fBounds, want->fBounds);
        EXPECT_EQ(got->fX, want->fX);
        EXPECT_EQ(got->fY, want->fY);
        EXPECT_EQ(got->fWidth, want->fWidth);
        EXPECT_EQ(got->fHeight, want->fHeight);
        // Compared with the number 72 itself and not with the wanted object, so a resolution that
        // is wrong in both would still be noticed.
        EXPECT_EQ(got->fResolution, 72);
    }
    EXPECT_EQ(b->fColor, background->fColor);
    EXPECT_EQ(b->fNotpFlag, 1);
    EXPECT_EQ(a->fCKResizeMethod, 1);
    EXPECT_EQ(a->fSaveCKTemplateAsIs, 0);
    EXPECT_EQ(a->fSaveScaledOriginalForWeb, 0);
    EXPECT_EQ(a->fSaveOriginalAsIs, 1);
}

// Three objects go in and the file must say 2, because the bare object writes no record. A count
// taken from the list's size would promise a third record that is not there.
TEST_F(LayoutFileTest, WriterCountsOnlyRecordsWrittenAndReadsBack)
{
    CList_AC objects;
    objects.InsertLast(TMyObject::New(CLongRect_AC(0, 0, fixed1, fixed1)));
    objects.InsertLast(PageBackground());
    objects.InsertLast(CroppingAttributes());
    LayoutFileHeader header;
    // The values have to agree with those LayoutHeader puts into its bytes, since the whole file
    // is compared, header included.
    header.version = 1101;
    header.pageHeight = 720;
    header.pageWidth = 576;
    header.widthInches = 8.0f;
    header.heightInches = 10.0f;
    header.resolution = 300;
    CBufferStream_AC stream;
    WriteLayoutFile(&stream, header, objects);
    // The objects can go as soon as the file is written; the comparison below uses only the
    // stream's bytes.
    vorltest::FreeLayoutObjects(objects);

    Bytes expected = LayoutHeader(1101, 2);
    Append(expected, FromHex(kBackColorRecordHex));
    Append(expected, FromHex(kAttributeRecordHex));
    EXPECT_EQ(ToHex(stream.GetBuffer(), std::size_t(stream.GetSize())), ToHex(expected));
}

TEST_F(LayoutFileTest, VersionWrittenIsTheLastFilesUnlessNewOrInvalid)
{
    struct Case {
        long lastExamined;
        bool newLayout;
        SInt32 written;
    };
    const Case cases[] = {
        { 1101, false, 1101 }, { 2125, false, 2125 }, { 1101, true, 1103 },
        { 1100, false, 1103 }, { 0, false, 1103 },
    };
    for (const Case& c : cases) {
        // Called for its side effect: it makes its argument the current version even when that
        // version is not valid, as the cases 1100 and 0 show. The choice on the next line depends
        // on it.
        isValidLayoutFileVersion(c.lastExamined);
        // A valid last version is kept, so 2125 stays 2125. A new layout gets 1103 even after a
        // valid 1101, and so does any layout after the invalid 1100 or 0.
        EXPECT_EQ(getLayoutVersionForWriting(c.newLayout), c.written) << c.lastExamined << " new " << c.newLayout;
        // Choosing the version does not change the global.
        EXPECT_EQ(getCurrentLayoutVersion(), c.lastExamined);
    }
}

TEST_F(LayoutFileTest, ListReaderOverVersionsAndSignatures)
{
    struct Case {
        const char* name;
        Bytes file;
        short result;
        long objects;
        // The version is noted before it is judged: a file of version 1104 is refused and still
        // leaves 1104 behind. Without the signature the version is not looked at, and the old
        // value stays.
        long versionAfter;
    };
    // Takes the header by value, so the record is appended to a copy and the result can go
    // straight into a case.
    const auto withBackground = [](Bytes header) {
        Append(header, FromHex(kBackColorRecordHex));
        return header;
    };
    Bytes noSignature = withBackground(LayoutHeader(1101, 1));
    noSignature[1] = 'x';
    const Case cases[] = {
        { "1101", withBackground(LayoutHeader(1101, 1)), kLayoutFileRead, 1, 1101 },
        { "1102", withBackground(LayoutHeader(1102, 1)), kLayoutFileRead, 1, 1102 },
        { "1103", withBackground(LayoutHeader(1103, 1)), kLayoutFileRead, 1, 1103 },
        { "2125", withBackground(LayoutHeader(2125, 1)), kLayoutFileRead, 1, 2125 },
        { "1100", withBackground(LayoutHeader(1100, 1)), kLayoutFileRefused, 0, 1100 },
        { "1104", withBackground(LayoutHeader(1104, 1)), kLayoutFileRefused, 0, 1104 },
        { "no MM", withBackground(LayoutHeader(1102, 1, false)), kLayoutFileRead, 1, 1102 },
        { "no qvi", noSignature, kLayoutFileRefused, 0, 4242 },
        { "empty", LayoutHeader(1101, 0), kLayoutFileRead, 0, 1101 },
    };
    for (const Case& c : cases) {
        // A value that none of the files carries, so an untouched version can be told from one
        // that was read.
        setCurrentLayoutVersion(4242);
        ListRead read;
        ReadList(c.file, read);
        // A refused version or signature is reported through the result alone; an exception here
        // would mean that the reader had run on into the data.
        EXPECT_EQ(read.error, 0) << c.name;
        EXPECT_EQ(read.result, c.result) << c.name;
        EXPECT_EQ(read.Size(), c.objects) << c.name;
        EXPECT_EQ(getCurrentLayoutVersion(), c.versionAfter) << c.name;
    }
}

TEST_F(LayoutFileTest, UnknownRecordsAreSkippedWithOneMessagePerFile)
{
    // The count of 4 includes the two records that no class takes. They have to be skipped by
    // their own lengths, 100 and 592 bytes, or the background and attribute records after them
    // would be read from the wrong place.
    Bytes file = LayoutHeader(1101, 4);
    Append(file, LayoutRecord(MakeOSType("abcd"), 1101, Bytes(100, 0xAB)));
    Append(file, FromHex(kBackColorRecordHex));
    // A tag of the table whose class is not there yet is skipped alike.
    Append(file, LayoutRecord(kOverlayObjectTag, 1101, Descriptor(592)));
    Append(file, FromHex(kAttributeRecordHex));
    ListRead read;
    ReadList(file, read);
    EXPECT_EQ(read.result, kLayoutFileRead);
    ASSERT_EQ(read.Size(), 2);
    EXPECT_EQ(read.At(1)->fObjectType, kBackColorObjectTag);
    EXPECT_EQ(read.At(2)->fObjectType, kAttributeObjectTag);
    // Two records were skipped but only one message is shown. Reading the same file again brings
    // the second, so the limit holds for one read and not for the life of the program.
    EXPECT_EQ(UnknownMessages(), 1);

    ListRead again;
    ReadList(file, again);
    EXPECT_EQ(UnknownMessages(), 2);
}

TEST_F(LayoutFileTest, OldEditableTextBecomesDatabaseField)
{
    // The recording classes keep the tag they were made for and the descriptor they were given,
    // which lets the test look at the converted bytes without the real classes.
    vorltest::RegisterRecordingLayoutClasses();
    Bytes edtx = Descriptor(692, 0x5A); // every byte set: the conversion takes only its parts
    // The style is 14 bytes long and fills 416 to 429, so the three words written below follow it
    // directly at 430, 432 and 434.
    const Bytes style = FromHex("1111" "2222" "3333" "000C" "0015" "0001" "FFFF");
    std::memcpy(edtx.data() + 416, style.data(), style.size());
    WriteBE16(edtx.data() + 430, 0x0102);
    WriteBE16(edtx.data() + 432, 0x0304);
    WriteBE16(edtx.data() + 434, 0x0001);

    // The file's version is 1101 both times; only the record's own version changes. Records of
    // 1101 are converted and those of 1102 keep their class, so the decision must not be taken
    // from the header.
    for (SInt32 recordVersion : { 1101, 1102 }) {
        Bytes file = LayoutHeader(1101, 1);
        Append(file, LayoutRecord(kEditTextObjectTag, recordVersion, edtx));
        ListRead read;
        ReadList(file, read);
        ASSERT_EQ(read.Size(), 1);
        const TRecordingLayoutObject* o = read.Recorded(1);
        if (recordVersion == 1102) {
            EXPECT_EQ(o->fMadeBy, kEditTextObjectTag);
            continue;
        }
        ASSERT_EQ(o->fMadeBy, kDatabaseObjectTag);
        ASSERT_EQ(o->fDescriptor.size(), 692u);
        // Expected: zeros but the head (host order), the style and the two
        // words after it (host order); the text at 160 stays empty.
        Bytes expected(692, 0);
        // The swaps are done without asking for the host's byte order, so the expected bytes are
        // those of a little-endian machine. The first 32 bytes swap in fours, the style and the
        // words after it in twos.
        Bytes swapped = edtx;
        for (std::size_t at = 0; at < 32; at += 4)
            std::reverse(swapped.begin() + long(at), swapped.begin() + long(at) + 4);
        for (std::size_t at = 416; at < 436; at += 2)
            std::swap(swapped[at], swapped[at + 1]);
        std::memcpy(expected.data(), swapped.data(), 160);
        // The 18 bytes are the 14 of the style and the words at 430 and 432. The word at 434 was
        // set to 1 in the record and must arrive as 0, as must the fill around it.
        std::memcpy(expected.data() + 416, swapped.data() + 416, 18);
        EXPECT_EQ(ToHex(o->fDescriptor), ToHex(expected));
        // The rectangle's constructor takes left, top, right, bottom, while the record stores top,
        // left, bottom, right; hence 2, 1, 4, 3 for a head of 1, 2, 3, 4.
        EXPECT_EQ(o->fBounds, CLongRect_AC(Long2Fix(2), Long2Fix(1), Long2Fix(4), Long2Fix(3)));
    }
}

TEST_F(LayoutFileTest, OldFileOverlayOfKindThreeBecomesGroupPhoto)
{
    vorltest::RegisterRecordingLayoutClasses();
    Bytes fovl = Descriptor(524, 0x33);
    // Each byte holds its own offset, 160 to 229, so a copy that starts at the wrong place is seen
    // at once.
    for (std::size_t at = 160; at < 230; ++at)
        fovl[at] = UInt8(at); // the file's FSSpec
    // The added 7 keeps the two ranges apart: the values run from 237 to 255 and, wrapping after
    // offset 248, from 0 to 12, none of which occurs in the FSSpec above.
    for (std::size_t at = 230; at < 262; ++at)
        fovl[at] = UInt8(at + 7); // the category
    WriteBE16(fovl.data() + 266, 3);

    struct Case {
        SInt32 recordVersion;
        UInt16 kind;
        OSType madeBy;
    };
    // The conversion needs both conditions, a record of version 1101 and kind 3. The other two
    // cases break one condition each, and the file's version of 1102 plays no part.
    for (const Case& c : { Case { 1101, 3, kGroupPhotoObjectTag }, Case { 1102, 3, kFileOverlayObjectTag },
                           Case { 1101, 2, kFileOverlayObjectTag } }) {
        WriteBE16(fovl.data() + 266, c.kind);
        Bytes file = LayoutHeader(1102, 1);
        Append(file, LayoutRecord(kFileOverlayObjectTag, c.recordVersion, fovl));
        ListRead read;
        ReadList(file, read);
        ASSERT_EQ(read.Size(), 1);
        const TRecordingLayoutObject* o = read.Recorded(1);
        EXPECT_EQ(o->fMadeBy, c.madeBy) << c.recordVersion << " kind " << c.kind;
        if (c.madeBy != kGroupPhotoObjectTag)
            continue;
        ASSERT_EQ(o->fDescriptor.size(), 520u);
        EXPECT_EQ(o->fBounds, CLongRect_AC(Long2Fix(2), Long2Fix(1), Long2Fix(4), Long2Fix(3)));
        // The 70 bytes of the FSSpec and the 32 of the category move over unchanged at the same
        // offsets, 102 bytes in all.
        EXPECT_EQ(ToHex(o->fDescriptor.data() + 160, 102), ToHex(fovl.data() + 160, 102));
        // The rest of the 520 bytes, from 262 on, must be zero; a 33 there would be fill carried
        // over from the old record, whose fields lie differently.
        EXPECT_EQ(ToHex(o->fDescriptor.data() + 262, 258), ToHex(Bytes(258, 0)));
    }
}

// Lengths that differ from the descriptor size: the class's size is read,
// the rest skipped, a missing rest zero, and a length past the end an end of
// file. A short record after a long one carries none of its fields.
TEST_F(LayoutFileTest, RecordLengthsThatDifferFromTheDescriptor)
{
    const Bytes background = FromHex(kBackColorRecordHex);
    // A record starts with 44 bytes that end in the four-byte length at offset 40; the descriptor
    // follows. For the background that is 468 - 44 = 424 bytes.
    const Bytes descriptor(background.begin() + 44, background.end());
    const auto cut = [&](std::size_t n) { return Bytes(descriptor.begin(), descriptor.begin() + long(n)); };
    struct Case {
        const char* name;
        Bytes second;          // the record after a full background record
        short result;
        OSErr error;
        CRGBColor_AC colour;   // of the second object
        short notp;
    };
    Bytes longer = descriptor;
    Append(longer, Bytes(8, 0xEE));
    Bytes beyond = LayoutRecord(kBackColorObjectTag, 1101, descriptor);
    // After the record's 44 bytes the file still holds 424 bytes of descriptor and the 720 of the
    // attribute record, so 1144 would just fit and 1145 does not.
    PutBE32(beyond, 40, 424 + 720 + 1); // one byte past the end of the file
    Bytes huge = LayoutRecord(kBackColorObjectTag, 1101, descriptor);
    // As a signed 32-bit number this length would be -1 and could pass a test against the bytes
    // left, or move the stream backwards; it has to end as eofErr like any other length that is
    // too large.
    PutBE32(huge, 40, 0xFFFFFFFFu);
    // The colour starts at offset 160, two bytes a component. A cut at 162 therefore keeps red
    // alone and a cut at 160 nothing. The full record before it has blue 32768 and flag 1, so
    // either value in a short record would be a leftover.
    const Case cases[] = {
        { "longer", LayoutRecord(kBackColorObjectTag, 1101, longer), kLayoutFileRead, 0, { 65535, 0, 32768 }, 1 },
        { "red only", LayoutRecord(kBackColorObjectTag, 1101, cut(162)), kLayoutFileRead, 0, { 65535, 0, 0 }, 0 },
        { "head only", LayoutRecord(kBackColorObjectTag, 1101, cut(160)), kLayoutFileRead, 0, { 0, 0, 0 }, 0 },
        { "zero", LayoutRecord(kBackColorObjectTag, 1101, Bytes()), kLayoutFileRead, 0, { 0, 0, 0 }, 0 },
        { "beyond end", beyond, 0, eofErr, {}, 0 },
        { "4294967295", huge, 0, eofErr, {}, 0 },
    };
    for (const Case& c : cases) {
        Bytes file = LayoutHeader(1101, 3);
        Append(file, background);
        Append(file, c.second);
        Append(file, FromHex(kAttributeRecordHex));
        ListRead read;
        ReadList(file, read);
        EXPECT_EQ(read.error, c.error) << c.name;
        EXPECT_EQ(read.result, c.result) << c.name;
        if (c.error != 0) {
            EXPECT_EQ(read.Size(), 1) << c.name; // the objects before stay
            continue;
        }
        ASSERT_EQ(read.Size(), 3) << c.name;
        const auto* second = static_cast<TBackColorObject*>(read.At(2));
        EXPECT_EQ(second->fColor, c.colour) << c.name;
        EXPECT_EQ(second->fNotpFlag, c.notp) << c.name;
        // The third object shows that the reader moved on by the length in the record and not by
        // the class's size: after "longer" it has to pass 8 more bytes to find the next record.
        EXPECT_EQ(read.At(3)->fObjectType, kAttributeObjectTag) << c.name;
    }
}

TEST_F(LayoutFileTest, CountsThatTheFileCannotHoldRefuseIt)
{
    const Bytes record = FromHex(kBackColorRecordHex);
    // One record of 468 bytes: at 44 bytes a record at most 10 could follow.
    for (SInt32 count : { -1, 0x7FFFFFFF, 11, -2147483647 - 1 }) {
        Bytes file = LayoutHeader(1101, count);
        Append(file, record);
        ListRead read;
        ReadList(file, read);
        EXPECT_EQ(read.error, 0) << count;
        EXPECT_EQ(read.result, kLayoutFileRefused) << count;
        EXPECT_EQ(read.Size(), 0) << count;
    }
}

TEST_F(LayoutFileTest, EveryTruncationEndsInEndOfFileOrRefusal)
{
    Bytes file = LayoutHeader(1101, 3);
    Append(file, FromHex(kBackColorRecordHex));
    Append(file, LayoutRecord(MakeOSType("abcd"), 1101, Bytes(20, 1)));
    Append(file, FromHex(kAttributeRecordHex));
    // Covers a cut at each byte, inside the header, the record heads, the descriptors and the
    // skipped record. None may count as a successful read, not even one that loses only the last
    // byte. Cuts that leave fewer than 3 * 44 = 132 bytes for the records can already fail on the
    // count.
    for (std::size_t n = 0; n < file.size(); ++n) {
        const Bytes part(file.begin(), file.begin() + long(n));
        ListRead read;
        ReadList(part, read);
        EXPECT_TRUE(read.error == eofErr || (read.error == 0 && read.result == kLayoutFileRefused))
            << n << " bytes: error " << read.error << " result " << read.result;
    }
}

// The header reader takes the page size into a canvas's template part and
// leaves it alone for any file it refuses.
TEST_F(LayoutFileTest, HeaderReaderOverVersionsAndSignatures)
{
    struct Case {
        const char* name;
        Bytes file;
        short result;
        bool stored;
        long position; // of the stream afterwards, -1: not checked
    };
    Bytes noSignature = LayoutHeader(1101, 0);
    // The list reader's test spoils the second byte and this one the first. The answer differs as
    // well: the header reader has a result of its own for a file without the signature, where the
    // list reader refuses it.
    noSignature[0] = 'Q';
    // The positions add up the signature with the MM (5 bytes, or 3 without it), the version (4)
    // and the page values (16). For a file that is no layout file the stream has to be at its
    // start again, so that it can be read in another form.
    const Case cases[] = {
        { "1101", LayoutHeader(1101, 1), kLayoutFileRead, true, 5 + 4 + 16 },
        { "1102", LayoutHeader(1102, 1), kLayoutFileRead, true, -1 },
        { "1103", LayoutHeader(1103, 1), kLayoutFileRead, true, -1 },
        { "2125", LayoutHeader(2125, 1), kLayoutFileRead, true, -1 },
        { "1100", LayoutHeader(1100, 1), kLayoutFileRefused, false, -1 },
        { "1104", LayoutHeader(1104, 1), kLayoutFileRefused, false, -1 },
        { "no MM", LayoutHeader(1101, 1, false), kLayoutFileRead, true, 3 + 4 + 16 },
        { "no qvi", noSignature, kLayoutFileNotLayoutFile, false, 0 },
    };
    for (const Case& c : cases) {
        templateInfo info;
        // Starting values that differ from the header's 8 by 10 inches and 576 by 720 pixels, so
        // that both a missing store and an unwanted one can be seen.
        info.paperWidth = 1.5f;
        info.paperHeight = 2.5f;
        info.paperWidthInPixels = 11;
        info.paperHeightInPixels = 22;
        info.dpi = 300;
        CBufferStream_AC stream(c.file.data(), long(c.file.size()));
        EXPECT_EQ(checkForNewLayoutFile(&stream, &info), c.result) << c.name;
        if (c.position >= 0) {
            EXPECT_EQ(stream.GetPosition(), c.position) << c.name;
        }
        EXPECT_EQ(float(info.paperWidth), c.stored ? 8.0f : 1.5f) << c.name;
        EXPECT_EQ(float(info.paperHeight), c.stored ? 10.0f : 2.5f) << c.name;
        EXPECT_EQ(info.paperWidthInPixels, c.stored ? 576 : 11) << c.name;
        EXPECT_EQ(info.paperHeightInPixels, c.stored ? 720 : 22) << c.name;
        EXPECT_EQ(info.dpi, 300) << c.name;
        if (c.result != kLayoutFileNotLayoutFile) {
            // The version follows the signature, at offset 5, or 3 without the MM. The name is
            // compared as a std::string because two char pointers would compare their addresses.
            // Refused versions are checked too, since they also become the current one.
            const long version = SInt32(ReadBE32(c.file.data() + (c.name == std::string("no MM") ? 3 : 5)));
            EXPECT_EQ(getCurrentLayoutVersion(), version) << c.name;
        }
    }

    // Truncated: an end of file, and the record is left as it was.
    const Bytes whole = LayoutHeader(1101, 0);
    // The reader takes 5 + 4 + 16 = 25 bytes, so all shorter parts have to raise. Even with 24
    // bytes there the pixel width stays 0: the values are stored only once all of them have been
    // read.
    for (std::size_t n = 0; n < 25; ++n) {
        templateInfo info;
        CBufferStream_AC stream(whole.data(), long(n));
        OSErr error = 0;
        try {
            checkForNewLayoutFile(&stream, &info);
        } catch (const CMacException_AC& e) {
            error = e.GetError();
        }
        EXPECT_EQ(error, eofErr) << n;
        EXPECT_EQ(info.paperWidthInPixels, 0) << n;
    }
}

} // namespace
