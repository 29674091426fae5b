/*
 * Walks a template folder and stores a new thumbnail for each file that fits the pass. Both public
 * passes ask the operator first, start the shared progress indicator and hand the folder to
 * VisitFolder, which sends files to MakeThumbnail and sub-folders to a function given by the
 * caller. The chroma-key pass uses that function to run the same walk one level down. A true
 * result means the operator stopped, and it is handed up through both levels so that the whole
 * pass ends.
 */
#include "editor/TemplateThumbnailPasses.h"

#include "layout/TemplateThumbnails.h"

#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/ProgressIndicator.h"

#include "base/CStr255_AC.h"
#include "files/Catalog.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <cstring>

namespace {

constexpr OSType kTemplateKind = MakeOSType("tmpl");
constexpr OSType kChromaKeyTemplateKind = MakeOSType("tmp2");

enum class Pass { Templates, ChromaKey };

// The folder's item count; false when it cannot be read.
bool FolderItemCount(short vRefNum, long dirID, short& count)
{
    CInfoPBRec pb {};
    CStr255_AC none;
    if (myPBGetCatInfoSyncName(vRefNum, dirID, none, &pb) != noErr || !IsFolder(&pb))
        return false;
    // The catalog's count takes in files and folders alike, so it is also the highest index
    // VisitFolder has to ask for.
    count = short(pb.dirInfo.ioDrNmFls);
    return true;
}

// Makes the thumbnail of the visible file `name` of the folder when its own
// type is the pass's kind.
void MakeThumbnail(Pass pass, short vRefNum, long dirID, const CStr255_AC& name)
{
    const OSType kind = pass == Pass::Templates ? kTemplateKind : kChromaKeyTemplateKind;
    TFile file(kind, kVorlCreator);
    file.SetPermissions(fsRdWrPerm, fsRdWrPerm);
    if (file.SpecifyWithTrio(vRefNum, SInt32(dirID), name.Data()) != noErr || file.ReadFinderInfo() != noErr)
        return;
    // The type is read from the file itself, because the kind given to the TFile constructor is
    // just what the pass hopes to find.
    if (file.GetFileType() != kind)
        return;
    if (pass == Pass::ChromaKey)
        myNewApplicationPollEvent();
    if (gProgressIndicator)
        gProgressIndicator->SetText1(name);
    // One file that cannot take its thumbnail does not end the pass.
    try {
        if (pass == Pass::Templates)
            createThumbnail4TemplateFile(&file);
        else
            createThumbnail4CKTemplateFile(&file);
    } catch (...) {
        NSLog("The thumbnail of \"%s\" could not be stored", name.ToUtf8().c_str());
    }
}

// After each entry: true when the operator asked to stop and confirms it;
// a declined stop request is cleared.
bool StopRequested()
{
    if (!gProgressIndicator || !gProgressIndicator->Continue(1))
        return false;
    if (MacAppAlert(kStopThumbnailsAlert, nullptr) == 1)
        return true;
    // If the flag stayed set, the indicator would still be marked as cancelled when the next entry
    // is done.
    gProgressIndicator->fCancelled = false;
    return false;
}

// Visits the entries of the folder; sub-folders are passed on to
// `subFolder` (when given). True when the operator stopped the pass.
template <typename SubFolder>
bool VisitFolder(Pass pass, short vRefNum, long dirID, SubFolder subFolder)
{
    short count = 0;
    // A folder that cannot be read counts as finished and not as stopped, so an outer walk goes on
    // with its next entry.
    if (!FolderItemCount(vRefNum, dirID, count))
        return false;
    // Catalog indexes start at 1. The count is taken once, so the walk does not follow items added
    // to the folder meanwhile.
    for (short index = 1; index <= count; ++index) {
        CInfoPBRec pb {};
        CStr255_AC name;
        if (myPBGetCatInfoSyncIndex(vRefNum, dirID, index, name, &pb) == noErr) {
            if (IsFolder(&pb)) {
                // A stop inside the sub-folder ends this level at once, without asking the
                // operator a second time.
                if (subFolder(name))
                    return true;
            } else if (IsVisible(&pb)) {
                MakeThumbnail(pass, vRefNum, dirID, name);
            }
        }
        // This runs for skipped and unreadable entries too, which keeps the progress in step with
        // the count given at the start.
        if (StopRequested())
            return true;
        if (pass == Pass::ChromaKey)
            myNewApplicationPollEvent();
    }
    return false;
}

bool OperatorConfirms()
{
    SysBeep(1);
    return MacAppAlert(kRebuildThumbnailsAlert, nullptr) == 1;
}

} // namespace

void createThumbNailsForAllTemplateFiles()
{
    if (!OperatorConfirms())
        return;
    const short vRefNum = gTemplateFSSpec.vRefNum;
    const long dirID = gTemplateFSSpec.parID;
    short count = 0;
    if (!FolderItemCount(vRefNum, dirID, count))
        return;
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(count, kThumbnailPassProgressWindowID, CStr255_AC("Creating Thumbnails for Template Files"), 0);
    VisitFolder(Pass::Templates, vRefNum, dirID, [](const CStr255_AC&) { return false; });
    progress->Stop();
}

void createThumbNailsForAllCKTemplateFiles()
{
    if (!OperatorConfirms())
        return;
    const short vRefNum = gTemplateFSSpec2.vRefNum;
    const long dirID = gTemplateFSSpec2.parID;
    short count = 0;
    if (!FolderItemCount(vRefNum, dirID, count))
        return;
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    // The count is used here just to check that the folder can be read. It is no use as a total,
    // since the entries of the sub-folders advance the same indicator.
    progress->Start(-1, kThumbnailPassProgressWindowID,
                    CStr255_AC("Creating Thumbnails for ChromaKey Template Files"), 0);
    VisitFolder(Pass::ChromaKey, vRefNum, dirID, [&](const CStr255_AC& name) {
        FSSpec category {};
        category.vRefNum = vRefNum;
        category.parID = SInt32(dirID);
        // The length byte is copied along with the text, hence the extra one: a name of 4
        // characters takes 5 bytes.
        std::memcpy(category.name, name.Data(), std::size_t(name.Length()) + 1);
        const long subFolder = GetFolderDirID(category);
        return createThumbNailsForAllCKFilesInSubFolder(subFolder);
    });
    progress->Stop();
}

bool createThumbNailsForAllCKFilesInSubFolder(long dirID)
{
    // The volume comes from the chroma-key folder's record, so dirID must be a folder on that same
    // volume.
    return VisitFolder(Pass::ChromaKey, gTemplateFSSpec2.vRefNum, dirID, [](const CStr255_AC&) { return false; });
}
