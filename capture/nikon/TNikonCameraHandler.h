#pragma once
// The input handler of a Nikon body (input type 17): the sitting's file
// handler and its camera handler in one object. It reaches the body either
// through the camera control modules, driven by the model handler that found
// it (the application's idle polls it and each picture waiting on the body
// is written into the sitting folder under the sitting's naming), or through
// the Nikon capture application, which then talks to the body itself and
// hands the files over; this handler only starts it, asks it for a picture
// and shows the camera name it reports.
//
// A picture is never lost: it is written to a temporary name in the sitting
// folder and renamed into place without replacing a file, and only a
// picture that reached its place is listed; one that could not be written
// stays on the body for the next poll. Its copy on the body is deleted only
// once the picture is flushed to the disk. With the built-in camera module
// the flush waits until no picture is waiting (or many were taken), so a
// burst of pictures reaches the operator at the speed of the writes: the
// pictures written since the last flush are then flushed together (files,
// then their folders once) and only then deleted from the body; a picture
// that could not be flushed stays listed and on the body, and the log says
// so. With another module (which deletes the body's copy as soon as the
// delivery is accepted) each picture is flushed before it is listed. Main
// thread only (the module's callbacks run inside this handler's waits).

#include "capture/TCameraHandler.h"
#include "capture/nikon/NikonModelHandlers.h"
#include "sittings/TAllFilesHandler.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The status icon of the Nikon handler.
inline constexpr short kNikonStatusIcon = 1210;
// The question when the newest-module body was lost (item 1 searches again).
inline constexpr short kNikonReconnectAlertID = 1080;
// The command posted when the operator does not search again.
inline constexpr long kNikonGiveUpCommand = 1000;

class TNikonCameraHandler : public TAllFilesHandler, public TCameraHandler {
public:
    TNikonCameraHandler();
    // Closes the module tree (the module stays loaded) and frees the model handler.
    ~TNikonCameraHandler() override;

    using TAllFilesHandler::GetFileName;
    using TCameraHandler::GetFileName;

    // ---- The image-file face ----
    // The idle poll: saves the first picture waiting on the body, or
    // reconnects a lost body; false.
    bool Check4NewFiles() override;
    // True when a picture waits on the body; reconnects like Check4NewFiles.
    bool Check4NewFilesOnly() override;
    // During a sitting the space bar takes a picture and is taken; every
    // other key goes on to the field that has the keyboard focus.
    bool DoHandleMyKeys(TToolboxEvent* event) override;
    // The end of a sitting flushes the pictures written in it, which then
    // leave the body.
    void SetStartSitting(bool on) override;
    void ExitToMain() override { }
    short GetIconAndStatusText(CStr255_AC& text) override;

    // ---- The camera face ----
    // 0 when a body was found, -1 otherwise.
    short FindCamera() override;
    // Lists the sitting folder's files at a sitting's start (unmarked).
    short ProcessFunction6() override;
    short ProcessFunction8() override { return 0; }
    short ProcessFunction13() override { return 0; }
    // Takes a written picture into the sitting's image list (mode 0644); true.
    bool CopyImageToFolder(FSSpec* file, bool unused) override;
    TemplatePascalStr<32> GetExtension() override { return fExtension; }
    short GrabImage() override;
    GWorldPtr GetImageFromCamera(bool deleteFile, bool fullSize) override;
    void GetImageFromCameraCopyOnly(FSSpec destination) override;
    CStr255_AC GetCameraSettingsString() override { return CStr255_AC("Nikon Camera Settings"); }
    void DeleteTempFiles() override;

    // ---- Its own ----
    // Sets the mark and broadcasts 1356 on the image list.
    void SetCameraDisconnected(bool disconnected);
    void SetExtension(const TemplatePascalStr<32>& extension) { fExtension = extension; }
    void SetCurrentFileSpec(const FSSpec& fileSpec) { fCurrentFileSpec = fileSpec; }
    FSSpec GetCurrentFileSpec() const { return fCurrentFileSpec; }
    void SetCameraNameString(const CStr255_AC& name) { fCameraName = name; }
    CStr255_AC GetCameraNameString() const { return fCameraName; }
    void SetNewMultipleTypeCameraHandler(bool multiple) { fMultipleType = multiple; }
    bool IsNewMultipleTypeCameraHandler() const { return fMultipleType; }
    TNikonBaseCameraHandler* GetModelHandler() const { return fModelHandler; }
    // A delivery is going to the temp file (not into the sitting's list).
    bool IsWritingTempFile() const { return fWritingTempFile; }
    // The delivery being acquired leaves its flush to FlushWrittenPictures.
    bool IsDeferringFlush() const { return fDeferringFlush; }
    // A picture written into the sitting whose flush is still to come: the
    // descriptors to flush it and its Finder-info file through (-1: none),
    // its folder and the module's token of its copy on the body (0: none).
    struct tUnflushedPicture {
        int fd { -1 };
        int finderInfoFd { -1 };
        std::string path;
        std::string folder;
        UInt32 bodyCopy { 0 };
    };
    // Takes over a picture written by the delivery being acquired.
    void NoteUnflushedPicture(const tUnflushedPicture& picture) { fUnflushed.push_back(picture); }
    // Flushes the pictures written since the last flush (each file, then each
    // folder once) and deletes the body's copy of each one flushed; one that
    // could not be flushed keeps its copy on the body, logged once.
    void FlushWrittenPictures();
    std::size_t UnflushedPictureCount() const { return fUnflushed.size(); }

    short FindCameraThroughNikonCamerApp();
    short FindCameraNoMessage();
    short ReConnect();
    void SaveImage();
    void CopyImageToTempFileLocation();

    // The handler the module's deliveries go to (the newest made); null
    // when there is none.
    static TNikonCameraHandler* Current();

private:
    // Closes the module tree and frees the model handler, when there is one.
    void UnloadModelHandler();
    bool GiveTheModuleItsTime();
    // The source record of ulSrcID; pRefSrc. Null when the tree has none.
    tagRefObj* LookUpSource();
    // The first item waiting on the body: its id (0: none). The
    // disconnected mark may be set afterwards.
    UInt32 FirstWaitingItem();
    // Opens the item (alerts as the saves show them); null on failure.
    tagRefObj* OpenItem(UInt32 itemID);
    // The body's name from the model handler (at most 29 characters).
    CStr255_AC ModelCameraName(const char* unknown) const;
    // The temp file: the temp location with "TempNikonFile" and the extension.
    FSSpec TempFile() const;
    // Stores the temp file as the temp and current file and fetches the
    // waiting picture into it when it does not exist; whether it exists.
    bool FetchTempFile(FSSpec& temp);
    void Broadcast(long change, bool withLastObject);

    TNikonBaseCameraHandler* fModelHandler { nullptr };
    bool fMultipleType { false };
    FSSpec fCurrentFileSpec {};
    TemplatePascalStr<32> fExtension { ".NEF" };
    CStr255_AC fCameraName { "UNKNOWN CAMERA" };
    bool fWritingTempFile { false };
    bool fDeferringFlush { false };
    std::vector<tUnflushedPicture> fUnflushed;
};

// Writes a file the module delivered to the current Nikon handler's current
// file and lists it; noErr only when the whole file reached its place.
OSErr writeImageDataToFile(const void* data, long size, long fileDataType);
// Opens the item's data object of `dataType` when needed and acquires it;
// the acquisition's success (0 after "Image object can't be opened.\n").
short ImageCommandLoop(tagRefObj* item, unsigned long dataType);
// Hears the name of each model handler as the search tries it (tests).
void SetNikonModelSearchObserver(std::function<void(const char* modelHandler)> observer);
