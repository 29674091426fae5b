// Writes the starter templates that ship in resources/ ("Starter Templates",
// and the chroma-key one in "Starter ChromaKey Templates")
// from the factory canvases' template links. Run it (scripts/update-starter-
// templates.sh) after a factory canvas list or the layout file format
// changes, and commit the result; the print tests only compare the shipped
// templates with what the writer gives.

#include "app/LayerConnections.h"
#include "layout/StarterTemplates.h"
#include "system/Log.h"

#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        NSLog("usage: %s <resources folder>", argv[0]);
        return 2;
    }
    ConnectLayers();
    const std::string folder = std::string(argv[1]) + "/" + kStarterTemplatesFolderName;
    const int written = WriteStarterTemplates(folder);
    if (written < 0) {
        NSLog("%s not written", folder.c_str());
        return 1;
    }
    NSLog("written: %d starter templates into %s", written, folder.c_str());
    const std::string chromaKey = std::string(argv[1]) + "/" + kStarterChromaKeyTemplatesFolderName;
    if (!WriteStarterChromaKeyTemplates(chromaKey)) {
        NSLog("%s not written", chromaKey.c_str());
        return 1;
    }
    NSLog("written: the starter chroma-key template into %s", chromaKey.c_str());
    return 0;
}
