// The print view: a template read into the page (its page size, its objects,
// unknown and over-long records, files that are no templates, hostile counts
// and every truncation), the view of resource 3000 and its clones, and the
// hand-out of the sitting's images to the image places by print mode with
// the page totals.

#include "print/view/TPrintView.h"

#include "foundation/CurrentInputHandler.h"
#include "app/ViewClassRegistration.h"
#include "layout/LayoutFile.h"
#include "layout/TLayoutObject.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "files/Files.h"
#include "framework/ViewResources.h"

#include "support/LayoutFileFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingLayoutClasses.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using vorltest::Append;
using vorltest::FromHex;
using vorltest::LayoutRecord;
using vorltest::TRecordingLayoutObject;
using Bytes = std::vector<unsigned char>;

namespace {

constexpr char kUnknownMessage[] = "Unknown Object; object will be ignored\xE2\x80\xA6";
constexpr char kInvalidMessage[] = "Invalid Layout File; probably from a old version!";
constexpr UInt32 kImageDescriptorSize = 592;

// "qvi", "MM", version 1103, page height 720 and width 576 points, 8 x 10
// inches, 300 dpi, then the object count.
Bytes TemplateHeader(UInt32 count)
{
    Bytes b = FromHex("717669" "4D4D" "0000044F" "000002D0" "00000240" "41000000" "41200000" "012C");
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(UInt8(count >> shift));
    return b;
}

// An image descriptor whose head places it at (top 36, left 72, bottom 180,
// right 216) points; the bytes after the head count up.
Bytes ImageDescriptor(std::size_t size)
{
    Bytes d = FromHex("00240000" "00480000" "00B40000" "00D80000" "3F800000" "3F000000" "40000000" "40000000");
    d.resize(size);
    for (std::size_t i = 32; i < size; ++i)
        d[i] = UInt8(i % 251);
    return d;
}

// The template of the page: two image places, an attribute object and a
// record of a class nobody knows.
Bytes PageTemplate()
{
    Bytes file = TemplateHeader(4);
    Append(file, LayoutRecord(kImageObjectTag, 1101, ImageDescriptor(kImageDescriptorSize)));
    Append(file, LayoutRecord(MakeOSType("zzzz"), 1101, Bytes(30, 7)));
    Append(file, LayoutRecord(kImageObjectTag, 1101, ImageDescriptor(kImageDescriptorSize)));
    Append(file, FromHex(vorltest::kAttributeRecordHex));
    return file;
}

OSType TagAt(const TPrintView& view, long i)
{
    return static_cast<TLayoutObject*>(view.GetObjectList()->At(i))->fObjectType;
}

class PrintViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application's classes first, so that their first lookup does
        // not put them back over the recording ones.
        ResetLayoutRecordClasses();
        vorltest::RegisterRecordingLayoutClasses();
        gWarn4InvalidObject = true;
        fView.DoPostCreate(nullptr);
    }
    void TearDown() override
    {
        gWarn4InvalidObject = true;
        ResetLayoutRecordClasses();
    }

    short Read(const Bytes& file)
    {
        CBufferStream_AC stream(file.data(), long(file.size()));
        return fView.ReadObjects(&stream);
    }
    int Messages(const char* text) const
    {
        int n = 0;
        for (const auto& alert : fAlerts.Alerts())
            n += alert.params[0] == text;
        return n;
    }

    vorltest::RecordingAlertPresenter fAlerts;
    TPrintView fView;
};

TEST_F(PrintViewTest, TemplateGivesThePageAndItsObjectsInFileOrder)
{
    ASSERT_EQ(Read(PageTemplate()), kPrintViewTemplateRead);

    ASSERT_EQ(fView.GetObjectList()->GetSize(), 3);
    EXPECT_EQ(TagAt(fView, 1), kImageObjectTag);
    EXPECT_EQ(TagAt(fView, 2), kImageObjectTag);
    EXPECT_EQ(TagAt(fView, 3), kAttributeObjectTag);
    EXPECT_EQ(fView.AttributeObjectExists(), fView.GetObjectList()->At(3));
    EXPECT_EQ(fView.GetSize(), CLongPoint_AC(576, 720)); // h width, v height
    EXPECT_EQ(fView.fWidthInches, 8.0f);
    EXPECT_EQ(fView.fHeightInches, 10.0f);
    EXPECT_TRUE(fView.fSwapOnRead);
    EXPECT_EQ(Messages(kUnknownMessage), 1);
    EXPECT_EQ(Messages(kInvalidMessage), 0);

    const auto* image = static_cast<TRecordingLayoutObject*>(fView.GetObjectList()->At(1));
    EXPECT_EQ(image->fBounds, CLongRect_AC(72 << 16, 36 << 16, 216 << 16, 180 << 16));
    EXPECT_EQ(fView.CountImageObjects(), 2);
}

// With the application's own classes: the image places are image objects;
// a tag whose class the application does not have yet ('ovly') is read as an
// unknown record, reported with the message, not dropped silently.
TEST_F(PrintViewTest, ApplicationClassesTakeImagesAndReportTagsTheyLack)
{
    ResetLayoutRecordClasses();
    Bytes file = TemplateHeader(3);
    Append(file, LayoutRecord(kImageObjectTag, 1101, ImageDescriptor(kImageDescriptorSize)));
    Append(file, LayoutRecord(kOverlayObjectTag, 1101, Bytes(688, 0)));
    Append(file, FromHex(vorltest::kAttributeRecordHex));

    ASSERT_EQ(Read(file), kPrintViewTemplateRead);
    ASSERT_EQ(fView.GetObjectList()->GetSize(), 2);
    EXPECT_EQ(TagAt(fView, 1), kImageObjectTag);
    EXPECT_EQ(TagAt(fView, 2), kAttributeObjectTag);
    EXPECT_EQ(static_cast<TLayoutObject*>(fView.GetObjectList()->At(1))->fBounds,
              CLongRect_AC(72 << 16, 36 << 16, 216 << 16, 180 << 16));
    EXPECT_EQ(Messages(kUnknownMessage), 1);
}

// The file goes through the file system as the print handlers hand it over.
TEST_F(PrintViewTest, TemplateFileIsReadAndAMissingOneRefused)
{
    const std::string path = vorltest::TestRoot() + "/Card";
    vorltest::WriteFileBytes(path, PageTemplate());
    FSSpec file {};
    ASSERT_EQ(PathToFSSpec(path, &file), noErr);
    EXPECT_EQ(fView.ReadObjects(file, true), kPrintViewTemplateRead);
    EXPECT_EQ(fView.GetObjectList()->GetSize(), 3);

    TPrintView other;
    other.DoPostCreate(nullptr);
    FSSpec missing {};
    PathToFSSpec(vorltest::TestRoot() + "/No Such Card", &missing);
    EXPECT_EQ(other.ReadObjects(missing, false), kPrintViewNotLayoutFile);
    EXPECT_EQ(other.GetObjectList()->GetSize(), 0);
    EXPECT_EQ(Messages(kInvalidMessage), 1);
}

TEST_F(PrintViewTest, FileThatIsNoTemplateIsRefusedWithTheWarningWhenSwitchedOn)
{
    Bytes file = PageTemplate();
    file[2] = 'x'; // "qvx"
    for (bool warn : { true, false }) {
        gWarn4InvalidObject = warn;
        const int before = Messages(kInvalidMessage);
        EXPECT_EQ(Read(file), kPrintViewNotLayoutFile);
        EXPECT_EQ(fView.GetObjectList()->GetSize(), 0);
        EXPECT_EQ(Messages(kInvalidMessage) - before, warn ? 1 : 0);
    }
    // A version no reader knows is no current layout file either.
    Bytes oldVersion = PageTemplate();
    oldVersion[7] = 0x05; // version 0x054F: 1359
    EXPECT_EQ(Read(oldVersion), kPrintViewNotLayoutFile);
}

// A longer descriptor than the class's record is read up to the record's
// size and the rest skipped: the next record is read whole.
TEST_F(PrintViewTest, LongerDescriptorIsReadToItsRecordSizeAndTheRestSkipped)
{
    Bytes long4000 = ImageDescriptor(4000);
    std::fill(long4000.begin() + kImageDescriptorSize, long4000.end(), 0xEE);
    Bytes file = TemplateHeader(2);
    Append(file, LayoutRecord(kImageObjectTag, 1101, 4000, long4000));
    Append(file, FromHex(vorltest::kAttributeRecordHex));

    ASSERT_EQ(Read(file), kPrintViewTemplateRead);
    ASSERT_EQ(fView.GetObjectList()->GetSize(), 2);
    const auto* image = static_cast<TRecordingLayoutObject*>(fView.GetObjectList()->At(1));
    ASSERT_EQ(image->fDescriptor.size(), kImageDescriptorSize);
    EXPECT_TRUE(std::equal(image->fDescriptor.begin() + 32, image->fDescriptor.end(), long4000.begin() + 32));
    EXPECT_EQ(TagAt(fView, 2), kAttributeObjectTag);
}

// Counts and lengths the file cannot hold, and every file cut short, give
// 101 and leave no object behind (run under AddressSanitizer).
TEST_F(PrintViewTest, HostileCountsLengthsAndEveryTruncationGive101WithAnEmptyList)
{
    Bytes bigCount = TemplateHeader(1000000);
    bigCount.resize(2048, 0);
    Bytes hugeLength = TemplateHeader(1);
    Append(hugeLength, LayoutRecord(kImageObjectTag, 1101, 0xFFFFFFF0u, ImageDescriptor(kImageDescriptorSize)));
    Bytes countAbove16Bits = TemplateHeader(0x8000);
    countAbove16Bits.resize(0x8000 * 44 + 64, 0);
    for (const Bytes* file : { &bigCount, &hugeLength, &countAbove16Bits }) {
        EXPECT_EQ(Read(*file), kPrintViewNotLayoutFile);
        EXPECT_EQ(fView.GetObjectList()->GetSize(), 0);
    }
    EXPECT_EQ(Messages(kInvalidMessage), 3);

    gWarn4InvalidObject = false;
    const Bytes whole = PageTemplate();
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const Bytes part(whole.begin(), whole.begin() + long(n));
        ASSERT_EQ(Read(part), kPrintViewNotLayoutFile) << n << " bytes";
        ASSERT_EQ(fView.GetObjectList()->GetSize(), 0) << n << " bytes";
    }
    EXPECT_EQ(Read(whole), kPrintViewTemplateRead);
}

TEST_F(PrintViewTest, ViewResource3000MakesAnEmptyPageWithItsStartingCounters)
{
    RegisterMacAppClasses();
    std::unique_ptr<TView> made(DoCreateViews(nullptr, nullptr, kPrintViewResourceID));
    auto* view = dynamic_cast<TPrintView*>(made.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetFrame(), CLongRect_AC());
    ASSERT_NE(view->GetObjectList(), nullptr);
    EXPECT_EQ(view->GetObjectList()->GetSize(), 0);
    EXPECT_EQ(view->fNextMarked, 1);
    EXPECT_EQ(view->fNextCKMarked, 1);
    EXPECT_EQ(view->fPageNumber, 1);
    EXPECT_EQ(view->fJobCounter, 1);
    EXPECT_EQ(view->fImagesUsed, 0);
    EXPECT_EQ(view->fCKImagesUsed, 0);
}

// A clone shares the objects; whichever of the two goes last frees them
// (AddressSanitizer and LeakSanitizer see a double free or a leak).
TEST_F(PrintViewTest, CloneSharesTheObjectsAndTheLastOwnerFreesThem)
{
    ASSERT_EQ(Read(PageTemplate()), kPrintViewTemplateRead);
    for (bool originalFirst : { true, false }) {
        auto original = std::make_unique<TPrintView>();
        original->DoPostCreate(nullptr);
        original->fNextImage = 4;
        original->AddObject(static_cast<TLayoutObject*>(fView.GetObjectList()->At(1))->Clone());
        std::unique_ptr<TPrintView> clone(original->Clone());
        EXPECT_EQ(clone->GetObjectList(), original->GetObjectList());
        EXPECT_EQ(clone->fNextImage, 4);
        TPrintView* survivor = originalFirst ? clone.get() : original.get();
        (originalFirst ? original : clone).reset();
        ASSERT_EQ(survivor->GetObjectList()->GetSize(), 1);
        EXPECT_EQ(TagAt(*survivor, 1), kImageObjectTag);
    }
}

// ---- Image hand-out ----------------------------------------------------------------------------------

// An image place of a test template: an image object, or a node with a
// marked-image number.
class PlaceObject : public TLayoutObject {
public:
    PlaceObject(OSType tag, short mark)
        : fMark(mark)
    {
        fObjectType = tag;
    }
    PlaceObject* Clone() const override { return new PlaceObject(*this); }
    short GetMarkIndex() const override { return fMark; }
    short fMark { 0 };
};

// A sitting of images without files, as the hand-out sees them.
class Sitting {
public:
    Sitting(short count, const std::vector<short>& marked, const std::vector<short>& statics)
    {
        setCurrentInputHandler(&fHandler);
        for (short i = 1; i <= count; ++i)
            fHandler.GetFileList()->InsertLast(new TImageFileObject());
        for (short i : marked)
            fHandler.GetFileList()->GetImage(i)->MarkImage(true);
        for (short i : statics)
            fHandler.GetFileList()->GetImage(i)->MarkAsStaticImage(1);
    }
    ~Sitting()
    {
        fHandler.ClearFileList();
        setCurrentInputHandler(nullptr);
    }

private:
    TVORLFileHandler fHandler;
};

struct HandOutCase {
    const char* name;
    short mode;
    short images;
    std::vector<short> marked;
    std::vector<short> statics;
    bool repeat;
    short places;
    std::vector<short> handedOut; // successive GetNextImageFile from image 1 on
    short totalNew;
    short totalOld;
};

const HandOutCase kHandOutCases[] = {
    { "all images, 5 over 2 places", 3, 5, {}, {}, false, 2, { 1, 2, 3, 4, 5, -1 }, 3, 3 },
    { "all images, 4 over 2 places", 3, 4, {}, {}, false, 2, { 1, 2, 3, 4, -1, 0 }, 2, 3 },
    { "all images, repeated", 3, 5, {}, {}, true, 2, { 1, 2, 3, 4, 5, 1, 2 }, 3, 3 },
    { "static images skipped", 3, 5, {}, { 1, 3 }, false, 2, { 2, 4, 5, -1 }, 3, 3 },
    { "marked images, repeated", 2, 5, { 2, 4 }, {}, true, 2, { 2, 4, 2, 4 }, 1, 2 },
    { "marked images, once", 2, 5, { 2, 4 }, {}, false, 2, { 2, 4, 0, 0 }, 1, 2 },
    { "no marked image, repeated", 2, 5, {}, {}, true, 2, { -1, -1 }, 0, 1 },
    { "current image", 1, 5, {}, {}, false, 2, { 1, 1, 1 }, 3, 1 },
    { "unknown mode", 4, 5, {}, {}, false, 2, { 0 }, 3, 1 },
    { "template without image places", 3, 5, {}, {}, false, 0, { 1 }, 1, 1 },
    { "marked, template without image places", 2, 5, { 2 }, {}, false, 0, { 2 }, 1, 1 },
};

TEST(PrintViewHandOut, ImagesGoToThePlacesByModeWithThePageTotals)
{
    for (const HandOutCase& c : kHandOutCases) {
        SCOPED_TRACE(c.name);
        const Sitting sitting(c.images, c.marked, c.statics);
        templateInfo info {};
        info.templateMode1 = c.mode;
        info.repeatFiles = c.repeat ? 1 : 0;
        TPrintView view;
        view.DoPostCreate(nullptr);
        view.fTemplateInfo = &info;
        view.fNextImage = 1;
        for (short i = 0; i < c.places; ++i)
            view.AddObject(new PlaceObject(kImageObjectTag, 0));
        view.AddObject(new PlaceObject(kAttributeObjectTag, 0));

        EXPECT_EQ(view.GetTotalNumberOfPagesNew(), c.totalNew);
        EXPECT_EQ(view.GetTotalNumberOfPages(), c.totalOld);
        std::vector<short> handedOut;
        for (std::size_t i = 0; i < c.handedOut.size(); ++i)
            handedOut.push_back(view.GetNextImageFile());
        EXPECT_EQ(handedOut, c.handedOut);
        EXPECT_EQ(view.fImagesUsed, c.mode == 2 || c.mode == 3 ? short(c.handedOut.size()) : 0);
    }
}

TEST(PrintViewHandOut, WithoutTemplateInformationEveryPlaceTakesTheGivenImage)
{
    const Sitting sitting(5, {}, {});
    TPrintView view;
    view.DoPostCreate(nullptr);
    view.fNextImage = 3;
    EXPECT_EQ(view.GetNextImageFile(), 3);
    EXPECT_EQ(view.GetNextImageFile(), 3);
    EXPECT_EQ(view.GetFirstImageFile(), 3);
    EXPECT_EQ(view.GetNextCKImageFile(), 0);
    EXPECT_EQ(view.GetTotalNumberOfPages(), 1);
}

// The one-up counters run on their own; in mode 3 only the image after the
// one handed out is checked for being static.
TEST(PrintViewHandOut, OneUpCountersRunApartFromThePageCounters)
{
    const Sitting sitting(5, { 2, 4 }, { 1, 3 });
    templateInfo info {};
    info.repeatFiles = 0;
    TPrintView view;
    view.DoPostCreate(nullptr);
    view.fTemplateInfo = &info;
    view.fNextImage = 1;
    view.fNextCKImage = 1;

    struct { short mode; std::vector<short> expected; } cases[] = {
        { 1, { 0, 0 } },
        { 3, { 1, 2, 4, 5, -1, 0 } },
        { 2, { 2, 4, 0 } },
    };
    for (const auto& c : cases) {
        info.templateMode1 = c.mode;
        std::vector<short> handedOut;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            handedOut.push_back(view.GetNextCKImageFile());
        EXPECT_EQ(handedOut, c.expected) << "mode " << c.mode;
    }
    EXPECT_EQ(view.fCKImagesUsed, 9);
    EXPECT_EQ(view.fImagesUsed, 0);
    EXPECT_EQ(view.fNextImage, 1);
    EXPECT_EQ(view.fNextMarked, 1);
}

// The first image of a page advances nothing; marked images do not wrap.
TEST(PrintViewHandOut, FirstImageOfThePageAdvancesNothing)
{
    const Sitting sitting(5, { 2, 4 }, {});
    templateInfo info {};
    TPrintView view;
    view.DoPostCreate(nullptr);
    view.fTemplateInfo = &info;
    view.fNextImage = 3;

    struct { short mode; short nextMarked; short expected; } cases[] = {
        { 1, 1, 3 }, { 3, 1, 3 }, { 2, 1, 2 }, { 2, 3, 4 }, { 2, 5, -1 }, { 2, 6, -1 }, { 5, 1, 0 },
    };
    for (const auto& c : cases) {
        info.templateMode1 = c.mode;
        view.fNextMarked = c.nextMarked;
        EXPECT_EQ(view.GetFirstImageFile(), c.expected) << "mode " << c.mode << " from " << c.nextMarked;
        EXPECT_EQ(view.GetFirstImageFile(), c.expected);
        EXPECT_EQ(view.fNextMarked, c.nextMarked);
        EXPECT_EQ(view.fNextImage, 3);
    }
    EXPECT_EQ(view.fImagesUsed, 0);
}

// Nodes that ask for marked images of their page by number.
TEST(PrintViewHandOut, NodesWithMarkedImageNumbers)
{
    const Sitting sitting(6, { 1, 2, 3, 5 }, {});
    templateInfo info {};
    info.templateMode1 = 2;
    TPrintView view;
    view.DoPostCreate(nullptr);
    view.fTemplateInfo = &info;
    EXPECT_FALSE(view.IsSpecialMarkedLayout());
    view.AddObject(new PlaceObject(kImageObjectTag, 0));
    for (short mark : { 1, 1, 2, 0, 2 })
        view.AddObject(new PlaceObject(kNodeViewObjectTag, mark));

    EXPECT_TRUE(view.IsSpecialMarkedLayout());
    EXPECT_EQ(view.SpecialCountImageObjects(), 4);
    EXPECT_EQ(view.GetNumberOfDifferentMarkedImageNumberNodes(), 2);
    EXPECT_EQ(view.CountImageObjects(), 6);
    // 4 marked images over 2 numbered places; the renderers count every place.
    EXPECT_EQ(view.GetTotalNumberOfPagesNew(), 2);
    EXPECT_EQ(view.GetTotalNumberOfPages(), 1);
}

} // namespace
