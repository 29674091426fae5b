// Graphics in background jobs: the graphic of an image box and that of a
// file overlay are copied into the spooler's graphics folder, and a file
// overlay that follows the current category is written with it; a group
// photo and a transparent overlay bring their files as well.

#include "JobTestSupport.h"

#include "layout/CurrentCategory.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TTransparentOverlayObject.h"

#include "foundation/FileTestSupport.h"
#include "support/RecordingAlertPresenter.h"

#include <QImage>

#include <algorithm>
#include <string>

using namespace jobtest;

namespace {

const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92";

class OverlayJobs : public JobFixture {
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        fSavedGraphics = gOverlayFilesFSSpec;
        graphics = filetest::MakeFolders(vorltest::TestRoot() + "/App/" + kGraphicsFolder);
        for (const char* category : { "FRAMES", "LOGOS" }) {
            const std::string folder = filetest::MakeFolders(graphics + "/" + category);
            QImage image(12, 12, QImage::Format_ARGB32);
            image.fill(qRgba(255, 0, 0, 128));
            ASSERT_TRUE(image.save(QString::fromStdString(folder + "/Frame.png"), "PNG"));
        }
        gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
        setCurrentCategory(TemplatePascalStr<32>());
    }
    void TearDown() override
    {
        setCurrentCategory(TemplatePascalStr<32>());
        gOverlayFilesFSSpec = fSavedGraphics;
        JobFixture::TearDown();
    }

    // A page-size overlay of FRAMES/Frame.png that follows the current
    // category (kind 2), added to the page.
    template <class Overlay>
    Overlay* AddFrameOverlay()
    {
        Overlay* overlay = Overlay::New(CLongRect_AC(X2Fix(0), X2Fix(0), X2Fix(360), X2Fix(504)));
        overlay->fGraphicFile.name[0] = 9;
        std::memcpy(overlay->fGraphicFile.name + 1, "Frame.png", 9);
        overlay->fCategory = TemplatePascalStr<32>("FRAMES");
        overlay->fOverlayKind = 2;
        view.AddObject(overlay);
        return overlay;
    }

    std::string graphics;
    vorltest::RecordingAlertPresenter alerts;

private:
    FSSpec fSavedGraphics {};
};

TEST_F(OverlayJobs, AnImageBoxGraphicIsCopiedIntoTheSpoolerFolder)
{
    TImageObject* box = AddBox(36, 36, 180, 252);
    const char category[] = "FRAMES";
    const char name[] = "Frame.png";
    box->fGraphicCategory[0] = UInt8(std::strlen(category));
    std::memcpy(box->fGraphicCategory + 1, category, std::strlen(category));
    box->fGraphicName[0] = UInt8(std::strlen(name));
    std::memcpy(box->fGraphicName + 1, name, std::strlen(name));
    ASSERT_TRUE(Write(1, 1));
    const std::string copy = spooler + "/" + kGraphicsFolder + "/FRAMES/Frame.png";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(vorltest::ReadFileBytes(copy), vorltest::ReadFileBytes(graphics + "/FRAMES/Frame.png"));
    EXPECT_EQ(Names(jobs).size(), 1u);
}

TEST_F(OverlayJobs, AFileOverlayTakesTheCurrentCategoryBeforeItsRecord)
{
    AddBox(36, 36, 180, 252);
    AddFrameOverlay<TFileOverlayObject>();
    setCurrentCategory(TemplatePascalStr<32>("LOGOS"));

    ASSERT_TRUE(Write(1, 1));
    EXPECT_TRUE(fs::exists(spooler + "/" + kGraphicsFolder + "/LOGOS/Frame.png"));
    EXPECT_FALSE(fs::exists(spooler + "/" + kGraphicsFolder + "/FRAMES"));
    const std::vector<std::string> names = Names(jobs);
    ASSERT_EQ(names.size(), 1u);
    const auto read = Read(names[0]);
    ASSERT_TRUE(read.ok) << read.error;
    const auto found = std::find_if(read.objects.begin(), read.objects.end(),
                                    [](const vorltest::JobObjectRecord& r) { return r.tag == MakeOSType("fovl"); });
    ASSERT_NE(found, read.objects.end());
    ASSERT_GE(found->descriptor.size(), 262u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&found->descriptor[231]), found->descriptor[230]), "LOGOS");
}

TEST_F(OverlayJobs, AGroupPhotoAndATransparentOverlayBringTheirFiles)
{
    AddBox(36, 36, 180, 252);
    vorltest::WriteFileBytes(sitting + "/Group Photo 2.jpg", std::vector<unsigned char>(300, 9));
    TGroupPhotoObject* group = TGroupPhotoObject::New(CLongRect_AC(X2Fix(180), X2Fix(36), X2Fix(324), X2Fix(144)));
    group->fGraphicFile.name[0] = 13;
    std::memcpy(group->fGraphicFile.name + 1, "Group Photo 2", 13);
    group->fGroupNumber = 2;
    view.AddObject(group);
    AddFrameOverlay<TTransparentOverlayObject>();
    setCurrentCategory(TemplatePascalStr<32>("LOGOS"));

    ASSERT_TRUE(Write(1, 1));
    EXPECT_EQ(vorltest::ReadFileBytes(spooler + "/" + kGraphicsFolder + "/GROUP PHOTO FILES/Group Photo 2.jpg"),
              vorltest::ReadFileBytes(sitting + "/Group Photo 2.jpg"));
    EXPECT_TRUE(fs::exists(spooler + "/" + kGraphicsFolder + "/LOGOS/Frame.png"));
    const std::vector<std::string> names = Names(jobs);
    ASSERT_EQ(names.size(), 1u);
    const auto read = Read(names[0]);
    ASSERT_TRUE(read.ok) << read.error;
    auto record = [&read](OSType tag) {
        return std::find_if(read.objects.begin(), read.objects.end(),
                            [tag](const vorltest::JobObjectRecord& r) { return r.tag == tag; });
    };
    const auto grou = record(kGroupPhotoObjectTag);
    ASSERT_NE(grou, read.objects.end());
    ASSERT_EQ(grou->descriptor.size(), 520u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&grou->descriptor[167]), grou->descriptor[166]),
              "Group Photo 2.jpg")
        << "the record names the sitting's photo";
    EXPECT_EQ(grou->descriptor[263], 2) << "the group number";
    const auto tran = record(kTransparentOverlayObjectTag);
    ASSERT_NE(tran, read.objects.end());
    ASSERT_EQ(tran->descriptor.size(), 524u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&tran->descriptor[231]), tran->descriptor[230]), "LOGOS")
        << "the current category, taken before the record";
}

} // namespace
