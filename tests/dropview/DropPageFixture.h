/*
 * Writes layout templates to disk from lists of layout objects and opens pages that can be built
 * from them, so that tests can compare views and pixels with known boxes. Boxes are given in
 * inches at 72 points to the inch. WriteTemplate turns them into a file, and SetUp makes a scratch
 * folder the global template folder, so a page is pointed at a template by bare name. The fixture
 * owns the pages and TearDown destroys them before it puts the global folders back. A derived
 * fixture must call both SetUp and TearDown of this one.
 */
#pragma once
// The drag-and-drop page's tests: templates written with the layout file's
// whole-file writer into a templates folder of the test, pages built from
// them, and the pixels of the page's drawing offscreen.

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "dropview/TOverlayView.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "layout/LayoutFile.h"
#include "layout/TAttributeObject.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "files/Files.h"
#include "framework/ViewResources.h"

#include "foundation/FileTestSupport.h"
#include "imaging/WorldHelpers.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace droptest {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline Rgb PixelRgb(GWorldPtr world, int x, int y)
{
    const UInt32 p = imagingtest::Pixel(world, x, y);
    // The alpha byte is dropped: 0xFFFF8000 gives (255, 128, 0).
    return { int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF) };
}

// Within 3 of each channel (smooth scaling of solid areas).
inline bool Near(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

// An object's box in inches.
inline CLongRect_AC InchBox(double left, double top, double width, double height)
{
    // Right and bottom are summed in inches before the change to fixed point: (1, 3, 1, 1) gives
    // 72, 216, 144 and 288 points.
    return CLongRect_AC(X2Fix(left * 72), X2Fix(top * 72), X2Fix((left + width) * 72), X2Fix((top + height) * 72));
}

// The new object belongs to the caller until WriteTemplate takes it and deletes it. The rotation
// is in degrees.
inline TImageObject* Image(double left, double top, double width, double height, float rotation = 0)
{
    TImageObject* image = TImageObject::New(InchBox(left, top, width, height));
    image->fImageRotation = rotation;
    return image;
}

inline TBackColorObject* Background(double left, double top, double width, double height, CRGBColor_AC colour)
{
    TBackColorObject* background = TBackColorObject::New(InchBox(left, top, width, height));
    background->fColor = colour;
    return background;
}

// Writes the objects (freed here) as a 72-dpi template of the page size.
inline void WriteTemplate(const std::string& path, std::vector<TLayoutObject*> objects, float widthInches,
                          float heightInches)
{
    // The list is filled with the callers' own pointers, so the objects have to live until
    // WriteLayoutFile has run. They are deleted last, and no caller may use them afterwards.
    CList_AC list;
    for (TLayoutObject* object : objects)
        list.InsertLast(object);
    LayoutFileHeader header;
    header.version = 1101;
    // The page size goes in twice, in pixels and in inches, and the two have to agree at 72 dpi: 4
    // x 6 inches gives 288 x 432. The cast cuts off a fraction of a pixel.
    header.pageWidth = SInt32(widthInches * 72);
    header.pageHeight = SInt32(heightInches * 72);
    header.widthInches = widthInches;
    header.heightInches = heightInches;
    header.resolution = 72;
    CBufferStream_AC stream;
    WriteLayoutFile(&stream, header, list);
    vorltest::WriteFileBytes(path, std::vector<unsigned char>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()));
    for (TLayoutObject* object : objects)
        delete object;
}

inline CRect_AC FrameOf(const TView* view)
{
    return view->GetFrame().ToRect();
}

// Puts each identifier out as four characters, high byte first, in sub-view order. A space follows
// each one, so an expected string ends with a space too; a page without sub-views gives an empty
// string.
inline std::string Ids(const TView* page)
{
    std::string ids;
    for (const TView* view : page->GetSubViews()) {
        const IDType id = view->GetIdentifier();
        for (int shift = 24; shift >= 0; shift -= 8)
            ids += char((id >> shift) & 0xFF);
        ids += ' ';
    }
    return ids;
}

class DropPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ResetLayoutRecordClasses();
        fSavedTemplates = gTemplateFSSpec;
        // SetUp does not change this second folder, but it is saved and put back so that a test
        // may point it elsewhere.
        fSavedCKTemplates = gTemplateFSSpec2;
        fTemplates = filetest::Scratch("Templates");
        gTemplateFSSpec = filetest::FolderSpec(fTemplates);
    }
    void TearDown() override
    {
        // The pages go first, while the global folder still names the folder they were built from.
        fPages.clear();
        gTemplateFSSpec = fSavedTemplates;
        gTemplateFSSpec2 = fSavedCKTemplates;
        ResetLayoutRecordClasses();
    }

    static void WriteTemplate(const std::string& path, std::vector<TLayoutObject*> objects, float widthInches,
                              float heightInches)
    {
        // The qualification is needed: the bare name would find this member again and recurse
        // without end.
        droptest::WriteTemplate(path, std::move(objects), widthInches, heightInches);
    }

    // The page of the build tests: 4 x 6 inches, three images turned 0, 90
    // and 270 degrees, a red background (1, 1, 2 x 1 in) and an attribute object.
    void WriteStandardTemplate(const std::string& name)
    {
        WriteTemplate(fTemplates + "/" + name,
                      { Image(1, 1, 1, 1, 0), Image(1, 3, 1, 1, 90), Image(2.5, 3, 1, 1.5, 270),
                        Background(1, 1, 2, 1, CRGBColor_AC(65535, 0, 0)),
                        TAttributeObject::New(InchBox(0, 0, 1, 1)) },
                      4, 6);
    }

    static FSSpec Named(const char* name)
    {
        FSSpec fileSpec { 0, 0, { 0 } };
        // A Pascal string, with the length in byte 0 and the characters after it: "Empty" is
        // stored as 5 and then five letters. The name has to fit the field.
        fileSpec.name[0] = UInt8(std::strlen(name));
        std::memcpy(fileSpec.name + 1, name, fileSpec.name[0]);
        return fileSpec;
    }

    // A page as the view resources make it (owned by the fixture).
    TDropView* NewPage()
    {
        auto* page = new TDropView;
        page->DoPostCreate(nullptr);
        fPages.emplace_back(page);
        return page;
    }

    // Counts from 1 and counts image nodes only: with sub-views image, background, image, n = 2
    // gives the third view. Fewer than n nodes give null.
    TDropPreviewImage* Node(TDropView* page, int n) const
    {
        int seen = 0;
        for (TView* view : page->GetSubViews())
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && ++seen == n)
                return node;
        return nullptr;
    }

    vorltest::RecordingAlertPresenter fAlerts;
    std::string fTemplates;
    FSSpec fSavedTemplates {};
    FSSpec fSavedCKTemplates {};
    std::vector<std::unique_ptr<TDropView>> fPages;
};

} // namespace droptest
