// The sitting's preview of a Kodak raw picture: the 3-series handler opens a
// 24 MP Kodak DNG made by the tests' fixtures (or the first DCR of
// ../shared/fixtures/dcr when there is one), develops it at half size,
// matches it from its look's profile to the output profile and makes the
// offscreen world, each time; against LibRaw's own `dcraw_emu -h -T -o 1`
// on the same file (its start measured on a 64 x 48 picture and subtracted).

#include "OffscreenBenchMain.h"

#include "capture/kodak/TBaseKodakProCameraHandler.h"

#include "files/Files.h"
#include "graphics/QDOffscreen.h"

#include "BenchPeers.h"
#include "support/ImageFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Files {
    bench::PeerFolder folder { "bench_kodak_preview" };
    std::string picture, tiny;

    Files()
    {
        // The library writes its profiles into the data folder: keep them here.
        setenv("XDG_DATA_HOME", (folder.path + "/data").c_str(), 1);
        imagefixtures::DNGOptions options;
        options.make = "Kodak";
        options.model = "DCS Pro 14nx";
        picture = folder.path + "/picture.dcr";
        std::error_code ec;
        for (const auto& entry :
            std::filesystem::directory_iterator(std::filesystem::path(VORL_SHARED_FIXTURES_DIR) / "dcr", ec))
            if (entry.path().extension() == ".dcr" || entry.path().extension() == ".DCR") {
                std::filesystem::copy_file(entry.path(), picture, ec);
                break;
            }
        if (!std::filesystem::exists(picture))
            imagefixtures::WriteFile(picture, imagefixtures::MakeDNG(6000, 4000, folder.path + "/scratch", options));
        tiny = folder.path + "/tiny.dcr";
        imagefixtures::WriteFile(tiny, imagefixtures::MakeDNG(64, 48, folder.path + "/scratch", options));
    }
};

const Files& TheFiles()
{
    static Files files;
    return files;
}

void BM_KodakPreview_Ours(benchmark::State& state)
{
    const Files& files = TheFiles();
    FSSpec fileSpec {};
    if (PathToFSSpec(files.picture, &fileSpec) != noErr) {
        state.SkipWithError("the picture has no FSSpec");
        return;
    }
    TKodakPro3SLRCameraHandler handler;
    for (auto _ : state) {
        bool unused = false;
        GWorldPtr preview = handler.GetImage(&fileSpec, 1, unused);
        if (!preview) {
            state.SkipWithError("the picture did not develop");
            break;
        }
        DisposeGWorld(preview);
    }
}

void BM_KodakPreview_DcrawEmu(benchmark::State& state)
{
    const Files& files = TheFiles();
    auto command = [](const std::string& file) {
        return std::vector<std::string> { "dcraw_emu", "-h", "-T", "-o", "1", file };
    };
    bench::TimePeerAgainstBaseline(state, command(files.picture), command(files.tiny));
}

} // namespace

BENCHMARK(BM_KodakPreview_Ours)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KodakPreview_DcrawEmu)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
