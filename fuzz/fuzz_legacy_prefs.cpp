// The legacy resource preference file: a fuzzed resource fork (in the
// sidecar of an empty file) opened as the current resource file, its version
// checked and every record read; then the same file through the package
// import.
#include "FuzzSupport.h"

#include "files/AppleDouble.h"
#include "files/FileForks.h"
#include "files/Resources.h"
#include "files/Sidecar.h"
#include "app/LayerConnections.h"
#include "prefs/LegacyPreferences.h"
#include "prefs/PreferenceGroups.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::EnsureQtApplication();
    static const std::string path = [] {
        ConnectLayers();
        RegisterAllPreferenceGroups();
        const std::string folder = vorlfuzz::Home() + "/legacy";
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/VORL-X v13 Prefs";
        vorlfuzz::WriteFile(file, nullptr, 0);
        return file;
    }();
    AppleDouble sidecar;
    sidecar.SetEntry(AppleDouble::kResourceForkID, std::vector<unsigned char>(data, data + size));
    if (WriteAppleDoubleFile(SidecarPathFor(path), sidecar) != noErr)
        return 0;

    const SInt16 ref = OpenResFileAtPath(path, fsRdPerm);
    if (ref != kResFileNotOpened) {
        tPrefStruct version;
        if (checkForValidVersionNumber(&version, false)) {
            TVorl1000Preferences prefs;
            prefs.ReadPrefs();
        }
        CloseResFile(ref);
    }
    copyPackageResourceFromPath(path);
    return 0;
}
