#pragma once
// Shared pieces of the page tests: generated pictures (flat colour blocks,
// so every comparison is exact), a sitting that hands them out as its
// full-size images, a page that frees its world, and the golden pages.
//
// Golden pages live in tests/fixtures/pages/. VORL_UPDATE_GOLDEN=1 rewrites
// them; on a mismatch the page and a difference image are written into the
// system's temporary folder.

#include "prefs/InputPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "imaging/Offscreen.h"
#include "imaging/ResizePrefs.h"
#include "layout/TImageObject.h"
#include "prefs/PreviewPrefs.h"
#include "print/handlers/TVorlPrintHandler.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CBufferStream_AC.h"
#include "base/FixMath.h"

#include "base/CList_AC.h"
#include "base/CLongintList_AC.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include "sittings/ImageListTestSupport.h"
#include "support/LayoutFileFixtures.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pagetest {

// Picture k: four flat quadrants and a flat centre block of its own colour
// over the middle third each way.
struct Picture {
    int width { 0 };
    int height { 0 };
    int k { 0 };
    UInt32 Centre() const { return 0x101010u * UInt32(k % 15 + 1) ^ 0x00C03000u; }
    UInt32 At(int x, int y) const
    {
        if (x >= width / 3 && x < width - width / 3 && y >= height / 3 && y < height - height / 3)
            return Centre();
        const UInt32 quadrant = (x < width / 2 ? 0 : 1) + (y < height / 2 ? 0 : 2);
        const UInt32 base[] = { 0xE04020, 0x20A040, 0x3050E0, 0xC0C020 };
        return base[quadrant] ^ (UInt32(k) * 0x0B0B0Bu & 0x3F3F3Fu);
    }
};

inline GWorldPtr MakeWorld(const Picture& p)
{
    Rect r { 0, 0, short(p.height), short(p.width) };
    GWorldPtr world = myNewGWorld(&r);
    UInt32 state = 0;
    PixMapHandle pm = GetPixMapAndLockIt(world, &state);
    auto* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
    const long rowBytes = GetPixRowBytes(pm);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const UInt32 c = p.At(x, y);
            UInt8* px = base + y * rowBytes + x * 4;
            px[0] = 0xFF;
            px[1] = UInt8(c >> 16);
            px[2] = UInt8(c >> 8);
            px[3] = UInt8(c);
        }
    mySetPixelsState(pm, state);
    return world;
}

// The sitting: files named img01.jpg... (their bytes are never read); the
// full-size picture of the current file is made from its Picture and turned
// by the handler's rotation, as a reader does. Counts the reads.
class PictureHandler : public imagelisttest::NamedImagesHandler {
public:
    GWorldPtr GetFullSizeImage() override
    {
        const short n = GetCurrentFile();
        if (n < 1 || n > short(pictures.size()))
            return nullptr;
        ++reads;
        return RotateImage(MakeWorld(pictures[std::size_t(n - 1)]));
    }
    // The images the prints handed over for removal after printing.
    long Printed() const { return long(fRemoveList.size()); }
    std::vector<Picture> pictures;
    int reads { 0 };
};

// Adds the pictures to the handler's sitting as files of `folder`.
inline void AddPictures(PictureHandler& handler, const std::string& folder, const std::vector<Picture>& pictures)
{
    std::filesystem::create_directories(folder);
    for (const Picture& p : pictures) {
        char name[32];
        std::snprintf(name, sizeof name, "img%02d.jpg", p.k);
        vorltest::WriteFileBytes(folder + "/" + name, { 0xFF, 0xD8 });
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(folder + "/" + name, &file), noErr);
        handler.AddFileToList(file);
        handler.pictures.push_back(p);
    }
    ASSERT_EQ(handler.GetNumberOfFiles(), short(handler.pictures.size()));
}

// The pictures of the golden four-up page.
// The preferences the golden pages were made with: pictures turned as shot,
// nothing marked on arrival, cropped to the frame, orientation kept, four-up
// cells filled.
inline void UseGoldenPagePrefs()
{
    getMyInputPrefs()->rotation = 3;
    getMyInputPrefs()->autoMarkNewImages = 0;
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    prefs->croppingMode = 1;
    prefs->cropWhere = 1;
    prefs->finalCropWhere = 1;
    prefs->matchOrientation = 0;
    getMyResizePrefs()->resizeType4UpSizing = 2;
}

inline std::vector<Picture> FourUpPictures()
{
    return { { 600, 400, 1 }, { 400, 600, 2 }, { 500, 500, 3 }, { 900, 300, 4 } };
}

// A colour canvas of this name printing the template "FourUp" (the golden
// four-up page) at 300 dpi.
inline void UseFourUpTemplate(tNewCanvasSizesVersion14& canvas, const char* name)
{
    CopyCanvasString(canvas.name, CStr255_AC(name));
    canvas.isColorPrint = 1;
    templateInfo& info = canvas.templateInfo;
    info.templateMode1 = 3;
    info.dpi = 300;
    info.templateFile.name[0] = 6;
    std::memcpy(info.templateFile.name + 1, "FourUp", 6);
}

// A templates folder of the test's own: the templates folder of the
// application (gTemplateFSSpec) while the scope lives, and the layout files
// written into it.
class TemplateFolderScope {
public:
    TemplateFolderScope()
        : fSaved(gTemplateFSSpec)
        , fFolder(vorltest::TestRoot() + "/templates")
    {
        std::filesystem::create_directories(fFolder);
        FSSpec folderItem {};
        EXPECT_EQ(PathToFSSpec(fFolder, &folderItem), noErr);
        gTemplateFSSpec = FSSpec { folderItem.vRefNum, SInt32(GetFolderDirID(folderItem)), { 0 } };
    }
    ~TemplateFolderScope() { gTemplateFSSpec = fSaved; }
    TemplateFolderScope(const TemplateFolderScope&) = delete;
    TemplateFolderScope& operator=(const TemplateFolderScope&) = delete;

    // Writes the layout file `name` of the objects (and frees them).
    void Write(const std::string& name, const std::vector<TLayoutObject*>& objects) const
    {
        CBufferStream_AC records;
        for (TLayoutObject* object : objects) {
            object->WriteToNew(&records);
            delete object;
        }
        vorltest::Bytes file = vorltest::LayoutHeader(0x44D, SInt32(objects.size()));
        file.insert(file.end(), records.GetBuffer(), records.GetBuffer() + records.GetSize());
        vorltest::WriteFileBytes(fFolder + "/" + name, file);
    }

    // The template of the golden four-up page: an 8 x 10 inch page of four
    // 4 x 5 inch boxes in fill mode.
    void WriteFourUp(const std::string& name) const
    {
        std::vector<TLayoutObject*> boxes;
        for (int i = 0; i < 4; ++i) {
            const double x = 4 * (i % 2), y = 5 * (i / 2);
            TImageObject* box = TImageObject::New(
                CLongRect_AC(X2Fix(72 * x), X2Fix(72 * y), X2Fix(72 * (x + 4)), X2Fix(72 * (y + 5))));
            box->SetConstants();
            box->fResizeMode = 1;
            boxes.push_back(box);
        }
        Write(name, boxes);
    }

    const std::string& Folder() const { return fFolder; }

private:
    FSSpec fSaved;
    std::string fFolder;
};

struct Page {
    GWorldPtr world { nullptr };
    explicit Page(GWorldPtr w)
        : world(w)
    {
    }
    ~Page() { myDisposeGWorld(world, false); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    int Width() const
    {
        Rect r {};
        GetPortBounds(world, &r);
        return r.right - r.left;
    }
    int Height() const
    {
        Rect r {};
        GetPortBounds(world, &r);
        return r.bottom - r.top;
    }
    UInt32 At(int x, int y) const
    {
        PixMapHandle pm = GetGWorldPixMap(world);
        const auto* px = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm)) + long(y) * GetPixRowBytes(pm) + x * 4;
        return (UInt32(px[1]) << 16) | (UInt32(px[2]) << 8) | px[3];
    }
    // Pixels of `r` (left, top, right, bottom) that are not `rgb`.
    long CountNot(UInt32 rgb, int left, int top, int right, int bottom) const
    {
        long n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += At(x, y) != rgb;
        return n;
    }
};

inline constexpr UInt32 kWhite = 0xFFFFFF;

inline QImage ToImage(const Page& page)
{
    QImage image(page.Width(), page.Height(), QImage::Format_RGB32);
    for (int y = 0; y < page.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < page.Width(); ++x)
            line[x] = 0xFF000000u | page.At(x, y);
    }
    return image;
}

// What a pixel of the page should be, given the golden page.
using GoldenPixel = std::function<QRgb(const QImage& golden, int x, int y)>;

// Compares the page with the golden page `name`, or (given `expected`)
// with what `expected` makes of it, each channel within `tolerance`.
inline void ExpectGolden(const Page& page, const std::string& name, const GoldenPixel& expected = nullptr,
                         int tolerance = 0)
{
    namespace fs = std::filesystem;
    const QImage image = ToImage(page);
    const std::string path = std::string(VORL_SOURCE_DIR) + "/tests/fixtures/pages/" + name + ".png";
    if (std::getenv("VORL_UPDATE_GOLDEN") && !expected) {
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
        return;
    }
    QImage golden(QString::fromStdString(path));
    ASSERT_FALSE(golden.isNull()) << "no golden page " << path << " (VORL_UPDATE_GOLDEN=1 writes it)";
    golden = golden.convertToFormat(QImage::Format_RGB32);
    auto near = [tolerance](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
            && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
    };
    long differing = 0;
    QImage diff(image.size(), QImage::Format_RGB32);
    diff.fill(Qt::white);
    if (golden.size() == image.size()) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb want = expected ? expected(golden, x, y) : golden.pixel(x, y);
                if (!near(want, image.pixel(x, y))) {
                    ++differing;
                    diff.setPixel(x, y, 0xFFFF0000u);
                }
            }
    }
    if (golden.size() != image.size() || differing) {
        const fs::path out = fs::path(vorltest::TestRoot()).parent_path();
        const std::string pagePath = (out / (name + "-page.png")).string();
        const std::string diffPath = (out / (name + "-diff.png")).string();
        image.save(QString::fromStdString(pagePath), "PNG");
        diff.save(QString::fromStdString(diffPath), "PNG");
        ADD_FAILURE() << name << ": " << differing << " pixels differ (sizes " << image.width() << "x"
                      << image.height() << " and " << golden.width() << "x" << golden.height() << "); page "
                      << pagePath << ", differences " << diffPath;
    }
}

// A print handler freed with DestroyPrintHandler when it goes.
struct HandlerDeleter {
    short printerType;
    void operator()(TVorlPrintHandler* handler) const { DestroyPrintHandler(printerType, handler); }
};
using HandlerPtr = std::unique_ptr<TVorlPrintHandler, HandlerDeleter>;

// CreatePrintHandler's handler for the printer type (null without one).
inline HandlerPtr Create(short printerType, tNewCanvasSizesVersion14* canvas)
{
    return HandlerPtr(CreatePrintHandler(printerType, canvas), HandlerDeleter { printerType });
}

} // namespace pagetest
