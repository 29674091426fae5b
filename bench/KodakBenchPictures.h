#pragma once
// The pictures of the Kodak benchmarks: the first DCR of
// ../shared/fixtures/dcr when there is one, otherwise a 24 MP Kodak DNG made
// by the tests' fixtures, and a 64 x 48 one whose development times the
// peer's start; and LibRaw's `dcraw_emu` timed on them with the start taken
// off.

#include "BenchPeers.h"
#include "support/ImageFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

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

// `dcraw_emu` with these options on the picture, less the same on the tiny one.
inline void TimeDcrawEmu(benchmark::State& state, const KodakPictures& pictures,
    std::initializer_list<const char*> options)
{
    auto command = [&options](const std::string& file) {
        std::vector<std::string> argv { "dcraw_emu" };
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(file);
        return argv;
    };
    TimePeerAgainstBaseline(state, command(pictures.picture), command(pictures.tiny));
}

} // namespace bench
