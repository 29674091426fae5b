/*
 * Lists, loads, caches and copies the graphics of a library that keeps one folder per category
 * below gOverlayFilesFSSpec. A category name is first turned into a folder spec, and an unusable
 * one gets the id -1, which lists as an empty folder. Listings step through a folder with an index
 * that the caller keeps, starting at 1, and hand out upper-cased names, so loading by name
 * searches the folder again for the item's own spelling. The single load and the cache batch both
 * read a graphic at full size and pass it to the same cache writer, while the spooler batch copies
 * the files themselves. Both batches return false only when the operator's answer to an alert is
 * neither keep nor replace.
 */
#include "layout/GraphicsLibrary.h"

#include "layout/OverlayFiles.h"

#include "capture/VerifiedCopy.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "foundation/PortHelpers.h"
#include "imaging/CacheFiles.h"
#include "imaging/Offscreen.h"
#include "imaging/QuickTimeReading.h"
#include "printers/PrintServerPrefs.h"
#include "sittings/ThumbnailResources.h"

#include "base/PathComponent.h"
#include "base/TextUtils.h"
#include "files/Catalog.h"
#include "framework/Alerts.h"
#include "framework/Controls.h"
#include "framework/EventHandler.h"
#include "framework/Window.h"
#include "graphics/Pictures.h"
#include "system/Log.h"

#include <cstring>
#include <string>

namespace {

constexpr short kReplaceCacheAlert = 1057;
constexpr short kReplaceSpoolerCopyAlert = 1055;
// Also the answer when no alert is shown. Any answer other than this one and kChoiceKeep stops the
// whole batch.
constexpr short kChoiceReplace = 1;
constexpr short kChoiceKeep = 2;
constexpr std::size_t kMaxNameLength = 31;
constexpr IDType kNameTextID = MakeOSType("name");

// A graphic or category name that can name a file of the library.
bool IsLibraryName(std::string_view name)
{
    return name.size() <= kMaxNameLength && IsOnePathComponent(name);
}

// Builds the spec by hand, without looking at the disk, so the file need not exist. The name is
// stored length byte first and cut at 63 characters.
FSSpec FileIn(const FSSpec& folder, const CStr255_AC& name)
{
    FSSpec file { folder.vRefNum, folder.parID, {} };
    const std::size_t length = std::min<std::size_t>(name.Length(), 63);
    file.name[0] = UInt8(length);
    std::memcpy(file.name + 1, name.Bytes().data(), length);
    return file;
}

// The category folder of the library in folder-id form; its id is -1 when
// there is no such folder (or the name cannot name one).
FSSpec CategoryFolder(const CStr255_AC& category)
{
    // The empty name makes the spec stand for the folder itself: parID is the category folder's
    // own id, not that of its parent. FileIn relies on this when it puts a file name beside the
    // same parID.
    FSSpec folder { gOverlayFilesFSSpec.vRefNum, -1, {} };
    if (IsLibraryName(category.Bytes()))
        folder.parID = SInt32(findFolder(gOverlayFilesFSSpec, category));
    return folder;
}

// The next accepted file from `index`: its name upper-cased, and as it
// stands in the folder in `fileName`.
CStr255_AC NextFileInFolder(const FSSpec& folder, short& index, bool chromaKeyTemplates, CStr255_AC* fileName = nullptr)
{
    // The test for -1 comes first, so a category without a folder ends the listing before any
    // catalog call is made with that id.
    CInfoPBRec pb {};
    CStr255_AC folderName;
    if (folder.parID == -1 || myPBGetCatInfoSyncName(folder.vRefNum, folder.parID, folderName, &pb) != noErr
        || !IsFolder(&pb))
        return CStr255_AC();
    const long dirID = pb.dirInfo.ioDrDirID;
    const int count = pb.dirInfo.ioDrNmFls;
    // An index below 1 or past the item count ends the listing at once. Folders, hidden items and
    // items that cannot be read are stepped over. For example, with index 1, a folder as item 1
    // and "Rose" as item 2, the call returns "ROSE", puts "Rose" into fileName and leaves index at
    // 3.
    for (int i = index; i >= 1 && i <= count; ++i) {
        CInfoPBRec item {};
        CStr255_AC name;
        if (myPBGetCatInfoSyncIndex(folder.vRefNum, dirID, short(i), name, &item) != noErr || IsFolder(&item)
            || !IsVisible(&item) || IsInvisibleFile(&item, dirID))
            continue;
        const OSType type = item.hFileInfo.ioFlFndrInfo.fdType;
        // The general listing refuses only cache files, so 'tmp2' templates appear in it too. The
        // chroma-key listing takes nothing else.
        const bool accepted = chromaKeyTemplates ? type == MakeOSType("tmp2") : type != MakeOSType("cach");
        if (!accepted)
            continue;
        // Copied before the upper-casing below, which changes name in place. Callers that open the
        // file need this spelling.
        if (fileName)
            *fileName = name;
        UpperString(name.Data(), true);
        index = short(i + 1);
        return name;
    }
    // The index is not moved at the end, so an empty name is the caller's only sign to stop.
    return CStr255_AC();
}

// The name of the item of `folder` that equals `name` ignoring case (the
// library's names are upper-cased by the iterators); `name` when none does.
CStr255_AC NameInFolder(const FSSpec& folder, const CStr255_AC& name)
{
    CInfoPBRec pb {};
    // The loop normally ends at the first index the catalog cannot answer. The test for a positive
    // index ends it should the short wrap round.
    for (short index = 1; index > 0; ++index) {
        CStr255_AC itemName;
        if (myPBGetCatInfoSyncIndex(folder.vRefNum, folder.parID, index, itemName, &pb) != noErr)
            break;
        if (itemName == name)
            return itemName;
        // Case is ignored but diacritical marks count, so "ROSE" finds "Rose" but not "Rosé".
        if (EqualString(itemName.Data(), name.Data(), false, true))
            return itemName;
    }
    return name;
}

// Called between the slow steps of a batch to keep the arrows view moving. Without a view it does
// nothing.
void Idle(TView* arrows)
{
    if (arrows)
        arrows->DoIdle(idleContinue);
}

// Shows the graphic in progress in the window's 'name' text. The text is updated at once because
// the batches run through all their files before they return. A missing window or text is passed
// over.
void ShowWorkedOnName(TWindow* window, const CStr255_AC& name)
{
    if (!window)
        return;
    if (auto* text = dynamic_cast<TStaticText*>(window->FindSubView(kNameTextID))) {
        text->SetText(name, true);
        text->Update();
    }
}

// What the operator chooses for an existing file: alert `alertID` with the
// graphic and its category, only with `warn`; otherwise replace.
short ChoiceForExisting(bool warn, FSSpec existing, short alertID, const CStr255_AC& name, const CStr255_AC& category)
{
    // A file that does not exist yet also counts as replace, so callers can treat new and
    // overwritten files alike, and keep can only come back for a file that is there.
    if (!warn || !IsExistingFile(&existing))
        return kChoiceReplace;
    const Str255 empty = { 0 };
    ParamText(name.Data(), category.Data(), empty, empty);
    return myMacAppAlert(alertID, nullptr);
}

// Reads the graphic at full size; its size at 72 dpi goes into `size72`.
GWorldPtr ReadGraphic(const FSSpec& graphic, CRect_AC& size72)
{
    short resolution = 72;
    GWorldPtr world = getGWorldFromFileSpec(graphic, resolution);
    // size72 is left untouched when reading fails, so callers may use it only with a non-null
    // offscreen.
    if (world)
        size72 = GraphicSizeAt72Dpi(world, resolution);
    return world;
}

} // namespace

CStr255_AC getFileNameOfNextPictFileInFolder(FSSpec folder, short& index)
{
    return NextFileInFolder(folder, index, false);
}

CStr255_AC getFileNameOfNextCKFileInFolder(FSSpec folder, short& index)
{
    return NextFileInFolder(folder, index, true);
}

// Takes the right and bottom edges as width and height, which holds for bounds that start at 0, 0.
// Fractions are cut off: 1001 pixels at 144 dpi give a factor of 2 and 500 points. A resolution of
// 0 or less counts as 72.
CRect_AC GraphicSizeAt72Dpi(GWorldPtr graphic, short resolution)
{
    const CRect_AC bounds = myGetPortRect(graphic);
    const float factor = resolution > 0 ? float(resolution) / 72.0f : 1.0f;
    return CRect_AC(0, 0, short(float(bounds.right) / factor), short(float(bounds.bottom) / factor));
}

GWorldPtr getGraphicOnOffscreen(CStr255_AC name, CStr255_AC category, bool useCache)
{
    if (!IsLibraryName(name.Bytes()) || !IsLibraryName(category.Bytes()))
        return nullptr;
    const FSSpec folder = CategoryFolder(category);
    if (folder.parID == -1)
        return nullptr;
    // The name may come upper-cased from a listing, so it is turned back into the item's own
    // spelling before the spec is built.
    FSSpec graphic = FileIn(folder, NameInFolder(folder, name));
    if (!IsExistingOverlayFile(&graphic, TemplatePascalStr<32>::FromBytes(category.Bytes()), 1))
        return nullptr;
    // The graphic's dates go both to the cache reader and to the cache writer below, so they must
    // be fetched before either is called.
    unsigned long creation = 0, modification = 0;
    long length = 0;
    getCreationAndModDate(graphic, creation, modification, length);
    const FSSpec cache = GraphicCacheFileSpec(graphic);
    if (useCache && cache.name[0]) {
        FSSpec existing = cache;
        if (IsExistingFile(&existing)) {
            CPoint_AC fullSize;
            if (GWorldPtr cached = readOffscreenFromCacheFileNew(cache, long(creation), long(modification), fullSize))
                return cached;
        }
    }
    CRect_AC size72;
    GWorldPtr world = ReadGraphic(graphic, size72);
    // The writer's result takes the place of the full-size offscreen, and the old pointer must not
    // be used afterwards. Without useCache the caller gets the graphic at full size.
    if (world && useCache)
        world = createCacheFileForOffscreen(world, cache, long(creation), long(modification), size72);
    return world;
}

GWorldPtr getThumbnailFromFile(TemplatePascalStr<32> category, short& index, CStr255_AC& name)
{
    const FSSpec folder = CategoryFolder(CStr255_AC(category));
    CStr255_AC fileName;
    // The index moves on even when no thumbnail can be made below. A null result with a name
    // therefore means this file has no picture to show, and a null result with an empty name means
    // the folder is finished.
    name = NextFileInFolder(folder, index, false, &fileName);
    if (name.IsEmpty())
        return nullptr;
    PicHandle picture = GetThumbnailResourceFromFile(FileIn(folder, fileName), true);
    if (!picture)
        return nullptr;
    Rect frame {};
    QDGetPictureBounds(picture, &frame);
    // Moves the frame to 0, 0 without changing its size: left 20, top 10, right 220, bottom 110
    // becomes 0, 0, 200, 100. The offscreen and the drawing then share the same coordinates.
    OffsetRect(&frame, short(-frame.left), short(-frame.top));
    GWorldPtr world = myNewGWorld(&frame);
    if (world) {
        CGrafPtr savedPort = nullptr;
        GDHandle savedDevice = nullptr;
        GetGWorld(&savedPort, &savedDevice);
        SetGWorld(world, nullptr);
        DrawPicture(picture, &frame);
        // The caller's port and device must be current again before the offscreen is handed over,
        // else later drawing would land in it.
        SetGWorld(savedPort, savedDevice);
    }
    KillPicture(picture);
    return world;
}

bool createCacheFileForGraphicsFolder(TemplatePascalStr<32> category, bool warn, TView* arrows, TWindow* window)
{
    const CStr255_AC categoryName(category);
    const FSSpec folder = CategoryFolder(categoryName);
    short index = 1;
    CStr255_AC fileName;
    for (CStr255_AC name = NextFileInFolder(folder, index, false, &fileName); !name.IsEmpty();
         name = NextFileInFolder(folder, index, false, &fileName)) {
        Idle(arrows);
        ShowWorkedOnName(window, name);
        const FSSpec graphic = FileIn(folder, fileName);
        FSSpec cache = GraphicCacheFileSpec(graphic);
        if (cache.name[0] == 0)
            continue; // a name too long for a cache file: the graphic is reduced on each load
        const short choice = ChoiceForExisting(warn, cache, kReplaceCacheAlert, name, categoryName);
        if (choice == kChoiceReplace) {
            // The lock is taken off first because a locked file cannot be deleted. Errors are
            // ignored, as there may be no cache file yet.
            FSpRstFLock(&cache);
            FSpDelete(&cache);
        } else if (choice != kChoiceKeep) {
            return false;
        }
        // Reached with a file the operator keeps, and also with an old one that could not be
        // deleted. Either way it stays and the graphic is not read.
        if (IsExistingFile(&cache))
            continue;
        if (PicHandle thumbnail = GetThumbnailResourceFromFile(graphic, true))
            KillPicture(thumbnail);
        Idle(arrows);
        unsigned long creation = 0, modification = 0;
        long length = 0;
        getCreationAndModDate(graphic, creation, modification, length);
        CRect_AC size72;
        GWorldPtr world = ReadGraphic(graphic, size72);
        Idle(arrows);
        // Only the cache file is wanted here, so the offscreen the writer returns is disposed at
        // once. A graphic that cannot be read is passed over and the batch goes on.
        if (world)
            myDisposeGWorld(createCacheFileForOffscreen(world, cache, long(creation), long(modification), size72), false);
        Idle(arrows);
    }
    return true;
}

bool copyFolderToSpoolerFolder(TemplatePascalStr<32> category, bool warn, TView* arrows, TWindow* window)
{
    const CStr255_AC categoryName(category);
    if (!IsLibraryName(categoryName.Bytes()))
        return true; // names no folder of the library: nothing to copy
    const tPrintServerPrefs* prefs = getMyPrintServerPrefs();
    FSSpec graphicsFolder {};
    createNewFolder(CStr31_AC(kGraphicsFolderName), prefs->spoolerVRefNum, prefs->spoolerDirID, &graphicsFolder);
    // The id -9999 is taken as the sign that the folder could not be made. The function still
    // returns true, so true does not prove that anything was copied.
    if (graphicsFolder.parID == -9999)
        return true;
    FSSpec destinationFolder {};
    createNewFolder(CStr31_AC(category), graphicsFolder.vRefNum, graphicsFolder.parID, &destinationFolder);
    if (destinationFolder.parID == -9999)
        return true;
    std::string destinationPath;
    if (FSSpecToPath(FSSpec { destinationFolder.vRefNum, destinationFolder.parID, {} }, destinationPath) != noErr)
        return true;
    FSSpec source = CategoryFolder(categoryName);
    short index = 1;
    CStr255_AC fileName;
    for (CStr255_AC name = NextFileInFolder(source, index, false, &fileName); !name.IsEmpty();
         name = NextFileInFolder(source, index, false, &fileName)) {
        Idle(arrows);
        ShowWorkedOnName(window, name);
        const FSSpec graphic = FileIn(source, fileName);
        // Looks for the name among the files already in the spooler folder, so that an earlier
        // copy differing only in case is the one asked about and replaced.
        FSSpec destination = FileIn(destinationFolder, NameInFolder(destinationFolder, fileName));
        const short choice = ChoiceForExisting(warn, destination, kReplaceSpoolerCopyAlert, name, categoryName);
        if (choice == kChoiceKeep)
            continue;
        if (choice != kChoiceReplace)
            return false;
        // The old copy stays until the new one is complete and verified.
        std::string sourcePath, copyPath;
        const OSErr copyPathErr = FSSpecToPath(destination, copyPath);
        // A missing destination is the normal case for a first copy, so fnfErr is let through.
        // Other path errors skip just this graphic.
        if (FSSpecToPath(graphic, sourcePath) != noErr || (copyPathErr != noErr && copyPathErr != fnfErr))
            continue;
        FSpRstFLock(&destination);
        // Takes the last part of the path: "/Spool/Rose" gives "Rose". Without a slash, npos + 1
        // wraps to 0 and the whole string is used.
        std::string diskName = copyPath.substr(copyPath.find_last_of('/') + 1);
        int error = 0;
        const VerifiedCopyResult result = copyFileVerified(sourcePath, destinationPath, diskName,
                                                           VerifiedCopyClash::replace, nullptr, &error);
        if (result != VerifiedCopyResult::copied) {
            NSLog("copyFolderToSpoolerFolder: a graphic could not be copied into the spooler folder (%d)", error);
            continue;
        }
        // The copy is given the original's dates instead of the time of copying. This has to
        // follow the copy, and if it fails the copy is kept and the failure only logged.
        unsigned long creation = 0, modification = 0;
        long length = 0;
        getCreationAndModDate(graphic, creation, modification, length);
        if (setCreationAndModDateForFile(destination, creation, modification) != noErr)
            NSLog("copyFolderToSpoolerFolder: the dates of a spooler copy could not be set");
    }
    return true;
}
