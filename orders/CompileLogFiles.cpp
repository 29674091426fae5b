/*
 * Turns the ordered images of a folder into a dated log folder with JPEG copies and a
 * tab-separated "Package Orders" file, or prints a folder's yearbook photos to files.
 * CompileLogFileFromFolder asks for the job and the folder and starts one of the two paths. Both
 * paths share the current input handler's file list: it is filled first, then walked by index, and
 * cleared at the end. For the log, a folder scan fills the list, the filters thin it out, and
 * SaveFilesAsJPEGAndWriteLogFile collects the records in memory and writes them in one go.
 */
#include "orders/CompileLogFiles.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/FolderScanning.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderCreation.h"
#include "foundation/MenuHelpers.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/UtilitiesWindowRefresh.h"
#include "orders/PrintLog.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/DatabasePrefs.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "prefs/PackageEntries.h"
#include "prefs/PanelControls.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/SpecialPrintToFile.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CList_AC.h"
#include "base/MacException_AC.h"
#include "files/CFSSpec_AC.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr short kChoice1Dialog = 1360;
constexpr short kChoice2Dialog = 1288;
constexpr short kChoice4Dialog = 1362;
constexpr short kFolderMenu = 1028;
constexpr short kChooseFolderPrompt = 35;
constexpr short kProgressTemplate = 9011;
constexpr short kYearbookPrinterType = 17;
constexpr short kKodakInputType = 7;
// With input type 7 the progress of the log run is scaled to 21 steps an image, so 10 images give
// a maximum of 210 instead of 10.
constexpr short kStepsPerKodakImage = 21;
// A yearbook run prints its first photo with method 3 and the later ones with method 2. Method 1
// is set when the run is over, whatever was set before it.
constexpr short kFirstYearbookMethod = 3;
constexpr short kNextYearbookMethod = 2;
constexpr short kOrdinaryMethod = 1;
// The folder name is passed on as a CStr31_AC, so LogFolderName has to fit everything into 31
// characters.
constexpr short kLogFolderNameLimit = 31;
// The answer of getAllFilesInFolder that CompileLog takes as a scan broken off; the partly filled
// list is then dropped.
constexpr short kStoppedScan = -99;

constexpr IDType kCancel = MakeOSType("canc");
constexpr IDType kOK = MakeOSType("ok  ");

// Each connection is tested before it is called, so with none set the log is still compiled and
// merely not shown.
CompileLogConnections gConnections;

TVORLFileHandler* Handler()
{
    return getCurrentInputHandler();
}

// Poses a dialog of the utilities, `setUp` before and `readBack` after;
// answers the control that dismissed it (a dialog that cannot be made
// counts as cancelled).
IDType PoseDialog(short resourceID, const std::function<void(TWindow*)>& setUp,
                  const std::function<void(TWindow*, IDType)>& readBack)
{
    TWindow* dialog = nullptr;
    try {
        // A failure here returns before either callback runs, so the caller's variables keep the
        // values they had.
        dialog = NewTemplateWindow(resourceID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("compile dialog %d could not be made (%d)", resourceID, static_cast<int>(e.GetError()));
        return kCancel;
    }
    if (!dialog)
        return kCancel;
    if (setUp)
        setUp(dialog);
    const IDType answer = dialog->PoseModally();
    // The views can only be read while the dialog exists, so this comes before Close. It runs for
    // every answer, Cancel included; a readBack that must ignore some answers has to test for them
    // itself.
    if (readBack)
        readBack(dialog, answer);
    dialog->Close();
    return answer;
}

// The folder's own id, whether it is given by name (item form) or by its id
// with an empty name.
long OwnDirID(const FSSpec& folder)
{
    // A spec with parent 120 and an empty name means folder 120 itself. With a name, 120 is only
    // the parent, and the id has to be looked up.
    if (folder.name[0] == 0)
        return folder.parID;
    return GetFolderDirID(folder);
}

// The folder in item form (volume, parent id, name), as the folder scan
// takes it.
FSSpec ItemForm(const FSSpec& folder)
{
    if (folder.name[0] != 0)
        return folder;
    FSSpec named {};
    // The reverse of OwnDirID: the id is turned back into parent and name. If the lookup fails,
    // the spec goes on unchanged in its id form.
    if (GetFolderFSSpec(folder.vRefNum, folder.parID, &named) != noErr)
        return folder;
    return named;
}

// Callers pass -1 as the maximum while the number of images is not known yet, and the real count
// once the list is final.
void ShowProgress(long maximum, const char* title)
{
    if (gProgressIndicator)
        gProgressIndicator->Start(maximum, kProgressTemplate, CStr255_AC::FromUtf8(title), 0);
}

void StopProgress()
{
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

// The progress reports a stop, Escape or Command-period is pending, or its
// stop flag is set.
bool ProgressStopped()
{
    if (!gProgressIndicator)
        return checkForCmdDot();
    // Asking also reports one step done, so the image loop calls this exactly once for each image;
    // a second call would run the progress ahead of the work.
    if (gProgressIndicator->Continue(1))
        return true;
    return checkForCmdDot() || gProgressIndicator->fCancelled;
}

// The cast holds only for lists filled by WriteLog. The records are deleted and the list emptied,
// but the list object itself stays with the caller.
void FreeRecords(TNewDataList* list)
{
    for (long i = 1; i <= list->GetSize(); ++i)
        delete static_cast<TLogRecordObject*>(list->At(i));
    list->DeleteAll();
}

void AppendLiteral(MenuRef menu, const CStr255_AC& text)
{
    // A Pascal string keeps its length in byte 0, so length + 1 bytes are copied. The longest
    // text, 255 characters, exactly fills the 256 bytes of a Str255.
    Str255 item;
    std::memcpy(item, text.Data(), text.Length() + 1u);
    myAppendMenu(menu, item, false);
}

// Fills menu 1028 with "Choose a Folder…", a separator and the sitting
// directory's sub-folders; answers how many sub-folders it holds.
short FillFolderMenu()
{
    // The menu may not be loaded yet, so it is looked up again after LoadMenus. Without it the
    // answer is 0, the same as for a directory with no sub-folders.
    MenuRef menu = GetMenuHandle(kFolderMenu);
    if (!menu && LoadMenus())
        menu = GetMenuHandle(kFolderMenu);
    if (!menu)
        return 0;
    // The menu outlives the dialog, so the entries of the last posing have to go before it is
    // filled again.
    DeleteAllMenuItems(menu);
    AppendLiteral(menu, CStr255_AC(kChooseAFolderItem));
    // AppendMenu makes a separator of an item that is a lone hyphen; the leading 1 is the Pascal
    // length. Folder names therefore start at item 3.
    const unsigned char separator[] = { 1, '-' };
    AppendMenu(menu, separator);
    DisableMenuItem(menu, 2); // a separator can never be chosen
    const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    const FSSpec directory { prefs->mainVRefNum, prefs->mainDirID, { 0 } };
    short count = 0;
    CList_AC* folders = getSubFolders(ItemForm(directory));
    for (long i = 1; folders && i <= folders->GetSize(); ++i) {
        auto* file = static_cast<TFile*>(folders->At(i));
        AppendLiteral(menu, CStr255_AC(file->GetName()));
        // The list and the TFile objects in it belong to this function: each is deleted once its
        // name has been copied into the menu, and the list after the loop.
        delete file;
        ++count;
    }
    delete folders;
    return count;
}

// Choice 1: the log of the folder.
void CompileLog(const FSSpec& folder)
{
    // GetChoice4 changes these only when OK was pressed, so they are also what holds if the dialog
    // ends by a control that is neither OK nor Cancel.
    bool allFiles = false;
    bool skipUnordered = false;
    bool saveJpegs = true;
    if (GetChoice4(allFiles, skipUnordered, saveJpegs) == -1)
        return;
    TVORLFileHandler* handler = Handler();
    if (!handler)
        return;
    ShowProgress(-1, "Getting Files…");
    FSSpec logFile {};
    bool written = false;
    if (getAllFilesInFolder(ItemForm(folder)) == kStoppedScan) {
        handler->ClearFileList();
        StopProgress();
        return;
    }
    // Tested before the filters and again after them: a folder may hold no images at all, or only
    // images that the chosen filters take out. The operator gets the same message in both cases.
    if (handler->GetNumberOfFiles() == 0) {
        StopProgress();
        DisplayNormalMessage(kNoNonProcessedFiles);
        return;
    }
    if (skipUnordered)
        removeFilesWithoutOrderFromList();
    if (!allFiles)
        removeProcessedFilesFromList();
    if (handler->GetNumberOfFiles() == 0) {
        StopProgress();
        DisplayNormalMessage(kNoNonProcessedFiles);
        return;
    }
    // Drops through to the result only after the list is final. The spec in logFile is shown only
    // if the log was really written.
    written = SaveFilesAsJPEGAndWriteLogFile(folder, allFiles, saveJpegs, &logFile);
    StopProgress();
    if (written && gConnections.showLogFile)
        gConnections.showLogFile(logFile);
}

// Whether the image's order file orders anything in any of its slots.
bool HasAnyOrder(const FSSpec& image)
{
    tStudentOrderStruct order[kStudentOrderSlots];
    // An image whose order file cannot be read counts as unordered, so the filter takes it off the
    // list.
    if (!readStudentOrderFile(image, order))
        return false;
    for (const tStudentOrderStruct& slot : order)
        if (slot.quantity > 0)
            return true;
    return false;
}

CStr255_AC CurrentImageName(TVORLFileHandler* handler)
{
    return handler->GetFileName();
}

} // namespace

void setCompileLogConnections(const CompileLogConnections& connections)
{
    gConnections = connections;
}

// ---- The dialogs ------------------------------------------------------------------------------

short GetChoice1()
{
    // The answer picks the job: 1 compiles the order log, 2 the yearbook photos, 3 marks the last
    // image as special, 4 creates the customer info files, and -1 is Cancel. A button not named
    // below counts as 1.
    const IDType answer = PoseDialog(kChoice1Dialog, nullptr, nullptr);
    if (answer == kCancel)
        return -1;
    if (answer == MakeOSType("crin"))
        return 4;
    if (answer == MakeOSType("mkyb"))
        return 3;
    if (answer == MakeOSType("yrbk"))
        return 2;
    return 1;
}

// Besides a plain folder name, `name` can come back as kAllFoldersName or kChooseAFolderItem, and
// the caller has to compare with both before using it as a name. After Cancel (-1) it may have
// been changed and means nothing.
short GetChoice2(CStr255_AC& name, short choice)
{
    const IDType answer = PoseDialog(
        kChoice2Dialog,
        [choice](TWindow* dialog) {
            const short count = FillFolderMenu();
            if (auto* popup = dynamic_cast<TPopup*>(dialog->FindSubView(MakeOSType("fldr")))) {
                // The menu has to be filled before the popup takes it. With sub-folders present
                // the popup starts on item 1, the "Choose a Folder…" entry.
                popup->SetMenuID(kFolderMenu);
                if (count > 0)
                    popup->SetCurrentItem(1, true);
            }
            // The yearbook job works on one folder, so the choice of all folders is switched off
            // and the single folder selected.
            if (choice == 2) {
                ChoosePanelRadio(dialog, MakeOSType("sele"));
                EnablePanelControl(dialog, MakeOSType("all "), false);
            }
        },
        [&name](TWindow* dialog, IDType) {
            // The radio button wins over the popup, which still has a current item when all
            // folders are chosen.
            if (IsPanelRadioOn(dialog, MakeOSType("all "))) {
                name = CStr255_AC(kAllFoldersName);
                return;
            }
            if (const auto* popup = dynamic_cast<const TPopup*>(dialog->FindSubView(MakeOSType("fldr"))))
                popup->GetItemText(popup->GetCurrentItem(), name);
        });
    return answer == kCancel ? -1 : 0;
}

short GetChoice4(bool& allFiles, bool& skipUnordered, bool& saveJpegs)
{
    const IDType answer = PoseDialog(
        kChoice4Dialog, [](TWindow* dialog) { SetPanelCheckBox(dialog, MakeOSType("igno"), true); },
        [&](TWindow* dialog, IDType pressed) {
            if (pressed != kOK)
                return;
            allFiles = IsPanelRadioOn(dialog, MakeOSType("allf"));
            skipUnordered = GetPanelCheckBox(dialog, MakeOSType("igno"), skipUnordered);
            // The check box says the opposite of the flag, so both the fallback and the result are
            // negated: with saveJpegs true the fallback is false, and the flag stays true if the
            // box cannot be read.
            saveJpegs = !GetPanelCheckBox(dialog, MakeOSType("dont"), !saveJpegs);
        });
    return answer == kCancel ? -1 : 0;
}

// ---- The run ------------------------------------------------------------------------------------

void CompileLogFileFromFolder(const FSSpec& folder)
{
    const short choice = GetChoice1();
    if (choice == -1)
        return;
    // Jobs 3 and 4 need no folder, so they are done before the folder dialog and leave
    // gIsSpecialDbMode alone.
    if (choice == 3) {
        if (TVORLFileHandler* handler = Handler())
            handler->MarkLastOneAsSpecial();
        return;
    }
    if (choice == 4) {
        if (gConnections.createCustomerInfoFiles)
            gConnections.createCustomerInfoFiles();
        refreshUtilitiesWindow();
        return;
    }

    CStr255_AC name;
    if (GetChoice2(name, choice) == -1)
        return;
    // Off for the whole run. Each way out below this line sets it to true again, and a new early
    // return has to do the same.
    gIsSpecialDbMode = false;

    FSSpec work {};
    if (name == kChooseAFolderItem) {
        // The chooser opens at the given folder and puts the chosen one into the same two
        // variables. Since dirID is then the folder's own id, the spec built from it has an empty
        // name.
        short vRefNum = folder.vRefNum;
        long dirID = OwnDirID(folder);
        if (!myChooseFolder(vRefNum, dirID, true, kChooseFolderPrompt)) {
            gIsSpecialDbMode = true;
            return;
        }
        work = FSSpec { vRefNum, static_cast<SInt32>(dirID), { 0 } };
    } else if (name == kAllFoldersName) {
        work = folder;
    } else {
        // The picked name is joined to the folder passed in, though the menu lists the sub-folders
        // of the sitting directory; the two have to be the same folder. An empty name leaves the
        // spec meaning the folder itself.
        work = FSSpec { folder.vRefNum, static_cast<SInt32>(OwnDirID(folder)), { 0 } };
        // Byte 0 of the field holds the length, so one byte less than its size is left for
        // characters; a longer name is cut.
        const std::size_t length = std::min<std::size_t>(name.Length(), sizeof work.name - 1);
        work.name[0] = static_cast<unsigned char>(length);
        std::memcpy(work.name + 1, name.Bytes().data(), length);
    }

    if (choice == 2)
        getYearbookPhotosAndProcess(work);
    else
        CompileLog(work);

    refreshUtilitiesWindow();
    gIsSpecialDbMode = true;
}

// ---- Filters ------------------------------------------------------------------------------------

void removeFilesWithoutOrderFromList()
{
    TVORLFileHandler* handler = Handler();
    if (!handler)
        return;
    // Walks from the end because a removal moves the later images up. Going forward in a list of
    // three, removing image 2 would make the old image 3 the new 2, and it would be skipped.
    for (short index = handler->GetNumberOfFiles(); index >= 1; --index) {
        handler->SetCurrentFile(index);
        FSSpec image {};
        handler->GetCurrentFile(&image);
        if (!HasAnyOrder(image))
            handler->RemoveImageFromList(index);
    }
}

void removeProcessedFilesFromList()
{
    TVORLFileHandler* handler = Handler();
    if (!handler)
        return;
    for (short index = handler->GetNumberOfFiles(); index >= 1; --index) {
        handler->SetCurrentFile(index);
        // The mark belongs to the customer, not to the image: once a customer is marked, all
        // images whose names give that customer are dropped.
        if (wasCustomerProcessed(getCustomerNameFromFileName(CurrentImageName(handler))))
            handler->RemoveImageFromList(index);
    }
}

// ---- The log ------------------------------------------------------------------------------------

CStr255_AC LogFolderName(const CStr255_AC& folderName, const CStr255_AC& date)
{
    // The date must stay whole: compiles of one folder on different days
    // go to different folders, and a fresh log of one day never replaces
    // another day's.
    const std::size_t fixed = 4 + 1 + date.Length(); // "Log ", the blank, the date
    // Only the folder name gives way. With a date of 8 characters the fixed part is 13, which
    // leaves 18: a name of 25 is cut to 18, and 4 + 18 + 1 + 8 makes 31.
    std::string_view name = folderName.Bytes();
    if (fixed + name.size() > std::size_t(kLogFolderNameLimit))
        name = name.substr(0, fixed >= std::size_t(kLogFolderNameLimit) ? 0 : kLogFolderNameLimit - fixed);
    CStr255_AC result("Log ");
    result += name;
    result += " ";
    result += date;
    // Reached only with a date of more than 26 characters, when the fixed part alone is over the
    // limit and the name is already gone.
    if (result.Length() > kLogFolderNameLimit)
        result = CStr255_AC::FromBytes(result.Bytes().substr(0, kLogFolderNameLimit));
    return result;
}

CStr255_AC FSSpec2PathName(const FSSpec& fileSpec)
{
    TFile file;
    CStr255_AC path;
    // A file that cannot be specified gives an empty path; its log records are still written, with
    // the path field blank.
    if (file.Specify(fileSpec) == noErr)
        file.GetPathName(path);
    return path;
}

// Adds one record for each item of each ordered package. An order of 3 of a package with two items
// gives two records, both with quantity 3: the field is the number of packages ordered, and the
// item's own quantity only decides whether the item is listed.
void WriteLog(const FSSpec& image, const CStr255_AC& jpegName, TNewDataList* list)
{
    if (!list)
        return;
    const CStr255_AC path = FSSpec2PathName(image);
    const CStr255_AC customerID = getCustomerNameFromFileName(jpegName);
    tStudentOrderStruct order[kStudentOrderSlots];
    if (!readStudentOrderFile(image, order))
        return;
    // The slot number is also the package number: order[0] holds the quantity of package 1. A slot
    // whose package no longer exists is left out of the log.
    for (short slot = 1; slot <= kStudentOrderSlots; ++slot) {
        const short quantity = order[slot - 1].quantity;
        if (quantity <= 0)
            continue;
        CStr255_AC packageName;
        GetPackageName(slot, packageName);
        tPrintPackage package;
        if (!GetPackage(slot, &package))
            continue;
        const CStr255_AC quantityText(std::to_string(quantity).c_str());
        // The stored item count is held to the size of the array, so a larger number cannot lead
        // the loop past its end.
        const short items = std::min<short>(package.numOfItems, short(std::size(package.items)));
        for (short i = 0; i < items; ++i) {
            const tPrintPackageItem& item = package.items[i];
            if (item.quantity <= 0)
                continue;
            tNewCanvasSizesVersion14 canvas;
            CStr255_AC canvasName;
            // An unknown canvas leaves its field blank; the item is logged all the same.
            if (GetCanvas(item.printerType, item.canvasNumber, &canvas))
                canvasName = CStr255_AC(canvas.name);
            auto* record = new TLogRecordObject();
            record->Set(1, customerID);
            record->Set(2, jpegName);
            record->Set(3, packageName);
            record->Set(4, canvasName);
            record->Set(5, quantityText);
            record->Set(6, path);
            // From here the list holds the record, and whoever owns the list has to free it with
            // FreeRecords.
            list->Insert(record);
        }
    }
}

bool writeDataToLogFile(const FSSpec& folder, TNewDataList* list, bool fresh, FSSpec* logFile)
{
    // The file object belongs to this function, which closes and deletes it on both results below.
    TFile* file = createPackageLogFile(folder, fresh);
    if (!file)
        return false;
    // A tab or a line break inside a field would split the record: each is
    // written as a blank, as in the print log.
    std::string text;
    for (long i = 1; list && i <= list->GetSize(); ++i) {
        const auto* record = static_cast<const TLogRecordObject*>(list->At(i));
        for (short field = 1; field <= 6; ++field) {
            text += FieldText(record->Get(field).Bytes());
            // Six fields make a record: tabs stand between them and a carriage return ends it.
            // FieldText keeps these characters out of the fields, so the columns stay in line.
            text += field < 6 ? '\t' : '\r';
        }
    }
    long count = static_cast<long>(text.size());
    // With no records nothing is written, yet the run succeeds and leaves the created file as it
    // is. Otherwise success needs both no error and a count still equal to the size of the text.
    const OSErr err = text.empty() ? OSErr(noErr) : file->WriteData(text.data(), count);
    if (logFile)
        file->GetFileSpec(*logFile);
    file->CloseFile();
    delete file;
    if (err != noErr || count != static_cast<long>(text.size())) {
        NSLog("writeDataToLogFile: \"Package Orders\" could not be written (%d)", int(err));
        DisplayNormalMessage("Unable to write the log file \"Package Orders\".");
        return false;
    }
    return true;
}

bool SaveFilesAsJPEGAndWriteLogFile(const FSSpec& folder, bool allFiles, bool saveJpegs, FSSpec* logFile)
{
    TVORLFileHandler* handler = Handler();
    if (!handler)
        return false;
    // The unset id marks "no folder yet". Finding it still there after createNewFolder is how a
    // failure is noticed.
    FSSpec logFolder { folder.vRefNum, static_cast<SInt32>(kUnsetDirID), { 0 } };
    const CStr255_AC folderName = CStr255_AC(folder.name);
    // The log folder is made inside the folder being compiled, whose own id therefore serves as
    // the parent.
    createNewFolder(CStr31_AC(LogFolderName(folderName, getCurrentDateString(3))), folder.vRefNum, OwnDirID(folder),
                    &logFolder);
    if (logFolder.parID == kUnsetDirID) {
        // createNewFolder told the operator why; nothing is copied or
        // marked processed without the log that lists it.
        handler->ClearFileList();
        return false;
    }

    const long count = handler->GetNumberOfFiles();
    ShowProgress(getMyInputPrefs()->input == kKodakInputType ? count * kStepsPerKodakImage : count,
                 "Creating Log File…");
    auto* list = new TNewDataList();
    for (short index = 1; index <= handler->GetNumberOfFiles(); ++index) {
        handler->SetCurrentFile(index);
        FSSpec image {};
        handler->GetCurrentFile(&image);
        const CStr255_AC imageName = CurrentImageName(handler);
        const CStr255_AC jpegName = getBaseNameFromName(imageName) + ".JPG";
        if (saveJpegs) {
            FSSpec destination {};
            // For a file that does not exist yet FSMakeFSSpec answers fnfErr but still fills in
            // the spec. That is the usual case for a new JPEG, so the answer is not tested.
            FSMakeFSSpec(logFolder.vRefNum, logFolder.parID, jpegName, &destination);
            handler->SaveOneAsCropped(index, destination);
        }
        // The log names the JPEG even when no JPEGs are saved, while the path in the record is
        // that of the source image.
        WriteLog(image, jpegName, list);
        markAsProcessed(getCustomerNameFromFileName(imageName), 1);
        // A stop takes effect after the current image is logged and marked. The records gathered
        // so far are still written below, so the customers already marked appear in the log.
        if (ProgressStopped())
            break;
    }
    // allFiles goes in as `fresh`: a run that includes processed images lists them all again, so
    // it asks for a new log.
    const bool written = writeDataToLogFile(logFolder, list, allFiles, logFile);
    FreeRecords(list);
    delete list;
    handler->ClearFileList();
    StopProgress();
    return written;
}

// ---- Yearbook photos ------------------------------------------------------------------------

void getYearbookPhotosAndProcess(const FSSpec& folder)
{
    TVORLFileHandler* handler = Handler();
    if (!handler)
        return;
    ShowProgress(-1, "Compiling Yearbook Photos…");
    const long dirID = OwnDirID(folder);
    const FSSpec inFolder { folder.vRefNum, static_cast<SInt32>(dirID), { 0 } };
    CStr255_AC customerID;
    for (;;) {
        // The customer found last is handed back in to get the next one; an empty id starts the
        // walk, and an empty answer ends it.
        customerID = getNextCustomerFromInfoFile(customerID, inFolder);
        if (customerID.IsEmpty())
            break;
        const CStr255_AC photo = getYearbookPhotoFileName(customerID, inFolder);
        FSSpec photoSpec {};
        // Here noErr is required, since it means the photo file exists. A customer without a photo
        // name, or whose file is not there, is passed over.
        if (!photo.IsEmpty() && FSMakeFSSpec(inFolder.vRefNum, inFolder.parID, photo, &photoSpec) == noErr)
            handler->AddFileToList(photoSpec);
        if (gProgressIndicator)
            gProgressIndicator->Continue(0);
    }
    StopProgress();

    if (handler->GetNumberOfFiles() == 0) {
        DisplayNormalMessage(kNoYearbookPhotos);
        return;
    }

    if (confirmDatabaseWindow()) {
        const short canvasNumber = getMyDatabasePrefs()->canvasNumber;
        tNewCanvasSizesVersion14 canvas;
        // The number comes from the stored preferences: one outside the
        // canvas table names no canvas and nothing is printed.
        if (canvasNumber < 1 || canvasNumber > 40 || !getCanvasFromMasterList(kYearbookPrinterType, canvasNumber, &canvas)) {
            DisplayNormalMessage(kNoYearbookCanvas);
        } else {
            tSpecialPrintToFilePref special {};
            special.specialSwitch1 = 1;
            // The folder name becomes the name in the print-to-file settings. A folder given by
            // its id has an empty name, so it is looked up.
            CStr255_AC baseName(folder.name);
            if (baseName.IsEmpty())
                baseName = getFolderName(CFSSpec_AC(inFolder.vRefNum, inFolder.parID, nullptr));
            special.specialName = CStr31_AC(baseName);
            special.specialSwitch2 = 1;
            setMySpecialPrintToFilePref(&special);

            // The jobs name the yearbook canvas as the current canvas of
            // its printer type; both are put back after the run.
            const short savedPrinterType = getMyPrinterType();
            const short savedCanvasNumber = getCurrentCanvasNumber();
            setMyPrinterType(kYearbookPrinterType);
            setCurrentCanvasNumber(canvasNumber);
            {
                // The inner block ends the request's life before the printer type and canvas
                // number are put back, so even its destructor still runs under the yearbook
                // settings.
                TGeneralPrintHandler request;
                request.PrintWhat(0, true, false);
                // The method is a shared setting that applies to the prints that follow, so image
                // 1 is printed on its own before the switch for the rest.
                setMySpecialPrintToFileMethod(kFirstYearbookMethod);
                request.SetImageNumberToPrint(1);
                request.SetCanvasToPrint(&canvas, kYearbookPrinterType);
                request.Print();
                setMySpecialPrintToFileMethod(kNextYearbookMethod);
                for (short index = 2; index <= handler->GetNumberOfFiles(); ++index) {
                    request.SetImageNumberToPrint(index);
                    request.SetCanvasToPrint(&canvas, kYearbookPrinterType);
                    // The result of Print is not looked at, so a photo that fails does not keep
                    // the later ones from being printed.
                    request.Print();
                }
            }
            setMySpecialPrintToFileMethod(kOrdinaryMethod);
            setMyPrinterType(savedPrinterType);
            setCurrentCanvasNumber(savedCanvasNumber);
        }
    }
    // Reached also when the operator declined or no canvas was found, so the photos do not stay in
    // the handler's list.
    handler->ClearFileList();
}
