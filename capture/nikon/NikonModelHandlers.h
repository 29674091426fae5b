#pragma once
// The model handlers of Nikon bodies: each knows the module file of one
// camera family (the newest-module handler a numbered range of them), loads
// it, opens the module and its first source through the module control
// layer, and applies the operator's stored Nikon settings to the body each
// time it opens it. The settings windows read and change the body's
// settings through the kept handler. The module, its tree and its entry
// point are the control layer's globals and outlive the handler. Main
// thread only.

#include "capture/nikon/NikonModuleControl.h"

#include "base/MacTypes.h"
#include "files/Files.h"

#include <cstddef>

// What a handler tells of its body (348 bytes, copied whole).
struct nikonCameraInfo {
    SInt32 modelID { -1 };
    UInt8 reserved { 0 };
    char name[343] {}; // NUL-terminated, zero-filled
};
static_assert(sizeof(nikonCameraInfo) == 348);
static_assert(offsetof(nikonCameraInfo, reserved) == 4 && offsetof(nikonCameraInfo, name) == 5);

class TNikonBaseCameraHandler {
public:
    TNikonBaseCameraHandler();
    TNikonBaseCameraHandler(const TNikonBaseCameraHandler&) = delete;
    TNikonBaseCameraHandler& operator=(const TNikonBaseCameraHandler&) = delete;
    virtual ~TNikonBaseCameraHandler() = default;

    virtual void GetCameraInfo(nikonCameraInfo& info);
    // Selects the 1-based element of the file-type list (the base does nothing).
    virtual short ChangeFileType(short index);
    // 0 when the body is found and open; -1, or -9090 when the module object
    // cannot be opened.
    virtual short FindCamera();
    virtual bool SearchModule(FSSpec* fileSpec);

    // Applies the stored Nikon settings to the open body; 1.
    short SetCameraDefaults();
    // Selects the 1-based file type and sets the extension ".NEF" for a raw
    // element, ".JPG" otherwise; 0.
    short ChangeFileType(short index, short raw);
    // A boolean (one byte) or enumeration (1-based 16-bit index) setting.
    short ChangeCameraSetting(unsigned long cap, short value);
    short ChangeCameraSetting2(unsigned long cap, void* value);
    // The 1-based current index of an enumeration; 0 when the body cannot
    // report it.
    short GetCameraSetting(unsigned long cap);
    // Refills the popup menu of a setting from the body's list; the 1-based
    // current index, 0 when the body gives none.
    short CreateCameraSettingPopup(unsigned long cap);
    // Sets the fine tuning of the preset with the four-character code; 0.
    short FineTuneWhiteBalance(unsigned long code, long value);
    short SetExposureCompensation(float ev);
    float GetExposureCompensation();
    // Closes the module (callbacks reset, tree and module object closed) and
    // frees its record; 0.
    short CleanUp();

protected:
    // Opening the module object and its first source, with the handler's
    // messages (the steps after loading).
    short OpenModuleAndSource();

    bool fModuleLoaded { false };
    nikonCameraInfo fCameraInfo;
};

class TNikonBaseCameraHandler2 : public TNikonBaseCameraHandler {
public:
    using TNikonBaseCameraHandler::ChangeFileType;
    short ChangeFileType(short index) override;
    short FindCamera() override;
};

#define VORL_NIKON_MODEL_HANDLER(ClassName)                                                                  \
    class ClassName : public TNikonBaseCameraHandler2 {                                                      \
    public:                                                                                                  \
        ClassName();                                                                                         \
        bool SearchModule(FSSpec* fileSpec) override;                                                            \
    }

VORL_NIKON_MODEL_HANDLER(TNikonD40CameraHandler);
VORL_NIKON_MODEL_HANDLER(TNikonD80CameraHandler);
VORL_NIKON_MODEL_HANDLER(TNikonD70CameraHandler2);
VORL_NIKON_MODEL_HANDLER(TNikonD1CameraHandler2);
VORL_NIKON_MODEL_HANDLER(TNikonD50CameraHandler2);
VORL_NIKON_MODEL_HANDLER(TNikonD2CameraHandler2);
VORL_NIKON_MODEL_HANDLER(TNikonD100CameraHandler2);
VORL_NIKON_MODEL_HANDLER(TNikonD200CameraHandler2);
VORL_NIKON_MODEL_HANDLER(TNikonType0001CameraHandler2);
VORL_NIKON_MODEL_HANDLER(TNikonType0002CameraHandler2);
VORL_NIKON_MODEL_HANDLER(TNikonType0003CameraHandler2);

#undef VORL_NIKON_MODEL_HANDLER

// The newest bodies: "Type%04i Module.bundle" from 15 down to 4; the body
// reports its own name.
class TNikonTypeNewCameraHandler2 : public TNikonBaseCameraHandler2 {
public:
    void GetCameraInfo(nikonCameraInfo& info) override;
    // -1 when no module of the range was found, or the handler loaded one
    // before; else the last opening's result.
    short FindCamera() override;
    // Searches "Type<number> Module.bundle" and loads it; true when both succeed.
    bool SearchAndLoadModule(short number, FSSpec* fileSpec);
    short FindCameraOnly();
};

