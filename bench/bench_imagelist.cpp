// Filling a sitting's image list from a folder of camera JPEGs (about 1 MB,
// with an EXIF orientation) with the factory preferences, against Exiv2 in
// this process listing the same folder and reading each file's metadata for
// Exif.Image.Orientation (setting each image up reads of its file the
// orientation and Photo Mechanic's tag, which lives in the XMP packet that
// Exiv2 reads with the Exif):
//  - BM_ReadFolder: PutFilesInList of 100 and 1,000 files into an empty list;
//  - BM_AddToList: 100 more files added to a list already holding 100 or
//    1,000 images (a duplicate test that walks the list shows here), against
//    Exiv2 over the folder of the 100 files;
//  - BM_UnchangedPoll: the poll of an unchanged, listed folder; its counters
//    tell what one poll asks of the file system.
#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "foundation/ValidImageFileNames.h"
#include "support/ImageFixtures.h"

#include "files/Catalog.h"
#include "files/DirectoryIDs.h"
#include "files/TFile.h"

#include "BenchPeers.h"

#include <benchmark/benchmark.h>

// Exiv2 0.27 declares its pointers as std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

namespace {

class ImageFilesHandler : public TVORLFileHandler {
public:
    bool IsValidFile(TFile* file) override { return file && isValidFileForHere(file->GetName()); }
};

bench::PeerFolder& Root()
{
    static bench::PeerFolder root("vorl-bench-imagelist");
    return root;
}

// A folder of `count` JPEGs named IMG_<first + i>.JPG, made once.
std::string FolderOf(const std::string& name, long count, long first)
{
    static std::map<std::string, std::string> made;
    if (auto it = made.find(name); it != made.end())
        return it->second;
    static const imagefixtures::Bytes jpeg = [] {
        imagefixtures::JPEGOptions options;
        options.quality = 92;
        options.noise = 12;
        return imagefixtures::WithExif(imagefixtures::MakeJPEG(1200, 900, options), { 6, {}, {} });
    }();
    const std::string folder = Root().path + "/" + name;
    std::filesystem::create_directories(folder);
    for (long i = 0; i < count; ++i)
        imagefixtures::WriteFile(folder + "/IMG_" + std::to_string(first + i) + ".JPG", jpeg);
    // Earlier captures: not being written, and a folder date in the past.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const timespec past[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    ::utimensat(AT_FDCWD, folder.c_str(), past, 0);
    made[name] = folder;
    return folder;
}

void FactoryPreferences()
{
    setMyInputPrefToFactoryDefaults(getMyInputPrefs());
    setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
}

bool FolderID(const std::string& folder, SInt16& vRefNum, SInt32& dirID)
{
    return DirIDOfPath(folder, &vRefNum, &dirID) == noErr;
}

void BM_ReadFolder_Ours(benchmark::State& state)
{
    FactoryPreferences();
    const long count = state.range(0);
    const std::string folder = FolderOf("read" + std::to_string(count), count, 100000);
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (!FolderID(folder, vRefNum, dirID)) {
        state.SkipWithError("no folder id");
        return;
    }
    ImageFilesHandler handler;
    setCurrentInputHandler(&handler);
    for (auto _ : state) {
        state.PauseTiming();
        handler.ClearFileList();
        state.ResumeTiming();
        benchmark::DoNotOptimize(handler.PutFilesInList(vRefNum, dirID, false));
    }
    if (handler.GetNumberOfFiles() != count)
        state.SkipWithError("not every image was listed");
    handler.ClearFileList();
    setCurrentInputHandler(nullptr);
    state.SetItemsProcessed(state.iterations() * count);
}

// Each round: the folder listed and every file's Exif.Image.Orientation read
// through Exiv2 (the file opened, its Exif, IPTC and XMP read, the key looked
// up). All `count` files are to give orientation 6.
void ExifOrientationOf(benchmark::State& state, const std::string& folder, long count)
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
    const Exiv2::ExifKey key("Exif.Image.Orientation");
    for (auto _ : state) {
        long turned = 0;
        try {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                const auto image = Exiv2::ImageFactory::open(entry.path().string());
                image->readMetadata();
                const Exiv2::ExifData& exif = image->exifData();
                const auto orientation = exif.findKey(key);
                if (orientation != exif.end() && orientation->toLong() == 6)
                    ++turned;
            }
        } catch (const Exiv2::AnyError& error) {
            state.SkipWithError((std::string("Exiv2: ") + error.what()).c_str());
            return;
        }
        if (turned != count) {
            state.SkipWithError("Exiv2 did not read every orientation");
            return;
        }
    }
    state.SetLabel("Exiv2 API, Exif.Image.Orientation");
}

void BM_ReadFolder_Exiv2(benchmark::State& state)
{
    const long count = state.range(0);
    ExifOrientationOf(state, FolderOf("read" + std::to_string(count), count, 100000), count);
    state.SetItemsProcessed(state.iterations() * count);
}

// 100 new files added one by one to a list that already holds range(0) images.
void BM_AddToList_Ours(benchmark::State& state)
{
    FactoryPreferences();
    const long listed = state.range(0);
    const std::string held = FolderOf("read" + std::to_string(listed), listed, 100000);
    const std::string added = FolderOf("added", 100, 900000);
    SInt16 heldVRef = 0, addedVRef = 0;
    SInt32 heldDir = 0, addedDir = 0;
    if (!FolderID(held, heldVRef, heldDir) || !FolderID(added, addedVRef, addedDir)) {
        state.SkipWithError("no folder id");
        return;
    }
    ImageFilesHandler handler;
    setCurrentInputHandler(&handler);
    handler.PutFilesInList(heldVRef, heldDir, false);
    for (auto _ : state) {
        handler.PutFilesInList(addedVRef, addedDir, false);
        state.PauseTiming();
        // Back to the images of the first folder.
        TImageFileList* list = handler.GetFileList();
        while (list->GetSize() > listed) {
            delete list->GetImage(list->GetSize());
            list->AtDelete(list->GetSize());
        }
        state.ResumeTiming();
    }
    handler.ClearFileList();
    setCurrentInputHandler(nullptr);
    state.SetItemsProcessed(state.iterations() * 100);
}

void BM_AddToList_Exiv2(benchmark::State& state)
{
    ExifOrientationOf(state, FolderOf("added", 100, 900000), 100);
    state.SetItemsProcessed(state.iterations() * 100);
}

void BM_UnchangedPoll_Ours(benchmark::State& state)
{
    FactoryPreferences();
    const long count = state.range(0);
    const std::string folder = FolderOf("read" + std::to_string(count), count, 100000);
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (!FolderID(folder, vRefNum, dirID)) {
        state.SkipWithError("no folder id");
        return;
    }
    ImageFilesHandler handler;
    setCurrentInputHandler(&handler);
    handler.PutFilesInList4Check(vRefNum, dirID, true); // lists them and stores the date
    const CatalogCounters before = CatalogCountersNow();
    for (auto _ : state)
        benchmark::DoNotOptimize(handler.PutFilesInList4Check(vRefNum, dirID, true));
    const CatalogCounters after = CatalogCountersNow();
    const double polls = static_cast<double>(state.iterations());
    state.counters["folder_stats_per_walk"] = static_cast<double>(after.folderStats - before.folderStats) / polls;
    state.counters["item_calls_per_walk"]
        = static_cast<double>(after.itemStats - before.itemStats + after.sidecarReads - before.sidecarReads) / polls;
    handler.ClearFileList();
    setCurrentInputHandler(nullptr);
}

} // namespace

BENCHMARK(BM_ReadFolder_Ours)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadFolder_Exiv2)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddToList_Ours)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddToList_Exiv2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnchangedPoll_Ours)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
