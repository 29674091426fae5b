#pragma once
// The input handler of a tethered Canon EOS body (input type 18): the
// sitting's file handler and its camera handler in one object. It opens a
// session with the first Canon body found and lets the body push every
// picture taken; each picture is downloaded into the scratch folder
// "CanonScratchFolder" (of the miscellaneous folder) by the body's event, and
// the next idle poll takes it into the sitting under the sitting's naming.
// With the companion Canon capture application (the helper plist's
// "newCanonCameraHotFolderMode") it only listens to that application and asks
// it for pictures; no camera call is made.
//
// A picture is never lost: a download goes to an invisible ".temp_…" file
// that becomes the visible "temp_…" only when it is complete; the poll copies
// it with the verified copy, never replacing a file, and deletes the scratch
// file only after the copy is in place. A failed copy leaves the scratch file
// for the next poll. Main thread only: the camera's events arrive on the main
// thread.

#include "capture/TCameraHandler.h"
#include "sittings/TAllFilesHandler.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "devices/canon/CanonSDK.h"
#include "files/Files.h"

#include <functional>
#include <set>
#include <string>

class TToolboxEvent;

// The status icon of the Canon handler.
inline constexpr short kCanonStatusIcon = 1210;
// The folder of downloaded pictures waiting for the poll, in the
// miscellaneous folder.
inline constexpr char kCanonScratchFolderName[] = "CanonScratchFolder";
// The size of one download request (512 KB).
inline constexpr EdsUInt64 kCanonDownloadRequest = 0x80000;

class TMyCanonCameraHandler : public TCameraHandler, public TAllFilesHandler {
public:
    TMyCanonCameraHandler();
    // Ends the session when one is open, and the SDK when this handler
    // started it.
    ~TMyCanonCameraHandler() override;

    using TAllFilesHandler::GetFileName;
    using TCameraHandler::GetFileName;

    // ---- The camera face ----
    // Lists the sitting folder's files at a sitting's start (unmarked),
    // unless school photography or "show copied file only" is on.
    short ProcessFunction6() override;
    // 0 when the session is ready; -1 after a failure that showed its own
    // message; otherwise the SDK's error (128: no camera).
    short FindCamera() override;
    // Takes the downloaded scratch file into the sitting as `target` (its
    // name may change to the next free one); true only when the verified copy
    // is in place and listed.
    bool CopyImageToFolder(FSSpec* target, bool unused) override;
    TemplatePascalStr<32> GetExtension() override { return fExtension; }
    // Fires the shutter (UI lock, take picture, UI unlock), or asks the
    // companion application for a picture; 0.
    short GrabImage() override;
    long GetIdleFrequency() override { return 30; }
    CStr255_AC GetCameraSettingsString() override { return CStr255_AC("Canon Camera Settings"); }

    // ---- The image-file face ----
    // The idle poll: takes the first waiting scratch file into the sitting,
    // and reconnects a lost body; false.
    bool Check4NewFiles() override;
    // During a sitting the space bar fires the shutter and is taken; every
    // other key goes on to the field that has the keyboard focus.
    bool DoHandleMyKeys(TToolboxEvent* event) override;
    // Closes the session when one is open.
    void ExitToMain() override;
    // The start of a sitting: pictures still waiting in the scratch folder
    // came before it; the operator is asked (alert 1051) whether they are
    // added to it, and left ones are passed over by the poll. 0.
    short ProcessFunction8() override;
    // The end of a sitting: every picture waiting in the scratch folder is
    // taken into it (TakeLastPictures). 0.
    short ProcessFunction11() override;
    // Takes the waiting scratch files into the started sitting, oldest first,
    // until none is left or one cannot be copied.
    void TakeLastPictures() override;
    // fStatusPrefix, " Camera Ready" and the ellipsis; icon 1210.
    short GetIconAndStatusText(CStr255_AC& text) override;

    // ---- Its own ----
    // Takes fDownloadedFile into the sitting; the result of CopyImageToFolder.
    bool SaveImage();
    void SetExtension(const char* extension);
    void SetStatusPrefix(const CStr255_AC& prefix) { fStatusPrefix = prefix; }
    // Sets the disconnected mark and broadcasts 1356 on the image list.
    void SetCameraDisconnected(bool disconnected);

    // Property access for the settings window; the SDK's result. A body of
    // the legacy protocol is locked around each access.
    EdsError GetProperty(EdsPropertyID propertyID, EdsInt32 param, void* out);
    EdsError SetProperty(EdsPropertyID propertyID, EdsInt32 param, const void* data);
    EdsError GetPropertyItems(EdsPropertyID propertyID, EdsPropertyDesc* descriptor);
    EdsError SetImageQuality(EdsUInt32 value);
    EdsError SetWhiteBalance(EdsUInt32 value);
    EdsError SetExposureCompensation(EdsUInt32 value);
    EdsError SetISO(EdsUInt32 value);
    EdsError SetShutterSpeed(EdsUInt32 value);
    EdsError SetAperture(EdsUInt32 value);

    EdsError InitializeCanonSDK();

    // The event handlers the SDK calls (the object handler's context is the
    // handler; the other two reach the current camera handler).
    static EdsError handleObjectEvent(EdsObjectEvent event, EdsBaseRef object, EdsVoid* context);
    static EdsError handlePropertyStateEvent(EdsPropertyEvent event, EdsPropertyID property, EdsUInt32 param,
                                             EdsVoid* context);
    static EdsError handleCameraStatusEvent(EdsStateEvent event, EdsUInt32 eventData, EdsVoid* context);

    // Downloads the item into a new scratch file: in 512 KB requests, or in
    // one with `inChunks` false. The file is visible only when complete.
    void downloadImage(EdsDirectoryItemRef item, bool inChunks);
    // Makes the stream of a new scratch file for the item (its hidden name
    // in `hiddenPath`, the name it takes when complete in `finalPath`) and
    // stores the item's extension; the SDK's result.
    EdsError getNextDownloadStreamRef(const EdsDirectoryItemInfo& info, EdsStreamRef& stream, std::string& hiddenPath,
                                      std::string& finalPath);

    bool NeedsUILock() const { return fNeedsUILock; }
    bool IsIEEE1394Camera() const { return fIsIEEE1394Camera; }
    bool HasOpenSession() const { return fCamera != nullptr; }
    const FSSpec& GetScratchFolder() const { return fScratchFolder; }

    // Hears the name of every SDK call the handler makes, in order (tests).
    static void SetCallObserver(std::function<void(const std::string&)> observer);

private:
    // Sends UI lock or unlock; the SDK's result.
    EdsError SendStatus(EdsUInt32 command);
    // The access of one property, locked for a legacy body; `name` for the
    // message of a refused lock.
    EdsError LockedAccess(const char* name, const std::function<EdsError()>& access);
    // Sends the stored defaults to the body once a session is open.
    void ApplyStoredDefaults();
    // The scratch folder made or found again; false when it cannot be had.
    bool MakeScratchFolder();
    // The first waiting scratch file (visible, not one that could not be
    // deleted); false when there is none.
    bool FirstWaitingScratchFile(FSSpec& file);
    // Deletes the scratch file, retrying; false (the file is remembered and
    // never taken again) when it stays.
    bool DeleteScratchFile(const FSSpec& file);
    void Broadcast(long change, bool withLastObject);

    EdsCameraRef fCamera { nullptr };
    bool fNeedsUILock { false };
    bool fIsIEEE1394Camera { false };
    TemplatePascalStr<32> fExtension { ".JPG" };
    CStr255_AC fStatusPrefix {};
    bool fSDKInitialized { false };
    FSSpec fScratchFolder {};
    bool fBusy { false };
    FSSpec fDownloadedFile {};
    // Scratch files (paths) that could not be deleted after their copy.
    std::set<std::string> fUndeletable;
    // Scratch files (paths) from before the sitting that the operator left
    // out of it.
    std::set<std::string> fLeftOvers;
};

// The first entry of `folder` (folder-id form: its own id in parID) that is
// neither a folder nor invisible, in catalog order; false when there is none
// or the folder cannot be read.
bool getFSSpecOfFirstFileInDirectory(FSSpec folder, FSSpec* out);
