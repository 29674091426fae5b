#pragma once
// What the sitting's own handlers ask of the camera face of the current
// input handler: its base name and extension for a captured file's name, the
// first number of a sitting's files, and its filter of image files.
// TCameraHandler (the capture layer) is the one class that implements it, so
// every camera face is one; the capture layer's current camera handler is
// given at start-up (the application's layer connections). Main thread only.

#include "base/CStr255_AC.h"

class TFile;

class TSittingCamera {
public:
    virtual TemplatePascalStr<32> GetExtension() = 0;
    virtual TemplatePascalStr<32> GetBaseName() = 0;
    virtual void SetStartValue(long value) = 0;
    // TCameraHandler::IsValidFile, the school-photography filter. It has a
    // name of its own: the image-file face of the same object has an
    // IsValidFile(TFile*) of its own, which a handler overriding that one
    // must not override too.
    virtual bool PassesSchoolFilter(TFile* file) = 0;

protected:
    TSittingCamera() = default;
    ~TSittingCamera() = default;
    TSittingCamera(const TSittingCamera&) = default;
    TSittingCamera& operator=(const TSittingCamera&) = default;
};

// The camera face of the current input handler for the input type of the
// input preferences (getCurrentCameraHandler), or null.
using SittingCameraSource = TSittingCamera* (*)();
void setSittingCameraSource(SittingCameraSource source);

// The source's answer; without a source it logs that no camera is connected
// and answers null (the handlers then go without a camera).
TSittingCamera* getCurrentSittingCamera();
