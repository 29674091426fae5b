// Background jobs of templates with keyed image boxes: each keyed box's
// record is followed by its key; the special one-up writer writes no key.

#include "JobTestSupport.h"

#include "chromakey/ChromaKeySettings.h"

#include "system/UserDefaults.h"

#include <memory>

using namespace jobtest;

namespace {

// Clears the stored default key before and after each test, because the key lives in user defaults
// that outlast a fixture: one left by an earlier test would otherwise end up in the next test's
// job. SetUp clears it once the base fixture is up, TearDown before the base is taken down.
class KeyedBoxJob : public JobFixture {
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        ForgetDefaultKey();
    }
    void TearDown() override
    {
        ForgetDefaultKey();
        JobFixture::TearDown();
    }
    static void ForgetDefaultKey()
    {
        // The key is removed under both names, so the empty-key expectation does not depend on
        // which of the two entries is read.
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(QStringLiteral("chromaKeySettings 5.0"));
        defaults.removeObjectForKey(QStringLiteral("chromaKeySettings"));
    }
};

// Copies the record's whole memory image, padding included, so a comparison also covers the fields
// a test leaves unset.
std::vector<uint8_t> BytesOf(const tChromaKeySettings& rec)
{
    const auto* b = reinterpret_cast<const uint8_t*>(&rec);
    return std::vector<uint8_t>(b, b + sizeof rec);
}

TEST_F(KeyedBoxJob, KeyedBoxRecordIsFollowedByTheStoredKey)
{
    auto stored = std::make_unique<tChromaKeySettings>();
    stored->coefficients.center_r = 10240;
    stored->coefficients.center_g = 43520;
    stored->coefficients.flag = 3;
    stored->defocus = 5;
    stored->inward = 1;
    stored->shrink = 0.5f;
    stored->exclusionMask.rect = CRect_AC(1, 2, 3, 4);
    writeDefaultChromaKeySettings(stored.get());

    // The first box is keyed and the second is not, which shows that the key is written per box. A
    // surplus or short key would shift the second object's record.
    AddBox(36, 36, 180, 252)->fDoComposite = true;
    AddBox(180, 36, 324, 252);
    vorltest::StderrCapture log;
    ASSERT_TRUE(Write(2, 1));
    EXPECT_EQ(log.Text().find("not available"), std::string::npos) << log.Text();
    const auto read = Read("IMG_0002.JPG_5x7.pjob");
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.objects.size(), 2u);
    EXPECT_EQ(read.objects[0].descriptor[318], 1);
    EXPECT_EQ(read.objects[0].chromaKeySettings, BytesOf(*stored));
    EXPECT_TRUE(read.objects[1].chromaKeySettings.empty()) << "an unkeyed box has no key";

    // Without a stored default the key is empty, not left to chance.
    ForgetDefaultKey();
    // The first job is removed and image 3 is used instead of 2, so the file read next can only
    // come from the second Write.
    ClearJobs();
    ASSERT_TRUE(Write(3, 1));
    const auto empty = Read("IMG_0003.JPG_5x7.pjob");
    ASSERT_TRUE(empty.ok) << empty.error;
    // A missing default still gives a full record of 11444 zero bytes, so the length of a keyed
    // box's data does not depend on the user's settings.
    EXPECT_EQ(empty.objects[0].chromaKeySettings, std::vector<uint8_t>(11444, 0));
}

TEST_F(KeyedBoxJob, SpecialOneUpWriterWritesNoKey)
{
    AddBox(36, 36, 180, 252)->fDoComposite = true;
    ASSERT_TRUE(view.FillInImageFSSpec4SpecialOneUpModePrint(3, &canvas, nullptr, false, nullptr, false));
    const auto names = Names(jobs);
    ASSERT_EQ(names.size(), 1u);
    // The descriptor's byte 318 is 1 here too, although no key follows. The expectation therefore
    // has to tell the reader which writer made the file.
    vorltest::JobExpectation expect { 9, false, false };
    expect.specialOneUp = true;
    const auto read = vorltest::ReadJobFile(jobs + "/" + names[0], expect);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.objects.size(), 1u);
    EXPECT_EQ(read.objects[0].descriptor[318], 1);
    EXPECT_TRUE(read.objects[0].chromaKeySettings.empty());
}

} // namespace
