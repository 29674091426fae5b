#pragma once
// The start-sitting handler that a sitting's start installs on the input
// handler: it prepares the sitting (ProcessFunction1, which answers whether
// the sitting may start: the sitting folder is made), names its files and
// finishes it (ProcessFunction2). The input handler owns it once installed
// and frees it when the sitting mode is left.
//
// Two kinds: the base, which only makes the sitting folder and leaves the
// naming to the camera, and TCustomServerCopyHandler, the one a sitting's
// start makes (createStartSittingHandler): it also asks for the base name
// and the first number of the sitting's files, makes the sitting's
// sub-folders, names each captured file and runs the sitting's backups at
// its end. Main thread only.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"

class TStartSittingHandler {
public:
    TStartSittingHandler() = default;
    virtual ~TStartSittingHandler() = default;
    TStartSittingHandler(const TStartSittingHandler&) = delete;
    TStartSittingHandler& operator=(const TStartSittingHandler&) = delete;

    // Makes the sitting folder (the application's CreateCustomFolder); on
    // any failure, the operator's cancel included, empties the input
    // handler's image list and answers false.
    virtual bool ProcessFunction1();
    // The end of the sitting; the base does nothing and answers true.
    virtual bool ProcessFunction2() { return true; }
    // False: the camera's own naming applies.
    virtual bool GetFileName(long number, CStr255_AC& name);

    CStr255_AC GetBaseName() const { return fBaseName; }
    long GetStartValue() const { return fStartValue; }

protected:
    long fStartValue { 0 };
    CStr255_AC fBaseName;
};

// The handler a sitting's start makes.
class TCustomServerCopyHandler : public TStartSittingHandler {
public:
    // Base name empty and start value 1; with a camera handler, that
    // handler's base name.
    TCustomServerCopyHandler();

    // Makes the sitting folder; unless the base-name kind is 4 or 5, asks
    // for the base name when `doSittingFolderCopy` is set (GetBaseName);
    // then makes the configured sub-folders when `createSubFolder` is set.
    // A failed folder answers false; a cancelled question empties the input
    // handler's image list and answers false.
    bool ProcessFunction1() override;
    // Runs the backups 1-5 that `backupImagesPrefIDs` switches on (5500 + n
    // in entry n), in order; false when one of them did not complete (its
    // destination refused, cancelled, or a file without a verified copy).
    bool ProcessFunction2() override;
    // "<base name>_<number, four digits><camera's extension>": the number
    // is the start value, plus the input handler's file count for kind 0
    // with `usePrefixForFileName`. `number` is not used. Always true.
    bool GetFileName(long number, CStr255_AC& name) override;

    // Asks for the photographer and card ids (number mode 2), then the base
    // name and start value (window 1491) as the base-name record says, and
    // gives the start value to the camera handler. 'ok  ', 'canc', or the
    // code of the button that closed the base-name window. Nothing is asked
    // in school-photography mode.
    OSType GetBaseName();
};

// The sitting folders are the application's to make; the application layer
// gives its two steps at start-up (the application's layer connections).
// Each answers false when there is no application, having made nothing.
// Makes the sitting folder (the application's CreateCustomFolder): its
// status in `status`, 0 when the folder exists.
using SittingFolderMaker = bool (*)(short& status);
// Makes the configured sub-folders in `sittingFolder` (CreateAllInFolders).
using SittingSubFoldersMaker = bool (*)(FSSpec& sittingFolder);
// Without them a sitting's start logs that there is no application and
// stops (no folder), or goes on without sub-folders.
void setSittingFolderMakers(SittingFolderMaker folder, SittingSubFoldersMaker subFolders);

// A new TCustomServerCopyHandler, owned by the caller until it is installed
// on the input handler (SetStartSittingHandler).
TStartSittingHandler* createStartSittingHandler();

// Releases a start-sitting handler (null is allowed).
void deleteStartSittingHandler(TStartSittingHandler* handler);

// Window 1281: asks for a number of at most `maximum` digits (a maximum
// outside 1-3 becomes 1, also for the caller) under `prompt` ("Please Enter
// Your ID Number" when empty). The code of the closing button: 'okay' (then
// `value` holds the number typed) or 'canc' (also when the window cannot be
// made).
OSType GetStartSittingIDWindow(short& value, short& maximum, CStr255_AC prompt);
// The same with "Please Enter Your Photographer ID:" and "Please Enter The
// PC-Card ID:".
OSType GetPhotographerIDWindow(short& value, short& maximum);
OSType GetPCCardNumberWindow(short& value, short& maximum);
