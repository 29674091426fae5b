#pragma once
// What the image-file handler asks of a Kodak professional raw library (3-series
// SLR, digital back or 4-series SLR): the ".dcr" name test, developing a raw
// file into an offscreen world, whether the library reads a file, and the
// click-balance window. The readers themselves live with the Kodak camera
// handlers of the capture library; the application registers how they are
// made (SetKodakRawReaderMaker). Main thread only.

#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

#include <functional>
#include <memory>

// The load error of a library that is not installed.
inline constexpr OSErr kKodakLibraryNotFound = -2804;

class TKodakRawReader {
public:
    // `libraryName` names the library in the messages ("KodakDCSPro3SLRCarbonLib").
    explicit TKodakRawReader(const char* libraryName) : fLibraryName(libraryName) { }
    virtual ~TKodakRawReader() = default;
    TKodakRawReader(const TKodakRawReader&) = delete;
    TKodakRawReader& operator=(const TKodakRawReader&) = delete;

    // True when the name is at least 5 characters long and ends in ".dcr",
    // ignoring case: a name that is only the extension is not a raw file.
    static bool IsValidFile(const FSSpec& file);
    // The file developed at `resolution` (0 full size, 1 preview, 2 the
    // click-balance size) as a new world owned by the caller, or null. The
    // flag is not used.
    virtual GWorldPtr GetImage(FSSpec* file, unsigned short resolution, bool& flag) = 0;
    // Stored for the image-file handler; the development does not read it.
    virtual void SetRotation(float degrees) = 0;
    // 0 when this library can open the file as a raw image, otherwise the
    // first error (permErr, -54, for a write-protected file; the load error
    // when the library is missing).
    virtual OSErr CanHandleFile(const FSSpec& file) = 0;
    // The click-balance window for the file; its dismissing command as a
    // four-character code.
    virtual long DoNewClickBalance(const FSSpec& file) = 0;

    const char* GetLibraryName() const { return fLibraryName; }

private:
    const char* fLibraryName;
};

// Makes reader `n` (0 the 3-series SLR, 1 the digital back, 2 the 4-series
// SLR); null when none is registered or for another number.
using KodakRawReaderMaker = std::function<std::unique_ptr<TKodakRawReader>(int n)>;
void SetKodakRawReaderMaker(KodakRawReaderMaker maker);
std::unique_ptr<TKodakRawReader> MakeKodakRawReader(int n);
