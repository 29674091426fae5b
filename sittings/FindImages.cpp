/*
 * Finds image files by the number in their names and adds them to a handler's file list. The
 * searches read names through numbersOf, which follows the base-name preference, so one folder, a
 * whole tree and the neighbour search agree on what matches. findFileAndNeighboursInAllFolders
 * walks the tree once: files with the wanted number are added on the way, files with nearby
 * numbers are noted and added afterwards. In the tree walks -99 means that the progress indicator
 * ended the search, and it is passed up through every level; 0 covers both a finished walk and a
 * full list.
 */
#include "sittings/FindImages.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/ProgressIndicator.h"
#include "sittings/FolderItems.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "base/TextUtils.h"
#include "files/Catalog.h"
#include "files/TFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// StringToNum takes a Pascal string, so the text is copied behind a length byte and cut at 255
// bytes. Leading zeros do not matter: "0042" reads as 42.
long numberOf(std::string_view text)
{
    Str255 pascal { 0 };
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    pascal[0] = static_cast<unsigned char>(length);
    std::memcpy(pascal + 1, text.data(), length);
    long value = 0;
    StringToNum(pascal, &value);
    return value;
}

bool readsAs(std::string_view text, long number)
{
    return numberOf(text) == number;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The folder searched: the folder itself, or its sub-folder of that name.
long searchedFolder(const FSSpec& folder, const CStr255_AC& subFolder)
{
    // parID holds the id of the folder to search, not of its parent, and the spec's name is not
    // used for it. The tree walks build their sub-folder specs the same way, with an empty name.
    if (subFolder.Length() == 0)
        return folder.parID;
    // The callers take a negative id as no such folder and give up.
    return findFolder(folder, subFolder);
}

} // namespace

bool specialMatchImage(const CStr255_AC& name, long number, long count)
{
    const std::string_view bytes = name.Bytes();
    const auto dot = bytes.rfind('.');
    if (dot == std::string_view::npos || count < 0)
        return false;
    // Takes a fixed count of characters before the last dot, whatever they are: with count 4,
    // "IMG_00421.jpg" gives "0421", so 421. A shorter name such as "7.jpg" is read from its start,
    // since the subtraction would otherwise wrap round.
    const std::size_t start = dot >= static_cast<std::size_t>(count) ? dot - static_cast<std::size_t>(count) : 0;
    return readsAs(bytes.substr(start, dot - start), number);
}

bool matchPazuImageFile(const CStr255_AC& name, long number, short maxDigits, bool extensionRequired)
{
    const std::string_view bytes = name.Bytes();
    auto end = bytes.rfind('.');
    if (end == std::string_view::npos) {
        if (extensionRequired)
            return false;
        // Without an extension the number may run to the end of the name.
        end = bytes.size();
    }
    // The last "_" wins over counting digits: "Smith_0042.jpg" is read as 42, and maxDigits plays
    // no part.
    const auto underscore = bytes.rfind('_');
    if (underscore != std::string_view::npos && underscore < end)
        return readsAs(bytes.substr(underscore + 1, end - underscore - 1), number);
    // Here the last "_" stands after the dot, so there is no text to read; an earlier "_" is not
    // looked for.
    if (underscore != std::string_view::npos)
        return readsAs(std::string_view(), number);
    std::size_t start = end;
    // Steps back over at most maxDigits digits: with 5, "A1234567.jpg" gives 34567. A negative
    // maxDigits is raised to 0 first, because as an unsigned size it would become a huge limit.
    while (start > 0 && end - start < static_cast<std::size_t>(std::max<short>(maxDigits, 0)) && isDigit(bytes[start - 1]))
        --start;
    return readsAs(bytes.substr(start, end - start), number);
}

namespace {

// The numbers a name carries by the rules of matchImage: at most two (the
// Pazu-style number and the whole run of digits), each read once, so that a
// name can be tested against many numbers.
struct NameNumbers {
    long value[2] {};
    int count { 0 };
    // There is no bounds check: numbersOf adds at most two numbers to a record, which is all that
    // value can hold.
    void Add(long v) { value[count++] = v; }
    bool Has(long number) const
    {
        for (int i = 0; i < count; ++i)
            if (value[i] == number)
                return true;
        return false;
    }
};

NameNumbers numbersOf(const CStr255_AC& name)
{
    NameNumbers numbers;
    const std::string_view bytes = name.Bytes();
    const auto dot = bytes.rfind('.');
    const tBaseNameStruct* names = getBaseNamePrefPtr();
    if (names->type == 7) {
        // specialMatchImage with the digit count of the preferences.
        const long count = names->imageNumMaxDigits;
        // A name without a dot, or a negative digit count, leaves the record empty, so it matches
        // no number.
        if (dot != std::string_view::npos && count >= 0) {
            const std::size_t start = dot >= static_cast<std::size_t>(count) ? dot - static_cast<std::size_t>(count) : 0;
            numbers.Add(numberOf(bytes.substr(start, dot - start)));
        }
        return numbers;
    }
    // Both readings need an extension.
    if (dot == std::string_view::npos)
        return numbers;
    const auto underscore = bytes.rfind('_');
    if (underscore != std::string_view::npos) {
        // After the last "_" (both readings agree); a "_" inside the
        // extension leaves the Pazu reading an empty text.
        numbers.Add(numberOf(underscore < dot ? bytes.substr(underscore + 1, dot - underscore - 1) : std::string_view()));
        return numbers;
    }
    // The Pazu reading: at most 5 digits before the extension; then the
    // whole run of digits.
    std::size_t start = dot;
    while (start > 0 && dot - start < 5 && isDigit(bytes[start - 1]))
        --start;
    numbers.Add(numberOf(bytes.substr(start, dot - start)));
    // Goes on from where the 5-digit reading stopped. "A1234567.jpg" therefore carries both 34567
    // and 1234567; with five digits or fewer the same number is simply added twice.
    while (start > 0 && isDigit(bytes[start - 1]))
        --start;
    numbers.Add(numberOf(bytes.substr(start, dot - start)));
    return numbers;
}

} // namespace

// A name without an extension is false in both readings, because numbersOf then returns no
// numbers.
bool matchImage(const CStr255_AC& name, long number)
{
    return numbersOf(name).Has(number);
}

// Adds every match in the one folder, without going into its sub-folders. True says that the last
// entry could be read, not that a match was found; an empty folder gives true as well.
bool findImage(FSSpec folder, const CStr255_AC& subFolder, long number, TVORLFileHandler* handler)
{
    const long dirID = searchedFolder(folder, subFolder);
    long count = 0;
    if (dirID < 0 || !handler || getFolderItemCount(folder.vRefNum, dirID, count) != noErr)
        return false;
    OSErr last = noErr;
    for (long index = 1; index <= count; ++index) {
        FolderItem item;
        last = getFolderItem(folder.vRefNum, dirID, index, item, false);
        if (last != noErr || item.isFolder)
            continue;
        if (matchImage(CStr255_AC(item.name), number)) {
            FSSpec file {};
            if (FSMakeFSSpec(folder.vRefNum, static_cast<SInt32>(dirID), item.name, &file) == noErr)
                handler->AddFileToList(file);
        }
    }
    return last == noErr;
}

// Works on the current input handler and stops at the first match that makes its list grow.
bool findImage(FSSpec folder, const CStr255_AC& subFolder, long number)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    const long dirID = searchedFolder(folder, subFolder);
    long count = 0;
    if (dirID < 0 || !handler || getFolderItemCount(folder.vRefNum, dirID, count) != noErr)
        return false;
    for (long index = 1; index <= count; ++index) {
        FolderItem item;
        if (getFolderItem(folder.vRefNum, dirID, index, item, false) != noErr || item.isFolder)
            continue;
        if (!matchImage(CStr255_AC(item.name), number))
            continue;
        FSSpec file {};
        if (FSMakeFSSpec(folder.vRefNum, static_cast<SInt32>(dirID), item.name, &file) != noErr)
            continue;
        // The list's growth is the test of success: a match that leaves the count as it was does
        // not end the search.
        const short before = handler->GetNumberOfFiles();
        handler->AddFileToList(file);
        if (handler->GetNumberOfFiles() > before)
            return true;
    }
    return false;
}

short findFileInAllFolders(FSSpec folder, long number, TVORLFileHandler* handler, short maximum)
{
    CatalogWalkScope reading;
    long count = 0;
    if (!handler || getFolderItemCount(folder.vRefNum, folder.parID, count) != noErr)
        return 0;
    TMyProgressIndicator* progress = gProgressIndicator ? gProgressIndicator : getTMyProgressIndicator();
    for (long index = 1; index <= count; ++index) {
        FolderItem item;
        if (getFolderItem(folder.vRefNum, folder.parID, index, item, true) != noErr)
            continue;
        if (item.isFolder) {
            // Symbolic links are listed as files, so a link is never entered.
            progress->SetText1(CStr255_AC(item.name));
            const FSSpec sub { folder.vRefNum, static_cast<SInt32>(item.dirID), {} };
            // Only -99 is passed up at once. A sub-folder that filled the list returns 0, and the
            // maximum test at the end of this pass then ends this level too.
            if (findFileInAllFolders(sub, number, handler, maximum) == -99)
                return -99;
        } else if (!item.isInvisible && matchImage(CStr255_AC(item.name), number)) {
            if (TFile* file = makeFileInFolder(folder.vRefNum, folder.parID, item.name))
                handler->AddFileToList(file);
            progress->SetValue1(handler->GetNumberOfFiles());
        }
        if (progress->Continue(0))
            return -99;
        // The test is for equality, so the list has to hold fewer than maximum files when the
        // search begins.
        if (handler->GetNumberOfFiles() == maximum)
            return 0;
    }
    return 0;
}

namespace {

// A file a neighbour's search will add: its folder and name.
struct FoundFile {
    SInt16 vRefNum { 0 };
    SInt32 dirID { 0 };
    Str63 name {};
};

// The state that all levels of one walk share. found[k] holds the files for neighbours[k], so both
// vectors must have the same size before the walk starts.
struct ImageAndNeighboursWalk {
    long number { 0 };
    std::vector<long> neighbours;             // in the order they are searched
    std::vector<std::vector<FoundFile>> found; // each neighbour's files in walk order
    TVORLFileHandler* handler { nullptr };
    short maximum { 0 };
    TMyProgressIndicator* progress { nullptr };
};

// findFileInAllFolders for walk.number, noting on the way every file that
// carries one of the neighbours.
short walkForImageAndNeighbours(FSSpec folder, ImageAndNeighboursWalk& walk)
{
    long count = 0;
    if (getFolderItemCount(folder.vRefNum, folder.parID, count) != noErr)
        return 0;
    TVORLFileHandler* handler = walk.handler;
    for (long index = 1; index <= count; ++index) {
        FolderItem item;
        if (getFolderItem(folder.vRefNum, folder.parID, index, item, true) != noErr)
            continue;
        if (item.isFolder) {
            // Symbolic links are listed as files, so a link is never entered.
            walk.progress->SetText1(CStr255_AC(item.name));
            const FSSpec sub { folder.vRefNum, static_cast<SInt32>(item.dirID), {} };
            if (walkForImageAndNeighbours(sub, walk) == -99)
                return -99;
        } else if (!item.isInvisible) {
            const NameNumbers numbers = numbersOf(CStr255_AC(item.name));
            // The two tests are independent, since one name can carry two numbers: it may be added
            // for the wanted number and also be noted for one or more neighbours.
            if (numbers.Has(walk.number)) {
                if (TFile* file = makeFileInFolder(folder.vRefNum, folder.parID, item.name))
                    handler->AddFileToList(file);
                walk.progress->SetValue1(handler->GetNumberOfFiles());
            }
            for (std::size_t k = 0; k < walk.neighbours.size(); ++k)
                if (numbers.Has(walk.neighbours[k])) {
                    FoundFile file;
                    file.vRefNum = folder.vRefNum;
                    file.dirID = folder.parID;
                    // Copies the whole Str63, length byte included, so the noted name outlives
                    // item, which is new on each pass.
                    std::memcpy(file.name, item.name, sizeof file.name);
                    walk.found[k].push_back(file);
                }
        }
        if (walk.progress->Continue(0))
            return -99;
        // A full list also ends the noting of neighbours. Nothing is lost by that, because the
        // caller adds no neighbour once the maximum is reached.
        if (handler->GetNumberOfFiles() == walk.maximum)
            return 0;
    }
    return 0;
}

} // namespace

short findFileAndNeighboursInAllFolders(FSSpec folder, long number, short span, TVORLFileHandler* handler,
                                        short maximum)
{
    if (!handler)
        return 0;
    ImageAndNeighboursWalk walk;
    walk.number = number;
    walk.handler = handler;
    walk.maximum = maximum;
    walk.progress = gProgressIndicator ? gProgressIndicator : getTMyProgressIndicator();
    // A span below 1 still searches one neighbour on each side. Lower numbers come first, nearest
    // first: number 100 with span 2 gives 99, 98, 101, 102.
    const long sides = std::max<long>(span, 1);
    for (long j = 1; j <= sides; ++j)
        walk.neighbours.push_back(number - j);
    for (long j = 1; j <= sides; ++j)
        walk.neighbours.push_back(number + j);
    // Must come before the walk, which indexes found by the neighbour's position.
    walk.found.resize(walk.neighbours.size());
    CatalogWalkScope reading;
    // When the walk is stopped the noted neighbours are dropped, but files already added for the
    // number itself stay in the list.
    if (walkForImageAndNeighbours(folder, walk) == -99)
        return -99;
    // Each neighbour's files as its own search would have added them: in walk
    // order, that search ending once the handler holds the maximum, and no
    // search begun once it does.
    for (const std::vector<FoundFile>& files : walk.found) {
        if (handler->GetNumberOfFiles() >= maximum)
            break;
        for (const FoundFile& found : files) {
            if (TFile* file = makeFileInFolder(found.vRefNum, found.dirID, found.name))
                handler->AddFileToList(file);
            walk.progress->SetValue1(handler->GetNumberOfFiles());
            // Leaves only this neighbour's files; the test at the head of the outer loop then ends
            // the rest.
            if (handler->GetNumberOfFiles() == maximum)
                break;
        }
    }
    return 0;
}
