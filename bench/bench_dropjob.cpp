// Writing the drag-and-drop page as a background job: a 2 x 2 page whose
// four nodes show four originals of 20 MB each, from the call of the job
// writer to the final rename of the job file (the four image copies and the
// job flushed to the disk, as the hand-over needs). The nodes hold small
// pictures: the job copies the originals and never decodes them.
//
// Peer in the same run: `cp` of the same four files into a folder, then
// `sync` of the four copies (coreutils), each iteration on an empty folder.
// The figure is ours over the peer's (medians of the repetitions).

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/Offscreen.h"
#include "layout/LayoutFile.h"
#include "layout/TImageObject.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/PreviewPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "BenchPeers.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "base/MacMemory.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "foundation/FileIdentity.h"
#include "graphics/QDOffscreen.h"
#include "system/Bundle.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kImages = 4;
constexpr std::size_t kImageBytes = 20u * 1024u * 1024u;
const char* const kTemplateName = "Four";

// The nodes take a small picture for every image.
class Sitting : public TVORLFileHandler {
public:
    bool IsValidFile(TFile*) override { return true; }
    GWorldPtr GetPreviewImage() override
    {
        Rect bounds { 0, 0, 30, 40 };
        return myNewGWorld(&bounds);
    }
};

long DirIDOf(const std::string& path)
{
    FSSpec itemSpec {};
    PathToFSSpec(path, &itemSpec);
    return GetFolderDirID(itemSpec);
}

struct Setup {
    bench::PeerFolder root { "bench_dropjob" };
    std::string sitting, images, jobs, unknown, peer, templates;
    std::vector<std::string> files;
    Sitting handler;
    tNewCanvasSizesVersion14 canvas {};
    std::unique_ptr<TDropView> page;

    Setup()
    {
        sitting = root.path + "/Sitting";
        images = root.path + "/Spooler/IMAGES FOLDER \xC6\x92";
        jobs = root.path + "/Spooler/PRINT JOBS FOLDER \xC6\x92";
        unknown = root.path + "/Spooler/UNKNOWN JOBS FOLDER \xC6\x92";
        peer = root.path + "/Peer";
        templates = root.path + "/Templates";
        for (const std::string& folder : { sitting, images, jobs, unknown, peer, templates })
            fs::create_directories(folder);
        // JPEG-framed incompressible data: the copies move every byte.
        std::minstd_rand noise(17);
        std::vector<char> bytes(kImageBytes);
        setCurrentInputHandler(&handler);
        for (int k = 1; k <= kImages; ++k) {
            for (char& b : bytes)
                b = char(noise());
            bytes[0] = char(0xFF), bytes[1] = char(0xD8);
            const std::string path = sitting + "/IMG_" + std::to_string(1000 + k) + ".JPG";
            std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
            files.push_back(path);
            FSSpec file {};
            PathToFSSpec(path, &file);
            handler.AddFileToList(file);
        }
        FSSpec spooler {};
        PathToFSSpec(root.path + "/Spooler", &spooler);
        tPrintServerPrefs* prefs = getMyPrintServerPrefs();
        prefs->spoolerVRefNum = prefs->imagesVRefNum = prefs->jobsVRefNum = prefs->unknownJobsVRefNum = spooler.vRefNum;
        prefs->spoolerDirID = DirIDOf(root.path + "/Spooler");
        prefs->imagesDirID = DirIDOf(images);
        prefs->jobsDirID = DirIDOf(jobs);
        prefs->unknownJobsDirID = DirIDOf(unknown);
        prefs->autoLaunchSpoolerApp = 0;
        setMyPrinterType(9);
        getMyPreviewPrefs()->startupMode = 3; // the free drag-and-drop page

        // An 8 x 10 inch page of four boxes.
        CList_AC boxes;
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                boxes.InsertLast(TImageObject::New(CLongRect_AC(X2Fix(288 * column), X2Fix(360 * row),
                                                                X2Fix(288 * column + 280), X2Fix(360 * row + 350))));
        LayoutFileHeader header;
        header.version = 1101;
        header.widthInches = 8;
        header.heightInches = 10;
        header.pageWidth = 576;
        header.pageHeight = 720;
        header.resolution = 72;
        CBufferStream_AC stream;
        WriteLayoutFile(&stream, header, boxes);
        std::ofstream(templates + "/" + kTemplateName, std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.GetBuffer()), std::streamsize(stream.GetSize()));
        for (long n = 1; n <= boxes.GetSize(); ++n)
            delete static_cast<TLayoutObject*>(boxes.At(n));
        SInt16 vRefNum = 0;
        SInt32 dirID = 0;
        DirIDOfPath(templates, &vRefNum, &dirID);
        gTemplateFSSpec = FSSpec { vRefNum, dirID, { 0 } };

        CopyCanvasString(canvas.name, CStr255_AC("8x10"));
        canvas.templateInfo.templateMode1 = 1;
        canvas.templateInfo.dpi = 300;
        SetCurrentCanvas(&canvas);

        page = std::make_unique<TDropView>();
        page->DoPostCreate(nullptr);
        FSSpec templateFile { 0, 0, { 0 } };
        templateFile.name[0] = UInt8(std::strlen(kTemplateName));
        std::memcpy(templateFile.name + 1, kTemplateName, templateFile.name[0]);
        page->DrawViews(CRect_AC(0, 0, 576, 720), templateFile, false);
        int n = 0;
        for (TView* view : page->GetSubViews())
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && n < kImages)
                node->LoadImage(handler.GetFileList()->GetImage(++n), false);
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void BM_DropPageJob_Ours(benchmark::State& state)
{
    Setup& s = TheSetup();
    for (auto _ : state) {
        state.PauseTiming();
        bench::EmptyFolder(s.images);
        bench::EmptyFolder(s.jobs);
        state.ResumeTiming();
        if (!s.page->FillInImageFSSpec4BGPrinting(&s.canvas, nullptr, false)) {
            state.SkipWithError("the job was not written");
            return;
        }
    }
    if (std::distance(fs::directory_iterator(s.images), fs::directory_iterator()) != kImages)
        state.SkipWithError("the job did not copy the four originals");
    state.counters["MB/s"] = benchmark::Counter(double(kImages) * double(kImageBytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DropPageJob_CpSync(benchmark::State& state)
{
    Setup& s = TheSetup();
    bench::TimeCopyThenSync(state, s.files, s.peer);
    state.counters["MB/s"] = benchmark::Counter(double(kImages) * double(kImageBytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_DropPageJob_Ours)->Iterations(1)->Repetitions(7)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropPageJob_CpSync)->Iterations(1)->Repetitions(7)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    KeepLargeBlocksForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
    RegisterMacAppClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
