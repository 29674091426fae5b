#pragma once
// The package windows over the package store (prefs/PackageEntries.h): the
// package window (view resource 1380) lists every package and creates,
// inserts, edits and deletes them, loads and saves a packages file; the
// modal package editor (view resource 1381) edits one package, which it
// carries in gPrintPackage. The list and the item grid also serve the
// preview window's package picker (view resource 1385), where the list is
// 'pcsl' and the grid 'pack' shows the items of the selected package.
// Main thread only.

#include "framework/DrawnViews.h"
#include "framework/Window.h"

#include "base/CStr255_AC.h"

class TToolboxEvent;

// One row per stored package, row n showing the name of package n.
class TPackageListView : public TTextListView {
public:
    TPackageListView() = default;
    TPackageListView(const TPackageListView&) = default;
    ~TPackageListView() override = default;
    TPackageListView* Clone() const override { return new TPackageListView(*this); }

    // Rows for the stored packages; in the picker row 1 selected.
    void DoPostCreate(TDocument* itsDocument) override;
    // The up and down arrows move the selection one row.
    void DoKeyEvent(TToolboxEvent* event) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    CStr255_AC GetItemText(short row) const;
    // Selects the row alone; in the picker its package's items are shown.
    void SelectItem(short row);
    // The selected row, 0 when none is.
    short GetSelectedRow() const;
    // One row per stored package again; a selected row that still exists stays selected.
    void ShowPackages();
    void AppendPackageRow();
    void RemoveRow(short row);

private:
    bool IsPicker() const;
};

// The items of gPrintPackage: one 16-pixel row per item, columns printer,
// canvas and quantity.
class TPackageItemGridView : public TTextGridView {
public:
    TPackageItemGridView() = default;
    TPackageItemGridView(const TPackageItemGridView&) = default;
    ~TPackageItemGridView() override = default;
    TPackageItemGridView* Clone() const override { return new TPackageItemGridView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    // Reads package n into gPrintPackage and shows its items.
    void SetPackageNumber(short number);
    // One row per item of gPrintPackage (`rows` of them), none selected.
    void SetItemRows(short rows);
    // The texts of a cell as gPrintPackage holds it.
    CStr255_AC GetItemText(GridCell cell) const;
};

class TPackageWindow : public TWindow {
public:
    TPackageWindow() = default;
    TPackageWindow(const TPackageWindow&) = default;
    // Package 1 becomes the current package when the current one is gone.
    ~TPackageWindow() override;
    TPackageWindow* Clone() const override { return new TPackageWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    void OpenNewPackageWindow();
    void InsertNewPackageWindow(short row);
    void OpenEditPackageWindow();
    // Edit, Delete and Insert enabled or dimmed together.
    void EnableRowButtons(bool enable);
    bool RowButtonsEnabled() const;

    // The exports for the processor (PackageXmlExport.cpp). The package file
    // of package `number` into the processor's packages folder: PLU code, "_",
    // name, ".xml". The package-info file of every package (see
    // PackageInfoFolder). Each answers noErr, or the error of the first file
    // that could not be written; a name that is not one path component
    // writes no file and is logged.
    static short WritePackageToXML(short number);
    static short WritePackageInfoXML();
    // Every chroma-key template, category by category; always false.
    static bool WriteALLCKTemplatesAsXMl();

private:
    TPackageListView* List() const;
    // Poses the editor on package `number`; true when the package was stored.
    bool RunEditor(short number, bool isNew, bool isInsert);
    void DeleteSelectedPackage();
};

class TPackageEditWindow : public TWindow {
public:
    TPackageEditWindow() = default;
    TPackageEditWindow(const TPackageEditWindow&) = default;
    ~TPackageEditWindow() override = default;
    TPackageEditWindow* Clone() const override { return new TPackageEditWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Stores the package when the operator confirmed it, then closes.
    void Close() override;

    void SetPackageNumber(short number, bool isNew);
    void SetInsert(bool insert) { isInsert = insert; }
    void SetSave(bool flag) { save = flag; }
    // Where Close reports whether the store took the package.
    void SetStoredFlag(bool* stored) { fStored = stored; }

    void SetupCanvasMenu(short printerMenuItem);
    void AddItemToPackage();
    void RemoveItemFromPackage(short row);
    // The fields into gPrintPackage and the store; false when the store
    // refused it.
    bool WritePackage();

private:
    TPackageItemGridView* Grid() const;

    bool save { false };
    short packageNumber { 0 };
    bool isNew { false };
    bool isInsert { false };
    bool* fStored { nullptr };
};

// The package window of the utilities (view resource 1380), posed modally.
void GoToSetupPackageWindow();

void RegisterPackageWindowClasses();
