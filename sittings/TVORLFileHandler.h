#pragma once
// The input handler: the one object that owns a sitting's image list and
// everything done with its images. The application makes one at start-up (a
// subclass for the kind of input: image files, hot folder, card or camera)
// and reaches it everywhere through getCurrentInputHandler(). This root class
// holds the list, the current image and folder, the rotation and scaling
// factor applied when images are read, the sitting state, the polled folder's
// date and the customer and print data other parts leave with it; its
// virtual operations are what the subclasses override to read their kind of
// image file. Image indexes are 1-based positions in the list; an index
// outside the list does nothing. Main thread only.

#include "foundation/FileDialogs.h"

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

#include <cstddef>
#include <vector>

class QString;

class CList_AC;
class CLongintList_AC;
class CSortedList_AC;
class CSortedLongintList_AC;
class TFile;
class TImageFileList;
class TImageFileObject;
class TStartSittingHandler;
class TToolboxEvent;
struct tCKImageProperties;

inline constexpr std::size_t kCustomerBufferSize = 4096;
inline constexpr std::size_t kDictionaryBufferSize = 32768;
inline constexpr std::size_t kEmailEntryBufferSize = 4096;
inline constexpr std::size_t kPathBufferSize = 1024;
inline constexpr long kNoIdleFrequency = 0x7FFFFFFF;
inline constexpr short kCustomizedStartSittingIcon = 1216;

// The sub-folder of cropped saves.
extern const TemplatePascalStr<32> kCroppedFolderString;

class TVORLFileHandler {
public:
    TVORLFileHandler();
    // Frees the lists and the start-sitting handler, not the image objects
    // (ClearFileList does).
    virtual ~TVORLFileHandler();
    TVORLFileHandler(const TVORLFileHandler&) = delete;
    TVORLFileHandler& operator=(const TVORLFileHandler&) = delete;

    // ---- Reading images: the subclasses override these ------------------------
    virtual GWorldPtr GetPreviewImage() { return nullptr; }
    virtual GWorldPtr GetThumbnailImage() { return nullptr; }
    virtual GWorldPtr GetFullSizeImage() { return nullptr; }
    virtual bool IsValidFile(TFile*) { return false; }
    // The current file's FSSpec; the sitting folder instead while a
    // sitting runs and printed images are saved after printing.
    virtual void GetCurrentFolderFSSpec(FSSpec& out);
    // Polls the hot folder (PutFilesInList4Check); true.
    virtual bool Check4NewFiles();
    virtual short GetNumberOfFiles();
    virtual long GetIdleFreq() { return 30; }
    virtual bool HasColorBalanceSettings() { return false; }
    virtual void SetStartSitting(bool on);
    virtual void InstallMenu() { }
    virtual void UnInstallMenu() { }
    virtual void DoSetupMyMenus() { }
    // The commands nobody else took; false: not handled.
    virtual bool DoHandleMyMenus(long) { return false; }
    virtual bool DoHandleMyKeys(TToolboxEvent*) { return false; }
    virtual void SetPreview(bool preview) { fPrintPreview = preview; }
    virtual void ExitToMain() { }
    virtual void GetPreviewMessageString(CStr255_AC& text) { text = CStr255_AC(); }
    // "Customized Start Sitting…" and icon 1216.
    virtual short GetIconAndStatusText(CStr255_AC& text);
    virtual void MarkTaggedImages() { }
    // Called before an image leaves the list.
    virtual void RemoveFromOtherLists(TFile*) { }
    virtual bool Check4NewFilesOnly() { return false; }
    virtual long DoColorBalance();
    // The ten current colour values from the current file's colour record
    // (the application's colour defaults when it has none).
    virtual void LoadColorSettings();

    // ---- The list ----------------------------------------------------------------
    TImageFileList* GetFileList() const { return fImageList; }
    // Puts `list` in the handler's place and answers the list it held, so
    // that a short job can work on images of its own and give the sitting's
    // list back untouched with a second call. Neither list is freed.
    TImageFileList* ExchangeFileList(TImageFileList* list);
    short GetNumberOfNonStaticFiles() const;

    // ---- The current file -----------------------------------------------------
    // Stores the index; within the list also takes that image's
    // FSSpec (otherwise the FSSpec stays as it was).
    void SetCurrentFile(short index);
    void SetCurrentFile(const FSSpec& fileSpec); // the index stays
    short GetCurrentFile() const { return fCurrentFileIndex; }
    short GetCurrentFile(FSSpec* fileSpec) const; // 0; -1 for a null pointer
    // The current image's name (its FSSpec's when the catalog
    // has none); empty when the index is outside the list.
    CStr255_AC GetFileName() const;
    CStr255_AC GetCurrentImageName() const;
    void GetPathName(CStr255_AC& pathName) const;
    void GetFolderInfo(CStr255_AC& folderName, TemplatePascalStr<64>& volumeName);
    void GetStartSittingFolderInfo(CStr255_AC& folderName, TemplatePascalStr<64>& volumeName) const;

    // ---- Rotation and scaling ------------------------------------------------------
    // Input-preference rotation code: 2 gives 90, 3 gives 0, 1 gives 270;
    // any other code leaves the rotation.
    void SetRotation(short code);
    // One correction each way: 360 off at 360 or more, then 360 on below 0.
    void SetRotationFloat(float degrees);
    float GetRotation() const { return fRotation; }
    void SetScalingFactor(short factor);
    short GetScalingFactor() const;
    // Turns an image read for the current file by the rotation: 180 in
    // place, 90 and 270 into a new world that replaces the image (with
    // "Not enough memory to rotate image!" and the image unturned when that
    // world cannot be made). Null stays null; any other rotation leaves the
    // image as it is.
    GWorldPtr RotateImage(GWorldPtr image);

    // ---- Thumbnail resource files ------------------------------------------------------
    // Makes the file's resource fork the current resource file and adds a
    // 'PICT' 8000 + n at 72 dpi of the preview of image n, for n from 1 to
    // `count`, fitted into `size`, under progress window 9014 ("Loading
    // Images"). Indexes beyond the list and images whose thumbnail could not
    // be made are skipped.
    void LoadImagesIntoResourceFile(TFile* file, CPoint_AC size, long count);
    // A new world holding `image` scaled (up or down) to the largest
    // rectangle of its proportions inside `size`; `image` is disposed on
    // every path. Null when `image` is null or the world cannot be made.
    GWorldPtr CreateResourceThumbNail(GWorldPtr image, CPoint_AC size);

    // ---- Idle and the sitting --------------------------------------------------------
    void StartIdle();
    void StopIdle();
    bool IsStartSitting() const { return fInSitting; }
    // Null does nothing and answers false; otherwise stored, and the answer
    // of its ProcessFunction1.
    bool SetStartSittingHandler(TStartSittingHandler* handler);
    TStartSittingHandler* GetStartSittingHandler() const { return fStartSittingHandler; }
    // Frees the start-sitting handler (leaving the sitting mode does too).
    void FreeStartSittingHandler();
    void SetStartSittingFSSpec(const FSSpec& folder); // also the current file's FSSpec
    // The sitting folder: its volume and, as parent id, its own id.
    const FSSpec& GetStartSittingFSSpec() const { return fSittingFolderSpec; }
    void SetHotFolderFSSpec(const FSSpec& folder) { fHotFolderSpec = folder; }
    // The hot folder: its volume, its own id and its name.
    const FSSpec& GetHotFolderFSSpec() const { return fHotFolderSpec; }
    void SetUnprocessedOnly(bool on) { fUnprocessedOnly = on; }
    bool IsUnprocessedOnly() const { return fUnprocessedOnly; }
    bool IsPrintPreview() const { return fPrintPreview; }
    // The application's idle prints the newest image when this is set.
    void SetNeedToPrint(bool on) { fNeedToPrint = on; }
    bool GetNeedToPrint() const { return fNeedToPrint; }

    // ---- Filling the list --------------------------------------------------------------
    // The one insertion: refuses a file the list holds (freeing it), makes
    // and sets up the image object, marks it when new images are marked,
    // appends it (1320) and makes its file the current one.
    // `typeRead`: the file object already has the file's own type and
    // creator (a folder's listing read them), which are then not read again.
    bool AddToList(TFile* file, bool typeRead = false);
    // AddToList when IsValidFile accepts the file, else frees it.
    bool AddFileToList(TFile* file, bool typeRead = false);
    // The same for an FSSpec; a file that is not accepted is named in
    // "Unable to open image file: ".
    void AddFileToList(const FSSpec& fileSpec);
    // A file of that name in the current file's folder (after a capture).
    void AddFileToList(const TemplatePascalStr<32>& name);
    // Frees every image object, first to last, and empties the list; no broadcast.
    void ClearFileList();
    // The poll: 0 while the folder's date is unchanged; the number of images,
    // or the catalog error (which stops the polling).
    short PutFilesInList4Check(short vRefNum, long dirID, bool unused);
    short PutFilesInList(short vRefNum, long dirID, bool onlyIfCountChanged);
    short PutFilesInListAndSortByName(short vRefNum, long dirID);
    // Puts the accepted files of a folder into the caller's sorted list under
    // the progress window; answers this handler's image count or the error.
    short AddFilesSortedList(short vRefNum, long dirID, CSortedList_AC* list);
    short AddFilesSortedListUnprocessedOnly(short vRefNum, long dirID, CSortedList_AC* list);
    // The chosen files and folders of a file dialog, in name order.
    void InsertFilesFromReplyRecord(const AEDescList& selection);
    bool AddFilesFromCurrentFolder();
    bool AddFilesFromCurrentFolderUnprocessedOnly();
    void AddFilesFromOtherFolder(bool showSummary);
    void AddFilesFromFolderAndSubFolder(bool showSummary);

    // ---- Marks ----------------------------------------------------------------------------
    short GetNumberOfMarkedImages() const;
    // The index of the n-th marked image; -1 when there are fewer.
    short GetMarkedImageNumber(short n) const;
    // The first marked index at or after `from` (below 1 counts as 1); -1.
    short FindNextMarkedFile(short from) const;
    // Sets every image's mark (group photos are only ever unmarked); with
    // `broadcast`, 1164 with the list and 1341 with the image for every image.
    void MarkAllImages(bool mark, bool broadcast);
    // The same for the images first..last.
    void MarkRange(bool mark, short first, short last, bool broadcast);
    // The number (counted among the marked images, not the list index) of
    // the first marked image of page `page` of `perPage`; -1 when too few.
    short FindFirstMarkedFileForPage(short perPage, short page) const;

    // ---- Finding and ordering (SittingImageOrder.cpp) ------------------------------
    // The first image whose name, upper-cased without diacritics, begins
    // with `name` treated the same way; -1.
    short FindImageName(const CStr255_AC& name) const;
    // The first image whose name carries the image number `number` under the
    // start-sitting naming scheme; -1.
    short FindImageSpecialNumber(long number) const;
    // An index outside the list does nothing.
    void MoveToTop(short index);    // 1073
    void MoveToBottom(short index); // 1075
    // Sorts by the list's keys (the standing order), 1322.
    void RetileImages();
    // Window 1820: sorts once by the two database fields chosen, 1322.
    void SortByDbField();
    // Window 1247: turns the image at `index`, all or the marked images
    // (1331 each). An index outside the list turns nothing for 'curi'.
    void CustomRotation(short index);

    // ---- Taking images out (SittingImageRemoval.cpp) ---------------------------------
    // Asks about image `index` (1014 first when it is shown in a preview,
    // then `alert`); 1 cancels.
    short CheckIfDelete(short index, short alert);
    // Deletes the image's ".i" companion (unlocked first); noErr when there
    // is none.
    OSErr DeleteAssociatedFiles(TImageFileObject* image);
    // Delete or trash the file and its companion, then the image leaves the
    // list; an image whose file stays on disk stays listed and is named in
    // a message. True when the image left the list.
    bool DeleteImage(short index, bool ask);
    bool MoveImageToTrash(short index, bool ask);
    // The image leaves the list, its file stays (nothing without a file).
    void RemoveImageFromList(short index);
    // 1188 marked, 1187 unmarked, 1242 all: one confirmation, from the end.
    void DeleteMarkedImages(long command);
    // 1194 marked, 1193 unmarked, 1243 all: no confirmation.
    void RemoveMarkedImages(long command);
    void RemoveAllImages();

    // ---- After printing ----------------------------------------------------------------------
    // Every print path calls PostProcessFile for each image it printed: the
    // image joins the save list (only with the printing preference
    // autoSaveAfterPrinting during a sitting) and the remove list, each once.
    // The lists keep the image's file, not its place: the place is looked up
    // when the lists are applied. An index outside the list is ignored.
    void PostProcessFile(short index);
    void AddFileToSaveList(short index);
    void AddFileToRemoveList(short index);
    // After a print that was made (`isPreview` for a preview, which does
    // nothing but empty the lists), as the printing preferences ask: saves
    // the printed images of a 'file' sitting into the sitting folder,
    // deletes them (asking each), unmarks them, or takes them off the list;
    // then empties both lists. Images that left the list meanwhile are
    // passed over. During a sitting an image is deleted only when the
    // sitting folder holds a copy of it with the same bytes.
    void SavePrintedFiles(bool isPreview);
    // After a print that failed or was cancelled, and before a print
    // starts: both lists are emptied and every image stays as it was, so
    // that no later print applies them.
    void ForgetPrintedFiles();

    // ---- Saving images elsewhere (TVORLFileHandlerSaving.cpp) ---------------------------------
    // The folder is (vRefNum, dirID); image indexes outside the list copy
    // nothing. Names longer than an FSSpec holds are kept whole on disk.
    //
    // Copies the image file (data and resources) into the folder under its
    // full name: a taken name is replaced with the printing preference
    // overwriteExistingFiles, else the copy takes the " copy" name. With
    // `showProgress` under "Saving File…" in window 9003. True when the copy
    // was made; `written` (when given) then names it.
    virtual bool SaveToFolder(short vRefNum, long dirID, long index, bool showProgress, FSSpec* written = nullptr);
    // Copies the data fork only, under `newName` (".TIF" appended for a
    // Kodak raw file whose new name does not end in it).
    void SaveToFolderWithNewName(short vRefNum, long dirID, long index, bool showProgress, CStr255_AC newName);
    // Reads the image at full size (turned by its rotation), crops it to
    // `size` (h, v) with `cropToSize` and writes it as save-as type
    // `saveAsType` under `newName` (formed from the image's name when
    // empty); the source's properties record follows with rotation 0. The
    // caller starts and stops the progress indicator. True when written.
    bool SaveAsCustomType(short vRefNum, long dirID, long index, bool showProgress, short saveAsType, bool cropToSize,
                          CPoint_AC size, CStr255_AC newName);
    // SaveToFolder for every image; `outFiles` (when given) receives a new
    // TFile naming each copy, which the caller owns.
    void SaveAllToFolder(short vRefNum, long dirID, bool showProgress, CList_AC* outFiles);
    void SaveMarkedToFolder(short vRefNum, long dirID, bool showProgress);
    // 1190 all images, any other command the marked ones, into a folder the
    // operator chooses (prompt 15), as the type of the conversion dialog.
    void SaveAllOrMarkedAs(long command, bool showProgress);
    // The save dialog (prompt 40) for one image, then DoSaveAs.
    virtual void SaveAs(short index);
    void DoSaveAs(short index, FSSpec* target);

    // ---- Customer info files (TVORLFileHandlerCustomerFiles.cpp) ------------------------------
    // Makes the blank customer info file ("<customer id>.info", beside the
    // image) of every listed image that has none.
    void CreateInfoFile4FilesInDirectory();
    // Lets the operator choose a folder (prompt 41) and records, in each
    // customer info file of it, the customer's last image (by name) as the
    // yearbook photo. Nothing on cancel.
    void MarkLastOneAsSpecial();

    // ---- Batch order runs (TVORLFileHandlerOrders.cpp) ----------------------------------------
    // Prints the order of every listed image that has one, after the
    // database is confirmed (and, with the printing preference
    // showGroupPhotosBeforePrintingOrders, after a look at the sitting's
    // group photos in window 1094). A failed print asks alert 1078; its
    // item 2 ends the run.
    void PrintAllOrders();
    // Makes the missing customer info files of the listed images and brings
    // the modification date of each existing one forward to its latest
    // image's (its creation date kept).
    void CreateInfoFile4FilesInDirectoryNew();

    // ---- The canvas for every customer of a folder (TVORLFileHandlerCustomerCanvas.cpp) -------
    // Asks for the options (dialog 1189) and prints the current canvas for
    // the images of the folder that fCurrentFileSpec names: all in one run,
    // or customer by customer (by name, or those whose info file changed
    // after the chosen date and time). Every image prints once. The list is
    // left filled; true when printing ran.
    bool PrintCanvasForCustomer();

    // ---- Cropped saves (TVORLFileHandlerCroppedSaves.cpp) -------------------------------------
    // Every image, its framing applied, as a JPEG in "Cropped Files" beside it.
    void SaveAsCropped();
    // One image into `destination`, without progress.
    void SaveOneAsCropped(short index, FSSpec destination);

    // ---- Internet-upload saves (TVORLFileHandlerUploads.cpp) ----------------------------------
    // Image `index` as "<base>.jpg" in the sitting's sub-folder of the upload
    // folder; false only when the operator stops at the overwrite question.
    bool SaveFileToInternetUploadFolder(short index);
    void SaveAllToInternetUploadFolder();
    // Every image with e-mail addresses (every image with `all`) gets its
    // addresses made the current ones and SaveToInternetUploadFolder.
    void SaveMarkedToInternetUploadFolder(bool all);
    // Leaves the image for upload: SaveFileToInternetUploadFolder(index).
    virtual void SaveToInternetUploadFolder(short index, bool unused);
    // The five addresses for every marked image.
    void SetEmailForMarked(const TemplatePascalStr<64>* addresses);

    // ---- Settings of one image for the others (TVORLFileHandlerApplySettings.cpp) --------------
    // Each asks in its choice window which images (all, or the marked ones:
    // the window starts on the marked ones when an image is marked) and
    // writes nothing unless it is confirmed; the records are rewritten in
    // the chosen image files as their switches allow.
    //
    // Window 1810 (also: only images of the source's orientation): the
    // source's whole properties record (5000) and colour record (5002),
    // 1325 for every chosen image.
    void ApplyZoomShiftColorSettingsToAllImages(TImageFileObject* source);
    // Window 1810: the source's shift, zoom, crop type, ratio and crop
    // position into the chosen images that have a properties record of
    // their own; no broadcast.
    void ApplyShiftZoomSettingsToAllImages(TImageFileObject* source);
    // No window: all (or the marked) images get the source's six classic
    // values where they have a properties record (1360), and its colour
    // record (1349).
    void ApplyColorAdjustSettingsToAllImages(TImageFileObject* source, bool markedOnly);
    // Window 1825: the source's colour record (5002), 1360 each.
    void ApplyNewColorAdjustSettingsToAllImages(TImageFileObject* source, bool unused);
    // Window 1813: what its boxes choose of `settings` into each chosen
    // image's chroma-key record (an image without one starts from
    // `settings`), with `sourceFile`'s colour record and masks.
    void ApplyCKSettingsToAllImages(tCKImageProperties* settings, FSSpec sourceFile);
    // Renders every marked image through the preview window's chroma-key
    // page and saves each composite as a new JPEG into a folder the
    // operator chooses ("<base>_<first five of the template's name><ext>").
    void SaveMarkedFilesAsCK();

    // ---- Job copies ---------------------------------------------------------------------------
    // Copies image `index` (with its sidecar) into the folder (vRefNum,
    // dirID) for a background print job and gives the copy the image's full
    // name (" copy <n>" before the extension when that is taken; nothing is
    // replaced); the copy's file record goes into `saved`. Also fills the
    // current path (and the video file path for a video's still frame).
    // 0, or the error of the copy (nothing usable in the folder then); an
    // index outside the list copies nothing, leaves `saved` and answers
    // paramErr. A path that cannot be made shows an alert and raises.
    virtual short SaveAndReturnSavedFSSpec(short vRefNum, long dirID, long index, FSSpec* saved);
    // How many reads of a picture that cannot be decoded came back empty so
    // far (NoteUndecodableRead): a page rendered while this grew lacks a
    // picture, and is not printed or saved.
    unsigned long UndecodableReads() const { return fUndecodableReads; }
    // Whether the listed picture of `file` is one whose data cannot be
    // decoded, to be left out of a job (the spooler would print it blank):
    // then it is marked unreadable and the operator told once. This reader
    // leaves every file to the job; the all-files handler, the station's own
    // reader, decodes a picture not yet read whole once to know.
    virtual bool RefusesUndecodablePicture(const FSSpec& file);
    // Fills the current path with the file's POSIX path, percent-escaped as
    // a URL (MacRoman bytes), at most 1,023 bytes; 0 or the error of making
    // the path.
    short SetCurrentPathForFileWithErrorCode(FSSpec file);

    // ---- Customer and print data ------------------------------------------------------------
    void SetEmail(const CStr255_AC& email) { fEmail = email; }
    CStr255_AC GetEmail() const { return fEmail; }
    void SetGroupCode(const CStr255_AC& code) { fGroupCode = code; }
    CStr255_AC GetGroupCode() const { return fGroupCode; }
    // The buffer accessors copy at most the field and at most the caller's
    // length; a getter zeroes the rest of the caller's buffer, a setter the
    // rest of the field.
    void SetCurrentCustomerBuffer(const char* buffer, std::size_t length);
    void GetCurrentCustomerBuffer(char* buffer, std::size_t length) const;
    void SetCurrentDictionaryBuffer(const char* buffer, std::size_t length);
    void GetCurrentDictionaryBuffer(char* buffer, std::size_t length) const;
    void ResetCurrentDictionaryBuffer();
    void SetEmailEntryBuffer(const char* buffer, std::size_t length);
    void GetEmailEntryBuffer(char* buffer, std::size_t length) const;
    void GetCurrentPath(char* buffer, std::size_t length) const;
    void GetCurrentVideoFileBuffer(char* buffer, std::size_t length) const;
    void SetSaveCKToFileAfterPrint(short value) { fSaveCKToFileAfterPrint = value != 0; }
    bool GetSaveCKToFileAfterPrint() const { return fSaveCKToFileAfterPrint; }
    void SetPackageName(const CStr255_AC& name) { fPackageName = name; }
    void GetPackageName(CStr255_AC& name) const { name = fPackageName; }
    void SetPackageNoToPrint(short number) { fPackageNoToPrint = number; }
    short GetPackageNoToPrint() const { return fPackageNoToPrint; }
    void SetPackageQuantity(short quantity) { fPackageQuantity = quantity; }
    short GetPackageQuantity() const { return fPackageQuantity; }
    void SetTotalNumberOfSheets(short sheets) { fTotalNumberOfSheets = sheets; }
    short GetTotalNumberOfSheets() const { return fTotalNumberOfSheets; }
    void SetGraphicsName(const CStr255_AC& name) { fGraphicsName = name; }
    CStr255_AC GetGraphicsName() const { return fGraphicsName; }
    void SetFileSize(CPoint_AC size) { fFileSize = size; }
    void GetFileSize(CPoint_AC& size) const { size = fFileSize; }
    CPoint_AC GetFileSize() const { return fFileSize; }
    // true: the stored folder date is lowered by 1; false: it becomes 0.
    // Either way the next poll reads the folder. Answers the new value.
    long InvalidateFolderModDate(bool decrement);
    unsigned long GetFolderModDate() const { return fFolderModDate; }
    void SetFolderModDate(unsigned long date) { fFolderModDate = date; }

protected:
    // After a read of the current file came back empty: when its picture
    // cannot be decoded, the image object is marked unreadable, the operator
    // is told once (`later`: from inside a drawing) and the read counted;
    // true then. False when it can (the read failed for another reason).
    bool NoteUndecodableRead(bool later);

    short fCurrentFileIndex { 0 };
    unsigned long fUndecodableReads { 0 };
    FSSpec fCurrentFileSpec {};
    TImageFileList* fImageList { nullptr };
    float fRotation { 0 };
    FSSpec fSittingFolderSpec {};
    FSSpec fHotFolderSpec {};
    // The files of the printed images waiting to be saved, in the order
    // printed, and of those waiting to be unmarked, deleted or removed.
    std::vector<FSSpec> fSaveList;
    bool fPrintPreview { false };
    TStartSittingHandler* fStartSittingHandler { nullptr };
    bool fNeedToPrint { false };
    std::vector<FSSpec> fRemoveList;
    unsigned long fFolderModDate { 0 };
    // The folder date above was stored within its timestamp's granularity:
    // a file may still arrive under the same date, so the next poll reads.
    bool fFolderModDateOpen { false };
    bool fSaveCKToFileAfterPrint { false };
    bool fUnprocessedOnly { false };
    char fVideoFilePath[kPathBufferSize] {};
    char fCurrentPath[kPathBufferSize] {};
    char fCustomerBuffer[kCustomerBufferSize] {};
    char fDictionaryBuffer[kDictionaryBufferSize] {};
    char fEmailEntryBuffer[kEmailEntryBufferSize] {};
    bool fInSitting { false };
    short fScalingFactor { 1 };
    CStr255_AC fPackageName;
    CStr255_AC fGroupCode;
    CStr255_AC fEmail;
    CStr255_AC fGraphicsName;
    CPoint_AC fFileSize;
    bool fOverwriteUploads { false };
    short fPackageNoToPrint { 0 };
    short fPackageQuantity { 0 };
    short fTotalNumberOfSheets { 0 };

private:
    // Image `index` of this list read at full size by the current input
    // handler (this one when there is none), which makes it its current
    // file and turns it by `rotation`; null when it cannot be read.
    GWorldPtr ReadFullSizeForSaving(long index, float rotation);
    // One cropped save (`progress`: SaveAsCropped's texts and poll); true
    // when the file was written.
    bool SaveCropped(long index, const FSSpec& destination, bool progress);
    short ReadIntoSortedList(short vRefNum, long dirID, CSortedList_AC* list, bool unprocessedOnly);
    static void AddFilesThroughSortedList(TVORLFileHandler* target, bool unprocessedOnly);
    // The closing broadcasts and messages of the two folder choosers.
    void FinishAddingFromFolder(TVORLFileHandler* target, short before, short after, bool showSummary);
};

// True on Mac OS X 10.14 (Mojave) and later, from the system's version
// string; decides whether folders are read in name order.
bool systemVersionIsGreaterOrEqualThenMojave();
// The test itself on a version string such as "Version 10.14.6".
bool versionStringIsMojaveOrLater(const QString& version);
