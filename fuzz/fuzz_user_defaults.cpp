// The user-defaults file as found at start-up: reading it, the values it
// gives, and a change written over it (never over a file that could not be
// read).
#include "FuzzSupport.h"

#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <filesystem>
#include <fstream>
#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::Home();
    UserDefaults::resetStandardUserDefaults();
    const std::string path = UserDefaults::standardUserDefaults().path();
    UserDefaults::resetStandardUserDefaults();
    vorlfuzz::WriteFile(path, data, size);

    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const PlistValue all = defaults.dictionaryRepresentation();
    for (const QString& key : all.keys())
        defaults.objectForKey(key);
    defaults.setObject(PlistValue("fuzz"), QStringLiteral("fuzz key"));
    const bool written = defaults.synchronize();
    if (!written) {
        // The file it could not read is kept as it was.
        std::ifstream in(path, std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (kept.size() != size || (size && std::memcmp(kept.data(), data, size) != 0))
            __builtin_trap();
    }
    if (auto suite = UserDefaults::openReadOnlySuite(UserDefaultsDomainName()))
        suite->dictionaryRepresentation();
    UserDefaults::resetStandardUserDefaults();
    vorlfuzz::RemoveFile(path);
    return 0;
}
