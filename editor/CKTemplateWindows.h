#pragma once
// The windows of the chroma-key template folders.
//
// - TCKFolderWindow (view 2134): a top-bar window over the preview window
//   with the template strip 'smpc' and the category pop-up 'fold'; 'done'
//   closes it, 'setp' opens the chroma-key preferences.
// - TChromakeyFolderWindow: view 2142, the modal template picker ('fold',
//   'layo'; answers 'ok  ' and 'canc'), and view 2147, the modal template
//   utilities: a second category 'fld2' with its list 'lay0', a new
//   category ('newc', dialog 2141), moving ('move') and deleting ('dele') a
//   template; 'ckte' and 'temp' switch 'layo' between the category and the
//   templates folder's own templates.
// - TChromakeyTemplateSelectWindow (view 2170, 'cktw'): the template list
//   at the left edge of the screen, which cannot be moved; 'clea' resets the
//   preview's template page.
// - TCKCategoryNameDialog (view 2141): the new category's name; 'ok  ' and
//   'canc' end it.
//
// A template moves and is deleted together with its ".ck" file. Every
// category pop-up shows menu 2040, which each window rebuilds from the
// chroma-key templates folder when it is made. Main thread only.

#include "foundation/WindowBases.h"

#include "files/Files.h"
#include "framework/Window.h"

inline constexpr short kCKFolderWindowViewID = 2134;
inline constexpr short kCKNewCategoryViewID = 2141;
inline constexpr short kCKTemplatePickerViewID = 2142;
inline constexpr short kCKTemplateUtilitiesViewID = 2147;
inline constexpr short kCKTemplateSelectViewID = 2170;
inline constexpr IDType kCKTemplateWindowID = MakeOSType("cktw");

class TCKFolderWindow : public TTopBarWindow {
public:
    TCKFolderWindow() = default;
    TCKFolderWindow(const TCKFolderWindow&) = default;
    TCKFolderWindow* Clone() const override { return new TCKFolderWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    short GetCurrentCategoryItem() const { return fCurrentCategoryItem; }
    void SetCurrentCategoryItem(short item) { fCurrentCategoryItem = item; }

private:
    short fCurrentCategoryItem { 0 };
};

class TChromakeyFolderWindow : public TWindow {
public:
    TChromakeyFolderWindow() = default;
    TChromakeyFolderWindow(const TChromakeyFolderWindow&) = default;
    TChromakeyFolderWindow* Clone() const override { return new TChromakeyFolderWindow(*this); }

    // Menu 2040 rebuilt; 'layo' (and 'lay0') on the preferences' default
    // chroma-key folder.
    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // Asks for a name (dialog 2141) until it names a new category folder,
    // which becomes the current category, or the operator cancels.
    void NewCategory();
    // Moves the selected template of 'layo', with its ".ck" file, into the
    // category of 'fld2'.
    void MoveCKTemplate();

    short GetFolderItem() const { return fFolderItem; }
    short GetFolder2Item() const { return fFolder2Item; }

private:
    void DeleteCKTemplate();

    short fFolderItem { 0 };
    short fFolder2Item { 0 };
};

class TChromakeyTemplateSelectWindow : public TChromakeyFolderWindow {
public:
    TChromakeyTemplateSelectWindow() = default;
    TChromakeyTemplateSelectWindow(const TChromakeyTemplateSelectWindow&) = default;
    TChromakeyTemplateSelectWindow* Clone() const override { return new TChromakeyTemplateSelectWindow(*this); }

    // Left edge on the screen's, top 32 below the thumbnail window's height,
    // bottom 1 above the screen's.
    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // A click on the title does not move the window.
    OSStatus HandleWindowEvent(void* call, TWindowEvent& event) override;
    // Where a window (`cover`, its frame on the screen) lies over the top of
    // the list of templates, the list starts below it and ends inside the
    // window, so that its first rows and its scroll bar take clicks.
    void StartListBelow(const CLongRect_AC& cover);
};

class TCKCategoryNameDialog : public TWindow {
public:
    TCKCategoryNameDialog() = default;
    TCKCategoryNameDialog(const TCKCategoryNameDialog&) = default;
    TCKCategoryNameDialog* Clone() const override { return new TCKCategoryNameDialog(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// Poses the template picker (view 2142) until the operator opens a template
// that exists or cancels: OK without a selected template shows "Please select
// a CK template to open!" and asks again; a selected template whose file is
// gone asks again without a word. 'ok  ' with the template's file (its name
// as it lies on disk) in `chosen`, 'canc', or 0 when the picker could not be
// made or was closed while posed.
IDType ChooseCKTemplateInPicker(FSSpec& chosen);

void RegisterCKTemplateWindowClasses();
