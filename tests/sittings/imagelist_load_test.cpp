// Setting an image object up from its file as it enters the list: group
// photos and movies by name, the property record made from the preview
// preferences, the camera's orientation, and tags beside the file.

#include "ImageListTestSupport.h"

#include "prefs/InputPrefs.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/FileTestSupport.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/ImageProperties.h"
#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"

#include "files/Files.h"

#include <gtest/gtest.h>

namespace {

using imagelisttest::CurrentHandlerScope;
using imagelisttest::NamedImagesHandler;
using imagelisttest::RecordingDependent;

// Starts from a known set of preferences, so that a test switches on only what it examines. The
// preferences are shared by the whole process and are therefore saved whole and put back
// afterwards.
struct Loading : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        savedInput = *getMyInputPrefs();
        savedOneUp = *getMyNewOneUpPrefs();
        savedPreview = *getMyPreviewPrefs();
        getMyInputPrefs()->autoLoadImageProperties = 0;
        getMyInputPrefs()->useMetaData4Rotation = 0;
        getMyInputPrefs()->autoMarkNewImages = 0;
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        // Code 3 means 0 degrees, so a rotation seen in a test comes from what that test set up.
        getMyInputPrefs()->rotation = 3;
        getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
        folder = filetest::Scratch("load");
        handler.GetFileList()->AddDependent(&dependent);
    }
    void TearDown() override
    {
        // The dependent is destroyed before the handler, so it has to be taken off the list here.
        handler.GetFileList()->RemoveDependent(&dependent);
        *getMyInputPrefs() = savedInput;
        *getMyNewOneUpPrefs() = savedOneUp;
        *getMyPreviewPrefs() = savedPreview;
    }
    // A JPEG (with this EXIF orientation, 0 for none) entering the list.
    TImageFileObject* Add(const std::string& name, int orientation = 0)
    {
        // The file is complete on disk, orientation included, before it is added, because its
        // properties are read while it enters the list.
        imagefixtures::Bytes jpeg = imagefixtures::MakeJPEG(16, 8);
        if (orientation)
            jpeg = imagefixtures::WithExif(jpeg, { orientation, {}, {} });
        imagefixtures::WriteFile(folder + "/" + name, jpeg);
        return AddExisting(name);
    }
    TImageFileObject* AddExisting(const std::string& name)
    {
        auto* file = new TFile();
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_EQ(file->Specify(filetest::ItemSpec(folder, name)), noErr);
        if (!handler.AddFileToList(file))
            return nullptr;
        // A new image goes to the end and positions start at 1, so the size of the list is its
        // position. A refused file gives null, which callers check before use.
        return handler.GetFileList()->GetImage(handler.GetFileList()->GetSize());
    }

    tInputPrefs savedInput;
    tNewOneUpPrefStruct savedOneUp;
    tPreviewPrefStruct savedPreview;
    std::string folder;
    NamedImagesHandler handler;
    CurrentHandlerScope scope { handler };
    RecordingDependent dependent;
};

TEST(GroupPhotoNames, NumberFromTheName)
{
    // The number is taken from characters 13 and 14, after "GROUP PHOTO " with its blank: "12"
    // gives 12 and "3 " gives 3. Letter case is ignored, and 0 means that the name is not a group
    // photo's.
    const struct { const char* name; short number; } cases[] = {
        { "GROUP PHOTO 3 123456.JPG", 3 },
        { "Group Photo 12 123456.JPG", 12 },
        { "GROUP PHOTO 3", 3 },       // 13 characters: the 14th counts as a blank
        { "GROUP PHOTO 7.jpg", 0 },   // "7." is no number of one or two digits
        { "GROUP PHOTO X1.jpg", 0 },
        { "GROUP PHOTO 1X.jpg", 0 },
        { "GROUP PHOTO", 0 },
        { "GROUP PHOTOS.jpg", 0 },
        { "PHOTO 3.jpg", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(groupPhotoNumberFromName(CStr255_AC(c.name)), c.number) << c.name;
}

TEST(MovieNames, ExtensionBeforeTheLast)
{
    // The last extension is set aside and the one before it decides: clip.MOV.jpg leaves clip.MOV,
    // a movie. clip.MOV leaves only "clip", and MOV.jpg has no dot before MOV.
    const struct { const char* name; bool movie; } cases[] = {
        { "clip.MOV.jpg", true }, { "clip.mp4.JPG", true }, { "clip.mov.jpg", true },
        { "clip.jpg", false }, { "clip.MOV", false }, { "MOV.jpg", false }, { "clipMOV.jpg", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isMovieFileName(CStr255_AC(c.name)), c.movie) << c.name;
}

TEST_F(Loading, GroupPhotosAndMoviesByName)
{
    getMyInputPrefs()->autoLoadImageProperties = 1;
    TImageFileObject* three = Add("GROUP PHOTO 3 4711.JPG");
    TImageFileObject* twelve = Add("GROUP PHOTO 12 4711.JPG");
    TImageFileObject* movie = Add("clip.MOV.jpg");
    TImageFileObject* still = Add("clip.jpg");
    ASSERT_TRUE(three && twelve && movie && still);
    EXPECT_TRUE(three->IsStaticImage());
    EXPECT_EQ(three->GetStaticNumber(), 3);
    EXPECT_EQ(twelve->GetStaticNumber(), 12);
    EXPECT_FALSE(still->IsStaticImage());
    EXPECT_TRUE(movie->IsMovie());
    EXPECT_FALSE(still->IsMovie());
    // Four images are listed and two of them are group photos. The movie counts among the others.
    EXPECT_EQ(handler.GetNumberOfNonStaticFiles(), 2);
    // Group photos get no property record.
    tImageProperties props;
    EXPECT_FALSE(loadPropertiesFromFile(three->GetFile(), &props));
    // The ordinary picture does have a record, which shows that records were being made and that
    // the group photo was left out on purpose.
    EXPECT_TRUE(loadPropertiesFromFile(still->GetFile(), &props));
}

TEST_F(Loading, NewFileGetsItsRecordFromThePreviewPreferences)
{
    getMyInputPrefs()->autoLoadImageProperties = 1;
    getMyInputPrefs()->rotation = 2; // 90 degrees
    tPreviewPrefStruct* preview = getMyPreviewPrefs();
    // A Point holds the vertical part first, so 12 is v and -7 is h, as checked below.
    preview->previewImageOffset = Point { 12, -7 };
    preview->previewImageZoom = 130;
    preview->croppingMode = 6;
    preview->HRatio = 4.0;
    preview->VRatio = 5.0;
    preview->cropWhere = 2;

    TImageFileObject* image = Add("fresh.jpg");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetRotation(), 90);
    tImageProperties props;
    ASSERT_TRUE(loadPropertiesFromFile(image->GetFile(), &props));
    EXPECT_EQ(props.offset.v, 12);
    EXPECT_EQ(props.offset.h, -7);
    EXPECT_EQ(props.zoom, 130);
    EXPECT_EQ(props.rotation, 90);
    EXPECT_EQ(props.croppingMode, 6);
    EXPECT_EQ(props.hRatio, 4.0f);
    EXPECT_EQ(props.vRatio, 5.0f);
    EXPECT_EQ(props.cropWhere, 2);

    // A stored record's rotation wins over the preference's.
    handler.ClearFileList();
    // The preference alone would now give 270, so the 90 found below can only come from the
    // record.
    getMyInputPrefs()->rotation = 1; // 270 degrees
    image = AddExisting("fresh.jpg");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetRotation(), 90);
}

// Rotation has three sources, and the later one wins: the preference, the stored record, then the
// camera's orientation if the metadata switch is on.
TEST_F(Loading, CameraOrientationWinsOverTheRecord)
{
    getMyInputPrefs()->autoLoadImageProperties = 1;
    // First without the metadata switch: the record is made with rotation 0.
    TImageFileObject* image = Add("turned.jpg", 6);
    ASSERT_TRUE(image);
    // Orientation 6 is ignored while the switch is off, and the preference's code 3 gives 0.
    EXPECT_EQ(image->GetRotation(), 0);
    handler.ClearFileList();

    getMyInputPrefs()->useMetaData4Rotation = 1;
    image = AddExisting("turned.jpg");
    ASSERT_TRUE(image);
    tImageProperties props;
    ASSERT_TRUE(loadPropertiesFromFile(image->GetFile(), &props));
    // The camera's turn is applied to the image object only; the record on disk keeps its 0.
    EXPECT_EQ(props.rotation, 0);
    EXPECT_EQ(image->GetRotation(), 90);

    const FSSpec turned = filetest::ItemSpec(folder, "turned.jpg");
    // The answer is a code of the kind SetRotation takes: orientation 6 gives 2, for 90 degrees,
    // and orientation 8 gives 1, for 270. A file without an orientation gives -1.
    EXPECT_EQ(getRotationFromMetaData(&turned), 2);
    Add("left.jpg", 8);
    const FSSpec left = filetest::ItemSpec(folder, "left.jpg");
    EXPECT_EQ(getRotationFromMetaData(&left), 1);
    Add("plain.jpg");
    const FSSpec plain = filetest::ItemSpec(folder, "plain.jpg");
    EXPECT_EQ(getRotationFromMetaData(&plain), -1);
}

TEST_F(Loading, CompanionXmlMarksTheImageBeforeItIsInserted)
{
    // The value's letter case does not matter. A missing element leaves the image unmarked, and so
    // does text that is not valid UTF-8, even though "true" can be read in it.
    const struct { const char* name; const char* xml; bool marked; } cases[] = {
        { "tagged.jpg", "<photo><marked>TRUE</marked></photo>", true },
        { "untagged.jpg", "<photo><marked>false</marked></photo>", false },
        { "other.jpg", "<photo><rating>5</rating></photo>", false },
        { "notutf8.jpg", "<marked>true\xff\xfe</marked>", false },
    };
    for (const auto& c : cases) {
        // Four characters are cut off for ".jpg", so tagged.jpg is paired with tagged.xml.
        const std::string stem = std::string(c.name).substr(0, std::string(c.name).size() - 4);
        const std::string xml = c.xml;
        // The XML has to be there before the image is added, because the mark is read on the way
        // into the list.
        vorltest::WriteFileBytes(folder + "/" + stem + ".xml", imagefixtures::Bytes(xml.begin(), xml.end()));
        dependent.calls.clear();
        TImageFileObject* image = Add(c.name);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->IsImageMarked(), c.marked) << c.name;
        if (c.marked) {
            // The mark's 1341 comes before the insertion's 1320, so a dependent may receive an
            // image that it cannot find in the list yet.
            ASSERT_EQ(dependent.Codes(), (std::vector<long> { 1341, 1320 })) << c.name;
            EXPECT_EQ(dependent.calls[0].second, image);
        } else {
            EXPECT_EQ(dependent.Codes(), (std::vector<long> { 1320 })) << c.name;
        }
    }
}

TEST_F(Loading, NewImagesMarkedWhenAsked)
{
    getMyInputPrefs()->autoMarkNewImages = 1;
    TImageFileObject* image = Add("auto.jpg");
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->IsImageMarked());
    // The same file again is refused.
    auto* again = new TFile();
    ASSERT_EQ(again->Specify(filetest::ItemSpec(folder, "auto.jpg")), noErr);
    EXPECT_FALSE(handler.AddToList(again));
    EXPECT_EQ(handler.GetNumberOfFiles(), 1);
}

} // namespace
