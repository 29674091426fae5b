#pragma once
// One Kodak professional raw library (3-series SLR, digital back or 4-series
// SLR) as the image-file handler uses it: the ".dcr" name test, developing a
// raw file into an offscreen world, whether the library reads a file, and
// the click-balance window. The libraries are loaded by name at run time;
// where they are not installed (every Linux station until a port of them
// exists) a handler answers as one whose library could not be found: no
// image, and CanHandleFile answers the load error. Main thread only.

#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

// The load error of a library that is not installed.
inline constexpr OSErr kKodakLibraryNotFound = -2804;

class TBaseKodakProCameraHandler {
public:
    // `libraryName` names the library in the messages ("KodakDCSPro3SLRCarbonLib").
    explicit TBaseKodakProCameraHandler(const char* libraryName);
    virtual ~TBaseKodakProCameraHandler();
    TBaseKodakProCameraHandler(const TBaseKodakProCameraHandler&) = delete;
    TBaseKodakProCameraHandler& operator=(const TBaseKodakProCameraHandler&) = delete;

    // True when the name is longer than 3 characters and ends in ".dcr",
    // ignoring case.
    bool IsValidFile(const FSSpec& file) const;
    // The file developed at `resolution` (0 full size, 1 preview, 2 the
    // click-balance size) as a new world owned by the caller, or null. The
    // flag is not used.
    virtual GWorldPtr GetImage(FSSpec* file, unsigned short resolution, bool& flag);
    // Stored for the image-file handler; the development does not read it.
    virtual void SetRotation(float degrees) { fRotation = degrees; }
    float GetRotation() const { return fRotation; }
    // 0 when this library can open the file as a raw image, otherwise the
    // first error (permErr, -54, for a write-protected file; the load error
    // when the library is missing).
    virtual OSErr CanHandleFile(const FSSpec& file);
    // The click-balance window for the file; its dismissing command as a
    // four-character code ('unkn' when no window could be shown).
    virtual long DoNewClickBalance(const FSSpec& file);

    const char* GetLibraryName() const { return fLibraryName; }

private:
    const char* fLibraryName;
    float fRotation { 0 };
};

class TKodakPro3SLRCameraHandler : public TBaseKodakProCameraHandler {
public:
    TKodakPro3SLRCameraHandler() : TBaseKodakProCameraHandler("KodakDCSPro3SLRCarbonLib") { }
};

class TKodakProBackCameraHandler : public TBaseKodakProCameraHandler {
public:
    TKodakProBackCameraHandler() : TBaseKodakProCameraHandler("KodakDCSProBackCarbonLib") { }
};

class TKodakPro4SLRCameraHandler : public TBaseKodakProCameraHandler {
public:
    TKodakPro4SLRCameraHandler() : TBaseKodakProCameraHandler("KodakDCSPro4SLRCarbonLib") { }
};
