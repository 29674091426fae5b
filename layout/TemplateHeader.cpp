/*
 * Opens a layout file, has checkForNewLayoutFile fill the caller's templateInfo from it, and
 * reports the outcome as an OSErr.
 */
#include "layout/TemplateHeader.h"

#include "layout/LayoutFile.h"
#include "printers/canvases/CanvasRecord.h"

#include "base/MacException_AC.h"
#include "files/CFileStream_AC.h"
#include "files/TFile.h"
#include "system/Log.h"

OSErr ReadObjects(FSSpec templateFile, templateInfo* info)
{
    if (!info)
        return paramErr;
    TFile file;
    OSErr error = file.Specify(templateFile);
    if (error == noErr)
        error = file.OpenFile();
    if (error != noErr)
        return error;
    // Stays refused when the stream throws a CMacException_AC, so that case closes the file and
    // returns paramErr.
    short result = kLayoutFileRefused;
    try {
        CFileStream_AC stream(&file);
        result = checkForNewLayoutFile(&stream, info);
    } catch (const CMacException_AC& e) {
        NSLog("ReadObjects: the template header could not be read (%d)", int(e.GetError()));
    }
    file.CloseFile();
    return result == kLayoutFileRead ? noErr : paramErr;
}
