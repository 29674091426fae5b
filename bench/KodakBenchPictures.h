#pragma once
// The pictures of the Kodak benchmarks: the first DCR of
// ../shared/fixtures/dcr when there is one, otherwise a 24 MP Kodak DNG made
// by the tests' fixtures, and a 64 x 48 one whose copy times the start of
// `cp`; and LibRaw, the peer of our development, run in this process on the
// picture with the options dcraw_emu takes.

#include "BenchPeers.h"
#include "support/ImageFixtures.h"

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace bench {

struct KodakPictures {
    PeerFolder folder;
    std::string picture, tiny;

    explicit KodakPictures(const std::string& name)
        : folder(name)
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

// The dcraw_emu options of a LibRaw development. The result stays in memory
// (dcraw_make_mem_image) as ours does, so dcraw_emu's -T (write a TIFF) has
// no counterpart.
struct LibRawOptions {
    bool half = false;    // -h
    int bits = 8;         // -6: 16
    int outputColor = 1;  // -o
};

// Sets the options on `raw`.
inline void ApplyLibRawOptions(LibRaw& raw, const LibRawOptions& options)
{
    raw.imgdata.params.half_size = options.half ? 1 : 0;
    raw.imgdata.params.output_bps = options.bits;
    raw.imgdata.params.output_color = options.outputColor;
}

// Develops the unpacked picture of `raw` into an image in memory and
// releases it; false when LibRaw failed.
inline bool DevelopUnpacked(LibRaw& raw)
{
    if (raw.dcraw_process() != LIBRAW_SUCCESS)
        return false;
    int status = 0;
    libraw_processed_image_t* image = raw.dcraw_make_mem_image(&status);
    if (!image || status != LIBRAW_SUCCESS) {
        if (image)
            LibRaw::dcraw_clear_mem(image);
        return false;
    }
    benchmark::DoNotOptimize(image->data);
    LibRaw::dcraw_clear_mem(image);
    return true;
}

// `file` opened, unpacked and developed with the options by a new LibRaw, as
// dcraw_emu does with them; false when LibRaw failed.
inline bool DevelopWithLibRaw(const std::string& file, const LibRawOptions& options)
{
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    ApplyLibRawOptions(*raw, options);
    return raw->open_file(file.c_str()) == LIBRAW_SUCCESS && raw->unpack() == LIBRAW_SUCCESS
        && DevelopUnpacked(*raw);
}

// Each iteration develops the picture with LibRaw and these options.
inline void TimeLibRaw(benchmark::State& state, const KodakPictures& pictures, const LibRawOptions& options)
{
    for (auto _ : state)
        if (!DevelopWithLibRaw(pictures.picture, options)) {
            state.SkipWithError("LibRaw did not develop the picture");
            break;
        }
}

} // namespace bench
