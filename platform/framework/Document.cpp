#include "Document.h"

#include "Command.h"
#include "Menus.h"

#include "files/Files.h"
#include "files/TFile.h"
#include "system/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

TDocument::TDocument(TFile* file, TEventHandler* nextHandler)
    : TEventHandler(nextHandler)
    , fFile(file)
{
}

TDocument::~TDocument()
{
    delete fFile;
}

void TDocument::SetFile(TFile* file)
{
    if (file == fFile)
        return;
    delete fFile;
    fFile = file;
}

OSErr TDocument::Read()
{
    if (!fFile || !fFile->IsSpecified())
        return paramErr;
    OSErr err = fFile->OpenFile();
    if (err != noErr)
        return err;
    err = DoRead(fFile, false);
    const OSErr closeErr = fFile->CloseFile();
    if (err == noErr)
        err = closeErr;
    if (err == noErr)
        fChangeCount = 0;
    return err;
}

OSErr TDocument::Save()
{
    if (!fFile || !fFile->IsSpecified())
        return paramErr;
    const CFSSpec_AC& location = fFile->GetFileSpec();
    std::string finalPath;
    OSErr err = location.GetPOSIXPath(finalPath);
    if (err == fnfErr) {
        // A new document: its file exists (empty) before the contents take its place.
        err = fFile->CreateFile();
        if (err == noErr)
            err = location.GetPOSIXPath(finalPath);
    }
    if (err != noErr)
        return err;

    // The new contents go into ".<name>.saving" in the same folder first.
    const CStr63_AC name = location.GetName();
    std::string tempName = "." + std::string(reinterpret_cast<const char*>(name.Data() + 1), name.Length()) + ".saving";
    if (tempName.size() > 63)
        tempName = tempName.substr(0, 56) + ".saving";
    Str255 tempPascal = { static_cast<unsigned char>(tempName.size()) };
    std::memcpy(tempPascal + 1, tempName.data(), tempName.size());

    TFile temp(fFile->GetFileType(), fFile->GetFileCreator());
    err = temp.SpecifyWithTrio(location.vRefNum, location.parID, tempPascal);
    if (err != noErr && err != fnfErr)
        return err;
    temp.DeleteCFile(); // a leftover of an interrupted save
    temp.SetPermissions(fsRdWrPerm, fsRdWrPerm);
    temp.SetUsesRsrcFork(false);
    err = temp.CreateFile();
    if (err == noErr)
        err = temp.OpenFile();
    if (err == noErr) {
        err = DoWrite(&temp, false);
        const OSErr closeErr = temp.CloseFile();
        if (err == noErr)
            err = closeErr;
    }
    std::string tempPath;
    if (err == noErr)
        err = temp.GetFileSpec().GetPOSIXPath(tempPath);
    if (err == noErr) {
        if (finalPath.empty() || std::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
            NSLog("TDocument::Save: could not replace \"%s\" (errno %d)", finalPath.c_str(), errno);
            err = ioErr;
        }
    }
    if (err != noErr) {
        temp.DeleteCFile();
        return err;
    }
    fChangeCount = 0;
    return noErr;
}

OSErr TDocument::DoRead(TFile*, bool)
{
    return noErr;
}

OSErr TDocument::DoWrite(TFile*, bool)
{
    return noErr;
}

void TDocument::DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                         CDependencySpace_AC* dependencySpace)
{
    switch (changeCode) {
    case cCommandDone:
    case cCommandRedone:
        ++fChangeCount;
        break;
    case cCommandUndone:
        --fChangeCount;
        break;
    default:
        TEventHandler::DoUpdate(changeCode, changedObject, changeData, dependencySpace);
        break;
    }
}

void TDocument::DoSetupMenus()
{
    TEventHandler::DoSetupMenus();
    EnableCommand(cSave, fFile != nullptr && IsChanged());
}

void TDocument::DoMenuCommand(CommandNumber command)
{
    if (command == cSave)
        Save();
    else
        TEventHandler::DoMenuCommand(command);
}
