// Exported preference files and packages files chosen by the operator:
// every key copied into the user defaults, one key copied, and the packages
// import (a property list, or else a legacy resource file).
#include "FuzzSupport.h"

#include "app/LayerConnections.h"
#include "prefs/PreferenceExport.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"
#include "system/UserDefaults.h"

#include <QString>

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::EnsureQtApplication();
    static const std::string path = [] {
        ConnectLayers();
        RegisterAllPreferenceGroups();
        const std::string folder = vorlfuzz::Home() + "/export";
        std::filesystem::create_directories(folder);
        return folder + "/exported.plist";
    }();
    vorlfuzz::WriteFile(path, data, size);
    const QString file = QString::fromStdString(path);
    LoadFromNewPreferencesFile2(file, QStringLiteral("generalPrefs"), false);
    LoadFromNewPreferencesFile2(file, true);
    LoadFromPackagesPreferencesFile(file);

    // Start the next input from empty defaults.
    const std::string defaultsPath = UserDefaults::standardUserDefaults().path();
    UserDefaults::resetStandardUserDefaults();
    vorlfuzz::RemoveFile(defaultsPath);
    return 0;
}
