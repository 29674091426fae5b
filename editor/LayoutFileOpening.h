#pragma once
// A layout file opened for reading: its data fork read-only, with a stream on
// it. The file is closed when the object goes, whatever happened meanwhile.

#include "base/MacTypes.h"
#include "files/CFileStream_AC.h"
#include "files/Files.h"
#include "files/TFile.h"

class TLayoutView;

class LayoutFileForReading {
public:
    // A file object of type `kind` and the application's creator.
    explicit LayoutFileForReading(OSType kind);
    ~LayoutFileForReading();
    LayoutFileForReading(const LayoutFileForReading&) = delete;
    LayoutFileForReading& operator=(const LayoutFileForReading&) = delete;

    // Points the file object at `file` and opens it; raises the File
    // Manager's error.
    void Open(const FSSpec& file);
    CStream_AC* GetStream() { return &fStream; }
    void Close() { fFile.CloseFile(); }

private:
    TFile fFile;
    CFileStream_AC fStream;
};

// Opens `file` read-only, reads its objects into `view` (ReadObjects) and
// closes it; the reader's and the File Manager's errors are raised.
void ReadLayoutObjectsFromFile(TLayoutView* view, const FSSpec& file, OSType kind);
