/*
 * Reads a layout file's objects into a view through a stream that lasts only as long as the call.
 */
#include "editor/LayoutFileOpening.h"

#include "foundation/FileDialogs.h"
#include "layout/TLayoutView.h"

#include "base/MacException_AC.h"

// The file member is declared before the stream, so it already exists when the stream is given its
// address.
LayoutFileForReading::LayoutFileForReading(OSType kind)
    : fFile(kind, kVorlCreator)
    , fStream(&fFile)
{
    fFile.SetUsesDataFork(true);
    fFile.SetUsesRsrcFork(false);
    fFile.SetPermissions(fsRdPerm, fsRdPerm);
}

LayoutFileForReading::~LayoutFileForReading()
{
    // Also runs after a failed Open or an earlier Close().
    fFile.CloseFile();
}

void LayoutFileForReading::Open(const FSSpec& file)
{
    if (OSErr err = fFile.Specify(file))
        Throw_AC(err);
    if (OSErr err = fFile.OpenFile())
        Throw_AC(err);
}

void ReadLayoutObjectsFromFile(TLayoutView* view, const FSSpec& file, OSType kind)
{
    LayoutFileForReading reading(kind);
    reading.Open(file);
    view->ReadObjects(reading.GetStream());
}
