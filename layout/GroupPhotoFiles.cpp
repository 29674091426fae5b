/*
 * Draws a placeholder image offscreen and saves it as a JPEG, once: the folders come first, then a
 * lookup that ends the work when the name is taken, then drawing and writing. The caller gets no
 * result; lookup and write failures are logged.
 */
#include "layout/GroupPhotoFiles.h"

#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "sittings/GroupPhotoFolders.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <cstdio>

namespace {

constexpr short kSaveAsJPEG = 3;
constexpr short kGroupPhotoDPI = 72;

} // namespace

void createGroupPhotoFile(short n)
{
    char cName[32];
    std::snprintf(cName, sizeof cName, "Group Photo %d", int(n));
    const CStr31_AC name(cName);

    if (!makeGroupPhotoFolders())
        return; // createNewFolder has told the operator

    // FSMakeFSSpec fills the record even when it returns fnfErr, so that one result goes on, with
    // `file` naming the file to create.
    FSSpec file {};
    const OSErr err = FSMakeFSSpec(gStaticFilesFSSpec.vRefNum, gStaticFilesFSSpec.parID, name, &file);
    if (err == noErr)
        return; // there already
    if (err != fnfErr) {
        NSLog("createGroupPhotoFile: \"%s\" cannot be looked up (%d)", cName, int(err));
        return;
    }

    Rect bounds { 0, 0, 200, 200 };
    GWorldPtr world = myNewGWorld(&bounds);
    if (!world)
        return;
    // SetGWorld redirects all later QuickDraw calls, so the current port is kept here and restored
    // once the text is drawn.
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    PenNormal();
    TextSize(24);
    // The name in the box left 10, top 80, right 200, bottom 120, on its
    // first line (left-justified).
    FontInfo info {};
    GetFontInfo(&info);
    // MoveTo sets the baseline: an ascent of 23 puts the pen at 103 and the top of the text at 80.
    MoveTo(10, short(80 + info.ascent));
    DrawString(name);
    SetGWorld(savedPort, savedDevice);

    const OSErr writeErr = writeGWorldToImageFile(world, &file, kSaveAsJPEG, kGroupPhotoDPI);
    if (writeErr != noErr)
        NSLog("createGroupPhotoFile: \"%s\" was not written (%d)", cName, int(writeErr));
    myDisposeGWorld(world, false);
}
