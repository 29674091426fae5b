#pragma once
// The backup window and its folder window. In the backup window the operator
// ticks which housekeeping steps an 'all ' run takes (convert a folder for
// upload, back up the main images folder, back up the internet-upload
// folder, and that backup once more) and runs one step or all ticked steps;
// changing a tick needs the settings password, and the ticks are kept in the
// backup-window switches. Each step picks its folders in the modal folder
// window (view resource 1268), which lists the sitting folders, highlights
// the default one and shows how many files and folders it holds. Main thread
// only.

#include "base/CStr255_AC.h"
#include "framework/Window.h"

class TFolderListView;

// View resources of the backup window and of its folder window.
inline constexpr short kBackupWindowViewResource = 1267;
inline constexpr short kSelectOneFolderViewResource = 1268;

class TBackupWindow : public TWindow {
public:
    TBackupWindow();
    TBackupWindow(const TBackupWindow&) = default;
    TBackupWindow* Clone() const override { return new TBackupWindow(*this); }

    // The check boxes from the backup-window switches.
    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The check boxes go back into the switches.
    void Close() override;

    // Runs one step ('cnvr', 'bpmi', 'bckp' or 'delt') in the folder window:
    // true when the operator confirmed it.
    bool GotoSelectFolderWindow(OSType type);
    // The ticked steps in order, stopping at the first one not confirmed.
    void RunAllTickedSteps();

private:
    void StoreSwitches();
};

class TSelectOneFolderWindow : public TWindow {
public:
    TSelectOneFolderWindow();
    TSelectOneFolderWindow(const TSelectOneFolderWindow&) = default;
    TSelectOneFolderWindow* Clone() const override { return new TSelectOneFolderWindow(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    void SetIDType(OSType type) { fIDType = type; }
    OSType GetIDType() const { return fIDType; }
    void SetModeIDType(OSType mode) { fModeIDType = mode; }
    OSType GetModeIDType() const { return fModeIDType; }
    OSType GetListViewIDType() const { return fListViewIDType; }
    void SetText1(CStr255_AC text) { fText1 = text; }
    CStr255_AC GetText1() const { return fText1; }
    // Puts the text into the view `viewId` when the window has it.
    void SetText(CStr255_AC text, OSType viewId, bool redraw);
    // Finds the folder list of that id and remembers it.
    TFolderListView* FindFolderListView(OSType listId);
    TFolderListView* GetFolderListView() const { return fListView; }
    // Asks the list to show another folder.
    void SwitchFolder(OSType code);
    // The instruction of the step's type, shown in 'text'.
    void FillInDefaultText1();
    // Selects the row named like the default sitting folder and shows its
    // counts; nothing without such a row.
    void FindHiliteDefaultFolder(OSType listId);
    // The first selected folder's visible files in 'cnt1' and folders in
    // 'cnt2' ("no" for none); nothing without a selected row.
    void ShowFolderInfo(OSType listId);
    void ITSelectOneFolderWindow();

private:
    OSType fIDType { MakeOSType("    ") };
    OSType fModeIDType { MakeOSType("main") };
    CStr255_AC fText1 { CStr255_AC::FromUtf8("Please Select a Folder…") };
    TFolderListView* fListView { nullptr };
    OSType fListViewIDType { MakeOSType("fldr") };
};

// Registers the backup window, the folder window and the folder list's
// classes for view resources.
void RegisterSittingFolderWindowClasses();
