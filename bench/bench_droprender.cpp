// The drag-and-drop page rendered for print: an 8 x 10 inch page at 300 dpi
// (2400 x 3000) of four 4 x 5 inch nodes, each showing its own 24-megapixel
// JPEG (6000 x 4000, quality 90, made here), the canvas mirroring, greying
// and sepia-toning the page. Ours: `TDropView::Draw4Printing`, cold (the
// current-image cache empty before every page). The peer in the same run:
// ImageMagick `convert` decoding the four files at full size, fill-cropping
// and resizing each to its box, compositing them on a white page, then
// `-flop`, `-colorspace Gray` and `-sepia-tone 80%`, output to null:, its
// process start (the same tool on a 16 x 16 JPEG) subtracted. Peak resident
// memory: ours in a forked child that renders one cold page, the peer
// through wait4; counters "peak_MB".

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"

#include "app/ViewClassRegistration.h"
#include "capture/TCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/Offscreen.h"
#include "imaging/ResizePrefs.h"
#include "imaging/WorkerPool.h"
#include "layout/LayoutFile.h"
#include "layout/TImageObject.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"

#include "BenchPeers.h"
#include "support/ImageFixtures.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "base/MacMemory.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "system/Bundle.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kImages = 4;
constexpr short kDPI = 300;
constexpr int kPageWidth = 2400, kPageHeight = 3000;
constexpr int kBoxWidth = 1200, kBoxHeight = 1500; // 4 x 5 inches at 300 dpi
const char* const kTemplateName = "FourNodes";

struct Files {
    std::string folder;
    std::vector<std::string> photos;
    std::string tiny;
    FSSpec templatesFolder {};
};

Files gFiles;
bench::PeerFolder* gFolder = nullptr;
std::map<std::string, double> gPeakMB;

void MakeFiles()
{
    gFolder = new bench::PeerFolder("bench_droprender");
    gFiles.folder = gFolder->path;
    for (int k = 1; k <= kImages; ++k)
        gFiles.photos.push_back(gFiles.folder + "/IMG_" + std::to_string(2000 + k) + ".JPG");
    gFiles.tiny = gFiles.folder + "/tiny.jpg";
    // Made in a child, so that this process does not keep the encoder's memory.
    const pid_t pid = fork();
    if (pid == 0) {
        for (int k = 1; k <= kImages; ++k) {
            imagefixtures::JPEGOptions options;
            options.quality = 90;
            options.noise = 6;
            options.pixel = [k](int x, int y, unsigned char rgb[3]) {
                imagefixtures::PatternRGB(x, y, 6000, 4000, rgb);
                rgb[2] = (unsigned char)(rgb[2] + 40 * k);
            };
            imagefixtures::WriteFile(gFiles.photos[std::size_t(k - 1)], imagefixtures::MakeJPEG(6000, 4000, options));
        }
        imagefixtures::WriteFile(gFiles.tiny, imagefixtures::MakeJPEG(16, 16));
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);

    const std::string templates = gFiles.folder + "/Templates";
    std::filesystem::create_directories(templates);
    CList_AC boxes;
    for (int i = 0; i < kImages; ++i) {
        const int left = (i % 2) * 4 * 72, top = (i / 2) * 5 * 72;
        boxes.InsertLast(TImageObject::New(
            CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(left + 4 * 72), X2Fix(top + 5 * 72))));
    }
    LayoutFileHeader header;
    header.version = 1101;
    header.widthInches = 8;
    header.heightInches = 10;
    header.pageWidth = 8 * 72;
    header.pageHeight = 10 * 72;
    header.resolution = 72;
    CBufferStream_AC stream;
    WriteLayoutFile(&stream, header, boxes);
    imagefixtures::WriteFile(templates + "/" + kTemplateName,
                             imagefixtures::Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()));
    for (long n = 1; n <= boxes.GetSize(); ++n)
        delete static_cast<TLayoutObject*>(boxes.At(n));
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(templates, &vRefNum, &dirID);
    gFiles.templatesFolder = FSSpec { vRefNum, dirID, { 0 } };
}

class Handler : public TAllFilesHandler, public TCameraHandler {
};

// The sitting of the four photographs and the page of four nodes showing
// them; a mirrored grey sepia canvas at 300 dpi.
struct Station {
    Handler handler;
    tNewCanvasSizesVersion14 canvas {};
    std::unique_ptr<TDropView> page;

    Station()
    {
        getMyInputPrefs()->rotation = 3;
        getMyInputPrefs()->useThumbNails = 0;
        tPreviewPrefStruct* prefs = getMyPreviewPrefs();
        prefs->croppingMode = 1;
        prefs->cropWhere = 1;
        prefs->finalCropWhere = 1;
        prefs->matchOrientation = 0;
        getMyResizePrefs()->resizeType4UpSizing = 2;
        gTemplateFSSpec = gFiles.templatesFolder;
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        for (const std::string& path : gFiles.photos) {
            auto* file = new TFile();
            FSSpec fileSpec {};
            PathToFSSpec(path, &fileSpec);
            file->Specify(fileSpec);
            handler.AddToList(file);
        }
        canvas.templateInfo.templateMode1 = 3;
        canvas.templateInfo.dpi = kDPI;
        canvas.isMirror = 1;
        canvas.isColorPrint = 0;
        canvas.canvasType = 99;
        SetCurrentCanvas(&canvas);
        page = std::make_unique<TDropView>();
        page->DoPostCreate(nullptr);
        FSSpec templateFile { 0, 0, { 0 } };
        templateFile.name[0] = UInt8(std::strlen(kTemplateName));
        std::memcpy(templateFile.name + 1, kTemplateName, templateFile.name[0]);
        page->DrawViews(CRect_AC(0, 0, 576, 720), templateFile, false);
        page->LoadPage(1);
    }
    ~Station()
    {
        page.reset();
        DisposeCurrentImageGWorldPtr();
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        SetCurrentCanvas(nullptr);
    }
    bool Filled() const
    {
        int filled = 0;
        for (TView* view : page->GetSubViews())
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && node->GetImage())
                ++filled;
        return filled == kImages;
    }
    // One cold page; false when none was made.
    bool Page()
    {
        DisposeCurrentImageGWorldPtr();
        GWorldPtr rendered = page->Draw4Printing(false, false);
        myDisposeGWorld(rendered, false);
        return rendered != nullptr;
    }
};

std::vector<std::string> ConvertCommand()
{
    std::vector<std::string> argv { "convert", "-respect-parentheses", "-size",
                                    std::to_string(kPageWidth) + "x" + std::to_string(kPageHeight), "xc:white" };
    for (int i = 0; i < kImages; ++i) {
        const std::string size = std::to_string(kBoxWidth) + "x" + std::to_string(kBoxHeight);
        argv.insert(argv.end(), { "(", gFiles.photos[std::size_t(i)], "-resize", size + "^", "-gravity", "center",
                                  "-extent", size, ")", "-gravity", "northwest", "-geometry",
                                  "+" + std::to_string((i % 2) * kBoxWidth) + "+" + std::to_string((i / 2) * kBoxHeight),
                                  "-composite" });
    }
    argv.insert(argv.end(), { "-flop", "-colorspace", "Gray", "-sepia-tone", "80%", "null:" });
    return argv;
}

// Wall seconds of the command (negative when it failed) and its peak
// resident set in megabytes.
double RunOnce(const std::vector<std::string>& argv, double* peakMB)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    if (peakMB)
        *peakMB = usage.ru_maxrss / 1024.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DropRender_Ours(benchmark::State& state)
{
    Station station;
    if (!station.Filled()) {
        state.SkipWithError("the page was not filled");
        return;
    }
    // One page first: the process's one-time start-up stays out of the figure.
    if (!station.Page()) {
        state.SkipWithError("no page");
        return;
    }
    for (auto _ : state)
        if (!station.Page()) {
            state.SkipWithError("no page");
            return;
        }
    state.SetLabel("cold");
    state.counters["peak_MB"] = gPeakMB["ours"];
}

void BM_DropRender_Convert(benchmark::State& state)
{
    double peak = 0;
    for (auto _ : state) {
        const double base = RunOnce({ "convert", gFiles.tiny, "null:" }, nullptr);
        const double total = RunOnce(ConvertCommand(), &peak);
        if (base < 0 || total < 0) {
            state.SkipWithError("convert failed or is not installed");
            return;
        }
        state.SetIterationTime(std::max(total - base, 1e-6));
    }
    state.counters["peak_MB"] = peak;
}

// Our peak: a child renders one cold page and exits.
void MeasureOurPeak(char** argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
        RegisterMacAppClasses();
        MPJobs_Init();
        bool made = false;
        {
            Station station;
            made = station.Filled() && station.Page();
        }
        _exit(made ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    gPeakMB["ours"] = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss / 1024.0 : -1;
}

} // namespace

BENCHMARK(BM_DropRender_Ours)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropRender_Convert)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MakeFiles();
    KeepLargeBlocksForReuse();
    MeasureOurPeak(argv);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
    RegisterMacAppClasses(); // the progress window of filling the page
    MPJobs_Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gFolder;
    return 0;
}
