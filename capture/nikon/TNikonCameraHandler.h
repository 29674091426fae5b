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
// folder, flushed and renamed into place without replacing a file, and only
// a picture that reached its place is listed and may leave the body; one
// that could not be written stays on the body for the next poll. Main thread
// only (the module's callbacks run inside this handler's waits).

#include "capture/TCameraHandler.h"
#include "capture/nikon/NikonModelHandlers.h"
#include "sittings/TAllFilesHandler.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

#include <functional>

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
};

// Writes a file the module delivered to the current Nikon handler's current
// file and lists it; noErr only when the whole file reached its place.
OSErr writeImageDataToFile(const void* data, long size, long fileDataType);
// Opens the item's data object of `dataType` when needed and acquires it;
// the acquisition's success (0 after "Image object can't be opened.\n").
short ImageCommandLoop(tagRefObj* item, unsigned long dataType);
// Hears the name of each model handler as the search tries it (tests).
void SetNikonModelSearchObserver(std::function<void(const char* modelHandler)> observer);
