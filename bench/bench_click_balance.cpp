// The click-balance preview of a Kodak raw picture: the 3-series handler
// keeps a 24 MP Kodak DNG made by the tests' fixtures (or the first DCR of
// ../shared/fixtures/dcr when there is one) open, and each round changes the
// white balance (the illuminant) and develops it again at resolution 2
// (GetMyImage: development, the look's colour transform, the offscreen
// world); against LibRaw's own `dcraw_emu -h -T -o 1` on the same file (its
// start measured on a 64 x 48 picture and subtracted).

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
    bench::PeerFolder folder { "bench_click_balance" };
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

void BM_ClickBalance_Ours(benchmark::State& state)
{
    const Files& files = TheFiles();
    FSSpec fileSpec {};
    if (PathToFSSpec(files.picture, &fileSpec) != noErr) {
        state.SkipWithError("the picture has no FSSpec");
        return;
    }
    TKodakPro3SLRCameraHandler handler;
    GWorldPtr first = handler.OpenKodak760Image(&fileSpec, 2);
    if (!first) {
        state.SkipWithError("the picture did not develop");
        return;
    }
    DisposeGWorld(first);
    short illuminant = 0;
    for (auto _ : state) {
        illuminant = short((illuminant + 1) % 4);
        handler.SetIlluminant(illuminant);
        GWorldPtr preview = handler.GetMyImage();
        if (!preview) {
            state.SkipWithError("the picture did not develop again");
            break;
        }
        DisposeGWorld(preview);
    }
    handler.Cleanup();
}

void BM_ClickBalance_DcrawEmu(benchmark::State& state)
{
    const Files& files = TheFiles();
    auto command = [](const std::string& file) {
        return std::vector<std::string> { "dcraw_emu", "-h", "-T", "-o", "1", file };
    };
    bench::TimePeerAgainstBaseline(state, command(files.picture), command(files.tiny));
}

} // namespace

BENCHMARK(BM_ClickBalance_Ours)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickBalance_DcrawEmu)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
