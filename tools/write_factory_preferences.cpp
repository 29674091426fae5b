// Writes the factory preference list that ships in resources/ from the
// groups the application registers. Run it (scripts/update-factory-
// preferences.sh) after a group is registered or its factory values change,
// and commit the result; the prefs tests only compare the shipped list with
// what the groups give.

#include "app/LayerConnections.h"
#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceFiles.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        NSLog("usage: %s <resources folder>", argv[0]);
        return 2;
    }
    ConnectLayers();
    // Factory values may come from the resources themselves.
    SetBundleResourcesPath(argv[1]);
    const std::string path = std::string(argv[1]) + "/" + kFactoryPreferencesFileName;
    QString error;
    if (!CopyFactoryPreferencesDictionary().WriteFile(path, 0644, &error)) {
        NSLog("%s not written: %s", path.c_str(), qUtf8Printable(error));
        return 1;
    }
    NSLog("written: %s", path.c_str());
    return 0;
}
