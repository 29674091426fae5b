#pragma once
// The spooler folders, the sitting and the page of the background job tests.

#include "print/view/TPrintView.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/AppFolders.h"
#include "layout/LayoutFile.h"
#include "layout/TImageObject.h"
#include "printers/PackageStore.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "files/Files.h"
#include "foundation/FileIdentity.h"
#include "graphics/QDOffscreen.h"
#include "imaging/Offscreen.h"

#include "sittings/ImageListTestSupport.h"
#include "support/DecodedImage.h"
#include "support/JobFileReader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jobtest {

namespace fs = std::filesystem;

inline const char* const kImagesFolder = "IMAGES FOLDER \xC6\x92";
inline const char* const kJobsFolder = "PRINT JOBS FOLDER \xC6\x92";
inline const char* const kUnknownFolder = "UNKNOWN JOBS FOLDER \xC6\x92";

// The sitting's images, with a small thumbnail each for the job's preview.
class SittingHandler : public imagelisttest::NamedImagesHandler {
public:
    GWorldPtr GetThumbnailImage() override
    {
        if (onThumbnail)
            onThumbnail();
        Rect r { 0, 0, 12, 16 };
        return myNewGWorld(&r);
    }
    // Every copy fails when set (the images folder refuses it).
    short SaveAndReturnSavedFSSpec(short vRefNum, long dirID, long index, FSSpec* saved) override
    {
        if (failCopies)
            return ioErr;
        return TVORLFileHandler::SaveAndReturnSavedFSSpec(vRefNum, dirID, index, saved);
    }
    bool failCopies { false };
    // Called once for every job written (its Finder preview is asked for).
    std::function<void()> onThumbnail;
};

inline long DirIDOf(const std::string& path)
{
    FSSpec itemSpec {};
    EXPECT_EQ(PathToFSSpec(path, &itemSpec), noErr) << path;
    return GetFolderDirID(itemSpec);
}

// The names in a folder: the visible ones, with `withHidden` also hidden
// files (not sidecars), with `withSidecars` everything.
inline std::vector<std::string> Names(const std::string& folder, bool withHidden = false, bool withSidecars = false)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool sidecar = name.rfind("._", 0) == 0;
        if (withSidecars || (withHidden && !sidecar) || name[0] != '.')
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Pictures known by their colours: each name with its 0xRRGGBB.
using ColouredPictures = std::vector<std::pair<std::string, uint32_t>>;

inline bool NearColour(uint32_t rgb, uint32_t want)
{
    for (int shift : { 16, 8, 0 })
        if (std::abs(int((rgb >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 24)
            return false;
    return true;
}

// A job read back: the picture its first place holds (known by the colour
// of the copy it names; "?" and the copy's name when none matches), its
// package and how many prints.
struct PrintedJob {
    std::string picture;
    std::string package;
    int copies { 0 };
    bool operator==(const PrintedJob&) const = default;
};
inline void PrintTo(const PrintedJob& job, std::ostream* out)
{
    *out << job.picture << " " << job.package << " x" << job.copies;
}

// The jobs of the spooler folders in the order written; the jobs and the
// image copies are taken away.
inline std::vector<PrintedJob> TakePrintedJobs(const std::string& jobs, const std::string& images,
                                               const ColouredPictures& pictures, vorltest::JobExpectation expectation)
{
    std::vector<std::string> names = Names(jobs);
    std::stable_sort(names.begin(), names.end(), [&jobs](const std::string& a, const std::string& b) {
        return fs::last_write_time(jobs + "/" + a) < fs::last_write_time(jobs + "/" + b);
    });
    std::vector<PrintedJob> read;
    for (const std::string& name : names) {
        const vorltest::JobFileContents job = vorltest::ReadJobFile(jobs + "/" + name, expectation);
        EXPECT_TRUE(job.ok) << name << ": " << job.error;
        if (!job.ok || job.imagePlaces.empty())
            continue;
        const std::string copyName = job.imagePlaces[0].fileName;
        const vorltest::DecodedImage copy = vorltest::DecodeJPEG(images + "/" + copyName);
        std::string picture = "?" + copyName;
        if (copy.ok())
            for (const auto& [own, rgb] : pictures)
                if (NearColour(copy.At(copy.width / 2, copy.height / 2), rgb))
                    picture = own;
        read.push_back({ picture, job.packageName, job.printQuantity });
    }
    for (const std::string& folder : { jobs, images })
        for (const std::string& name : Names(folder, true, true))
            fs::remove(folder + "/" + name);
    return read;
}

// A 5 x 7 inch, 300 dpi template file at `path` with the objects.
inline void WriteTemplateFile(const std::string& path, const CList_AC& objects)
{
    LayoutFileHeader header;
    header.version = kNewLayoutVersion;
    header.pageHeight = 504;
    header.pageWidth = 360;
    header.widthInches = 5;
    header.heightInches = 7;
    header.resolution = 300;
    CBufferStream_AC stream;
    WriteLayoutFile(&stream, header, objects);
    const auto* b = stream.GetBuffer();
    vorltest::WriteFileBytes(path, std::vector<unsigned char>(b, b + stream.GetSize()));
}

// A 5 x 7 inch, 300 dpi template file at `path` with `boxes` image places
// side by side.
inline void WriteSheetTemplate(const std::string& path, int boxes)
{
    CList_AC objects;
    std::vector<std::unique_ptr<TImageObject>> owned;
    for (int i = 0; i < boxes; ++i) {
        owned.emplace_back(
            TImageObject::New(CLongRect_AC(X2Fix(10 + 80 * i), X2Fix(36), X2Fix(80 + 80 * i), X2Fix(200))));
        objects.InsertLast(owned.back().get());
    }
    WriteTemplateFile(path, objects);
}

// Links the canvas to the template file `name` of the templates folder.
inline void LinkTemplate(tNewCanvasSizesVersion14& canvas, const std::string& name)
{
    canvas.templateInfo.templateFile = FSSpec {};
    canvas.templateInfo.templateFile.name[0] = UInt8(name.size());
    std::memcpy(canvas.templateInfo.templateFile.name + 1, name.data(), name.size());
}

// A canvas in use, named `name`, that prints the template file `templateName`
// of the templates folder in print mode `mode`, in colour at 300 dpi; the
// rest as a new canvas has it (a marked-images mode wants one marked image).
inline tNewCanvasSizesVersion14 SheetCanvas(const std::string& name, short mode = 1,
                                            const std::string& templateName = "Sheet")
{
    tNewCanvasSizesVersion14 canvas {};
    initializeCanvasStruct(&canvas);
    canvas.useCanvas = 1;
    CopyCanvasString(canvas.name, CStr255_AC::FromBytes(name));
    canvas.isColorPrint = 1;
    canvas.templateInfo.dpi = 300;
    canvas.templateInfo.templateMode1 = mode;
    LinkTemplate(canvas, templateName);
    return canvas;
}

// Stores a package named `name` with the items (printer type, canvas,
// quantity) and the PLU `code` as package `number`.
inline void StorePackage(short number, const std::vector<tPrintPackageItem>& items, const std::string& name = "Pack",
                         const std::string& code = "")
{
    tPrintPackage package {};
    package.packageName[0] = UInt8(name.size());
    std::memcpy(package.packageName + 1, name.data(), name.size());
    package.numOfItems = short(items.size());
    std::copy(items.begin(), items.end(), package.items);
    package.pluCode[0] = UInt8(code.size());
    std::memcpy(package.pluCode + 1, code.data(), code.size());
    EXPECT_TRUE(writePackage(&package, number, true)) << number;
}

// Makes a fresh folder under the test's root the templates folder while the
// scope lives.
class TemplatesFolderScope {
public:
    TemplatesFolderScope()
        : fSaved(gTemplateFSSpec)
        , fPath(vorltest::TestRoot() + "/Templates")
    {
        fs::create_directories(fPath);
        FSSpec folder {};
        EXPECT_EQ(PathToFSSpec(fPath, &folder), noErr);
        gTemplateFSSpec = FSSpec { folder.vRefNum, SInt32(GetFolderDirID(folder)), { 0 } };
    }
    ~TemplatesFolderScope() { gTemplateFSSpec = fSaved; }
    TemplatesFolderScope(const TemplatesFolderScope&) = delete;
    TemplatesFolderScope& operator=(const TemplatesFolderScope&) = delete;
    const std::string& Path() const { return fPath; }

private:
    FSSpec fSaved {};
    std::string fPath;
};

// Fresh spooler, images, print-jobs and unknown-jobs folders under the
// test's root are the print server's folders while the scope lives; the
// print-server record is put back afterwards.
class SpoolerFoldersScope {
public:
    SpoolerFoldersScope()
        : fSaved(*getMyPrintServerPrefs())
        , spooler(vorltest::TestRoot() + "/Spooler")
        , images(spooler + "/" + kImagesFolder)
        , jobs(spooler + "/" + kJobsFolder)
        , unknown(spooler + "/" + kUnknownFolder)
    {
        for (const std::string& folder : { images, jobs, unknown })
            fs::create_directories(folder);
        FSSpec spoolerSpec {};
        EXPECT_EQ(PathToFSSpec(spooler, &spoolerSpec), noErr);
        tPrintServerPrefs* prefs = getMyPrintServerPrefs();
        prefs->spoolerVRefNum = prefs->imagesVRefNum = prefs->jobsVRefNum = prefs->unknownJobsVRefNum
            = spoolerSpec.vRefNum;
        prefs->spoolerDirID = DirIDOf(spooler);
        prefs->imagesDirID = DirIDOf(images);
        prefs->jobsDirID = DirIDOf(jobs);
        prefs->unknownJobsDirID = DirIDOf(unknown);
        prefs->spooler2VRefNum = -9999;
        prefs->autoLaunchSpoolerApp = 0;
    }
    ~SpoolerFoldersScope() { *getMyPrintServerPrefs() = fSaved; }
    SpoolerFoldersScope(const SpoolerFoldersScope&) = delete;
    SpoolerFoldersScope& operator=(const SpoolerFoldersScope&) = delete;

private:
    tPrintServerPrefs fSaved;

public:
    const std::string spooler, images, jobs, unknown;
};

class JobFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        fSavedPrinterType = getMyPrinterType();
        setMyPrinterType(9);
        fSpooler = std::make_unique<SpoolerFoldersScope>();
        spooler = fSpooler->spooler;
        images = fSpooler->images;
        jobs = fSpooler->jobs;
        unknown = fSpooler->unknown;

        sitting = vorltest::TestRoot() + "/Sitting";
        fs::create_directories(sitting);
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(handler);
        for (int k = 1; k <= 8; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", k);
            std::vector<unsigned char> bytes(2000 + k * 37);
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<unsigned char>(i * 7 + k);
            vorltest::WriteFileBytes(sitting + "/" + name, bytes);
            FSSpec file {};
            ASSERT_EQ(PathToFSSpec(sitting + "/" + name, &file), noErr);
            handler.AddFileToList(file);
        }
        ASSERT_EQ(handler.GetNumberOfFiles(), 8);

        view.DoPostCreate(nullptr);
        view.Resize(360, 504, false); // 5 x 7 inches
        CopyCanvasString(canvas.name, CStr255_AC("5x7"));
        canvas.templateInfo.dpi = 300;
        canvas.templateInfo.templateMode1 = 1;
        canvas.isColorPrint = 1;
    }
    void TearDown() override
    {
        fScope.reset();
        fSpooler.reset();
        setMyPrinterType(fSavedPrinterType);
    }

    // An image box at (left, top, right, bottom) points.
    TImageObject* AddBox(int left, int top, int right, int bottom)
    {
        TImageObject* box = TImageObject::New(CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(right), X2Fix(bottom)));
        box->SetConstants();
        view.AddObject(box);
        return box;
    }

    bool Write(short imageNumber, short mode, bool backdate = false)
    {
        canvas.templateInfo.templateMode1 = mode;
        return view.FillInImageFSSpec4BGPrinting(imageNumber, &canvas, nullptr, backdate, nullptr);
    }

    vorltest::JobFileContents Read(const std::string& name, short printerType = 9)
    {
        return vorltest::ReadJobFile(jobs + "/" + name, vorltest::JobExpectation { printerType, false, false });
    }

    void ClearJobs()
    {
        for (const std::string& name : Names(jobs, true, true))
            fs::remove(jobs + "/" + name);
    }

    SittingHandler handler;
    TPrintView view;
    tNewCanvasSizesVersion14 canvas;
    std::string spooler, images, jobs, unknown, sitting;

private:
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    std::unique_ptr<SpoolerFoldersScope> fSpooler;
    short fSavedPrinterType { 0 };
};

} // namespace jobtest
