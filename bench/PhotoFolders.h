#pragma once
// A benchmark's folder of photographs and the folder their copies go to,
// both made in a folder of the run's own, and the grainy JPEG written
// under every name of the photographs (the tests' image fixtures).

#include "BenchPeers.h"
#include "support/ImageFixtures.h"

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// A JPEG of `width` x `height` of `quality` with the grain `noise`.
inline imagefixtures::Bytes GrainyJPEG(int width, int height, int quality, int noise)
{
    imagefixtures::JPEGOptions options;
    options.quality = quality;
    options.noise = noise;
    return imagefixtures::MakeJPEG(width, height, options);
}

// The page peers' photographs: one JPEG of `width` x `height` (quality 90,
// grain 6) at each of `paths`, the fixtures' pattern with the k-th (from 1)
// bluer by k x `blueStep`.
// Made in a child, so that this process does not keep the encoder's memory.
inline void WritePatternPhotosInChild(const std::vector<std::string>& paths, int width, int height, int blueStep)
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const int k = int(i) + 1;
            imagefixtures::JPEGOptions options;
            options.quality = 90;
            options.noise = 6;
            options.pixel = [k, width, height, blueStep](int x, int y, unsigned char rgb[3]) {
                imagefixtures::PatternRGB(x, y, width, height, rgb);
                rgb[2] = (unsigned char)(rgb[2] + blueStep * k);
            };
            imagefixtures::WriteFile(paths[i], imagefixtures::MakeJPEG(width, height, options));
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

struct PhotoFolders {
    PeerFolder root;
    std::string photos;
    std::string copies;
    // The photographs' names, in the order they were written.
    std::vector<std::string> names;

    PhotoFolders(const std::string& benchName, const std::string& photosName, const std::string& copiesName)
        : root(benchName)
        , photos(root.path + "/" + photosName)
        , copies(root.path + "/" + copiesName)
    {
        std::filesystem::create_directories(photos);
        std::filesystem::create_directories(copies);
    }

    // Writes `photo` into the photographs' folder as `name`.
    void AddPhoto(const std::string& name, const imagefixtures::Bytes& photo)
    {
        names.push_back(name);
        imagefixtures::WriteFile(photos + "/" + name, photo);
    }
};

} // namespace bench
