// The folder-id registry file as another process left it: loaded, its ids
// looked up (stale ones answer at once, within the walk's bound), a new
// folder registered (the registry rewritten), and a volume number asked for.
// "@VOL@" in the input stands for the key of the volume the temporary home
// is on, so that records can name folders that exist.
#include "FuzzSupport.h"

#include "files/DirectoryIDs.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string gVolumeKey;

// The key the registry gives the home's volume (from a registry written
// from scratch).
std::string HomeVolumeKey()
{
    ForgetLoadedIdentityRegistryForTesting();
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(vorlfuzz::Home(), &vRefNum, &dirID);
    std::ifstream in(IdentityRegistryPath());
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("V ", 0) == 0) {
            std::istringstream f(line);
            std::string kind, number, key;
            f >> kind >> number >> key;
            return key;
        }
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string registryFolder = [] {
        vorlfuzz::Home();
        std::filesystem::create_directories(vorlfuzz::Home() + "/ids/a/b");
        gVolumeKey = HomeVolumeKey();
        return std::filesystem::path(IdentityRegistryPath()).parent_path().string();
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = text.find("@VOL@"); at != std::string::npos; at = text.find("@VOL@", at + gVolumeKey.size()))
        text.replace(at, 5, gVolumeKey);
    std::filesystem::create_directories(registryFolder);
    vorlfuzz::WriteFile(IdentityRegistryPath(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ForgetLoadedIdentityRegistryForTesting();

    // The ids of the "D" records (at most a few).
    std::istringstream in(text);
    std::string line;
    int looked = 0;
    while (std::getline(in, line) && looked < 8) {
        std::istringstream f(line);
        std::string kind;
        long v = 0, id = 0;
        if (f >> kind >> v >> id && kind == "D") {
            std::string path;
            PathOfDirID(SInt16(v), SInt32(id), path);
            ++looked;
        }
    }
    std::string path;
    PathOfDirID(-101, 2, path);
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(vorlfuzz::Home() + "/ids/a/b", &vRefNum, &dirID);
    PersistentVRefNumForKey("fuzz volume");

    std::error_code ignored;
    std::filesystem::remove_all(registryFolder, ignored);
    return 0;
}
