// Stored keys: the records' layouts, the default key in the user defaults
// (with the one-time conversion of the old big-endian default), storing a
// new default behind its alert, the byte-order table, the two key-parameter
// files and the key written into print jobs.

#include "chromakey/ChromaKeySettings.h"
#include "sittings/ImageProperties.h"

#include "base/ByteOrder.h"
#include "base/CBufferStream_AC.h"
#include "base/CStr255_AC.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "files/CFileStream_AC.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "framework/QtAlertPresenter.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// The conversion reads the big-endian record under the old key, stores its result under the new
// one and leaves the old value where it is.
const QString kNewKey = QStringLiteral("chromaKeySettings 5.0");
const QString kOldKey = QStringLiteral("chromaKeySettings");

// Copies the record's raw bytes, so a comparison covers padding and reserved fields and takes
// floats bit by bit. For an array pass its address: with &points T is the whole array of 100
// bytes, while plain points would give a single point.
template <typename T>
Bytes BytesOf(const T* record, std::size_t count = sizeof(T))
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(record);
    return Bytes(p, p + count);
}

// ASSERT_TRUE needs a function that returns void. When it fails it leaves this helper alone; the
// calling test runs on with the failure recorded.
void Store(const QString& key, const Bytes& bytes)
{
    ASSERT_TRUE(WriteToMyUserDefaults(PlistValue(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))),
                                      key, false));
}

Bytes Stored(const QString& key)
{
    const QByteArray data = ReadFromMyUserDefaults(key).toData();
    return Bytes(data.begin(), data.end());
}

// A recognisable key: the engine's defaults with a few values of its own.
std::unique_ptr<fixcoef> SampleKey()
{
    gen_axtable();
    auto coef = std::make_unique<fixcoef>();
    // Cleared as raw memory first, so that bytes initialize_data does not set, such as padding or
    // the tails of names, are known when records are compared byte by byte.
    std::memset(static_cast<void*>(coef.get()), 0, sizeof *coef);
    initialize_data(coef.get());
    return coef;
}

// A snapshot of the process-wide values that travel with a key. Tests put one in place with
// MakeCurrent, run the code and compare it with what Current returns afterwards.
struct Globals {
    SInt16 defocus;
    SInt16 inward;
    float shrink;
    tJunkMaskStructure exclusion;
    CPoint_AC points[kKeyMaskPointCount];

    static Globals Current()
    {
        // The initialisers follow the order of the fields. The points start empty and are copied
        // in the next step, since an array cannot be initialised from another array.
        Globals g { gDefocusValue, gInwardFlag, gShrinkValue, gExclusionMaskRect, {} };
        std::copy(std::begin(exclusionMaskPoints), std::end(exclusionMaskPoints), g.points);
        return g;
    }
    void MakeCurrent() const
    {
        gDefocusValue = defocus;
        gInwardFlag = inward;
        gShrinkValue = shrink;
        gExclusionMaskRect = exclusion;
        std::copy(std::begin(points), std::end(points), exclusionMaskPoints);
    }
    Bytes AsBytes() const
    {
        // Joins the fields one by one, 2 + 2 + 4 + 12 + 100 = 120 bytes, so the result does not
        // depend on how the compiler lays out this struct. A new field has to be added to the list
        // too, or a change in it goes unnoticed.
        Bytes b = BytesOf(&defocus);
        for (const Bytes& part : { BytesOf(&inward), BytesOf(&shrink), BytesOf(&exclusion), BytesOf(&points) })
            b.insert(b.end(), part.begin(), part.end());
        return b;
    }
};

Globals SomeGlobals(SInt16 seed)
{
    // The seed makes sets of values distinguishable: 3 gives defocus 3, a rectangle of 3, 4, 33,
    // 43 and points (3, 0), (4, 2) and so on. Inward 1 and shrink 0.5 do not depend on it, so they
    // cannot tell two seeds apart.
    Globals g { seed, 1, 0.5f, {}, {} };
    g.exclusion.rect = CRect_AC(seed, short(seed + 1), short(seed + 30), short(seed + 40));
    g.exclusion.shape = kMaskShapeRect;
    for (int i = 0; i < kKeyMaskPointCount; ++i)
        g.points[i] = CPoint_AC(short(seed + i), short(2 * i));
    return g;
}

// A stored key with every tail field set.
std::unique_ptr<tChromaKeySettings> SampleRecord()
{
    auto rec = std::make_unique<tChromaKeySettings>();
    const auto coef = SampleKey();
    rec->coefficients = *coef;
    // Differs from the engine's defaults on purpose, so that a key read from this record is not
    // mistaken for a plain SampleKey.
    rec->coefficients.center_g = 0.75f;
    rec->exclusionMask.rect = CRect_AC(5, 6, 70, 80);
    rec->exclusionMask.shape = kMaskShapeOval;
    rec->defocus = 12;
    rec->inward = 1;
    rec->shrink = 0.125f;
    // Just the third junk mask gets a shape; its neighbours stay zero.
    rec->junkMasks[2].rect = CRect_AC(1, 2, 3, 4);
    rec->junkMasks[2].shape = kMaskShapeRect;
    for (int i = 0; i < kKeyMaskPointCount; ++i) {
        rec->exclusionPoints[i] = CPoint_AC(short(100 + i), short(200 + i));
        rec->junkMaskPoints[i] = CPoint_AC(short(i), short(-i));
    }
    return rec;
}

// A read of the default key that hands out nothing: the caller's key and
// the process-wide values stay as they were.
void ExpectNoDefaultHandedOut(SInt16 seed)
{
    // The seed should give values other than those of the stored key, or an unwanted overwrite
    // would not show. SampleRecord has defocus 12, for example, and the callers pass smaller
    // seeds.
    const Globals before = SomeGlobals(seed);
    before.MakeCurrent();
    auto out = SampleKey();
    const Bytes outBefore = BytesOf(out.get());
    EXPECT_FALSE(getDefaultChromaKeySettings(out.get()));
    EXPECT_EQ(BytesOf(out.get()), outBefore);
    EXPECT_EQ(Globals::Current().AsBytes(), before.AsBytes());
}

// The FSSpec of a file that need not exist yet (its folder must).
FSSpec NewItemSpec(const std::string& path)
{
    // The spec of the folder names its parent directory in parID, so the partial name built below
    // has to contain the folder as well. For /a/b/key the folder is b within a, and the partial
    // name becomes ":b:key"; the leading colon makes it relative to that directory.
    FSSpec folder {};
    EXPECT_EQ(PathToFSSpec(fs::path(path).parent_path().string(), &folder), noErr);
    CStr255_AC partial(":");
    partial += folder.name;
    partial += ":";
    partial += fs::path(path).filename().string().c_str();
    FSSpec item {};
    const OSErr err = FSMakeFSSpec(folder.vRefNum, folder.parID, partial, &item);
    // fnfErr is a good result here: the spec is filled in even though the file does not exist yet.
    EXPECT_TRUE(err == noErr || err == fnfErr) << err;
    return item;
}

// A created, unopened file object, as the save dialog's caller hands it on.
std::unique_ptr<TFile> CreatedFile(const std::string& path, OSType creator)
{
    auto file = std::make_unique<TFile>(MakeOSType("TEXT"), creator);
    // EXPECT instead of ASSERT, because a fatal assertion cannot return from a function that gives
    // back a value.
    EXPECT_EQ(file->Specify(NewItemSpec(path)), noErr);
    EXPECT_EQ(file->CreateFile(), noErr);
    return file;
}

std::string ReadText(const std::string& path)
{
    const Bytes bytes = vorltest::ReadFileBytes(path);
    // Built from the range, not from a character pointer, so a zero byte in the file stays in the
    // string and can be searched for.
    return std::string(bytes.begin(), bytes.end());
}

// The key-parameter files are written from the process-wide values.
void UseFileGlobals()
{
    gInwardFlag = 1;
    gDefocusValue = 7;
    gShrinkValue = 0.25f;
    gExclusionMaskRect.rect = CRect_AC(20, 10, 40, 30); // top 10, left 20, bottom 30, right 40
    gExclusionMaskRect.shape = kMaskShapeOval;
}

} // namespace

TEST(ChromaKeySettings, ConstructedRecordsAreZeroAndTheImageRecordNamesItsBlock)
{
    // Construction over memory full of leftovers leaves nothing of them.
    alignas(tChromaKeySettings) unsigned char storage[sizeof(tChromaKeySettings)];
    std::memset(storage, 0xAB, sizeof storage);
    // Written without parentheses, so the language adds no zeroing of its own and any cleared byte
    // is the work of the constructor.
    auto* rec = new (storage) tChromaKeySettings;
    EXPECT_EQ(BytesOf(rec), Bytes(sizeof *rec, 0));
    // The object lives in the local array, so it is destroyed by hand and never deleted.
    rec->~tChromaKeySettings();

    alignas(tJunkMaskStructure) unsigned char shapeStorage[sizeof(tJunkMaskStructure)];
    std::memset(shapeStorage, 0xAB, sizeof shapeStorage);
    auto* shape = new (shapeStorage) tJunkMaskStructure;
    EXPECT_EQ(BytesOf(shape), Bytes(12, 0));

    // The image's chroma-key record: the named fields are the stored bytes.
    auto ck = std::make_unique<tCKImageProperties>();
    EXPECT_EQ(BytesOf(ck.get()), Bytes(sizeof *ck, 0));
    ck->keySettings.templateName[0] = 5;
    ck->keySettings.firstJunkMask.shape = kMaskShapeOval;
    ck->keySettings.defocus = 0x0102;
    ck->keySettings.shrink = 1.0f;
    ck->keySettings.angleDirection = 2;
    ck->keySettings.exclusionMask.rect = CRect_AC(3, 4, 5, 6);
    ck->keySettings.junkMaskPoints[24] = CPoint_AC(9, 8);
    ck->keySettings.zoomBoxFactor = 0x0A0B;
    const Bytes bytes = BytesOf(ck.get());
    EXPECT_EQ(bytes[11008], 5);
    // The shape code 'oval' has its four letters reversed in host order. Then come defocus 0x0102
    // as 02 01, inward 0 and shrink 1.0, which is 0x3F800000.
    EXPECT_EQ(vorltest::ToHex(bytes.data() + 11080, 12), "6C 61 76 6F 02 01 00 00 00 00 80 3F");
    // Angle direction 2, then the rectangle. The constructor takes left, top, right, bottom (3, 4,
    // 5, 6), but memory holds top, left, bottom, right, hence 4, 3, 6, 5.
    EXPECT_EQ(vorltest::ToHex(bytes.data() + 11106, 10), "02 00 04 00 03 00 06 00 05 00");
    // Points follow the same pattern: built as h 9, v 8 and stored with v first. The zoom factor
    // follows at 11320, which is 312 bytes into the block that starts at 11008.
    EXPECT_EQ(vorltest::ToHex(bytes.data() + 11316, 6), "08 00 09 00 0B 0A");
    EXPECT_EQ(ck->chromaKeySettings[312], 0x0B); // the same block as bytes
}

// The default key as the table of cases stores it; the process-wide values
// and the coefficient record show what each read handed out.
TEST(ChromaKeySettings, NothingStoredIsNoDefaultAndChangesNothing)
{
    ExpectNoDefaultHandedOut(3);
    EXPECT_TRUE(ReadFromMyUserDefaults(kNewKey).isNull());
    // With no old value the conversion answers false and raises nothing; the error is kept for an
    // old value of the wrong size.
    EXPECT_FALSE(convertFromOldChromaKeySettings());
    tChromaKeySettings whole;
    EXPECT_FALSE(readDefaultChromaKeySettings(&whole));
}

TEST(ChromaKeySettings, TheOldBigEndianDefaultIsConvertedOnce)
{
    // An old default as a big-endian machine wrote it, byte by byte.
    Bytes old(11276, 0);
    // Writes the given hex bytes at an offset of the old record, in the order they had in the
    // stored big-endian value.
    auto put = [&old](std::size_t offset, const std::string& hex) {
        const Bytes b = vorltest::FromHex(hex);
        std::copy(b.begin(), b.end(), old.begin() + long(offset));
    };
    put(0, "3E 80 00 00");        // center_r 0.25
    put(8, "3F 00 00 00");        // center_b 0.5
    // Of these four bytes just the first two trade places: 00 05 00 00 becomes 05 00 00 00, which
    // the little-endian host reads as 5. A full reversal would give 0x00050000.
    put(20, "00 05 00 00");       // BGdefocuslevel 5 (first two bytes only)
    put(24, "6D 61 73 6B 00");    // maskfilename "mask", not converted
    put(536, "12 34");            // trans.r
    put(548, "3F C0 00 00");      // l_in[1] 1.5
    put(10604, "3F 80 00 00");    // lumfg 1.0
    put(10692, "40 00 00 00");    // blugambg 2.0, the last old coefficient
    put(10696, "00 01 00 02 00 03 00 04 6F 76 61 6C"); // exclusion shape: not carried over
    // The old coefficients end at 10696 and the new ones at 10864, so what follows moves by 168
    // bytes: defocus goes from 10708 to 10876. The record grows by the same amount, from 11276 to
    // 11444 bytes.
    put(10708, "00 07 00 01 3E 80 00 00");             // defocus 7, inward 1, shrink 0.25
    put(10716, "00 09 00 09 00 09 00 09 72 65 63 74"); // a junk shape: not carried over
    put(10764, "00 05 00 06");                         // an exclusion point: not carried over
    Store(kOldKey, old);

    const Globals before = SomeGlobals(4);
    // Non-zero mask and points are put in place first, so that the zeros expected after the read
    // show that they were replaced.
    before.MakeCurrent();
    auto out = std::make_unique<fixcoef>();
    ASSERT_TRUE(getDefaultChromaKeySettings(out.get()));

    // Starts as a zero record and gets just the values that are carried over. The byte comparison
    // below therefore also fails if the old mask, junk shape or point slips through.
    auto expected = std::make_unique<tChromaKeySettings>();
    expected->coefficients.center_r = 0.25f;
    expected->coefficients.center_b = 0.5f;
    expected->coefficients.BGdefocuslevel = 5;
    std::memcpy(expected->coefficients.maskfilename, "mask", 5);
    expected->coefficients.trans.r = 0x1234;
    expected->coefficients.l_in[1] = 1.5f;
    expected->coefficients.lumfg = 1.0f;
    expected->coefficients.blugambg = 2.0f;
    expected->defocus = 7;
    expected->inward = 1;
    expected->shrink = 0.25f;
    EXPECT_EQ(BytesOf(out.get()), BytesOf(&expected->coefficients));

    const Bytes written = Stored(kNewKey);
    ASSERT_EQ(written.size(), 11444u);
    EXPECT_EQ(written, BytesOf(expected.get()));
    EXPECT_EQ(Stored(kOldKey), old); // the old key stays

    const Globals after = Globals::Current();
    EXPECT_EQ(after.defocus, 7);
    EXPECT_EQ(after.inward, 1);
    EXPECT_EQ(after.shrink, 0.25f);
    // The shapes of the old record were dropped, so the converted key has an empty mask, and
    // handing it out clears the process-wide mask and points along with setting the matte values.
    EXPECT_EQ(BytesOf(&after.exclusion), Bytes(12, 0));
    EXPECT_EQ(BytesOf(&after.points), Bytes(100, 0));

    // The whole-record reader sees the converted default from now on.
    tChromaKeySettings whole;
    ASSERT_TRUE(readDefaultChromaKeySettings(&whole));
    EXPECT_EQ(BytesOf(&whole), written);
}

TEST(ChromaKeySettings, AnOldDefaultCutShortIsNoDefault)
{
    // One byte less than the old record's 11276.
    Store(kOldKey, Bytes(11275, 1));
    ExpectNoDefaultHandedOut(5);
    EXPECT_TRUE(ReadFromMyUserDefaults(kNewKey).isNull());
    try {
        // Called directly, the conversion raises paramErr for the same bytes to which
        // getDefaultChromaKeySettings answers false. A caller of the conversion has to be ready
        // for the exception.
        convertFromOldChromaKeySettings();
        ADD_FAILURE() << "no error raised";
    } catch (const CMacException_AC& e) {
        EXPECT_EQ(e.GetError(), paramErr);
    }
    EXPECT_TRUE(ReadFromMyUserDefaults(kNewKey).isNull());
}

TEST(ChromaKeySettings, AStoredDefaultSetsTheProcessWideValues)
{
    const auto rec = SampleRecord();
    const Bytes full = BytesOf(rec.get());
    Store(kNewKey, full);
    // Defocus 6 and shrink 0.5 must turn into the record's 12 and 0.125. Inward is 1 on both sides
    // and so proves little here.
    SomeGlobals(6).MakeCurrent();
    auto out = std::make_unique<fixcoef>();
    ASSERT_TRUE(getDefaultChromaKeySettings(out.get()));
    EXPECT_EQ(BytesOf(out.get()), BytesOf(&rec->coefficients));
    const Globals g = Globals::Current();
    EXPECT_EQ(g.defocus, 12);
    EXPECT_EQ(g.inward, 1);
    EXPECT_EQ(g.shrink, 0.125f);
    EXPECT_EQ(BytesOf(&g.exclusion), BytesOf(&rec->exclusionMask));
    EXPECT_EQ(BytesOf(&g.points), BytesOf(&rec->exclusionPoints));

    tChromaKeySettings whole;
    ASSERT_TRUE(readDefaultChromaKeySettings(&whole));
    EXPECT_EQ(BytesOf(&whole), full);

    // Without its reserved part: the coefficient reader takes all that is
    // there, the whole-record reader refuses it and keeps its record.
    Store(kNewKey, Bytes(full.begin(), full.begin() + 11132));
    // The stored value now ends at 11132, right behind the two point arrays: they start at 10932
    // and take 100 bytes each. The 312 reserved bytes after them are what is missing.
    SomeGlobals(7).MakeCurrent();
    auto shorter = std::make_unique<fixcoef>();
    ASSERT_TRUE(getDefaultChromaKeySettings(shorter.get()));
    EXPECT_EQ(BytesOf(shorter.get()), BytesOf(&rec->coefficients));
    const Globals fromShorter = Globals::Current();
    EXPECT_EQ(fromShorter.defocus, 12);
    EXPECT_EQ(BytesOf(&fromShorter.points), BytesOf(&rec->exclusionPoints));
    auto untouched = std::make_unique<tChromaKeySettings>();
    // A marker value: a reader that cleared or partly filled the record before raising its error
    // would lose it.
    untouched->defocus = 33;
    try {
        readDefaultChromaKeySettings(untouched.get());
        ADD_FAILURE() << "no error raised";
    } catch (const CMacException_AC& e) {
        EXPECT_EQ(e.GetError(), paramErr);
    }
    EXPECT_EQ(untouched->defocus, 33);
}

// A default too short to hold the key and its matte values hands out
// nothing: no bytes that were never read reach the caller.
TEST(ChromaKeySettings, AStoredDefaultTooShortIsNoDefault)
{
    const auto rec = SampleRecord();
    const Bytes full = BytesOf(rec.get());
    // Has to exist before the reads, as it collects what they write to the standard error stream.
    vorltest::StderrCapture log;
    // The lower limit is 10884: 10864 bytes of coefficients, 12 for the exclusion mask, 2 each for
    // defocus and inward, 4 for shrink. 10883 misses it by one byte, and 5000 comes twice to show
    // that a repeated length is not logged again.
    for (std::size_t length : { std::size_t(10883), std::size_t(5000), std::size_t(5000) }) {
        SCOPED_TRACE(length);
        Store(kNewKey, Bytes(full.begin(), full.begin() + long(length)));
        ExpectNoDefaultHandedOut(8);
    }
    // The value that is not a key is not converted over.
    EXPECT_EQ(Stored(kNewKey).size(), 5000u);
    const std::string text = log.Text();
    EXPECT_NE(text.find("chromaKeySettings 5.0 holds 10883 bytes"), std::string::npos) << text;
    const auto first = text.find("holds 5000 bytes");
    EXPECT_NE(first, std::string::npos) << text;
    // Looks for the same message behind the first hit; finding one would mean that the second read
    // of 5000 bytes was logged too.
    EXPECT_EQ(text.find("holds 5000 bytes", first + 1), std::string::npos) << "logged once: " << text;

    // 10,884 bytes cover the coefficient record and the matte values.
    Store(kNewKey, Bytes(full.begin(), full.begin() + 10884));
    auto out = std::make_unique<fixcoef>();
    ASSERT_TRUE(getDefaultChromaKeySettings(out.get()));
    const Globals fromShortest = Globals::Current();
    // Shrink fills the last four of the 10884 bytes, so its value shows that the read reaches the
    // very end of what is stored.
    EXPECT_EQ(fromShortest.shrink, 0.125f);
    EXPECT_EQ(BytesOf(&fromShortest.points), Bytes(100, 0)); // not stored: cleared
}

// A stored key holding a value a keying pass cannot use is no default: the
// caller's key and the process-wide values stay, and an old default that
// converts to such a key (an RT key: the old record has no RT values) is not
// converted.
TEST(ChromaKeySettings, AStoredKeyOutOfRangeIsNoDefault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A lambda converts to a plain function pointer only if it captures nothing, so the NaN is
    // handed in as an argument.
    struct Case {
        const char* what;
        void (*spoil)(tChromaKeySettings&, float);
    };
    const Case cases[] = {
        { "NaN backing", [](tChromaKeySettings& r, float nan) { r.coefficients.center_r = nan; } },
        { "infinite radius", [](tChromaKeySettings& r, float) { r.coefficients.l_in[7] = std::numeric_limits<float>::infinity(); } },
        { "NaN RT value", [](tChromaKeySettings& r, float nan) { r.coefficients.rt_col = nan; } },
        { "RT without a span", [](tChromaKeySettings& r, float) {
              // With the RT flag set, all three RT values at 0 leave no distance between them. The
              // numbers are finite, so a check for NaN and infinity alone would let this key
              // through.
              r.coefficients.flag |= kKeyFlagRT;
              r.coefficients.rt_base = r.coefficients.rt_key = r.coefficients.rt_col = 0;
          } },
        { "NaN shrink", [](tChromaKeySettings& r, float nan) { r.shrink = nan; } },
    };
    vorltest::StderrCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record for each case, so that an earlier spoiled value cannot be the reason for
        // a later refusal.
        auto rec = SampleRecord();
        c.spoil(*rec, nan);
        Store(kNewKey, BytesOf(rec.get()));
        ExpectNoDefaultHandedOut(9);
        auto whole = std::make_unique<tChromaKeySettings>();
        whole->defocus = 44;
        // A record of full size with unusable values makes this reader answer false, whereas a
        // record of the wrong size makes it raise paramErr. In both cases the caller's record
        // keeps its contents.
        EXPECT_FALSE(readDefaultChromaKeySettings(whole.get()));
        EXPECT_EQ(whole->defocus, 44);
    }
    EXPECT_NE(log.Text().find("chromaKeySettings 5.0 holds a key that cannot be used"), std::string::npos) << log.Text();

    // The good record is a default again.
    Store(kNewKey, BytesOf(SampleRecord().get()));
    auto out = std::make_unique<fixcoef>();
    EXPECT_TRUE(getDefaultChromaKeySettings(out.get()));

    // An old RT key (flag bit 0x800, big-endian).
    UserDefaults::standardUserDefaults().removeObjectForKey(kNewKey);
    // The new key was removed just above, because the good record stored there would otherwise be
    // handed out and the old value would not matter.
    Bytes old(11276, 0);
    old[1] = 0x3F; // center_r a small number
    // Swapping the first two bytes turns 08 00 into 00 08, which is 0x0800 on the host. The RT
    // values begin at 10744 in the new record, past the 10696 bytes of old coefficients, so they
    // stay 0 after conversion and the key is refused.
    old[12] = 0x08; // flag 0x800 (its first two bytes, big-endian)
    Store(kOldKey, old);
    EXPECT_FALSE(getDefaultChromaKeySettings(out.get()));
    EXPECT_FALSE(convertFromOldChromaKeySettings());
    EXPECT_TRUE(ReadFromMyUserDefaults(kNewKey).isNull());
}

TEST(ChromaKeySettings, StoringADefaultAsksFirstAndStoresTheKeyWithTheProcessWideValues)
{
    vorltest::EnsureQtApplication();
    AlertPresenter* previous = GetAlertPresenter();
    QtAlertPresenter presenter;
    // The presenter is a local object and is registered by pointer, so the previous one has to be
    // put back before this test ends.
    SetAlertPresenter(&presenter);
    vorltest::AlertResponder responder;
    const auto coef = SampleKey();
    coef->center_r = 0.3f;
    const Globals current = SomeGlobals(9);
    current.MakeCurrent();

    // Answers are queued before the call, since the alert is answered while the call is still
    // running. Answer 1 declines and nothing is stored; answer 2 further down accepts.
    responder.QueueAnswer(1);
    EXPECT_FALSE(setDefaultChromaKeySettings(coef.get(), false));
    EXPECT_TRUE(ReadFromMyUserDefaults(kNewKey).isNull());

    // The key comes from the argument, while the mask, matte values and exclusion points come from
    // the process-wide values. Nothing supplies junk masks or junk points, so they stay zero.
    auto expected = std::make_unique<tChromaKeySettings>();
    expected->coefficients = *coef;
    expected->exclusionMask = current.exclusion;
    expected->defocus = current.defocus;
    expected->inward = current.inward;
    expected->shrink = current.shrink;
    std::copy(std::begin(current.points), std::end(current.points), expected->exclusionPoints);

    responder.QueueAnswer(2);
    EXPECT_TRUE(setDefaultChromaKeySettings(coef.get(), false));
    SetAlertPresenter(previous);
    ASSERT_EQ(responder.Alerts().size(), 2u);
    EXPECT_TRUE(responder.Alerts()[0].text.contains("default key")) << responder.Alerts()[0].text.toStdString();
    EXPECT_EQ(Stored(kNewKey), BytesOf(expected.get())); // the junk fields zero

    // Read back in a new process.
    UserDefaults::resetStandardUserDefaults();
    // Other values than the stored ones are made current, so that the set of seed 9 can come back
    // only through the read.
    SomeGlobals(10).MakeCurrent();
    auto out = std::make_unique<fixcoef>();
    ASSERT_TRUE(getDefaultChromaKeySettings(out.get()));
    EXPECT_EQ(BytesOf(out.get()), BytesOf(coef.get()));
    EXPECT_EQ(Globals::Current().AsBytes(), current.AsBytes());

    // Without confirmation no alert is shown.
    coef->center_r = 0.6f;
    // With true the key is stored at once: the count of alerts stays at two and the 0.3 stored
    // before is replaced by 0.6.
    EXPECT_TRUE(setDefaultChromaKeySettings(coef.get(), true));
    EXPECT_EQ(responder.Alerts().size(), 2u);
    tChromaKeySettings whole;
    ASSERT_TRUE(readDefaultChromaKeySettings(&whole));
    EXPECT_EQ(whole.coefficients.center_r, 0.6f);
}

TEST(ChromaKeySettings, TheByteOrderTableIsFollowedWordByWord)
{
    auto rec = std::make_unique<tChromaKeySettings>();
    unsigned char* p = reinterpret_cast<unsigned char*>(rec.get());
    // Neighbouring bytes differ by 7, so the bytes within a word are all different and any swap
    // shows. At offset 12 they are 55 5C 63 6A, and a swap of the first half gives 5C 55 63 6A.
    for (std::size_t i = 0; i < sizeof *rec; ++i)
        p[i] = static_cast<unsigned char>(i * 7 + 1);
    const Bytes before = BytesOf(rec.get());
    swapChromaKeySettings(rec.get());

    // The ways the table treats a place: left alone, two bytes reversed, four bytes reversed, or
    // just the first two of four bytes exchanged.
    enum Kind { kNone, kWord16, kWord32, kFirstHalf };
    // What happens depends on the place, not on the type of the field: rt_base and rt_key are
    // reversed while rt_col stays, and junk shapes 1 and 2 are converted while 0 and 3 are not.
    // Stored files and old defaults follow this table, so changing an entry changes how existing
    // data reads.
    const struct {
        std::size_t offset;
        Kind kind;
        const char* what;
    } cases[] = {
        { 0, kWord32, "center_r" },
        { 8, kWord32, "center_b" },
        { 12, kFirstHalf, "flag" },
        { 20, kFirstHalf, "BGdefocuslevel" },
        { 24, kNone, "maskfilename" },
        { 532, kNone, "transfilename" },
        { 536, kWord16, "trans.r" },
        { 542, kWord16, "trans.a" },
        { 544, kWord32, "l_in" },
        { 10548, kWord32, "pl_out last" },
        { 10552, kNone, "pass_center" },
        { 10596, kNone, "reserved2" },
        { 10600, kWord32, "huefg" },
        { 10692, kWord32, "blugambg" },
        { 10696, kFirstHalf, "g1xs" },
        { 10740, kFirstHalf, "f1ye" },
        { 10744, kWord32, "rt_base" },
        { 10748, kWord32, "rt_key" },
        { 10752, kNone, "rt_col" },
        { 10816, kWord32, "rtplus_shape[5].base" },
        { 10820, kWord32, "rtplus_shape[5].key" },
        { 10824, kNone, "rtplus_shape[5].col" },
        { 10828, kNone, "rtplus_shape[6].base" },
        { 10832, kNone, "rtplus_shape[6].key" },
        { 10840, kNone, "grain_level" },
        { 10844, kWord32, "grain_tolerance" },
        { 10848, kNone, "mask_shapes" },
        { 10852, kNone, "mask_shapes2" },
        { 10856, kFirstHalf, "simrender_a" },
        { 10860, kFirstHalf, "simrender_b" },
        { 10864, kWord16, "exclusion top" },
        { 10870, kWord16, "exclusion right" },
        { 10872, kWord32, "exclusion shape" },
        { 10876, kWord16, "defocus" },
        { 10878, kWord16, "inward" },
        { 10880, kWord32, "shrink" },
        { 10884, kNone, "junk 0 top" },
        { 10892, kNone, "junk 0 shape" },
        { 10896, kWord16, "junk 1 top" },
        { 10904, kWord32, "junk 1 shape" },
        { 10914, kWord16, "junk 2 right" },
        { 10916, kWord32, "junk 2 shape" },
        { 10920, kNone, "junk 3 top" },
        { 10928, kNone, "junk 3 shape" },
        { 10932, kWord16, "exclusion point 0 v" },
        { 11130, kWord16, "junk point 24 h" },
        { 11132, kNone, "reserved" },
        { 11440, kNone, "reserved end" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Places that are left alone are compared over four bytes, like the 32-bit ones.
        const std::size_t width = c.kind == kWord16 ? 2 : 4;
        Bytes want(before.begin() + long(c.offset), before.begin() + long(c.offset + width));
        if (c.kind == kWord16 || c.kind == kWord32)
            std::reverse(want.begin(), want.end());
        else if (c.kind == kFirstHalf)
            std::swap(want[0], want[1]); // bytes 2 and 3 stay
        EXPECT_EQ(vorltest::ToHex(p + c.offset, width), vorltest::ToHex(want)) << "offset " << c.offset;
    }

    // The coefficient conversion is its own inverse, in either name.
    auto coef = SampleKey();
    const Bytes original = BytesOf(coef.get());
    swapFromHost_fixcoef(coef.get());
    // Makes sure that the first call changed something; two calls that do nothing would also give
    // back the original.
    EXPECT_NE(BytesOf(coef.get()), original);
    swapfixcoef(coef.get());
    EXPECT_EQ(BytesOf(coef.get()), original);
}

TEST(ChromaKeySettings, TheBigEndianKeyFileReadsBackToTheSameKey)
{
    auto coef = SampleKey();
    const Bytes original = BytesOf(coef.get());
    UseFileGlobals();
    // The space at the end belongs to the file name.
    const std::string path = vorltest::TestRoot() + "/keyParameter.txt ";
    {
        auto file = CreatedFile(path, MakeOSType("ZARe"));
        SaveKeyParameterToFile(file.get(), coef.get());
        // The save opens the file itself and has to close it again; the caller hands over a file
        // that is created but not open.
        EXPECT_FALSE(file->IsOpen());
    }
    // The file is big-endian, but the caller goes on using this record, so it must be in host
    // order and unchanged after the save.
    EXPECT_EQ(BytesOf(coef.get()), original);

    const Bytes written = vorltest::ReadFileBytes(path);
    // 10864 bytes of coefficients, 2 each for inward and defocus, 4 for shrink and 12 for the
    // exclusion mask.
    ASSERT_EQ(written.size(), 10884u);
    EXPECT_EQ(vorltest::ToHex(written.data() + 20, 4), "00 05 00 00");      // BGdefocuslevel
    // 999999 is 0x000F423F, in host order 3F 42 0F 00. Exchanging the first two bytes gives 42 3F
    // 0F 00, so this word is neither big-endian nor little-endian and reads back only through the
    // same conversion.
    EXPECT_EQ(vorltest::ToHex(written.data() + 10720, 4), "42 3F 0F 00");   // g2xe 999999
    EXPECT_EQ(vorltest::ToHex(written.data() + 10748, 4), "3F DD B2 2D");   // rt_key 1.732
    EXPECT_EQ(vorltest::ToHex(written.data() + 10752, 4), "2D B2 DD 3F");   // rt_col as the host has it
    // The tail is not a copy of the stored record's: inward stands before defocus here, and the
    // mask comes last instead of first.
    EXPECT_EQ(vorltest::ToHex(written.data() + 10864, 4), "00 01 00 07");   // inward, then defocus
    EXPECT_EQ(vorltest::ToHex(written.data() + 10868, 4), "3E 80 00 00");   // shrink
    // Top 10, left 20, bottom 30 and right 40 as big-endian 16-bit values, then the letters of
    // 'oval' in reading order.
    EXPECT_EQ(vorltest::ToHex(written.data() + 10872, 12), "00 0A 00 14 00 1E 00 28 6F 76 61 6C");

    auto readBack = std::make_unique<fixcoef>();
    std::memcpy(static_cast<void*>(readBack.get()), written.data(), sizeof *readBack);
    swapfixcoef(readBack.get());
    EXPECT_EQ(BytesOf(readBack.get()), original);

    // A longer file written before ends where the new key ends.
    vorltest::WriteFileBytes(path, Bytes(20000, 'x'));
    {
        // The file now holds 20000 bytes. Without a cut at the new end the 10884 bytes of the key
        // would be followed by old filler, and the comparison below would fail.
        TFile file(MakeOSType("TEXT"), MakeOSType("ZARe"));
        ASSERT_EQ(file.Specify(NewItemSpec(path)), noErr);
        SaveKeyParameterToFile(&file, coef.get());
    }
    EXPECT_EQ(vorltest::ReadFileBytes(path), written);

    // No file, or one that does not exist, gets nothing.
    SaveKeyParameterToFile(nullptr, coef.get());
    SaveKeyParameterToAsciiFile(nullptr, coef.get());
    const std::string missing = vorltest::TestRoot() + "/missing key";
    // The file object is given a place but CreateFile is not called, so there is nothing on disk
    // to open. Saving must not create the file on its own.
    TFile file(MakeOSType("TEXT"), MakeOSType("ZARe"));
    ASSERT_EQ(file.Specify(NewItemSpec(missing)), noErr);
    SaveKeyParameterToFile(&file, coef.get());
    SaveKeyParameterToAsciiFile(&file, coef.get());
    EXPECT_FALSE(fs::exists(missing));
}

TEST(ChromaKeySettings, TheTextKeyFileMatchesItsGoldenFile)
{
    auto coef = SampleKey();
    const Bytes original = BytesOf(coef.get());
    const std::string path = vorltest::TestRoot() + "/keyParameter.word ";
    {
        auto file = CreatedFile(path, MakeOSType("MSWD"));
        SaveKeyParameterToAsciiFile(file.get(), coef.get());
    }
    EXPECT_EQ(BytesOf(coef.get()), original);
    const std::string text = ReadText(path);
    const std::string golden = ReadText(std::string(VORL_SOURCE_DIR) + "/tests/fixtures/chromakey/keyParameter.word");
    EXPECT_EQ(text, golden);

    // rfind with position 0 tests whether the text starts with this line. These checks pin down
    // single places independently of the golden file, so they still hold the format if that file
    // is replaced.
    EXPECT_EQ(text.rfind("center_r: 0.000000\n", 0), 0u);
    EXPECT_NE(text.find("\nBGdefocuslevel: 5\n"), std::string::npos);
    EXPECT_NE(text.find("\nPIXEL trans: r=0, g=0,b=0,a=0\n\n\nindex  l_in[66],l_mid[66],l_out[66]\n[00]  "),
              std::string::npos);
    EXPECT_NE(text.find("\n[65]  "), std::string::npos);
    // The radius tables have 66 rows, 0 to 65. A row [66] must therefore appear first in the
    // longer tables, behind the a_in heading.
    EXPECT_GT(text.find("\n[66]  "), text.find("\nindex  a_in")); // the radii end at [65]
    EXPECT_NE(text.find("\nindex   pl_out.k, pl_out.l, pl_out.m, pl_out.n\n[00]  "), std::string::npos);
    std::size_t rows127 = 0;
    for (std::size_t at = text.find("\n[127]  "); at != std::string::npos; at = text.find("\n[127]  ", at + 1))
        ++rows127;
    // Five tables run to row 127. The index is padded to two digits, as in [03], and simply grows
    // to three.
    EXPECT_EQ(rows127, 5u);
    EXPECT_NE(text.find("\nhuefg=0.000000  lumfg=1.000000  satfg=1.000000\n"), std::string::npos);
    // The box corners are printed as unsigned hex, so -1 appears as ffffffff and 999999 in the
    // next check as f423f. The flag, in contrast, is printed as a signed decimal number.
    EXPECT_NE(text.find("\ng1xs=ffffffff, g1ys=ffffffff, g1xe=ffffffff,g1ye=ffffffff\n"), std::string::npos);
    EXPECT_NE(text.find("\ng2xs=ffffffff, g2ys=ffffffff, g2xe=f423f,g2ye=f423f\n"), std::string::npos);
    EXPECT_EQ(text.find('\0'), std::string::npos);

    // Each value in its own place.
    coef->center_g = 0.125f;
    coef->flag = -1;
    // Seven bytes: six letters and the closing zero.
    std::memcpy(coef->maskfilename, "fg.msk", 7);
    coef->trans.b = 0xABCD;
    coef->l_mid[3] = 1.5f;
    coef->a_out[127] = -2.25f;
    coef->b_in[100] = 7;
    coef->pl_mid[5].m = 0.5f;
    coef->pl_out[0].n = -1;
    coef->grngamfg = 2;
    coef->redvalbg = 3;
    coef->f1ye = 0x1234;
    const std::string placedPath = vorltest::TestRoot() + "/placed";
    {
        auto file = CreatedFile(placedPath, MakeOSType("MSWD"));
        SaveKeyParameterToAsciiFile(file.get(), coef.get());
    }
    const std::string placed = ReadText(placedPath);
    for (const char* line : {
             "\ncenter_g: 0.125000\ncenter_b: 0.000000\nflag: -1\n", "\nmaskfilename: fg.msk\ntransfilename: \n",
             "\nPIXEL trans: r=0, g=0,b=abcd,a=0\n", "\n[03]  0.000000  1.500000  0.000000\n",
             "\n[127]  0.000000  0.000000  -2.250000\n\nindex  b_in", "\n[100]  7.000000  0.000000  0.000000\n",
             "pl_mid.n\n[00]", "\n[05]  0.000000  0.000000  0.500000  0.000000\n",
             "pl_out.n\n[00]  0.000000  0.000000  0.000000  -1.000000\n",
             "\nredgamfg=1.000000  grngamfg=2.000000  blugamfg=1.000000\n",
             "\nredvalbg=3.000000  grnvalbg=1.000000  bluvalbg=1.000000\n",
             "f1xe=ffffffff,f1ye=1234\n" })
        EXPECT_NE(placed.find(line), std::string::npos) << line;
    // The last line is 24 characters long with its line end, so this also proves that nothing is
    // written after it.
    EXPECT_EQ(placed.substr(placed.size() - 24), "f1xe=ffffffff,f1ye=1234\n");
}

// Names from image files and key files need not fit the line buffer or end
// in a zero: each is taken up to its field's end, whole, never past it.
TEST(ChromaKeySettings, TheTextDumpTakesEachNameWithinItsField)
{
    auto coef = SampleKey();
    // Each name field has 256 bytes. With 255 letters a zero still follows; with 256 there is
    // none, and the dump shows 255 letters. A read that looked for the zero alone would run from
    // the mask name on into the name behind it.
    const struct {
        std::size_t fill;
        std::size_t shown;
    } cases[] = { { 255, 255 }, { 256, 255 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fill);
        std::memset(coef->maskfilename, 0, sizeof coef->maskfilename);
        std::memset(coef->transfilename, 0, sizeof coef->transfilename);
        std::memset(coef->maskfilename, 'A', c.fill);
        std::memset(coef->transfilename, 'A', c.fill);
        const std::string path = vorltest::TestRoot() + "/names " + std::to_string(c.fill);
        auto file = CreatedFile(path, MakeOSType("MSWD"));
        SaveKeyParameterToAsciiFile(file.get(), coef.get());
        const std::string text = ReadText(path);
        // The expected text reaches from the line before the names to the start of the line after
        // them, so a lost line end or one letter too many fails the search.
        const std::string names = "maskfilename: " + std::string(c.shown, 'A') + "\ntransfilename: "
            + std::string(c.shown, 'A') + "\nPIXEL trans:";
        EXPECT_NE(text.find("\nBGdefocuslevel: 5\n" + names), std::string::npos);
    }
}

TEST(ChromaKeySettings, TheJobRecordIsWrittenAsItLiesInMemory)
{
    const auto rec = SampleRecord();
    const std::string path = vorltest::TestRoot() + "/job";
    {
        auto file = CreatedFile(path, MakeOSType("ZARe"));
        file->SetPermissions(fsRdWrPerm, fsRdWrPerm);
        // The stream writes to a file that the caller has opened and closes again, unlike the two
        // key savers, which are given an unopened file.
        ASSERT_EQ(file->OpenFile(), noErr);
        CFileStream_AC stream(file.get());
        TChromaKeySettings::WriteTo(&stream, rec.get());
        // A missing record or a missing stream writes nothing: the file has to hold exactly one
        // record afterwards, byte for byte in host order and without any conversion.
        TChromaKeySettings::WriteTo(&stream, nullptr);
        TChromaKeySettings::WriteTo(nullptr, rec.get());
        file->CloseFile();
    }
    EXPECT_EQ(vorltest::ReadFileBytes(path), BytesOf(rec.get()));
}
