// The customer lists of a sitting folder and the steps to the next and the
// previous customer.
//
// A step answers with the first info file, in catalog order, whose id sorts
// after (before) the given one. Walking the catalog from its first entry for
// every step makes a pass over a folder of n customers cost n walks of the
// folder. The ids of the folder's info files are therefore kept, in catalog
// order, with their running greatest (from the front) and least (from the
// back) id: the first entry whose id sorts after a given id is the first
// whose running greatest does, found by halving. They are kept while the
// catalog has not read any folder's listing again since they were taken (a
// create, delete, rename or move, here or by another program, makes it read
// the listing again); the entry found, and every info file that was
// invisible when they were taken, is looked at again before it is answered.

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/CustomerLists.h"

#include "foundation/DateUtilities.h"
#include "foundation/FileDialogs.h"
#include "sittings/FolderItems.h"

#include "base/CList_AC.h"
#include "base/TextUtils.h"
#include "files/Catalog.h"
#include "files/TFile.h"

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool endsWith(std::string_view name, std::string_view ending)
{
    return name.size() >= ending.size() && name.substr(name.size() - ending.size()) == ending;
}

short compareIDs(std::string_view a, std::string_view b)
{
    return CompareText(a.data(), b.data(), static_cast<short>(a.size()), static_cast<short>(b.size()));
}

FSSpec itemSpec(short vRefNum, long dirID, const FolderItem& item)
{
    FSSpec fileSpec { vRefNum, static_cast<SInt32>(dirID), {} };
    std::memcpy(fileSpec.name, item.name, item.name[0] + 1u);
    return fileSpec;
}

// The long name of a catalog entry. A catalog name without '#' is the name
// itself; only shortened names hold one.
CStr255_AC longNameOf(short vRefNum, long dirID, const FolderItem& item)
{
    const CStr255_AC name(item.name);
    if (name.Bytes().find('#') == std::string_view::npos)
        return name;
    const FSSpec fileSpec = itemSpec(vRefNum, dirID, item);
    return GetFullFileName(&fileSpec);
}

// Visits the visible files of the folder by index (ascending, or descending
// with `backwards`) until `visit` answers true.
template <typename Visit>
void walkVisibleFiles(short vRefNum, long dirID, bool backwards, Visit visit)
{
    long count = 0;
    if (getFolderItemCount(vRefNum, dirID, count) != noErr)
        return;
    for (long step = 1; step <= count; ++step) {
        const long index = backwards ? count - step + 1 : step;
        FolderItem item;
        if (getFolderItem(vRefNum, dirID, index, item, true) != noErr || item.isFolder || item.isInvisible)
            continue;
        if (visit(index, item))
            return;
    }
}

// The id an info file's name gives: the name without its last five
// characters (".info"); false for a name too short to hold one.
bool infoID(std::string_view name, std::string& id)
{
    if (name.size() < 5)
        return false;
    id.assign(name.substr(0, name.size() - 5));
    return true;
}

// ---- The plain steps: one walk of the catalog each ----------------------------

CStr255_AC walkToNext(const CStr255_AC& current, const FSSpec& folder, const unsigned long* modifiedAfter)
{
    CStr255_AC found;
    walkVisibleFiles(folder.vRefNum, folder.parID, false, [&](long index, const FolderItem& item) {
        if (!endsWith(CStr255_AC(item.name).Bytes(), "info"))
            return false;
        const FSSpec fileSpec = itemSpec(folder.vRefNum, folder.parID, item);
        std::string id;
        if (!infoID(GetFullFileName(&fileSpec).Bytes(), id) || compareIDs(id, current.Bytes()) <= 0)
            return false;
        if (modifiedAfter) {
            CInfoPBRec pb;
            Str255 name {};
            pb.hFileInfo.ioNamePtr = name;
            pb.hFileInfo.ioVRefNum = folder.vRefNum;
            pb.hFileInfo.ioDirID = folder.parID;
            pb.hFileInfo.ioFDirIndex = static_cast<SInt32>(index);
            if (PBGetCatInfoPartsSync(&pb, kCatInfoStat) != noErr || !(pb.hFileInfo.ioFlMdDat > *modifiedAfter))
                return false;
        }
        found = CStr255_AC::FromBytes(id);
        return true;
    });
    return found;
}

CStr255_AC walkToPrevious(const CStr255_AC& current, const FSSpec& folder)
{
    CStr255_AC found;
    walkVisibleFiles(folder.vRefNum, folder.parID, true, [&](long, const FolderItem& item) {
        const std::string_view name = CStr255_AC(item.name).Bytes();
        std::string id;
        if (!endsWith(name, "info") || !infoID(name, id) || compareIDs(id, current.Bytes()) >= 0)
            return false;
        found = CStr255_AC::FromBytes(id);
        return true;
    });
    return found;
}

// ---- The kept ids ----------------------------------------------------------------

struct InfoEntry {
    long index { 0 };
    std::string catalogName;
    bool hasLongID { false };
    std::string longID;  // from the long name
    bool hasShortID { false };
    std::string shortID; // from the catalog name
};

struct InfoIndex {
    bool valid { false };
    short vRefNum { 0 };
    long dirID { 0 };
    long count { 0 };
    unsigned long listingReads { 0 };
    std::vector<InfoEntry> visible; // catalog order
    std::vector<InfoEntry> hidden;  // invisible when taken
    std::vector<std::size_t> greatestSoFar; // per visible entry with a long id: the entry with the greatest id up to it
    std::vector<std::size_t> withLongID;
    std::vector<std::size_t> leastFromHere; // per visible entry with a short id: the least id from it to the end
    std::vector<std::size_t> withShortID;
};

std::mutex gInfoIndexMutex;
InfoIndex gInfoIndex;

void buildIndex(InfoIndex& index, short vRefNum, long dirID, long count)
{
    index = InfoIndex();
    index.vRefNum = vRefNum;
    index.dirID = dirID;
    index.count = count;
    for (long i = 1; i <= count; ++i) {
        // Names first (no call per item); the Finder flags only of info files.
        FolderItem item;
        if (getFolderItem(vRefNum, dirID, i, item, false) != noErr || item.isFolder
            || !endsWith(CStr255_AC(item.name).Bytes(), "info"))
            continue;
        if (getFolderItem(vRefNum, dirID, i, item, true) != noErr || item.isFolder)
            continue;
        const CStr255_AC name(item.name);
        if (!endsWith(name.Bytes(), "info"))
            continue;
        InfoEntry entry;
        entry.index = i;
        entry.catalogName.assign(name.Bytes());
        entry.hasLongID = infoID(longNameOf(vRefNum, dirID, item).Bytes(), entry.longID);
        entry.hasShortID = infoID(name.Bytes(), entry.shortID);
        (item.isInvisible ? index.hidden : index.visible).push_back(std::move(entry));
    }
    for (std::size_t i = 0; i < index.visible.size(); ++i) {
        const InfoEntry& entry = index.visible[i];
        if (entry.hasLongID) {
            const bool greater = index.greatestSoFar.empty()
                || compareIDs(entry.longID, index.visible[index.greatestSoFar.back()].longID) > 0;
            index.greatestSoFar.push_back(greater ? i : index.greatestSoFar.back());
            index.withLongID.push_back(i);
        }
        if (entry.hasShortID)
            index.withShortID.push_back(i);
    }
    index.leastFromHere.resize(index.withShortID.size());
    for (std::size_t k = index.withShortID.size(); k-- > 0;) {
        const std::size_t i = index.withShortID[k];
        const bool less = k + 1 == index.withShortID.size()
            || compareIDs(index.visible[i].shortID, index.visible[index.leastFromHere[k + 1]].shortID) < 0;
        index.leastFromHere[k] = less ? i : index.leastFromHere[k + 1];
    }
    index.listingReads = CatalogCountersNow().directoryReads;
    index.valid = true;
}

// The kept ids of the folder, taken again when the catalog may have changed;
// null when the folder cannot be read.
InfoIndex* indexOf(short vRefNum, long dirID)
{
    long count = 0;
    if (getFolderItemCount(vRefNum, dirID, count) != noErr)
        return nullptr;
    // Reading the first entry makes the catalog check the folder (and read
    // its listing again when it changed).
    FolderItem first;
    getFolderItem(vRefNum, dirID, 1, first, false);
    InfoIndex& index = gInfoIndex;
    if (!index.valid || index.vRefNum != vRefNum || index.dirID != dirID || index.count != count
        || index.listingReads != CatalogCountersNow().directoryReads)
        buildIndex(index, vRefNum, dirID, count);
    return &index;
}

// The entry is still there under its name and in the state it was kept in.
bool stillAsKept(const InfoIndex& index, const InfoEntry& entry, bool visible)
{
    FolderItem item;
    if (getFolderItem(index.vRefNum, index.dirID, entry.index, item, true) != noErr || item.isFolder)
        return false;
    return CStr255_AC(item.name).Bytes() == entry.catalogName && item.isInvisible == !visible;
}

// False when an info file kept as invisible, which `counts` would take, has
// become visible since.
template <typename Counts>
bool hiddenStillHidden(const InfoIndex& index, Counts counts)
{
    for (const InfoEntry& entry : index.hidden)
        if (counts(entry) && !stillAsKept(index, entry, false))
            return false;
    return true;
}

} // namespace

CStr255_AC getNextCustomerFromInfoFileNew(const CStr255_AC& current, const FSSpec& folder)
{
    std::lock_guard lock(gInfoIndexMutex);
    InfoIndex* index = indexOf(folder.vRefNum, folder.parID);
    if (!index)
        return {};
    const std::string_view wanted = current.Bytes();
    // The first entry whose running greatest id sorts after `current`.
    std::size_t low = 0, high = index->withLongID.size();
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (compareIDs(index->visible[index->greatestSoFar[mid]].longID, wanted) > 0)
            high = mid;
        else
            low = mid + 1;
    }
    const InfoEntry* found = low < index->withLongID.size() ? &index->visible[index->withLongID[low]] : nullptr;
    const bool holds = (!found || stillAsKept(*index, *found, true)) && hiddenStillHidden(*index, [&](const InfoEntry& e) {
        return e.hasLongID && (!found || e.index < found->index) && compareIDs(e.longID, wanted) > 0;
    });
    if (!holds) {
        index->valid = false;
        return walkToNext(current, folder, nullptr);
    }
    return found ? CStr255_AC::FromBytes(found->longID) : CStr255_AC();
}

CStr255_AC getNextCustomerFromInfoFile(const CStr255_AC& current, const FSSpec& folder)
{
    return getNextCustomerFromInfoFileNew(current, folder);
}

CStr255_AC getNextCustomerFromInfoFileWithModDate(const CStr255_AC& current, const FSSpec& folder, unsigned long time)
{
    return walkToNext(current, folder, &time);
}

CStr255_AC getPreviousCustomerFromInfoFile(const CStr255_AC& current, const FSSpec& folder)
{
    std::lock_guard lock(gInfoIndexMutex);
    InfoIndex* index = indexOf(folder.vRefNum, folder.parID);
    if (!index)
        return {};
    const std::string_view wanted = current.Bytes();
    // The last entry whose least id from there on sorts before `current`.
    std::size_t low = 0, high = index->withShortID.size();
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (compareIDs(index->visible[index->leastFromHere[mid]].shortID, wanted) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    const InfoEntry* found = low > 0 ? &index->visible[index->withShortID[low - 1]] : nullptr;
    const bool holds = (!found || stillAsKept(*index, *found, true)) && hiddenStillHidden(*index, [&](const InfoEntry& e) {
        return e.hasShortID && (!found || e.index > found->index) && compareIDs(e.shortID, wanted) < 0;
    });
    if (!holds) {
        index->valid = false;
        return walkToPrevious(current, folder);
    }
    return found ? CStr255_AC::FromBytes(found->shortID) : CStr255_AC();
}

// ---- Lists -------------------------------------------------------------------------

TSortedByNameFileList* findCustomerAndPutInList(const FSSpec& folder, const CStr255_AC& customerID)
{
    auto* list = new TSortedByNameFileList();
    walkVisibleFiles(folder.vRefNum, folder.parID, false, [&](long, const FolderItem& item) {
        const CStr255_AC name = longNameOf(folder.vRefNum, folder.parID, item);
        if (endsWith(name.Bytes(), "info") || endsWith(name.Bytes(), ".i"))
            return false;
        if (compareIDs(getCustomerNameFromFileName(name).Bytes(), customerID.Bytes()) != 0)
            return false;
        if (TFile* file = makeFileInFolder(folder.vRefNum, folder.parID, item.name))
            list->Insert(file);
        return false;
    });
    return list;
}

TSortedByNameFileList* putAllFilesInFolderInList(const FSSpec& folder)
{
    auto* list = new TSortedByNameFileList();
    walkVisibleFiles(folder.vRefNum, folder.parID, false, [&](long, const FolderItem& item) {
        if (TFile* file = makeFileInFolder(folder.vRefNum, folder.parID, item.name))
            list->Insert(file);
        return false;
    });
    return list;
}

CList_AC* getAllCustomerInfoFiles(const FSSpec& folder)
{
    auto* list = new CList_AC();
    walkVisibleFiles(folder.vRefNum, folder.parID, false, [&](long, const FolderItem& item) {
        if (endsWith(CStr255_AC(item.name).Bytes(), "info"))
            if (TFile* file = makeFileInFolder(folder.vRefNum, folder.parID, item.name))
                list->InsertLast(file);
        return false;
    });
    return list;
}
