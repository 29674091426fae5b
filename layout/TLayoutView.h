#pragma once
// TLayoutView: the view that holds one layout while it is edited — the page
// size and resolution, the objects in drawing order (the view owns them),
// the selection, the guides, the unit of the info windows and the layout's
// kind, file and state. It broadcasts numbered changes to its dependents
// (itself among them) and keeps the object info window (1107) and the page
// info window (1117) up to date. Selection handles are drawn with XOR, so
// selecting or deselecting an object changes only its four handle squares.
//
// Real units are points of the page (16.16 fixed); view units are pixels at
// the current zoom.

#include "layout/TScalableView.h"

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"

#include <memory>

class CList_AC;
class CSortedList_AC;
class CStream_AC;
class TDataPackage;
class TCommand;
class TDatabaseObject;
class TDragHandler;
class TEditTextObject;
class TImageObject;
class TNodeViewObject;
class TOverlayObject;
class TStampObject;
class TTextObject;
class TWindow;

// Change codes the layout view broadcasts (Changed(code, object)).
inline constexpr long kLayoutObjectChanged = 1000;   // appearance or place changed
inline constexpr long kLayoutObjectRemoved = 1006;   // taken out of the view
inline constexpr long kLayoutObjectsReplaced = 1008; // the list was replaced
inline constexpr long kLayoutAllSelected = 1010;     // no object
inline constexpr long kLayoutNoneSelected = 1011;    // no object, or the first newly selected one
inline constexpr long kLayoutObjectSelected = 1012;
inline constexpr long kLayoutObjectDeselected = 1013;
inline constexpr long kLayoutObjectAdded = 1014;

// Display units of the info windows.
inline constexpr short kLayoutUnitPixels = 1;
inline constexpr short kLayoutUnitInches = 2;
inline constexpr short kLayoutUnitCentimeters = 3;

// Layout kinds (file types).
inline constexpr OSType kTemplateLayoutType = MakeOSType("tmpl");
inline constexpr OSType kNodeLayoutType = MakeOSType("trpr");
inline constexpr OSType kChromaKeyLayoutType = MakeOSType("tmp2");

// View resources and cursors of the view.
inline constexpr short kObjectInfoWindowID = 1107;
inline constexpr short kPageInfoWindowID = 1117;
inline constexpr short kObjectListWindowID = 1120;
inline constexpr short kVerticalGuideCursorID = 510;
inline constexpr short kHorizontalGuideCursorID = 511;
inline constexpr short kResizeCursorID = 2004;

// Menu commands the view handles.
inline constexpr long cLayoutUnitPixels = 1109;
inline constexpr long cLayoutUnitInches = 1110;
inline constexpr long cLayoutUnitCentimeters = 1111;
inline constexpr long cFitPageIntoWindow = 1334;
inline constexpr long cSaveLayout = 30;
inline constexpr long cReturnToMainWindow = 1000;
inline constexpr long cCloseActiveWindow = 1305;
inline constexpr long cSaveLayoutAs = 1056;
inline constexpr long cShowObjectInfo = 1104;
inline constexpr long cFitObjectToPage = 1105;
inline constexpr long cNumericObjectSize = 1106;
inline constexpr long cPlaceNode = 1107;
inline constexpr long cDuplicateObject = 1112;
inline constexpr long cDeselectAll = 1113;
inline constexpr long cOverlayRealSize = 1114;
inline constexpr long cShowPageInfo = 1115;
inline constexpr long cChangePageSize = 1117;
inline constexpr long cShowGuides = 1195;
inline constexpr long cOpenNode = 1317;
// Side of a new object put on the page with a click or dropped from the
// palette, in view pixels from the point.
inline constexpr long kNewObjectSide = 100;
// View resource of the rows-and-columns window of the first image objects.
inline constexpr short kImageRowsWindowID = 1115;
// Deactivates and activates the window again, which redraws it.
inline constexpr long cRedrawLayoutWindow = 7777;

// Results of TLayoutView::SaveChanges.
inline constexpr short kLayoutSaveCancelled = 0;
inline constexpr short kLayoutNothingToSave = -1;
inline constexpr short kLayoutNotSaved = -2;
inline constexpr short kLayoutSaved = -3;

// How messages name a layout of a kind: "This Template", "This Node", or
// "This Layout" for any other kind.
void GetLayoutNameErrorString(unsigned long layoutType, CStr255_AC name, CStr255_AC& out);

// The layout editor's page size dialog: asks for a new page size starting
// from `current` (whole points, h width, v height); false when cancelled.
using LayoutPageSizeAsker = bool (*)(const CLongPoint_AC& current, CLongPoint_AC& newSize);
void setLayoutPageSizeAsker(LayoutPageSizeAsker asker);
// Opens a node file in a new layout editor window that shows `returnWindow`
// again when it closes.
using NodeEditorOpener = void (*)(const FSSpec& nodeFile, TWindow* returnWindow);
void setNodeEditorOpener(NodeEditorOpener opener);
// The XML export of a layout just saved, for the processor application (its
// kind 'tmpl', 'tmp2' or 'trpr' and its file); a save calls it while the
// print-server preferences ask for XML. Without one nothing is exported.
using SavedLayoutExporter = void (*)(unsigned long layoutType, FSSpec file);
void setSavedLayoutExporter(SavedLayoutExporter exporter);

class TLayoutView : public TScalableView, public MStreamable_AC {
public:
    TLayoutView();
    // Both start with an empty object list and selection and no windows.
    // A copy takes the original's plain fields (page, resolution, kind,
    // file, units, guides, name) and shares nothing with it: none of its
    // objects, lists or windows.
    TLayoutView(const TLayoutView& other);
    // Frees the selection, closes and frees the windows, deletes every object.
    ~TLayoutView() override;

    TLayoutView* Clone() const override;
    void DoPostCreate(TDocument* itsDocument) override;
    void DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                  CDependencySpace_AC* dependencySpace) override;
    void Draw(const CLongRect_AC& area) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    void DoMenuCommand(CommandNumber command) override;
    void DoSetupMenus() override;
    // Delete clears the selection, the arrow keys move it by one view unit.
    void DoKeyEvent(TToolboxEvent* event) override;
    // The cursor for the mouse where it is now, and for a mouse at `mouse`
    // (view coordinates).
    short GetCursorID() const override;
    short GetCursorIDAt(const CLongPoint_AC& mouse) const;
    void GetRealSize(CLongPoint_AC& size) override;
    void DoZoom(bool zoomOut, CLongPoint_AC where) override;

    // ---- Layout file ---------------------------------------------------------------
    // Writes the whole layout file (header with "MM", then the records).
    void WriteTo(CStream_AC* stream) const override;
    // The view reader. Only a file read to its end changes the view; an
    // invalid file shows a message and leaves it; an early end of file
    // raises eofErr and leaves it.
    void ReadObjects(CStream_AC* stream);
    short CheckIfNewFile(CStream_AC* stream);
    short DoNewReadFile(CStream_AC* stream);
    // Reads `count` records into the objects being read.
    virtual void DoNewReadObjects(CStream_AC* stream, short count);

    // ---- Object list ---------------------------------------------------------------
    void AddObject(TLayoutObject* object);
    // Puts the object at `index` (1-based) of the drawing order; an index past
    // the end adds it on top.
    void AddObjectAt(TLayoutObject* object, long index);
    // Takes the object out without deleting it (the caller owns it then).
    void DelObject(TLayoutObject* object);
    void ResizeObject(TLayoutObject* object, CLongRect_AC bounds);
    void OffsetObjects(CSortedList_AC* objects, const CLongPoint_AC& delta);
    CList_AC* GetLayoutObjects() const { return fObjects; }
    // The view takes both lists (and the objects of the first); the old ones
    // go to the caller.
    void SetLayoutObjects(CList_AC* objects, CSortedList_AC* selection, long unused);
    TLayoutObject* ImageObjectExists() const;
    TLayoutObject* AttributeObjectExists() const;
    short GetImageObjectPostion(const TLayoutObject* object) const;
    TLayoutObject* GetImageObjectBeforeThis(short position) const;

    // ---- Accessors -----------------------------------------------------------------
    short GetResolution() const { return fResolution; }
    void SetResolution(short resolution) { fResolution = resolution; }
    void SetChanged(bool changed) { fChanged = changed; }
    bool IsChanged() const { return fChanged; }
    void SetIsAutoNode(bool autoNode) { fAutoNode = autoNode; }
    bool IsAutoNode() const { return fAutoNode; }
    OSType GetLayoutType() const { return fLayoutType; }
    short GetUnits() const { return fUnits; }
    CLongPoint_AC GetPageSize() const { return fPageSize; } // whole points (v height, h width)
    bool IsNewLayout() const { return fNewLayout; }
    const FSSpec& GetLayoutSpec() const { return fLayoutSpec; }
    CStr255_AC GetLayoutName() const { return fLayoutName; }
    bool GetShowGuides() const { return fShowGuides; }
    void SetShowGuides(bool show);
    CRect_AC GetHorizontalGuide() const { return fHorizontalGuide; }
    CRect_AC GetVerticalGuide() const { return fVerticalGuide; }
    TWindow* GetInfoWindow() const { return fInfoWindow; }
    TWindow* GetPageInfoWindow() const { return fPageInfoWindow; }
    TWindow* GetObjectListWindow() const { return fObjectListWindow; }
    // Kind, file, resolution, name and the new-layout flag; refreshes the
    // title and the page info.
    void SetLayoutInfo(bool newLayout, const FSSpec& file, OSType layoutType, short resolution);
    // The settings window of one object that is open (the view closes it when
    // another object is added or its object removed). The view owns it.
    void SetCurrentObjectSettingsWindow(TWindow* window);
    TWindow* GetObjectSettingsWindow() const { return fSettingsWindow; }
    // Closes and frees the open settings window (nothing when none is).
    void CloseObjectSettingsWindow();
    // Posts menu command `command` to this view through the application's
    // command queue; it does nothing when the view is gone by then.
    void PostViewCommand(long command, unsigned long delay);

    // ---- Saving --------------------------------------------------------------------
    // The whole save decision (askFirst: ask the operator first; saveAs: the
    // save dialog's title reads "Save As"). -1 nothing changed, -2 not to be
    // saved, -3 written, 0 cancelled. Warns about a layout without image or
    // node object. A new layout is named in the save dialog (templates in the
    // templates folder, nodes in the nodes folder), a new chroma-key template
    // in its own window. Write errors are raised.
    short SaveChanges(bool askFirst, bool saveAs);
    // Names a new chroma-key template in window 2140 until the name is one
    // file name not taken (ignoring case) in the category chosen, or, with
    // 'temp' on, in the templates folder, which makes the layout a plain
    // template; "File already exists!" for a name taken. True with the file
    // in `fileSpec` and the layout's kind set; false when cancelled.
    bool SaveChromaKeyTemplate(FSSpec* fileSpec);
    // Writes the layout into `file` (type: the layout's kind, creator the
    // application's) through a temporary file beside it that replaces the
    // file only once everything is written: a failure raises the error and
    // leaves an existing file as it was. A template then stores its
    // thumbnail, a chroma-key template its Finder preview. A new template
    // offers the preferences (alert 1037); the view takes the file as its own.
    void doSave(FSSpec file);

    // ---- Selection -----------------------------------------------------------------
    bool IsAnyObjectSelected() const;
    CSortedList_AC* GetSelection() const { return fSelection; }
    bool IsObjectSelected(const TLayoutObject* object) const override;
    void SelectObject(TLayoutObject* object, bool select, bool quiet);
    void ToggleSelectObject(TLayoutObject* object);
    void SelectAll(bool select);
    void InvalidateObjects(CSortedList_AC* objects);
    void InvalidateSelection();
    CLongRect_AC GetSelectionBounds() const { return fSelectionBounds; }

    // ---- Page and tools --------------------------------------------------------------
    void SetViewSize(CLongPoint_AC pageSize);
    // The tool palette is the window's radio cluster 'prim': its icon radios
    // carry the tool codes as identifiers, the cluster's current choice is
    // the current tool. 'mous' when the window has no palette (or no choice).
    unsigned long GetCurrentTool() const;
    void SetCurrentTool(unsigned long tool);
    CLongRect_AC GetScaledRect(CLongRect_AC r) const;
    void OffsetGuides(CPoint_AC delta, bool horizontal);
    void SetWindowTitle();
    void ShowLayoutInfo();
    void SetInfoWindowCoordinates(const CLongRect_AC& rect, const CLongPoint_AC& delta);
    void SetFormat4InfoWindow(CStr255_AC format);
    void ValidateLayoutObjectCoordinates();
    // Asks for the size of a new object (window 1116); false when cancelled.
    bool GetNewObjectSize(CLongRect_AC& rect, bool& proportional);
    void GetRealObjectBounds(CLongRect_AC& rect) const;
    void ResizeObjectRelativeToNodeSize(bool shorten);

    // ---- Editing -------------------------------------------------------------------
    // Post the undoable clear (`command`) or move of the selection; nothing
    // when no object is selected.
    void HandleClearSelection(long command);
    void HandleOffsetSelection(const CLongPoint_AC& delta);
    // Copies of an object moved by `offset` (whole points), not added to the
    // view; a copy shares no picture with its source.
    TImageObject* DuplicateImageObject(TImageObject* object, CLongPoint_AC offset);
    TTextObject* DuplicateTextObject(TTextObject* object, CLongPoint_AC offset);
    TEditTextObject* DuplicateEditTextObject(TEditTextObject* object, CLongPoint_AC offset);
    TDatabaseObject* DuplicateDatabaseObject(TDatabaseObject* object, CLongPoint_AC offset);
    TStampObject* DuplicateStampObject(TStampObject* object, CLongPoint_AC offset);
    TOverlayObject* DuplicateOverlayObject(TOverlayObject* object, CLongPoint_AC offset);
    TNodeViewObject* DuplicateNodeObject(TNodeViewObject* object, CLongPoint_AC offset);
    // A new object from the tool palette dropped at `where` (view coordinates).
    void HandleDropLayoutObjects(TView* view, const CLongPoint_AC& where, TDataPackage* package);
    // A new object of the kind `tag` put on the page over `place` (view
    // coordinates): dropped from the palette, or clicked or dragged with an
    // object tool. It is selected and the arrow becomes the tool again.
    void PlaceNewObject(unsigned long tag, CLongRect_AC place);
    // The first image objects of a layout: the size asked for starting from
    // `place` (page units); one object lands there, several (rows and
    // columns asked for in a template) are spread evenly over the page.
    // Without a place the size starts 200 points square at the page's corner.
    void DropImageObject(const CLongRect_AC& place);
    void DropImageObject();
    // A file or transparent overlay just dropped asks for its graphic in its
    // settings window; without one it is removed and freed.
    void AskForOverlayGraphic(TLayoutObject* object);
    TDragHandler* GetDragHandler() const { return fDragHandler; }

protected:
    // The unit commands 1109-1111.
    void SetUnits(short units);
    void FitPageIntoWindow();
    // The mouse-down of the mouse tool (any tag) or an object tool (`tag`).
    void HandleObjectClick(const CLongPoint_AC& realWhere, TToolboxEvent* event, unsigned long tool);
    void DuplicateSelectedObject();
    void FitSelectedObjectToPage();
    void ChangePageSize();
    // Opens `node` for editing after the save question; nothing when the
    // question is cancelled, or not saved for a new layout.
    void OpenNodeForEditing(TNodeViewObject* node);
    void SaveLayoutAs();
    TLayoutObject* SingleSelectedObject() const;
    // Trackers and commands made by the view go to the application's queue.
    virtual void PostEditingCommand(TCommand* command);

    CSortedList_AC* fSelection { nullptr };
    CLongRect_AC fSelectionBounds;
    CList_AC* fObjects { nullptr };
    TWindow* fInfoWindow { nullptr };
    TWindow* fPageInfoWindow { nullptr };
    CLongPoint_AC fPageSize;
    bool fNewLayout { false };
    FSSpec fLayoutSpec { };
    short fResolution { 72 };
    TWindow* fObjectListWindow { nullptr };
    TWindow* fSettingsWindow { nullptr };
    bool fSwapBytes { false };
    float fWidthInches { 0 };
    float fHeightInches { 0 };
    CStr255_AC fNumberFormat;
    bool fChanged { false };
    OSType fLayoutType { kTemplateLayoutType };
    short fUnits { kLayoutUnitInches };
    TDragHandler* fDragHandler { nullptr };
    bool fShowGuides { false };
    CRect_AC fHorizontalGuide;
    CRect_AC fVerticalGuide;
    bool fAutoNode { false };
    CStr255_AC fLayoutName;

private:
    // Copies the layout file (fLayoutSpec) into the old-files folder of its
    // kind beside the application.
    void CopyOldLayoutFile();

    // The objects of the file being read; they reach fObjects only when the
    // whole file was read.
    CList_AC* fObjectsBeingRead { nullptr };
    // Lives as long as the view: commands posted for it later check it.
    std::shared_ptr<int> fAlive;
};
