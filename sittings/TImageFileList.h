#pragma once
// The ordered, 1-based list of a sitting's images (TImageFileObject*), owned
// by the input handler, and the broadcaster through which the preview views,
// the thumbnails, the drop view and the camera status window learn of every
// change (the change codes below). Insertion appends; the list takes its
// order only when Sort is called:
//
//   99/99  marked images first, then larger parent folder id first, then the
//          names as the Finder orders them (the standing order)
//   77/77  creation date, oldest first; equal dates by name
//   66/66  creation date, newest first
//   44/44  by name
//   other  two fields (0-based) of the customer's database record
//
// The list holds pointers only: it neither creates nor frees image objects.
// Main thread only; broadcasts are synchronous.

#include "base/CList_AC.h"
#include "base/CSortedList_AC.h"
#include "base/MDependable_AC.h"
#include "files/Files.h"

class QString;
class TFile;
class TImageFileObject;

// Change codes sent through the image list.
enum : long {
    kImageMovedToTop = 1073,
    kImageMovedToBottom = 1075,
    kMarksChanged = 1164,
    kImageInserted = 1320,
    kImageRemovedAndFreed = 1321,
    kImageListResorted = 1322,
    kNewCaptureArrived = 1323,
    kZoomShiftColorReplaced = 1325,
    kReloadPreview = 1326,
    kImageAboutToBeRemoved = 1327,
    kImageRotated = 1331,
    kImageMarkOrTagChanged = 1341,
    kNewFilesInPolledFolder = 1342,
    kThumbnailDropped = 1343,
    kHotFolderUnreadable = 1345,
    kAddingFromFolderBegins = 1346,
    kAddingFromFolderNothingNew = 1347,
    kAddingFromFolderAdded = 1348,
    kColorSettingsApplied = 1349,
    kPrintedImagesLeaving = 1351,
    kPrintedImagesLeft = 1352,
    kSepiaSettingsApplied = 1354,
    kCurrentColorValuesChanged = 1359,
    kImageSettingsReplaced = 1360,
    kImageRemovedByRemoveAll = 1361,
    kImageRenamedWithAffix = 1376,
};

// Sort keys with a meaning of their own.
inline constexpr short kSortStanding = 99;
inline constexpr short kSortByCreationDate = 77;
inline constexpr short kSortByCreationDateNewestFirst = 66;
inline constexpr short kSortByName = 44;

class TImageFileList : public CList_AC, public MDependable_AC {
public:
    TImageFileList() = default;
    ~TImageFileList() override; // the image objects are not freed

    void SetSortFields(short first, short second); // no re-sort
    short GetSortField1() const { return fSortField1; }
    short GetSortField2() const { return fSortField2; }

    TImageFileObject* GetImage(long index) const { return static_cast<TImageFileObject*>(At(index)); }
    // The 1-based index of this very image object; 0 when it is not in the list.
    long IndexOfImage(const TImageFileObject* image) const;
    // A picture kept past one event is kept by its file, never by its
    // place: printing, a delete or an added image moves the later places.
    // The file of place `index` (1-based), an empty name when there is none;
    // the place of the image whose file is `file`, 0 when it has left.
    FSSpec FileOfImage(long index) const;
    long IndexOfFile(const FSSpec& file) const;

    // Appends the image, then broadcasts 1320 with it.
    void Insert(void* image) override;
    // An image of the list has a file with the same parent directory id and
    // the same name (script-aware comparison). The volume is not compared.
    bool CheckIfFileExistsInList(TFile* file) const;

    short Compare(const void* item1, const void* item2) const override;
    short CompareDB(const void* item1, const void* item2) const;

private:
    short fSortField1 { kSortStanding };
    short fSortField2 { kSortStanding };
};

// Compares two file names as the Finder orders them: case-insensitive, digit
// runs by value, width-insensitive, in the given locale (a QLocale*; null
// for the current one). -1, 0 or 1.
short finderSortWithLocale(const QString& a, const QString& b, const void* locale);

// File objects (TFile*) by creation date, earlier first; equal dates count
// as equal. Holds the files of a folder while it is read; owns nothing.
class TSortedByDateTimeFileList : public CSortedList_AC {
public:
    TSortedByDateTimeFileList() = default;
    ~TSortedByDateTimeFileList() override;
    short Compare(const void* item1, const void* item2) const override;
};
