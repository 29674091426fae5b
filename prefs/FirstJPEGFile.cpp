/*
 * Walks a folder's visible files and stops at the first whose name extension is .JPG or .JPEG in
 * any letter case.
 */
#include "prefs/FirstJPEGFile.h"

#include "prefs/ImageFileNaming.h"

#include "foundation/CompanionApps.h"

#include "base/CStr255_AC.h"
#include "base/TextUtils.h"

bool getFirstJPEGFileInFolder(FSSpec folder, FSSpec* file)
{
    bool found = false;
    visitVisibleFilesInDir(folder, [&](const FSSpec& candidate, OSType) {
        CStr255_AC extension = getExtensionFromSourceFile(CStr255_AC(candidate.name));
        UpperString(extension.Data(), true);
        if (extension == ".JPG" || extension == ".JPEG") {
            // A null file is allowed when only the answer matters.
            if (file)
                *file = candidate;
            found = true;
        }
        return found;
    });
    return found;
}
