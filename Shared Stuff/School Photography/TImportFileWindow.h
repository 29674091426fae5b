#pragma once
// The student database window ('ipwd', view resource 1286): the one place
// where a school's student list is loaded, browsed, searched and edited. Five
// tabs: browse ('pan1'), find ('pan2'), add ('pan3'), edit ('pan4') and the
// file tab ('pan5'). Each of the four record panels holds the same field
// block (view resource 1715): fields 'st00'.. (field n is 'st0' followed by
// the character 47 + n, so field 11 is 'st0:' and field 20 'st0C'), labels
// 'tt00'.. built the same way, the record number 'num ' and the count
// 'totl'. The window owns the importer and the record list (and its records)
// and lives, hidden, between uses. Every load and merge ends with the list
// saved to the school's file in the school database folder. Main thread
// only.

#include "base/CStr255_AC.h"
#include "framework/Controls.h"
#include "files/Files.h"
#include "framework/Window.h"

#include <vector>

class TDataList;
class TImporter;
class TRecordObject;

// A label of the browse panel that sorts the list by its field when it is
// clicked: the click reaches the window as the label's command.
class TSortLabel : public TStaticText {
public:
    TSortLabel() = default;
    TSortLabel(const TSortLabel&) = default;
    TSortLabel* Clone() const override { return new TSortLabel(*this); }

    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

// A tab's panel: the view a tab shows, with the tab's title.
class TDatabasePanel : public TView {
public:
    TDatabasePanel() = default;
    TDatabasePanel(const TDatabasePanel&) = default;
    TDatabasePanel* Clone() const override { return new TDatabasePanel(*this); }

    const CStr255_AC& GetTitle() const { return fTitle; }
    void SetTitleUtf8(const std::string& title) { fTitle = CStr255_AC::FromUtf8(title); }

private:
    CStr255_AC fTitle;
};

// The window's tab control: one panel a tab, built from the panel's view
// resource, which also gives the tab its title; the current tab's panel is
// shown, the others hidden. Tabs can be disabled one by one.
class TDatabaseTabbedView : public TTabbedView {
public:
    TDatabaseTabbedView() = default;
    TDatabaseTabbedView(const TDatabaseTabbedView& other);
    TDatabaseTabbedView* Clone() const override { return new TDatabaseTabbedView(*this); }

    // Builds the panel of `resourceID` into `container` (below the tabs) and
    // appends its tab. Answers the panel.
    TView* InstallTab(short resourceID, TView* container);
    TView* GetPanel(short tab) const;
    // Hides the panel of the tab that is left.
    virtual void SwitchPanelOut(short tab);
    // Makes `tab` the current tab and shows its panel alone.
    void SwitchTo(short tab);
    // Shows the current tab's panel alone (after the operator chose a tab).
    void ShowCurrentPanel();

private:
    std::vector<TView*> fPanels;
};

class TImportFileWindow : public TWindow {
public:
    TImportFileWindow();
    TImportFileWindow(const TImportFileWindow& other); // no list, its own importer
    ~TImportFileWindow() override;
    TImportFileWindow* Clone() const override { return new TImportFileWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoKeyEvent(TToolboxEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    // Hiding enables the tabs again and shows 'ok  '; outside a sitting the
    // list is saved to the school's file.
    void Show(bool state, bool redraw) override;

    TDataList* GetDataList() const { return fDataList; }
    TImporter* GetImporter() const { return fImporter; }
    short GetCurrentRecord() const { return fCurrentRecord; }
    bool IsModified() const { return fModified; }
    const CStr255_AC& GetDatabaseName() const { return fDatabaseName; }
    TDatabaseTabbedView* GetTabView() const { return fTabView; }

    // The first of 'pan1' to 'pan4' that is shown, else 'pan5'; null without
    // a tab view.
    TView* GetCurrentPanel() const;
    IDType GetCurrentPanelIDType() const;

    void SetPanelData(short n);
    void SetPanelData(short n, IDType panel);
    // A new record of the current panel's 20 fields (the caller owns it).
    TRecordObject* GetPanelData() const;
    void ClearPanelData(TView* panel, bool setLabels);

    short AddPanelData();
    short ReplacePanelData();
    void RemovePanelData();

    bool HandleEventTab1(IDType command);
    bool HandleEventTab2(IDType command);
    bool HandleEventTab3(IDType command);
    bool HandleEventTabEdit(IDType command);
    bool HandleEventTab4(IDType command);
    bool HandleEventTabCommon(IDType command);
    void AdjustView();

    // Reads the attached import file into the list (made when there is
    // none); the duplicates of IDs already there are asked about (alert
    // 1066). Ends with the list saved. False when nothing could be read:
    // then nothing is merged and nothing saved.
    bool LoadData(bool checkFirst = false);
    // Reads the attached file and merges it into the list; with `checkFirst`
    // (an import file the operator opened) the names it altered and the
    // lines with another field count are shown first, and the operator may
    // cancel.
    bool MergeData(bool checkFirst = false);
    // Loads the school database `name` of the school database folder.
    bool MyNewSpecify(CStr255_AC name);
    // Writes the list to the school's file (without a prompt) and records
    // where it lies; with a prompt, to a file the operator names ("Export
    // Data…"), recording nothing. noErr, or why not; the operator is told of
    // a failed write, which keeps the old file.
    OSErr ExportData(bool prompt);
    // Saves the school's file when the list holds records and was changed;
    // a save that succeeded clears the modified flag.
    void Backup();
    // Shows record n on the browse tab (made the current tab).
    void ShowRecordOnBrowseTab(short n);
    // The add tab, cleared, with `id` in its first field and the second one
    // focused; the other record tabs and the file tab are disabled and 'ok  '
    // hidden until the window is hidden again.
    void PrepareNewRecord(const CStr255_AC& id);
    // Loads the school database that the sitting folder's "Database File
    // Alias" names (or the file of its name in the school database folder).
    void OpenDatabaseForThisSittingFolder();
    // Copies every record into the info file of its ID in the sitting folder
    // (or, outside a sitting, a sub-folder of the sitting directory the
    // operator picks), after alert 1073.
    void SynchronizeDatabaseWithInfoFiles();

private:
    void RunCommand(IDType command);
    void HandleWhichTab(TEventHandler* source);
    void SetDefaultButtons(IDType panel);
    void SwitchTab(short tab);
    void SetTabsEnabled(bool enabled);
    long RecordCount() const;
    // A record of the list is current.
    bool HasCurrentRecord() const;
    // The search of the find command on the panel's fields; 0 without a list.
    long FindRecord(TView* panel);
    void SortByField(short field);
    void ShowRecord(const TRecordObject* record);
    long IndexOf(const TRecordObject* record) const;
    bool IsUniqueID(const CStr255_AC& id, const TRecordObject* except) const;
    void UpdateAddButton();
    void CopyToPredefinedTexts();
    void DropDataList();
    const TRecordObject* FillPanel(short n, TView* panel);
    void FocusIDField();
    void WriteSittingAlias(const FSSpec& target);
    // The file tab: choosing the school, the import file and its preview.
    void ChooseSchool();
    bool TakeSchoolName(CStr255_AC& name, bool& existing);
    bool ChooseImportFileForPreview();
    // The character-set popup's choice, for the importer's next read.
    void TakeCharacterSetChoice();
    void ShowPreview(bool back);
    // The first-line box and, when the first line names the columns, those
    // names in the label list.
    void ShowColumnNames();
    // An imported list's column names become the labels of its fields.
    void TakeColumnNamesAsLabels();
    void ClearPreview();
    void ShowDatabaseName();
    // The changed record's info file in the sitting folder.
    void UpdateSittingInfoFile(const TRecordObject& record);

    TDataList* fDataList { nullptr };
    short fCurrentRecord { 0 };
    TImporter* fImporter { nullptr };
    bool fModified { false };
    const TRecordObject* fRecordShown { nullptr };
    const TRecordObject* fLastStored { nullptr }; // the record the last add or change stored
    bool fEditPanelFilled { false };
    TDatabaseTabbedView* fTabView { nullptr };
    CStr255_AC fDatabaseName;
};

// The database window when it is open (shown or hidden between uses); null
// otherwise.
TImportFileWindow* getOpenDatabaseWindow();

// The sitting folder (the folder of the current input handler's current
// file) in folder-id form; false without one.
bool CurrentSittingFolder(FSSpec& folder);

// The menu entry of the window: asks to switch the student database on
// when it is off (alert 1079), then poses the window ('ipwd', made from view
// resource 1286 the first time) modally and hides it again.
void TestImportFileWindow();

// Registers the window's classes for the view resources.
void RegisterStudentDatabaseWindowClasses();
