/*
 * Walks a folder tree and adds its image files to the current input handler's list, reporting to
 * the global progress indicator as it goes. Both public scans share one recursive function and
 * differ only in whether a name must contain a text. A stop by the operator travels up through the
 * levels as -99. The sub-folder list and the backward search stand apart from that walk.
 */
#include "Shared Stuff/School Photography/FolderScanning.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/StringUtilities.h"
#include "sittings/FolderItems.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CList_AC.h"
#include "files/TFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

bool containsText(const CStr255_AC& text, CStr255_AC name)
{
    return FindPos(text, name) > 0;
}

// `text` null: every image; else only the files whose names contain it.
short scanFolder(short vRefNum, long dirID, const CStr255_AC* text)
{
    long count = 0;
    if (getFolderItemCount(vRefNum, dirID, count) != noErr)
        return 0;
    for (long index = 1; index <= count; ++index) {
        FolderItem item;
        // An item that cannot be read is skipped, so one bad entry does not end the scan.
        if (getFolderItem(vRefNum, dirID, index, item, true) != noErr)
            continue;
        const CStr255_AC name(item.name);
        if (item.isFolder) {
            if (gProgressIndicator)
                gProgressIndicator->SetText2(name);
            // The comparison is by exact characters at the start of the name: "Logan" is left out
            // as well, while "log" is entered.
            if (!name.Bytes().starts_with("Log")) {
                FSSpec sub { vRefNum, static_cast<SInt32>(dirID), {} };
                std::memcpy(sub.name, item.name, item.name[0] + 1u);
                const long subID = GetFolderDirID(sub);
                // A stop inside a sub-folder has to end this level too, or the scan would carry on
                // with the next item. Files added before the stop stay in the list.
                if (subID != kUnsetDirID && scanFolder(vRefNum, subID, text) == -99)
                    return -99;
            }
        } else if (!item.isInvisible && !isStudentOrderFileName(name) && (!text || containsText(*text, name))) {
            if (gProgressIndicator)
                gProgressIndicator->SetText1(name);
            TVORLFileHandler* handler = getCurrentInputHandler();
            if (handler) {
                TFile* file = new TFile();
                if (file->SpecifyWithTrio(vRefNum, dirID, item.name) == noErr)
                    handler->AddFileToList(file);
                else
                    delete file;
                if (gProgressIndicator)
                    gProgressIndicator->SetValue1(handler->GetNumberOfFiles());
            }
        }
        // Asked after each item that could be read, folders and skipped files included, so that a
        // long run without images can still be stopped.
        if (gProgressIndicator && gProgressIndicator->Continue(0))
            return -99;
    }
    return 0;
}

// A folder named by volume, parent id and name.
short scanNamedFolder(const FSSpec& folder, const CStr255_AC* text)
{
    const long dirID = GetFolderDirID(folder);
    if (dirID == kUnsetDirID)
        return 0;
    return scanFolder(folder.vRefNum, dirID, text);
}

} // namespace

short getAllFilesInFolder(const FSSpec& folder)
{
    return scanNamedFolder(folder, nullptr);
}

short getAllFilesInFolderWithBaseName(const FSSpec& folder, const CStr255_AC& text)
{
    return scanNamedFolder(folder, &text);
}

CList_AC* getSubFolders(const FSSpec& folder)
{
    auto* list = new CList_AC();
    const long dirID = GetFolderDirID(folder);
    long count = 0;
    // An unreadable folder gives the empty list, not null, so the caller can walk it and delete it
    // without a check.
    if (dirID == kUnsetDirID || getFolderItemCount(folder.vRefNum, dirID, count) != noErr)
        return list;
    for (long index = 1; index <= count; ++index) {
        FolderItem item;
        if (getFolderItem(folder.vRefNum, dirID, index, item, true) != noErr || !item.isFolder || item.isInvisible)
            continue;
        if (CStr255_AC(item.name).Bytes().starts_with("Log"))
            continue;
        if (TFile* file = makeFileInFolder(folder.vRefNum, dirID, item.name))
            list->InsertLast(file);
    }
    return list;
}

short FindPosBackward(const CStr255_AC& pattern, const CStr255_AC& text, short start)
{
    if (pattern.Length() == 0)
        return 0;
    const std::string_view bytes = text.Bytes();
    // Only the first character of `pattern` counts.
    const char wanted = pattern.Bytes()[0];
    // A start beyond the end is cut to the text's length. In "a_b_c", searching "_" from 9 begins
    // at 5 and gives 4, and from 3 it gives 2. A start below 1 gives 0.
    for (long p = std::min<long>(start, static_cast<long>(bytes.size())); p >= 1; --p)
        if (bytes[static_cast<std::size_t>(p - 1)] == wanted)
            return static_cast<short>(p);
    return 0;
}
