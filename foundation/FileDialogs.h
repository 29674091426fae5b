#pragma once
// The open, save, choose-folder and choose-application dialogs of the whole
// system. Each is a modal file dialog (Qt's own, not the desktop's) with a
// prompt from string list 4112, a filter by file type and creator 'ZARe'
// (and by extension where the dialog says so), invisible items left out, and
// for image saves a popup of save-as types that rewrites the name's
// extension. Two layers sit side by side: the facade CVorlNavClass over
// CMyNavigation, made on the stack for one dialog, and ready-made free
// functions, one per purpose.
//
// Save dialogs never remove an existing file: they only name the file to
// write. The caller writes a temporary file beside it and renames it over
// the old one, so the old file survives a failed write.
//
// Tests answer the dialogs through the file-dialog responder
// (tests/support/FileDialogResponder.h).

#include "base/CSortedList_AC.h"
#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

class QDialog;

inline constexpr short kNavPromptList = 4112;
// The menu of the save-as popup's items.
inline constexpr short kSaveAsPopupMenuID = 132;
inline constexpr OSType kVorlCreator = MakeOSType("ZARe");
inline constexpr OSType kAllFilesType = MakeOSType("all ");
inline constexpr OSType kUnknownSaveType = MakeOSType("????");

// The selection of a dialog's reply: the chosen items in item form.
using AEDescList = std::vector<FSSpec>;

// What a dialog answered.
struct NavReplyRecord {
    bool validRecord { false };
    AEDescList selection;
    Str255 saveFileName { 0 };   // put-file dialogs: the name typed (MacRoman)
    bool replacing { false };    // put-file dialogs: the name is taken and the operator agreed
};

// Dialog option flags that the callers pass (the platform's values).
enum : UInt32 {
    kNavNoTypePopup = 0x0001,
    kNavDontAutoTranslate = 0x0002,
    kNavDontAddTranslateItems = 0x0004,
    kNavAllFilesInPopup = 0x0010,
    kNavAllowStationery = 0x0020,
    kNavAllowPreviews = 0x0040,
    kNavAllowMultipleFiles = 0x0080,
    kNavAllowInvisibleFiles = 0x0100,
    kNavSelectDefaultLocation = 0x0400,
    kNavSupportPackages = 0x1000,
};

class CMyNavigation {
public:
    CMyNavigation();
    ~CMyNavigation();
    CMyNavigation(const CMyNavigation&) = delete;
    CMyNavigation& operator=(const CMyNavigation&) = delete;

    void SetPrompt(short index);
    // The prompt shown above the dialog's file list (replaces SetPrompt's).
    void SetMessage(const CStr255_AC& message);
    void SetTitle(const unsigned char* title);
    void SetDefaultName(const CStr255_AC& name);
    void SetDefaultFolder(const FSSpec* folder);
    void SetSaveFileType(unsigned long type);
    void SetChooseFileType(OSType type); // the one file type of the type list; 'all ' for none

    // Each answers 0 when the operator chose something, the cancel result
    // (userCanceledErr, -128) or -1 for a reply without a valid record.
    OSErr ChooseFile();
    OSErr ChooseFolder();
    OSErr ChooseObject();
    OSErr ChooseObjectReturnList(AEDescList* list);
    OSErr ChooseApplication();
    OSErr SaveFile(FSSpec* fileSpec);
    OSErr SaveTemplateFile(FSSpec* fileSpec);

    const AEDescList& GetSelection() const { return fReply.selection; }
    // The first item of the selection; throws CMacException_AC(paramErr)
    // when there is none.
    void GetSelectedFolderFSSpec(FSSpec* fileSpec) const;

private:
    OSErr RunChooser(int mode);
    OSErr RunSave(FSSpec* fileSpec, bool withPopup);

    OSType fSaveFileType { kUnknownSaveType };
    CStr255_AC fTitle;
    CStr255_AC fDefaultName;
    CStr255_AC fMessage;
    UInt32 fOptionFlags { 0 };
    NavReplyRecord fReply;
    bool fHasReply { false };
    OSType fTypeList { kAllFilesType }; // 'all ': no type list
    bool fUsesDefaultFolder { false };  // the event callback that opens in gDefaultFolderFSSpec
};

class CVorlNavClass {
public:
    CVorlNavClass() = default;

    void SetPrompt(short index) { fNav.SetPrompt(index); }
    void SetTitle(const unsigned char* title) { fNav.SetTitle(title); }
    void SetDefaultName(const CStr255_AC& name) { fNav.SetDefaultName(name); }
    void SetDefaultFolder(FSSpec* folder) { fNav.SetDefaultFolder(folder); }
    void SetSaveFileType(unsigned long type) { fNav.SetSaveFileType(type); }
    void SetChooseFileType(OSType type) { fNav.SetChooseFileType(type); }

    bool ChooseFile() { return fNav.ChooseFile() == noErr; }
    bool ChooseFolder() { return fNav.ChooseFolder() == noErr; }
    bool ChooseFileOrFolder() { return fNav.ChooseObject() == noErr; }
    bool ChooseObjectReturnList(AEDescList* list) { return fNav.ChooseObjectReturnList(list) == noErr; }
    bool ChooseApplication() { return fNav.ChooseApplication() == noErr; }
    bool SaveFile(FSSpec* fileSpec) { return fNav.SaveFile(fileSpec) == noErr; }
    bool SaveTemplateFile(FSSpec* fileSpec) { return fNav.SaveTemplateFile(fileSpec) == noErr; }

    AEDescList GetSelection() const { return fNav.GetSelection(); }
    void GetSelectedFolderFSSpec(FSSpec* fileSpec) const { fNav.GetSelectedFolderFSSpec(fileSpec); }

private:
    CMyNavigation fNav;
};

// Ready-made dialogs. "index" is the prompt's entry of list 4112. A cancel
// leaves every output as it was.
bool myChooseFolder(FSSpec& folder, short& vRefNum, long& dirID, bool selectDefault, short index);
bool myChooseFolder(short& vRefNum, long& dirID, bool selectDefault, short index);
bool myNewChooseFolder(short& vRefNum, long& dirID, bool selectDefault, short index);
bool myChooseFFFolder(short& vRefNum, long& dirID, bool selectDefault, const CStr255_AC& message);
OSErr MyChooseFile(FSSpec* fileSpec, unsigned long type, short index);
OSErr MyChooseNodeFile(FSSpec* fileSpec, unsigned long type, short index);
OSErr MyChooseImageFileDrubb(FSSpec* fileSpec, NavReplyRecord* reply);
OSErr MyOpenFile(FSSpec* fileSpec, unsigned long type, short index, const CStr255_AC& extra);
OSErr MyOpenNodeFile(FSSpec* fileSpec, unsigned long type, const CStr255_AC& name);
OSErr myChooseOverlayFile(FSSpec* fileSpec, short index);
OSErr myChooseImportFile(FSSpec* fileSpec, unsigned long type, const CStr255_AC& message);
// Opens in the folder of `fileSpec` (which becomes the default folder). 0
// when the operator named a file, -1 otherwise; fileSpec = the file to write.
// Except for 'TEXT' the dialog offers the save-as popup and starts with
// "Untitled" and the extension of the current save-as type.
short MySaveFile(FSSpec* fileSpec, const CStr255_AC& name, unsigned long type, const CStr255_AC& title);
// The dialog's result; fileSpec = the file to write. Offers the save-as popup
// and starts with the base of `name` (its extension dropped) and the
// extension of the current save-as type, the base selected; with an empty
// `name` "Untitled".
// An existing file of that name is left in place (the caller replaces it
// once the new one is written).
OSErr MySaveFileAs(FSSpec* fileSpec, const CStr255_AC& name, unsigned long unused);
OSErr mySaveImportFile(FSSpec* fileSpec, const CStr255_AC& name, unsigned long type, const CStr255_AC& title);
// 1 save, 2 cancel (also when no dialog can be shown), 3 don't save.
short myAskSaveChanges(const CStr255_AC& docName);

void setDefaultFolder(const FSSpec* folder);
void setDefaultExtension(const CStr255_AC& extension);
bool NavigationServicesAvailable();
bool IsFile(FSSpec fileSpec);

// The save-as type of the save dialog (1 at start). Main thread only, like
// the dialogs that set it.
void setCurrentSaveAsType(short type);
short getCurrentSaveAsType();

// Process-wide state of the dialogs.
FSSpec& gDefaultFolderFSSpecRef();          // the folder the next dialog opens in
// The save-as popup's item (1 = original format). A save dialog with the
// popup starts at the current save-as type (getCurrentSaveAsType) and, when
// the operator saves, stores the item chosen as the current save-as type.
short& gSelectedItemRef();
CStr255_AC& gOriginalExtensionRef();        // extension shown while the popup is at item 1

// The extension of a save-as type (2 and 6 ".TIF", 3 ".JPG", 4 ".PCT",
// 5 ".RAW", 7 ".TARGA", 8 ".PSD", 9 ".PNG"); empty for 1 and anything else.
CStr255_AC GetSaveAsTypeExtension(short item);
// The popup handler: item -> new extension of `name`, the base part kept.
// Returns the new name; `selectedLength` = the length of the base part.
CStr255_AC ApplySaveAsTypeToName(short item, const CStr255_AC& name, short* selectedLength);

// The seam of the dialogs: when set, each dialog (a QFileDialog, or a
// QMessageBox for myAskSaveChanges) is fully built and handed to the
// responder instead of being run; the responder answers with the dialog's
// result code (QDialog::Accepted or Rejected). The prompt is the QLabel named
// kNavPromptLabelName and the save-as popup the QComboBox named
// kNavSaveAsPopupName; the offered items are the rows of the dialog's proxy
// model.
using FileDialogHook = std::function<int(QDialog*)>;
void SetFileDialogHook(FileDialogHook hook); // null: dialogs run modally
inline constexpr const char kNavPromptLabelName[] = "vorlNavPrompt";
inline constexpr const char kNavSaveAsPopupName[] = "vorlNavSaveAsPopup";

// A list of file objects (TFile*) sorted by their long names, ignoring case.
class TSortedByNameFileList : public CSortedList_AC {
public:
    short Compare(const void* item1, const void* item2) const override;

private:
    // The long name of every file compared so far, by volume, folder and
    // short name: a sort compares each file many times, and every look-up of
    // a long name asks the file system.
    const CStr255_AC& LongNameOf(const void* item) const;
    mutable std::map<std::tuple<short, long, std::string>, CStr255_AC> fLongNames;
};
