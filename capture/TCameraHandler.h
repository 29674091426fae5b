#pragma once
// The camera face of the input handlers that take pictures into a sitting.
// Every such handler is one object with two faces: the image-file face
// (TVORLFileHandler), which owns the sitting's image list, and this one,
// which the application drives to find the camera or card, to start and end
// a sitting and to grab captured pictures. Callers convert between the faces
// by ordinary base-class conversion, never by a fixed offset (the base order
// differs between handlers). The base behaviour of each operation is what a
// handler that does not override it gets: the camera is found, a card is
// present, the frame buffers are full and no idle time is wanted.
//
// Calling order at a sitting's start without a card, stopping at the first
// non-zero status: ProcessFunction1, 2, 3, FindCamera, 4 (a failure: beep and
// ProcessFunction10); then 5 and 6; then 8 and 7 (or 7 and 11); at the end
// 12 and the image-file face's ExitToMain. Main thread only.
//
// The sitting's own handlers (a layer below) reach it as a TSittingCamera.

#include "capture/VerifiedCopy.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"
#include "sittings/SittingCamera.h"

class CList_AC;
class QString;
class TFile;

class TCameraHandler : public TSittingCamera {
public:
    TCameraHandler();
    virtual ~TCameraHandler(); // frees the list object; its files go with ProcessFunction12
    TCameraHandler(const TCameraHandler&) = delete;
    TCameraHandler& operator=(const TCameraHandler&) = delete;

    virtual void ICameraHandler() { }
    virtual void InitCameraHandler() { }
    virtual short ProcessFunction1() { return 0; }
    virtual short ProcessFunction2() { return 0; }
    virtual short ProcessFunction3() { return 0; }
    virtual short ProcessFunction4() { return 0; }
    virtual short ProcessFunction5() { return 0; }
    // Numbering: the next image is the current input handler's count + 1.
    virtual short ProcessFunction6();
    virtual short ProcessFunction7() { return 0; }
    virtual short ProcessFunction8() { return 0; }
    virtual short ProcessFunction10() { return 0; }
    virtual short ProcessFunction11() { return 0; }
    // At the end of a sitting, before its images are backed up or offered
    // for deletion: the pictures that arrived since the last poll are taken
    // into this sitting, so that none is left for the next customer.
    virtual void TakeLastPictures() { }
    // Empties the list of saved copies, freeing each file object.
    virtual short ProcessFunction12();
    virtual short ProcessFunction13() { return 0; }
    virtual short FindCamera() { return 0; }
    virtual bool Check4NewImages() { return true; }
    virtual GWorldPtr GetThumbNail() { return nullptr; }
    virtual GWorldPtr GetImage() { return nullptr; }
    virtual bool CopyImageToFolder(FSSpec*, bool) { return true; }
    virtual bool IsCardInCamera() { return true; }
    virtual bool IsAnyImageInFrameBuffers() { return true; }
    virtual void ClearFrameBuffers() { }
    virtual void ResetCamera() { }
    virtual long GetIdleFrequency() { return 0x7FFFFFFF; }
    virtual short GetNumberOfImagesOnPCCard() { return 0; }
    virtual short LiveMode() { return 0; }
    virtual short StandByMode() { return 0; }
    virtual short GrabMode() { return 0; }
    virtual short SaveMode() { return 0; }
    virtual void SetImageNumber(short number) { fImageNumber = number; }
    virtual void CopyImagesFromPCCardToHardDisk() { }
    virtual void CopyImagesFromPCCardToHardDisk(FSSpec) { }
    virtual void InstallCameraMenu() { }
    virtual void UnInstallCameraMenu() { }
    virtual void ConfirmAndEraseImages() { }
    // The capture confirmation (dialog 1222): true when the operator keeps
    // the picture. The flag is not used.
    virtual bool ConfirmSaveImage(bool& unused, FSSpec* picture);
    virtual GWorldPtr GetPreviewImageFromCamera() { return nullptr; }
    virtual GWorldPtr GetPreviewImageFromCameraNew(FSSpec*) { return nullptr; }
    virtual bool IsFireWireCamera() { return false; }
    // The name of a captured image for an image number: the student's, a
    // random id, the start-sitting handler's, or base_NNNN plus extension.
    virtual void GetFileName(long number, CStr255_AC& name);
    // Makes the name GetFileName gave a downloaded picture free in its
    // folder. A customer's name carries no number of its own ("S1003_"), so
    // in customer order mode it always takes its picture's number.
    void MakeCaptureNameUnique(FSSpec& target) const;
    virtual void RestoreFileType(FSSpec) { }
    TemplatePascalStr<32> GetExtension() override { return {}; }
    TemplatePascalStr<32> GetBaseName() override { return {}; }
    virtual void CleanupImageFromCameraBody() { }
    virtual void ApplyColorSettings(FSSpec*) { }
    virtual short GrabImage() { return 0; }
    virtual void DeleteAllandRestartSitting() { }
    virtual GWorldPtr GetImageFromCamera(bool, bool) { return nullptr; }
    virtual void GetImageFromCameraCopyOnly(FSSpec) { }
    virtual CStr255_AC GetCameraSettingsString() { return CStr255_AC("Camera Settings"); }
    virtual void DeleteTempFiles() { }

    void SetCurrentStudent(const CStr255_AC& student) { fCurrentStudent = student; }
    CStr255_AC GetCurrentStudent() const { return fCurrentStudent; }
    void SetStartValue(long value) override { fStartValue = value; }
    long GetStartValue() const { return fStartValue; }
    void SetCustomerStartValue(short value) { fCustomerStartValue = value; }
    long GetCustomerStartValue() const { return fCustomerStartValue; }
    void SetCameraBrand(short brand) { fCameraBrand = brand; }
    short GetNextImageNumber() const { return fNextImageNumber; }
    void SetNextImageNumber(short number) { fNextImageNumber = number; }
    bool IsCameraDisconnected() const { return fCameraDisconnected; }
    // Copies the temp file's FSSpec out; whether that file exists.
    bool GetTempFileSpec(FSSpec* fileSpec) const;
    void SetTempFileSpec(const FSSpec& fileSpec) { fTempFileSpec = fileSpec; }
    void ClearSavedFileList();
    CList_AC* GetSavedFileList() const { return fSavedFileList; }

    // The school-photography filter of image files: the application's own
    // text files, 'adpr' files and invisible files are refused; in a school
    // sitting (or the special database mode) without "show all customers",
    // a file passes only when it was created within the date window of a
    // search by time, or when its name matches the current student (found
    // from the file itself while the sitting has not started).
    bool IsValidFile(TFile* file);
    bool PassesSchoolFilter(TFile* file) override { return IsValidFile(file); }

    // The hot-folder confirmation: true when the copy is to be made.
    bool ConfirmSaveForHotFolder(FSSpec* source, FSSpec* destination);
    // Copies `*file` into the sitting folder under the configured name and
    // answers true only when a complete, verified copy is there; `*file`
    // then names the copy. On false nothing of the sitting folder changed
    // and the source is untouched.
    bool SaveCopyInSittingFolder(FSSpec* file);
    // The last false of SaveCopyInSittingFolder came from a source that
    // changed while it was copied: the file should be offered again.
    bool LastCopyMayBeRetried() const { return fLastCopyRetry; }
    // The last false of SaveCopyInSittingFolder came from a copy that failed
    // (a full disk, a folder not writable, a volume gone; the operator was
    // told): the file should be offered again once that is mended.
    bool LastCopyFailed() const { return fLastCopyFailed; }
    // After a true of SaveCopyInSittingFolder: the source file as it was when
    // its bytes were copied (a later file under its name differs from it).
    const FileState& LastCopiedSource() const { return fLastCopiedSource; }

protected:
    short fImageNumber { 0 };
    short fCameraBrand { 0 };
    short fNextImageNumber { 1 };
    CList_AC* fSavedFileList { nullptr };
    bool fCameraDisconnected { false };
    CStr255_AC fCurrentStudent { "???" };
    long fStartValue { 1 };
    long fCustomerStartValue { 1 };
    FSSpec fTempFileSpec {};
    bool fLastCopyRetry { false };
    bool fLastCopyFailed { false };
    // "Print" was answered in the confirmation of the copy being made.
    bool fPrintWhenCopied { false };
    FileState fLastCopiedSource {};

private:
    bool SaveAsJPEGInSittingFolder(FSSpec* file, FSSpec destination, const CStr255_AC& sourceName);
};

// Unique ids for random file names and job ids: the id of Kwelta_MUID
// without its "-" separators.
QString getRandomHexNSString2();
QString getRandomHexNSString();
// The same as a length-prefixed string; empty when no id was made.
CStr255_AC getRandomHexString();
