// The layout view's reactions to the operator: mouse-downs by tool, the
// delete and arrow keys, the menu commands and their enabling, duplicating
// objects, new objects dropped from the tool palette and the first image
// objects of a layout. The trackers and undoable commands that do the
// moving, resizing, re-ordering and deleting are posted from here.

#include "layout/TLayoutView.h"

#include "layout/LayoutCommands.h"
#include "layout/LayoutTrackers.h"
#include "layout/TAttributeObject.h"
#include "layout/TBackColorObject.h"
#include "layout/TDatabaseObject.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TFileOverlaySettingsWindow.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutObject.h"
#include "layout/TNodeViewObject.h"
#include "layout/TOverlayObject.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"
#include "layout/TTransparentOverlayObject.h"
#include "layout/TTransparentOverlaySettingsWindow.h"

#include "foundation/CropGeometry.h"
#include "foundation/DataDragger.h"
#include "foundation/Messages.h"
#include "foundation/PostedCommands.h"

#include "base/CList_AC.h"
#include "base/CSortedList_AC.h"
#include "base/FixMath.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <memory>

namespace {

// Taking an array of five chars accepts just four-character literals with their closing null, so a
// code of the wrong length does not compile. Being constexpr, the result can serve as a case
// label.
constexpr OSType Tool(const char (&code)[5])
{
    return MakeOSType(code);
}

// In ticks, about a sixth of a second: how long the mouse tool's press must last before it starts
// a drag or a rubber band.
constexpr UInt32 kHoldTicks = 10;
constexpr long kDuplicateStep = 12;
// In whole points; ClipToPage converts it to 16.16 before comparing.
constexpr long kSmallestDropped = 10;

// Character codes, not key codes. DoKeyEvent tests the arrows as one range from left to down, so
// these four must stay consecutive.
constexpr unsigned char kDeleteKey = 8;
constexpr unsigned char kLeftArrowKey = 28;
constexpr unsigned char kRightArrowKey = 29;
constexpr unsigned char kUpArrowKey = 30;
constexpr unsigned char kDownArrowKey = 31;

constexpr char kDoesNotFit[] = "Does not fit!";
constexpr char kNotAllFit[] = "Not all object fit within the new bounds!";
constexpr char kImageRowsTitle[] = "Duplicate Image Object";

// Both hooks are null until set from outside. Without the asker ChangePageSize does nothing;
// without the opener OpenNodeForEditing skips the call.
LayoutPageSizeAsker gPageSizeAsker = nullptr;
NodeEditorOpener gNodeEditorOpener = nullptr;

// The index counts from 1 to GetSize(). The cast is unchecked, so the list may hold nothing but
// layout objects.
TLayoutObject* ObjectAt(const CList_AC* list, long index)
{
    return static_cast<TLayoutObject*>(list->At(index));
}

// The tools that pick and drag objects of their own kind and place new ones by a press.
// PlaceNewObject also knows "grou", "dtbs" and "attr"; as current tools these are not handled here
// and the press goes to the base class.
bool IsObjectTool(unsigned long tool)
{
    switch (tool) {
    case Tool("stmp"):
    case Tool("text"):
    case Tool("tran"):
    case Tool("node"):
    case Tool("ovly"):
    case Tool("edtx"):
    case Tool("fovl"):
    case Tool("imag"):
    case Tool("bkco"):
        return true;
    default:
        return false;
    }
}

// The tool acts on the object: the mouse tool on any, an object tool on its own kind.
bool ToolActsOn(unsigned long tool, const TLayoutObject* object)
{
    return tool == Tool("mous") || object->fObjectType == tool;
}

// Whole points to 16.16 real units.
CLongPoint_AC PointsToReal(const CLongPoint_AC& offset)
{
    // 12 points become 12 * 65536 = 786432. A 16.16 value has room for whole parts up to 32767
    // only.
    return CLongPoint_AC(Long2Fix(offset.h), Long2Fix(offset.v));
}

// Clones an object and moves the clone by whole points; SetConstants follows the move, as it does
// after the second move in DropImageObject. The copy is not yet in the layout: the caller must
// hand it to AddObject. Null in gives null out.
template <class T>
T* CloneMoved(T* object, const CLongPoint_AC& offset)
{
    if (!object)
        return nullptr;
    T* copy = object->Clone();
    copy->Offset(PointsToReal(offset));
    copy->SetConstants();
    return copy;
}

// Reads a number field by its four-character id. A missing view, or one that is no number field,
// gives 0, so callers must allow for that value.
long FieldNumber(TWindow* window, const char (&id)[5])
{
    if (auto* number = dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType(id))))
        return number->GetValue();
    return 0;
}

} // namespace

void setLayoutPageSizeAsker(LayoutPageSizeAsker asker)
{
    gPageSizeAsker = asker;
}

void setNodeEditorOpener(NodeEditorOpener opener)
{
    gNodeEditorOpener = opener;
}

// Callers give the command up here: it is either handed to the application or, when there is none,
// deleted. It must not be touched after the call.
void TLayoutView::PostEditingCommand(TCommand* command)
{
    if (gApplication)
        gApplication->PostCommand(command);
    else
        delete command;
}

// ---- Mouse ---------------------------------------------------------------------------------

void TLayoutView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    // Objects are hit-tested in page units, guides and trackers work in view coordinates, so both
    // forms of the point are needed.
    CLongPoint_AC real = where;
    View2RealPt(real);
    const short clicks = event ? event->GetClickCount() : 1;

    // Only a single click can start a guide drag. Where the two guides cross, the horizontal one
    // is tested first and wins.
    if (fShowGuides && clicks == 1) {
        if (GetScaledRect(CLongRect_AC(fHorizontalGuide)).Contains(where))
            PostEditingCommand(MakeLineDragger(cLineDragger, this, true, where));
        else if (GetScaledRect(CLongRect_AC(fVerticalGuide)).Contains(where))
            PostEditingCommand(MakeLineDragger(cLineDragger, this, false, where));
    }

    const unsigned long tool = GetCurrentTool();
    // With the option key the mouse tool neither selects nor drags: a double click opens the node
    // under it, and other option clicks end here without effect.
    if (tool == Tool("mous") && event && event->IsOptionKeyPressed()) {
        if (clicks != 2)
            return;
        // Searched from the end of the list, so of overlapping nodes the one latest in the list is
        // opened.
        for (long i = fObjects->GetSize(); i >= 1; --i) {
            TLayoutObject* object = ObjectAt(fObjects, i);
            if (object->fObjectType == kNodeViewObjectTag && object->ContainsPoint(real)) {
                OpenNodeForEditing(static_cast<TNodeViewObject*>(object));
                return;
            }
        }
        return;
    }
    if (tool == Tool("mous") || IsObjectTool(tool)) {
        HandleObjectClick(where, event, tool);
        return;
    }
    TScalableView::DoMouseCommand(where, event, hysteresis);
}

// Decides what a press does, in order of precedence: a handle of a selected object, then the body
// of an object, then empty page. Selection and settings window are brought up to date before a
// tracker is posted, so the dragger starts from the new selection.
void TLayoutView::HandleObjectClick(const CLongPoint_AC& where, TToolboxEvent* event, unsigned long tool)
{
    CLongPoint_AC real = where;
    View2RealPt(real);
    const bool shift = event && event->IsShiftKeyPressed();
    const bool mouseTool = tool == Tool("mous");

    // A handle of a selected object resizes it; a node's handle only picks the node.
    TLayoutObject* hit = nullptr;
    // Set only by the search through object bodies below. A node picked by its handle leaves it
    // false and is treated as newly hit: its settings are opened afresh and, without shift, it
    // becomes the sole selection.
    bool wasSelected = false;
    // Handles are tried before bodies, so a handle can be grabbed even where another object lies
    // over it. The loop ends at the first node hit, and a resize returns at once.
    for (long i = fSelection->GetSize(); i >= 1 && !hit; --i) {
        TLayoutObject* object = ObjectAt(fSelection, i);
        if (!ToolActsOn(tool, object))
            continue;
        const short handle = object->HandleContainsPoint(real);
        if (handle == TLayoutObject::kNoHandle)
            continue;
        if (object->fObjectType != kNodeViewObjectTag) {
            PostEditingCommand(new TLayoutObjectResizeTracker(cObjectResize, this, where, object, object->IsProportional(), handle));
            return;
        }
        hit = object;
    }
    if (!hit) {
        // From the end of the list again: where objects overlap, the later one takes the press,
        // provided the tool acts on its kind.
        for (long i = fObjects->GetSize(); i >= 1; --i) {
            TLayoutObject* object = ObjectAt(fObjects, i);
            if (ToolActsOn(tool, object) && object->ContainsPoint(real)) {
                hit = object;
                wasSelected = IsObjectSelected(object);
                break;
            }
        }
    }

    // The settings window follows the hit object. A press on empty page or on an unselected object
    // closes it; a press on an already selected object leaves an open window alone and opens one
    // if there is none.
    if (!hit || !wasSelected)
        CloseObjectSettingsWindow();
    if (hit && (!wasSelected || !fSettingsWindow)) {
        CloseObjectSettingsWindow();
        hit->SetObjectSettings(this);
    }

    if (hit) {
        // Shift toggles the object under the press and leaves the others as they are. A plain
        // press on an unselected object makes it the sole selection; on a selected one it changes
        // nothing, so that several selected objects can be dragged together.
        if (shift) {
            SelectObject(hit, !wasSelected, false);
        } else if (!wasSelected) {
            SelectAll(false);
            SelectObject(hit, true, false);
        }
        // An object tool starts the drag at once, without the holding time the mouse tool asks for
        // below.
        if (!mouseTool) {
            PostEditingCommand(MakeObjectDragger(cObjectDragger, this, hit, where));
            return;
        }
        // Tested before and after the delay: a button already up skips the wait, and one released
        // during it leaves a plain click that selects but moves nothing.
        if (StillDown()) {
            Delay(kHoldTicks, nullptr);
            if (StillDown())
                PostEditingCommand(MakeObjectDragger(cObjectDragger, this, hit, where));
        }
        return;
    }

    // With shift the selection survives a press on empty page, so a rubber band then toggles
    // objects on top of what was selected.
    if (!shift)
        SelectAll(false);
    if (!mouseTool) {
        // Nothing of its kind under the press: the object tool puts a new
        // object there, or over the rectangle the operator drags.
        PostEditingCommand(MakeNewObjectPlacer(cNewObjectPlacer, this, tool, where));
        return;
    }
    // The same holding time as for a drag, so a quick click on empty page just deselects.
    if (!StillDown())
        return;
    Delay(kHoldTicks, nullptr);
    if (StillDown())
        PostEditingCommand(MakeObjectSelector(cObjectSelector, this, where));
}

// ---- Keys ------------------------------------------------------------------------------------

void TLayoutView::DoKeyEvent(TToolboxEvent* event)
{
    // Without an event the character is 0, which matches none of the keys below and is passed to
    // the base class.
    const unsigned char key = event ? event->GetCharacter() : 0;
    if (key == kDeleteKey) {
        HandleClearSelection(cClearSelection);
        return;
    }
    if (key >= kLeftArrowKey && key <= kDownArrowKey) {
        // One pixel in the view, converted to page units, so an arrow key moves the selection by
        // the same distance on the screen at each zoom.
        CLongPoint_AC step(1, 1);
        View2RealSize(step);
        CLongPoint_AC delta;
        switch (key) {
        case kLeftArrowKey:
            delta.h = -step.h;
            break;
        case kRightArrowKey:
            delta.h = step.h;
            break;
        case kUpArrowKey:
            delta.v = -step.v;
            break;
        default:
            delta.v = step.v;
            break;
        }
        // The selection moves as a whole or not at all: the step is dropped if its common bounds
        // would cross a page edge, while touching the edge is allowed. The key is used up in both
        // cases.
        CLongRect_AC moved = fSelectionBounds;
        moved.Offset(delta);
        CLongPoint_AC page;
        GetRealSize(page);
        if (moved.left >= 0 && moved.top >= 0 && moved.right <= page.h && moved.bottom <= page.v)
            HandleOffsetSelection(delta);
        return;
    }
    TScalableView::DoKeyEvent(event);
}

// An empty selection posts nothing, so the key and menu handlers can call this without checking
// first.
void TLayoutView::HandleClearSelection(long command)
{
    if (IsAnyObjectSelected())
        PostEditingCommand(MakeClearSelectionCommand(command, this));
}

void TLayoutView::HandleOffsetSelection(const CLongPoint_AC& delta)
{
    if (IsAnyObjectSelected())
        PostEditingCommand(MakeOffsetObjectsCommand(cOffsetObjects, this, delta));
}

// ---- Menu commands ----------------------------------------------------------------------------

TLayoutObject* TLayoutView::SingleSelectedObject() const
{
    // Null for an empty selection as well as for several objects. The commands that work on one
    // object rely on this to do nothing in both cases.
    return fSelection->GetSize() == 1 ? ObjectAt(fSelection, 1) : nullptr;
}

void TLayoutView::DoMenuCommand(CommandNumber command)
{
    switch (command) {
    case cLayoutUnitPixels:
        SetUnits(kLayoutUnitPixels);
        break;
    case cLayoutUnitInches:
        SetUnits(kLayoutUnitInches);
        break;
    case cLayoutUnitCentimeters:
        SetUnits(kLayoutUnitCentimeters);
        break;
    case cFitPageIntoWindow:
        FitPageIntoWindow();
        break;
    case cRedrawLayoutWindow:
        // The window is drawn afresh (the framework's windows have no
        // separate activation drawing).
        if (TWindow* window = GetWindow())
            window->ForceRedraw();
        break;
    case cSaveLayout:
        SaveChanges(false, false);
        break;
    // Quitting from the layout window is handled like returning to the main window: a close
    // command for the active window is posted, and cQuit is not passed to the base class.
    case cQuit:
    case cReturnToMainWindow:
        PostEditingCommand(new TPostMenuCommand(cCloseActiveWindow, 0));
        break;
    case cClearSelection:
        HandleClearSelection(cClearSelection);
        break;
    case cSelectAll:
        SelectAll(true);
        break;
    case cSaveLayoutAs:
        SaveLayoutAs();
        break;
    case cMoveForward:
    case cMoveFront:
    case cMoveBackward:
    case cMoveBack:
        // NewChangeOrderCommand may return null; then nothing is posted and the layout is not
        // marked as changed.
        if (TChangeOrderCommand* order = NewChangeOrderCommand(command, this)) {
            PostEditingCommand(order);
            fChanged = true;
        }
        break;
    case cShowObjectInfo:
        if (fInfoWindow)
            fInfoWindow->Open();
        break;
    case cFitObjectToPage:
        FitSelectedObjectToPage();
        break;
    case cNumericObjectSize:
        // Nodes are left out, just as DoSetupMenus leaves the item disabled for them.
        if (TLayoutObject* object = SingleSelectedObject(); object && object->fObjectType != kNodeViewObjectTag)
            object->SetObjectSize(fUnits, fResolution, fPageSize);
        break;
    case cDuplicateObject:
        DuplicateSelectedObject();
        break;
    case cDeselectAll:
        SelectAll(false);
        break;
    case cOverlayRealSize:
        // Both kinds are cast to TOverlayObject, so the tag test must admit only classes derived
        // from it. Transparent overlays have a tag of their own and are not accepted.
        if (TLayoutObject* object = SingleSelectedObject();
            object && (object->fObjectType == kOverlayObjectTag || object->fObjectType == kFileOverlayObjectTag))
            static_cast<TOverlayObject*>(object)->RealSize(fResolution, this, float(fPageSize.h),
                                                           float(fPageSize.v));
        break;
    case cShowPageInfo:
        ShowLayoutInfo();
        break;
    case cChangePageSize:
        ChangePageSize();
        break;
    case cShowGuides:
        SetShowGuides(!fShowGuides);
        break;
    case cOpenNode:
        if (TLayoutObject* object = SingleSelectedObject(); object && object->fObjectType == kNodeViewObjectTag)
            OpenNodeForEditing(static_cast<TNodeViewObject*>(object));
        break;
    default:
        // Commands without a case here, cPlaceNode among them, go on to the base class.
        TScalableView::DoMenuCommand(command);
        break;
    }
}

void TLayoutView::DoSetupMenus()
{
    // The base class goes first so that the settings below have the last word on the items of this
    // view.
    TScalableView::DoSetupMenus();
    const bool any = IsAnyObjectSelected();
    const TLayoutObject* one = SingleSelectedObject();
    // 0 stands for no single object. The conditions below still test `one`, since an inequality
    // such as tag != kNodeViewObjectTag would also hold for 0.
    const OSType tag = one ? one->fObjectType : 0;

    EnableCommand(cSaveLayout, fChanged);
    EnableCommand(cReturnToMainWindow, true);
    EnableCommand(cClearSelection, any);
    EnableCommand(cSelectAll, true);
    // A layout that is still new has no separate Save As; SaveLayoutAs itself works by making a
    // saved layout pass for a new one.
    EnableCommand(cSaveLayoutAs, !fNewLayout);
    // Needs the four ordering commands to be numbered consecutively, with cMoveForward first and
    // cMoveBack last.
    for (long command = cMoveForward; command <= cMoveBack; ++command)
        EnableCommand(command, any);
    EnableCommand(cShowObjectInfo, true);
    // The same five kinds as FitSelectedObjectToPage accepts; a kind added to one list must be
    // added to the other.
    EnableCommand(cFitObjectToPage,
                  one
                      && (tag == kOverlayObjectTag || tag == kImageObjectTag || tag == kFileOverlayObjectTag
                          || tag == kBackColorObjectTag || tag == kTransparentOverlayObjectTag));
    EnableCommand(cNumericObjectSize, one && tag != kNodeViewObjectTag);
    // Mirrors the refusal in DuplicateSelectedObject: the image object of a node layout cannot be
    // duplicated.
    EnableCommand(cDuplicateObject, one && (fLayoutType != kNodeLayoutType || tag != kImageObjectTag));
    EnableCommand(cDeselectAll, any);
    EnableCommand(cOverlayRealSize, one && (tag == kOverlayObjectTag || tag == kFileOverlayObjectTag));
    EnableCommand(cShowPageInfo, true);
    EnableCommand(cChangePageSize, true);
    EnableCheckCommand(cShowGuides, true, fShowGuides);
    EnableCheckCommand(cLayoutUnitPixels, true, fUnits == kLayoutUnitPixels);
    EnableCheckCommand(cLayoutUnitInches, true, fUnits == kLayoutUnitInches);
    EnableCheckCommand(cLayoutUnitCentimeters, true, fUnits == kLayoutUnitCentimeters);
    EnableCommand(cFitPageIntoWindow, true);
    EnableCommand(cRedrawLayoutWindow, true);
}

// Marks the layout as new and changed so that SaveChanges handles it like one not saved before. If
// the operator cancels, both flags are put back, so an unchanged layout does not come out marked
// as changed; after other results they stay as SaveChanges left them.
void TLayoutView::SaveLayoutAs()
{
    const bool changed = fChanged;
    fNewLayout = true;
    fChanged = true;
    if (SaveChanges(false, true) == kLayoutSaveCancelled) {
        fNewLayout = false;
        fChanged = changed;
    }
}

void TLayoutView::FitSelectedObjectToPage()
{
    TLayoutObject* object = SingleSelectedObject();
    if (!object)
        return;
    const OSType tag = object->fObjectType;
    if (tag != kOverlayObjectTag && tag != kImageObjectTag && tag != kFileOverlayObjectTag
        && tag != kBackColorObjectTag && tag != kTransparentOverlayObjectTag)
        return;
    // In 16.16 page units, like fBounds. Objects other than proportional overlays are stretched
    // over this whole rectangle.
    CLongPoint_AC page;
    GetRealSize(page);
    CLongRect_AC bounds(0, 0, page.h, page.v);
    if (tag == kOverlayObjectTag && object->IsProportional()) {
        // The largest rectangle of the object's proportions inside the page,
        // in points whatever the zoom.
        const CRect_AC pageRect(0, 0, short(fPageSize.h), short(fPageSize.v));
        const CLongRect_AC& b = object->fBounds;
        // At least 1 point each way, so that a collapsed object still gives a usable proportion.
        // The 16.16 sides are brought to whole points first, because CRect_AC holds shorts.
        const CRect_AC shape(0, 0, short(std::max<long>(1, Fix2Long(b.right - b.left))),
                             short(std::max<long>(1, Fix2Long(b.bottom - b.top))));
        const CRect_AC fitted = CalculateMaximumRect(pageRect, shape, true);
        // Only the width and height of the fitted rectangle are used, so the object goes to the
        // page's top left corner. On a 600 x 800 page a 200 x 100 shape grows to 600 x 300.
        bounds = CLongRect_AC(0, 0, Long2Fix(fitted.right - fitted.left), Long2Fix(fitted.bottom - fitted.top));
    }
    ResizeObject(object, bounds);
    SelectObject(object, true, true);
}

// Copies the one selected object a small step down and to the right, or back up and left where
// there is no room. All tests are made in view coordinates, before a copy exists, so a refusal
// leaves nothing to free.
void TLayoutView::DuplicateSelectedObject()
{
    TLayoutObject* object = SingleSelectedObject();
    if (!object)
        return;
    if (fLayoutType == kNodeLayoutType && object->fObjectType == kImageObjectTag)
        return;
    CLongRect_AC r;
    object->GetViewBounds(this, r);
    const CLongRect_AC e = GetExtent();
    CLongPoint_AC offset(kDuplicateStep, kDuplicateStep);
    // In a view 600 high, an object from 500 to 595 would reach 607, so its copy goes up 12, to
    // 488 through 583. An object from 5 to 595 has no room either way and gets no vertical offset.
    // The horizontal test below works alike.
    if (e.bottom < r.bottom + kDuplicateStep)
        offset.v = r.top < kDuplicateStep ? 0 : -kDuplicateStep;
    if (e.right < r.right + kDuplicateStep)
        offset.h = r.left < kDuplicateStep ? 0 : -kDuplicateStep;
    CLongRect_AC moved = r;
    moved.Offset(offset);
    // The direction tests alone do not prove that the copy fits: an object that already reaches
    // outside the extent can still fail here, and then no copy is made.
    if (!(moved.left >= e.left && moved.top >= e.top && moved.right <= e.right && moved.bottom <= e.bottom))
        return;

    TLayoutObject* copy = nullptr;
    switch (object->fObjectType) {
    case kImageObjectTag:
        copy = DuplicateImageObject(static_cast<TImageObject*>(object), offset);
        break;
    case kTextObjectTag:
        copy = DuplicateTextObject(static_cast<TTextObject*>(object), offset);
        break;
    case kEditTextObjectTag:
        copy = DuplicateEditTextObject(static_cast<TEditTextObject*>(object), offset);
        break;
    case kDatabaseObjectTag:
        copy = DuplicateDatabaseObject(static_cast<TDatabaseObject*>(object), offset);
        break;
    case kStampObjectTag:
        copy = DuplicateStampObject(static_cast<TStampObject*>(object), offset);
        break;
    case kOverlayObjectTag:
    case kFileOverlayObjectTag:
        copy = DuplicateOverlayObject(static_cast<TOverlayObject*>(object), offset);
        break;
    case kNodeViewObjectTag:
        copy = DuplicateNodeObject(static_cast<TNodeViewObject*>(object), offset);
        break;
    default:
        break; // transparent overlays, group photos, backgrounds, attributes
    }
    // Null for the kinds without a duplicate; otherwise AddObject takes the copy into the layout.
    if (copy)
        AddObject(copy);
}

// The copies make their own cached pictures: a copy never shares one with its source.
TImageObject* TLayoutView::DuplicateImageObject(TImageObject* object, CLongPoint_AC offset)
{
    return CloneMoved(object, offset);
}

TTextObject* TLayoutView::DuplicateTextObject(TTextObject* object, CLongPoint_AC offset)
{
    return CloneMoved(object, offset);
}

TEditTextObject* TLayoutView::DuplicateEditTextObject(TEditTextObject* object, CLongPoint_AC offset)
{
    return CloneMoved(object, offset);
}

TDatabaseObject* TLayoutView::DuplicateDatabaseObject(TDatabaseObject* object, CLongPoint_AC offset)
{
    return CloneMoved(object, offset);
}

TStampObject* TLayoutView::DuplicateStampObject(TStampObject* object, CLongPoint_AC offset)
{
    return CloneMoved(object, offset);
}

TOverlayObject* TLayoutView::DuplicateOverlayObject(TOverlayObject* object, CLongPoint_AC offset)
{
    // A file overlay stays a file overlay: the clone is of the object's own class.
    return CloneMoved(object, offset);
}

TNodeViewObject* TLayoutView::DuplicateNodeObject(TNodeViewObject* object, CLongPoint_AC offset)
{
    return CloneMoved(object, offset);
}

// Asks for a new page size and applies it only if all objects lie wholly within the new page.
// Objects are not moved or shrunk to fit: the first misfit ends the command with a message and the
// old size stays.
void TLayoutView::ChangePageSize()
{
    if (!gPageSizeAsker)
        return;
    CLongPoint_AC size;
    // False means that no size was chosen; nothing has been changed by then.
    if (!gPageSizeAsker(fPageSize, size))
        return;
    // Both sides in points, whatever the zoom.
    const CLongRect_AC page(0, 0, Long2Fix(size.h), Long2Fix(size.v));
    for (long i = 1; i <= fObjects->GetSize(); ++i) {
        const CLongRect_AC& r = ObjectAt(fObjects, i)->fBounds;
        if (r.left < page.left || r.top < page.top || r.right > page.right || r.bottom > page.bottom) {
            DisplayNormalMessage(kNotAllFit);
            return;
        }
    }
    // The view takes the size in whole points, not the 16.16 form used for the test above.
    // SetLayoutInfo follows with the other values unchanged, so it runs with the new size in
    // place.
    SetViewSize(size);
    SetLayoutInfo(fNewLayout, fLayoutSpec, fLayoutType, fResolution);
    fChanged = true;
}

void TLayoutView::OpenNodeForEditing(TNodeViewObject* node)
{
    if (!node)
        return;
    // The layout is saved before the node editor takes over, and cancelling that save cancels the
    // opening too.
    const short result = SaveChanges(true, false);
    if (result == kLayoutSaveCancelled)
        return;
    // A layout saved before may go on with its changes unsaved, but a new one may not: the node
    // editor is not opened from a layout that was never stored.
    if (result == kLayoutNotSaved && fNewLayout)
        return;
    fChanged = true;
    // A copy, so the opener does not depend on the node object staying alive.
    const FSSpec nodeFile = node->fNodeFile;
    TWindow* window = GetWindow();
    if (gNodeEditorOpener)
        gNodeEditorOpener(nodeFile, window);
    // The layout window is hidden, not closed; the opener has been given a pointer to it.
    if (window)
        window->Show(false, true);
}

// ---- New objects from the palette ------------------------------------------------------------------

void TLayoutView::HandleDropLayoutObjects(TView*, const CLongPoint_AC& where, TDataPackage* package)
{
    // A package of another kind, or none at all, is ignored.
    auto* dropped = dynamic_cast<TLayoutObjectPackage*>(package);
    if (!dropped)
        return;
    // The side is added in view coordinates, so the new object has the same size on the screen at
    // each zoom and a different one on the page.
    PlaceNewObject(dropped->fObjectTag, CLongRect_AC(where.h, where.v, where.h + kNewObjectSide, where.v + kNewObjectSide));
}

namespace {

// A new object's rectangle (page units) pulled inside the page: each edge
// clipped to it, then at least 10 points wide and high.
CLongRect_AC ClipToPage(CLongRect_AC rect, const CLongPoint_AC& page)
{
    rect.right = std::min(rect.right, page.h);
    rect.left = std::max<SInt32>(rect.left, 0);
    rect.bottom = std::min(rect.bottom, page.v);
    rect.top = std::max<SInt32>(rect.top, 0);
    // Clipping can leave a sliver, so the left or top edge is pulled back by the full 10 points.
    // On a page 600 wide, a rectangle from 595 to 695 is clipped to 595 through 600 and then
    // becomes 585 through 600.
    if (rect.right - rect.left < Long2Fix(kSmallestDropped))
        rect.left -= Long2Fix(kSmallestDropped);
    if (rect.bottom - rect.top < Long2Fix(kSmallestDropped))
        rect.top -= Long2Fix(kSmallestDropped);
    return rect;
}

// Edges lying exactly on the page border count as inside.
bool InsidePage(const CLongRect_AC& rect, const CLongPoint_AC& page)
{
    return rect.left >= 0 && rect.top >= 0 && rect.right <= page.h && rect.bottom <= page.v;
}

} // namespace

// Makes an object of the kind `tag` in a rectangle given in view coordinates, for both the palette
// drop and the placing tracker. Most kinds share the ending after the switch: add, select, return
// to the mouse tool, pull inside the page, open the settings. Cases that return early must do what
// they need of this themselves, including the switch to the mouse tool.
void TLayoutView::PlaceNewObject(unsigned long tag, CLongRect_AC rect)
{
    View2RealRect(rect);
    SelectAll(false);

    TLayoutObject* object = nullptr;
    switch (tag) {
    case Tool("grou"):
        object = TGroupPhotoObject::New(rect);
        break;
    case Tool("ovly"):
        object = TOverlayObject::New(rect);
        break;
    case Tool("text"):
        object = TTextObject::New(rect);
        break;
    case Tool("tran"):
        object = TTransparentOverlayObject::New(rect);
        break;
    case Tool("stmp"):
        object = TStampObject::New(rect);
        break;
    case Tool("dtbs"):
        object = TDatabaseObject::New(rect);
        break;
    case Tool("edtx"):
        object = TEditTextObject::New(rect);
        break;
    case Tool("fovl"):
        object = TFileOverlayObject::New(rect);
        break;
    case Tool("imag"): {
        TLayoutObject* existing = ImageObjectExists();
        // A node layout keeps a single image object: a second request just selects the one that is
        // there.
        if (existing && fLayoutType == kNodeLayoutType) {
            SelectObject(existing, true, false);
            SetCurrentTool(Tool("mous"));
            return;
        }
        // The first image object goes through the size and rows windows of DropImageObject, which
        // adds the objects itself. The rectangle is clipped beforehand because the size window
        // starts from it. Further images of other layout types take the common way below.
        if (!existing) {
            SelectAll(false);
            CLongPoint_AC page;
            GetRealSize(page);
            DropImageObject(InsidePage(rect, page) ? rect : ClipToPage(rect, page));
            SetCurrentTool(Tool("mous"));
            return;
        }
        object = TImageObject::New(rect);
        break;
    }
    case Tool("attr"):
        // A layout holds one attribute object at most, so an existing one is selected instead.
        if (TLayoutObject* existing = AttributeObjectExists()) {
            SelectObject(existing, true, false);
            SetCurrentTool(Tool("mous"));
            return;
        }
        object = TAttributeObject::New(rect);
        break;
    case Tool("bkco"):
        object = TBackColorObject::New(rect);
        // Must be added and be the sole selection first: both menu commands work on the selection,
        // and the fit does nothing unless exactly one object is selected. The background is then
        // stretched over the page and sent behind the others.
        AddObject(object);
        SelectObject(object, true, false);
        DoMenuCommand(cFitObjectToPage);
        DoMenuCommand(cMoveBack);
        rect = object->fBounds;
        SetCurrentTool(Tool("mous"));
        object->SetObjectSettings(this);
        return;
    case Tool("node"):
        // Nodes are not made here; the command is left to whoever handles cPlaceNode, and
        // DoMenuCommand passes it to the base class.
        DoMenuCommand(cPlaceNode);
        SetCurrentTool(Tool("mous"));
        return;
    default:
        return; // the palette makes no other kind
    }
    AddObject(object);
    SelectObject(object, true, false);
    SetCurrentTool(Tool("mous"));

    CLongPoint_AC page;
    GetRealSize(page);
    // Done after AddObject, since ResizeObject works on an object of the layout. A rectangle
    // already inside is not touched, even if it is smaller than ClipToPage's minimum.
    if (!InsidePage(rect, page))
        ResizeObject(object, ClipToPage(rect, page));
    // Must come before AskForOverlayGraphic, which reaches the file choice through the settings
    // window opened here.
    object->SetObjectSettings(this);
    if (object->fObjectType == kFileOverlayObjectTag || object->fObjectType == kTransparentOverlayObjectTag)
        AskForOverlayGraphic(object);
}

void TLayoutView::AskForOverlayGraphic(TLayoutObject* object)
{
    // Starts as true so that the object is kept when neither kind of overlay settings window is
    // open.
    bool chosen = true;
    if (auto* window = dynamic_cast<TFileOverlaySettingsWindow*>(fSettingsWindow)) {
        // Draws the settings window before the file choice starts.
        window->UpdateWindow();
        chosen = window->SelectOverlayFile();
    } else if (auto* window = dynamic_cast<TTransparentOverlaySettingsWindow*>(fSettingsWindow)) {
        window->UpdateWindow();
        chosen = window->SelectOverlayFile();
    }
    if (chosen)
        return;
    // A new overlay without its graphic is taken away again: out of the
    // layout, its settings window closed, the object freed.
    DelObject(object);
    // Closed while the object still exists, since the window was opened for it.
    CloseObjectSettingsWindow();
    delete object;
}

void TLayoutView::DropImageObject()
{
    // Starts from a 200 x 200 point square at the page's top left corner and asks the same
    // questions as a placed image.
    DropImageObject(CLongRect_AC(0, 0, Long2Fix(200), Long2Fix(200)));
}

void TLayoutView::DropImageObject(const CLongRect_AC& place)
{
    // The size window works in whole points.
    CLongRect_AC rect(Fix2Long(place.left), Fix2Long(place.top), Fix2Long(place.right), Fix2Long(place.bottom));
    bool proportional = false;
    // The rectangle goes in as whole points, but all that follows reads it as 16.16 page units, so
    // GetNewObjectSize has to hand it back in that form. False ends the command with nothing
    // added.
    if (!GetNewObjectSize(rect, proportional))
        return;

    long rows = 1;
    long columns = 1;
    if (fLayoutType != kNodeLayoutType) {
        // The deleter closes the window on each way out of this block, cancelling included. The
        // fields are read while it is still open, and it is gone before a message about the fit
        // appears.
        std::unique_ptr<TWindow, void (*)(TWindow*)> window(NewTemplateWindow(kImageRowsWindowID, nullptr),
                                                           [](TWindow* w) {
                                                               if (w)
                                                                   w->Close();
                                                           });
        if (!window)
            return;
        window->SetTitle(CStr255_AC(kImageRowsTitle));
        if (auto* markIndex = dynamic_cast<TControl*>(window->FindSubView(MakeOSType("prmi"))))
            markIndex->DimState(true, false);
        if (window->PoseModally() == MakeOSType("canc"))
            return;
        // An empty, missing, zero or negative entry counts as 1, which also keeps the gap
        // divisions below meaningful.
        rows = std::max<long>(1, FieldNumber(window.get(), "rows"));
        columns = std::max<long>(1, FieldNumber(window.get(), "cols"));
    }

    CLongPoint_AC page;
    GetRealSize(page);
    const double W = Fix2X(page.h);
    const double H = Fix2X(page.v);
    const double w = Fix2X(rect.right - rect.left);
    const double h = Fix2X(rect.bottom - rect.top);
    // Worked out in doubles because columns * w can exceed what a 16.16 value holds. An exact fit
    // is accepted and gives gaps of 0.
    if (W < columns * w || H < rows * h) {
        DisplayNormalMessage(kDoesNotFit);
        return;
    }
    // The free space is shared among one more gap than there are columns, so the margins equal the
    // gaps. Three columns of 150 on a page 600 wide leave 150 / 4 = 37.5, and the objects start at
    // 37.5, 225 and 412.5.
    const Fixed hGap = X2Fix((W - columns * w) / double(columns + 1));
    const Fixed vGap = X2Fix((H - rows * h) / double(rows + 1));
    const Fixed hStep = rect.right - rect.left + hGap;
    const Fixed vStep = rect.bottom - rect.top + vGap;

    // One object lands where it was put (as the size window shows it);
    // several are spread over the page by equal gaps.
    if (rows * columns > 1)
        rect.Offset(CLongPoint_AC(hGap - rect.left, vGap - rect.top));
    TImageObject* first = TImageObject::New(rect);
    AddObject(first);
    // Set before the loop below, so the copies are cloned from an object that already has it.
    first->SetProportional(proportional);
    if (rows * columns == 1) {
        // Only a single image is selected and has its settings opened; a grid is added without
        // either.
        SelectObject(first, true, false);
        CloseObjectSettingsWindow();
        first->SetObjectSettings(this);
        return;
    }
    // The first object is the cell in row 1, column 1, and is skipped; the other cells are clones
    // of it.
    for (long row = 1; row <= rows; ++row)
        for (long column = 1; column <= columns; ++column) {
            if (row == 1 && column == 1)
                continue;
            // Cloned with no offset because CloneMoved takes whole points, while the steps are
            // 16.16 and may hold fractions such as 187.5. The real move follows, counted from the
            // first object: row 2, column 3 lies two hStep across and one vStep down.
            TImageObject* copy = DuplicateImageObject(first, CLongPoint_AC());
            copy->Offset(CLongPoint_AC((column - 1) * hStep, (row - 1) * vStep));
            copy->SetConstants();
            AddObject(copy);
        }
}
