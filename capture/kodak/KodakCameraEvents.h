#pragma once
// The process-wide flags of the Kodak camera event callback. The library may
// call the callback on a thread of its own while the capture handler's idle
// poll reads and clears them, so each is atomic.

#include <atomic>

extern std::atomic<bool> gKPDCFolderContent;    // a folder-content event was seen
extern std::atomic<bool> gKPDCAddFile;          // a file-added event was seen
extern std::atomic<bool> gKPDCDeleteFile;       // a file-deleted event was seen
extern std::atomic<bool> gFolderContentChanged; // a picture was added: the poll copies it
// Pictures the body took that are not Kodak raw pictures (".dcr"): the poll
// tells the operator, who has the body record raw pictures.
extern std::atomic<int> gKPDCNotRawFiles;
