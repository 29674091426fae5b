// The copy of the flash folder onto a card (the copy FinishWriteFlashCard2
// makes before it unmounts the card: copyAllItemsInSrcDirectoryToDestination
// onto the volume's top level, every copy flushed and compared with its
// source before the card counts as written), here onto a folder standing as
// the card, for a flash folder of 200 generated 2 MB JPEG files, against
// `cp -r` of the same folder followed by `sync` of the card's folder and
// files (what a card needs before it may be taken out). Both in the same
// run; scripts/bench.sh prints the ratio.

#include "print/FlashOutput.h"
#include "print/handlers/TFloppyPrintHandler.h"

#include "BenchPeers.h"

#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"

#include "files/Files.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 200;
constexpr std::size_t kFileBytes = 2 * 1024 * 1024;

// JPEG-framed files of photograph-like (incompressible) bytes.
void WriteFiles(const std::string& folder)
{
    std::minstd_rand noise(7);
    std::vector<char> bytes(kFileBytes);
    for (int k = 1; k <= kFiles; ++k) {
        for (char& b : bytes)
            b = char(noise());
        bytes[0] = char(0xFF), bytes[1] = char(0xD8), bytes[2] = char(0xFF), bytes[3] = char(0xE0);
        bytes[kFileBytes - 2] = char(0xFF), bytes[kFileBytes - 1] = char(0xD9);
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%04d.jpg", k);
        std::ofstream(folder + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
}

FSSpec FolderForm(const std::string& path)
{
    FSSpec item {};
    PathToFSSpec(path, &item);
    return FSSpec { item.vRefNum, SInt32(GetFolderDirID(item)), {} };
}

struct Setup {
    bench::PeerFolder folder { "bench_flash_output" };
    std::string staging, card;

    Setup()
    {
        const std::string misc = folder.path + "/misc";
        fs::create_directories(misc);
        gMiscellaneousFolder = FolderForm(misc);
        FSSpec flash {};
        getFlashStagingFolder(flash);
        staging = misc + "/Flash Card Folder \xC6\x92";
        WriteFiles(staging);
        card = folder.path + "/CARD";
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void BM_FlashFolderToCard_Ours(benchmark::State& state)
{
    Setup& s = TheSetup();
    for (auto _ : state) {
        fs::remove_all(s.card);
        fs::create_directories(s.card);
        const FSSpec source = FolderForm(s.staging);
        const FSSpec card = FolderForm(s.card);
        const auto start = std::chrono::steady_clock::now();
        const OSErr result = copyAllItemsInSrcDirectoryToDestination(source, card);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result != noErr) {
            state.SkipWithError("the flash folder could not be copied");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_FlashFolderToCard_CpRSync(benchmark::State& state)
{
    Setup& s = TheSetup();
    for (auto _ : state) {
        fs::remove_all(s.card);
        std::vector<std::string> sync { "sync", s.card };
        for (const fs::directory_entry& file : fs::directory_iterator(s.staging))
            sync.push_back(s.card + "/" + file.path().filename().string());
        const double copy = bench::RunTimed({ "cp", "-r", s.staging, s.card });
        const double flush = copy < 0 ? -1 : bench::RunTimed(sync);
        if (copy < 0 || flush < 0) {
            state.SkipWithError("cp or sync failed");
            return;
        }
        state.SetIterationTime(copy + flush);
    }
}

} // namespace

BENCHMARK(BM_FlashFolderToCard_Ours)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlashFolderToCard_CpRSync)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
