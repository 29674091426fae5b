// Graphics in background jobs: the graphic of an image box and that of a
// file overlay are copied into the spooler's graphics folder, and a file
// overlay that follows the current category is written with it.

#include "JobTestSupport.h"

#include "layout/CurrentCategory.h"
#include "layout/TFileOverlayObject.h"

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
    TFileOverlayObject* overlay = TFileOverlayObject::New(CLongRect_AC(X2Fix(0), X2Fix(0), X2Fix(360), X2Fix(504)));
    overlay->fGraphicFile.name[0] = 9;
    std::memcpy(overlay->fGraphicFile.name + 1, "Frame.png", 9);
    overlay->fCategory = TemplatePascalStr<32>("FRAMES");
    overlay->fOverlayKind = 2;
    view.AddObject(overlay);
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

} // namespace
