#include "Shared Stuff/School Photography/FileObjects.h"

#include "files/TFile.h"
#include "system/Log.h"

#include <memory>

TFile* createFileObject(FSSpec& fileSpec)
{
    FSSpec canonical {};
    OSErr err = FSMakeFSSpec(fileSpec.vRefNum, fileSpec.parID, fileSpec.name, &canonical);
    if (err == fnfErr) {
        // FSpCreate makes files 0644: readable by everyone, written by the owner only.
        err = FSpCreate(&canonical, 0, 0, smSystemScript);
        if (err == noErr)
            err = FSMakeFSSpec(canonical.vRefNum, canonical.parID, canonical.name, &canonical);
    }
    if (err != noErr) {
        NSLog("createFileObject: no file (%d)", err);
        return nullptr;
    }
    auto file = std::make_unique<TFile>();
    if (file->Specify(canonical) != noErr)
        return nullptr;
    fileSpec = canonical;
    return file.release();
}
