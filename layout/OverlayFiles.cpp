/*
 * Resolves a graphic's name and category to a real file, reads or sets its dates, and derives
 * further files from it: a reduced cache, a spooler copy and a job export copy. The cache and
 * spooler routes work on FSSpec values, while the export at the end works on POSIX paths and
 * shares no helpers with them. The spooler route runs from lookup through folder creation and a
 * comparison of dates and length to a copy under a temporary name, renamed into place last. Two
 * function pointers supplied from outside are the state kept here, and both may stay null.
 */
#include "layout/OverlayFiles.h"

#include "layout/CurrentCategory.h"
#include "layout/TOverlayObject.h"

#include "foundation/AppFolders.h"
#include "foundation/CocoaUtilities.h"
#include "foundation/CropGeometry.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileCopying.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderCreation.h"
#include "foundation/PathCopies.h"
#include "foundation/PortHelpers.h"
#include "imaging/CacheFiles.h"
#include "imaging/Offscreen.h"
#include "jobexport/ProcessorSettings.h"
#include "printers/PrintServerPrefs.h"

#include "base/PathComponent.h"
#include "files/Catalog.h"
#include "files/FinderInfo.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr unsigned long kTemplateDesignWindowID = MakeOSType("tmpd");
constexpr unsigned long kDesignWindowID = MakeOSType("dswd");
constexpr char kCacheSuffix[] = " cache";
// The hidden name a spooler copy is written under before it replaces the
// old copy (a taken name gets a unique one).
constexpr char kSpoolerCopyTemporaryName[] = ".graphic copy";

OverlaySpoolerSelectorSource gSpoolerSelectorSource = nullptr;
SpecialColorPopupLoadSource gSpecialColorPopupLoadSource = nullptr;

// The first byte of the name is its length and the text follows without a terminator. The view
// borrows the spec's own bytes, so it must not outlive `file` or a change of its name.
std::string_view NameOf(const FSSpec& file)
{
    return std::string_view(reinterpret_cast<const char*>(file.name + 1), file.name[0]);
}

void SetName(FSSpec& file, std::string_view name)
{
    // The name field holds 63 characters after its length byte, so a longer name is cut without
    // notice. A caller for whom a cut name would mean a different file has to test the length
    // first, as GraphicCacheFileSpec does.
    const std::size_t length = std::min<std::size_t>(name.size(), 63);
    file.name[0] = UInt8(length);
    std::memcpy(file.name + 1, name.data(), length);
}

bool LayoutEditorOpen()
{
    return FindWindowWithIdentifier(kTemplateDesignWindowID) || FindWindowWithIdentifier(kDesignWindowID);
}

// The screen the front window mostly lies on; 1024 x 768 without a window.
CRect_AC CacheScreen()
{
    // Hidden windows are passed over; the first shown one in the list decides.
    for (TWindow* window : GetWindowList()) {
        if (!window->IsShown())
            continue;
        const CLongRect_AC screen = window->GetScreenRect();
        return CRect_AC(short(screen.left), short(screen.top), short(screen.right), short(screen.bottom));
    }
    return CRect_AC(0, 0, 1024, 768);
}

} // namespace

bool IsExistingOverlayFile(FSSpec* file, TemplatePascalStr<32> category, short kind)
{
    if (!file || !IsOnePathComponent(NameOf(*file)))
        return false;
    // With the current category "A" and the argument "B", kind 0 looks in "A" while no layout
    // editor is open; kind 1, or an open editor, looks in "B".
    TemplatePascalStr<32> folderName = getCurrentCategory();
    if (kind == 1 || LayoutEditorOpen())
        folderName = category;
    if (!IsOnePathComponent(folderName.Bytes()))
        return false;
    const long dirID = findFolder(gOverlayFilesFSSpec, CStr255_AC(folderName));
    if (dirID == -1)
        return false;
    // The candidate is built in a separate spec so that `file` stays untouched until the graphic
    // is known to exist.
    FSSpec graphic { gOverlayFilesFSSpec.vRefNum, SInt32(dirID), {} };
    SetName(graphic, NameOf(*file));
    if (!IsExistingFile(&graphic))
        return false;
    *file = graphic;
    return true;
}

void getCreationAndModDate(FSSpec file, unsigned long& creation, unsigned long& modification, long& length)
{
    // Cleared first, so that both a failed catalog call and a folder of that name leave zeros for
    // the caller.
    creation = modification = 0;
    length = 0;
    CInfoPBRec pb;
    CStr255_AC name(file.name);
    if (myPBGetCatInfoSyncName(file.vRefNum, file.parID, name, &pb) != noErr || !IsFile(&pb))
        return;
    creation = pb.hFileInfo.ioFlCrDat;
    modification = pb.hFileInfo.ioFlMdDat;
    // This is the data fork's length; a resource fork is not counted in it.
    length = pb.hFileInfo.ioFlLgLen;
}

OSErr setCreationAndModDateForFile(FSSpec file, unsigned long creation, unsigned long modification)
{
    const OSErr err = FSpSetCreationDate(&file, creation);
    // Set even when the creation date failed, so one failure does not cost the other date.
    const OSErr modErr = FSpSetModificationDate(&file, modification);
    return err != noErr ? err : modErr;
}

OSType getFileTypeFromFSSpec(FSSpec file)
{
    FInfo info {};
    if (FSpGetFInfo(&file, &info) != noErr)
        return MakeOSType("????");
    return info.fdType;
}

FSSpec GraphicCacheFileSpec(const FSSpec& graphic)
{
    CStr255_AC name = GetFullFileName(&graphic);
    name += kCacheSuffix;
    FSSpec cache { graphic.vRefNum, graphic.parID, {} };
    // The suffix takes 6 characters, so a full name of 57 still fits (57 + 6 = 63), while one of
    // 58 leaves the spec's name empty.
    if (name.Length() <= 63)
        SetName(cache, name.Bytes());
    return cache;
}

GWorldPtr createCacheFileForOffscreen(GWorldPtr graphic, FSSpec cacheFile, long creation, long modification,
                                      CRect_AC fullSizeRect)
{
    if (!graphic)
        return nullptr;
    CRect_AC screen = CacheScreen();
    // The 1024 x 768 fallback becomes 819 x 614, as the conversion to short drops the fraction.
    screen.bottom = short(screen.bottom * 0.8);
    screen.right = short(screen.right * 0.8);
    CRect_AC size = CalculateMaximumRect(screen, myGetPortRect(graphic), true);
    // Moves the fitted rectangle's top left corner to 0,0 before it becomes the bounds of the new
    // world.
    size.Offset(short(-size.left), short(-size.top));
    Rect bounds = size;
    GWorldPtr reduced = myNewGWorld(&bounds);
    if (!reduced)
        return graphic;
    protectTheGworld(reduced);
    myResizeOverlayWithMask(graphic, reduced);
    // The pixels have been read by the resize above, so the source can go now. From here the
    // caller's old pointer is dead and the returned world takes its place.
    myDisposeGWorld(graphic, false);
    if (cacheFile.name[0] == 0)
        return reduced;
    // An exception must not leave this function: the source is already disposed, and the caller
    // would get no pointer to the reduced world. A missing cache file costs less than a lost
    // graphic.
    try {
        SaveOffscreen2CacheFileNew(reduced, cacheFile, creation, modification, fullSizeRect.GetSize());
    } catch (...) {
        NSLog("createCacheFileForOffscreen: the cache file %s could not be written",
              CStr255_AC(cacheFile.name).ToUtf8().c_str());
    }
    return reduced;
}

void copyOverlayFileToSpoolerFolder(FSSpec file, TemplatePascalStr<32> category, short kind)
{
    // The lookup rewrites the local `file` to the place where the graphic was found, and the copy
    // below reads from there.
    if (!IsExistingOverlayFile(&file, category, kind))
        return;
    copyFileToSpoolerGraphicsFolder(file, category, true);
}

void copyFileToSpoolerGraphicsFolder(FSSpec file, TemplatePascalStr<32> category, bool keepAgreeingCopy)
{
    // Tested before any folder is made. An empty category passes, since it stands for the graphics
    // folder itself.
    if (!category.IsEmpty() && !IsOnePathComponent(category.Bytes()))
        return;
    const tPrintServerPrefs* prefs = getMyPrintServerPrefs();
    short vRefNum = prefs->spoolerVRefNum;
    long dirID = prefs->spoolerDirID;
    if (gSpoolerSelectorSource && gSpoolerSelectorSource() == 2) {
        vRefNum = prefs->spooler2VRefNum;
        dirID = prefs->spooler2DirID;
    }
    FSSpec folder {};
    // A parID of -9999 counts as failure even when the call reports noErr. Otherwise parID is the
    // ID of the folder itself, and serves as the parent of whatever goes inside.
    if (createNewFolder(CStr31_AC(kGraphicsFolderName), vRefNum, dirID, &folder) != noErr || folder.parID == -9999)
        return;
    if (!category.IsEmpty()) {
        // `folder` is the output of the next call, so the parent is kept in its own spec.
        FSSpec graphicsFolder = folder;
        if (createNewFolder(CStr31_AC(category), graphicsFolder.vRefNum, graphicsFolder.parID, &folder) != noErr
            || folder.parID == -9999)
            return;
    }
    FSSpec destination { folder.vRefNum, folder.parID, {} };
    SetName(destination, NameOf(file));

    unsigned long creation = 0, modification = 0;
    long length = 0;
    getCreationAndModDate(file, creation, modification, length);
    const bool exists = IsExistingFile(&destination);
    if (exists) {
        unsigned long copyCreation = 0, copyModification = 0;
        long copyLength = 0;
        getCreationAndModDate(destination, copyCreation, copyModification, copyLength);
        // All three values must agree: a copy with equal dates but 4800 bytes against the
        // graphic's 5000 is replaced.
        if (keepAgreeingCopy && copyCreation == creation && copyModification == modification
            && copyLength == length)
            return;
    }

    // The new copy is complete, dated and in place before the old one goes.
    FSSpec temporary { folder.vRefNum, folder.parID, {} };
    SetName(temporary, kSpoolerCopyTemporaryName);
    // `temporary` is passed by address because the copy may end up under another name; the later
    // steps must use this spec and not the constant.
    if (doCopyTheFile(&file, &temporary, false) != 0) {
        NSLog("copyFileToSpoolerGraphicsFolder: the graphic could not be copied into the spooler folder");
        return;
    }
    // Not fatal: the copy is still put in place. If its dates differ from the graphic's, the next
    // call that compares them simply copies again.
    if (setCreationAndModDateForFile(temporary, creation, modification) != noErr)
        NSLog("copyFileToSpoolerGraphicsFolder: the dates of the spooler copy could not be set");
    OSErr err = noErr;
    // `exists` picks the way into place: an existing copy is replaced by path, while a free name
    // needs just a rename within the folder.
    if (exists) {
        std::string from, to;
        err = FSSpecToPath(temporary, from);
        if (err == noErr)
            err = FSSpecToPath(destination, to);
        if (err == noErr && RenameOverWithSidecar(from, to) != 0)
            err = ioErr;
    } else {
        err = FSpRename(&temporary, destination.name);
    }
    if (err != noErr) {
        NSLog("copyFileToSpoolerGraphicsFolder: the spooler copy could not be put in place (%d)", int(err));
        // Removes the unplaced copy so that it does not stay behind in the spooler folder.
        FSpDelete(&temporary);
    }
}

void setOverlaySpoolerSelectorSource(OverlaySpoolerSelectorSource source)
{
    // Replaces any earlier source; null brings back the first spooler folder.
    gSpoolerSelectorSource = source;
}

void setSpecialColorPopupLoadSource(SpecialColorPopupLoadSource source)
{
    gSpecialColorPopupLoadSource = source;
}

bool isLoadingThroughSpecialColorPopup()
{
    return gSpecialColorPopupLoadSource && gSpecialColorPopupLoadSource();
}

// ---- The job export's copy of a graphic ---------------------------------------------------------

namespace {

// Copies `from` to `to` unless `to` exists; false (logged) when the copy failed.
bool copyGraphicUnlessThere(const QString& from, const QString& to)
{
    std::error_code ec;
    // symlink_status does not follow links, so even a link whose target is gone counts as existing
    // and is left alone. If the status cannot be read, the answer is false and the copy is tried.
    if (fs::exists(fs::symlink_status(to.toStdString(), ec)))
        return true;
    std::string error;
    if (!CopyFileAtPath(from.toStdString(), to.toStdString(), error)) {
        NSLog("doCocoaServerCopy copyItemAtPath failed with error = %s", error.c_str());
        return false;
    }
    return true;
}

} // namespace

void doGraphicsFileCopy(const QString& path)
{
    QString root;
    if (gPrintJobMode.load() != 0) {
        root = currentJobFolder() + QStringLiteral("/Graphics");
    } else {
        root = getVorlXmlFilePathForKey(QString::fromLatin1(key_vorlFolderGraphics));
        if (root.isEmpty())
            root = SharedQuinteloFolder() + QStringLiteral("/VORL/Graphics");
    }
    // Must come before the test for an absolute path, which a root beginning with "~" would fail.
    root = ExpandTildeInPath(root);
    const QFileInfo graphic(path);
    // The category is the name of the folder directly holding the graphic: "/a/Cats/b.png" with
    // the root "/r" goes to "/r/Cats/b.png".
    const QString category = graphic.dir().dirName();
    const QString destination = root + QLatin1Char('/') + category + QLatin1Char('/') + graphic.fileName();
    NSLog("My graphics file destination path: %s", qUtf8Printable(destination));
    // Only a graphic that was found has a whole path; the copy goes to a
    // whole path only (a relative one would land wherever the program runs).
    if (!QDir::isAbsolutePath(path) || !QDir::isAbsolutePath(root)) {
        NSLog("doCocoaServerCopy copyItemAtPath failed with error = no such graphic or folder (%s)",
              qUtf8Printable(path));
        return;
    }
    const bool intoJob = gPrintJobMode.load() != 0;
    const QString folder = QFileInfo(destination).absolutePath();
    // A failure here is just logged, because the copy below then fails too and does the counting.
    if (!QDir().mkpath(folder))
        NSLog("the graphics folder %s cannot be made", qUtf8Printable(folder));
    if (!copyGraphicUnlessThere(path, destination)) {
        if (intoJob)
            ++gPrintJobPartsNotWritten;
        return;
    }
    if (graphic.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) != 0)
        return;
    NSLog("found png extension");
    // completeBaseName cuts at the last dot, so "logo.v2.png" looks for "logo.v2.psd" and not
    // "logo.psd".
    const QString psd = graphic.path() + QLatin1Char('/') + graphic.completeBaseName() + QStringLiteral(".psd");
    const QString psdDestination = QFileInfo(destination).path() + QLatin1Char('/') + graphic.completeBaseName()
        + QStringLiteral(".psd");
    NSLog("found png extension graphicsFilePath = %s dstPath = %s", qUtf8Printable(psd), qUtf8Printable(psdDestination));
    std::error_code ec;
    // A missing sibling ends the condition at its first test and counts as no failure. `intoJob`
    // stands last so that the sibling is copied outside a job as well.
    if (fs::is_regular_file(psd.toStdString(), ec) && !copyGraphicUnlessThere(psd, psdDestination) && intoJob)
        ++gPrintJobPartsNotWritten;
}
