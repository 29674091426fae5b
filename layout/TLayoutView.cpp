/*
 * Holds the objects of a layout page in drawing order together with the selection, the page size
 * and the guides, and draws, edits, reads and writes them. Edits are announced with Changed; the
 * view is its own dependent, so its DoUpdate sees these changes too and there marks the layout as
 * changed, redraws and fills the info window, while the object list window follows the same codes.
 * Object bounds and GetRealSize are in 16.16 fixed points, whereas fPageSize is in whole points.
 * Reading collects the records in a separate list and hands them to the view only when all have
 * arrived. The view owns the objects in its list and deletes them at the end.
 */
#include "layout/TLayoutView.h"

#include "layout/LayoutFile.h"
#include "layout/TLayoutObject.h"
#include "layout/TLayoutObjectListView.h"

#include "foundation/PostedCommands.h"
#include "foundation/WindowMenus.h"
#include "layout/TObjectSizeWindow.h"
#include "layout/PredefinedStrings.h"
#include "foundation/AppFolders.h"
#include "foundation/DataDragger.h"
#include "foundation/Fields.h"
#include "foundation/FileCopying.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/CropGeometry.h"

#include "base/CList_AC.h"
#include "base/CSortedList_AC.h"
#include "base/CStream_AC.h"
#include "base/FixMath.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "framework/Application.h"
#include "framework/Command.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/IconRadio.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr short kLayoutMenu = 10;
constexpr short kUnitsMenu = 13;
constexpr unsigned long kFitPageDelay = 30;

// A constant expression, so that tool codes can serve as case labels in GetCursorIDAt.
constexpr OSType Tool(const char (&code)[5])
{
    return MakeOSType(code);
}

constexpr IDType kToolPaletteID = MakeOSType("prim");
constexpr unsigned long kLayoutPackageType = MakeOSType("layo");

// Initial guide strips (unscaled view units).
constexpr CRect_AC kInitialHorizontalGuide(0, 18, 4000, 22);
constexpr CRect_AC kInitialVerticalGuide(18, 0, 22, 4000);
const RGBColor kGuideColour { 46000, 39000, 65535 };

constexpr char kInvalidFileMessage[] = "Invalid Layout File; probably from a unknown version!";
constexpr char kOneDeletedMessage[] =
    "A Node object was deleted because the boundaries did not fit within the layout!";
constexpr char kSeveralDeletedMessage[] =
    " Node objects were deleted because the boundaries did not fit within the layout!";

// Old files (without "MM") are copied into these folders beside the
// application before they are read (MacRoman: \xC4 is the florin).
constexpr char kOldTemplatesFolder[] = "OLD TEMPLATES FOLDER \xC4";
constexpr char kOldNodesFolder[] = "OLD NODES FOLDER \xC4";
constexpr char kOldChromaKeyTemplatesFolder[] = "OLD CHROMAKEY TEMPLATES FOLDER\xC4";

TLayoutObject* ObjectAt(const CList_AC* list, long index)
{
    return static_cast<TLayoutObject*>(list->At(index));
}

TLayoutObject* FirstObjectWithTag(const CList_AC* list, OSType tag)
{
    for (long i = 1; i <= list->GetSize(); ++i)
        if (ObjectAt(list, i)->fObjectType == tag)
            return ObjectAt(list, i);
    return nullptr;
}

// Accepts a null list, so IsObjectSelected still answers false while the destructor closes windows
// after fSelection has gone.
bool ContainsItem(const CList_AC* list, const void* item)
{
    return list && list->GetEqualItemNo(item) > 0;
}

// Deletes the objects and empties the list, but the list itself stays with the caller. A null list
// is accepted, which the error path of DoNewReadObjects relies on.
void DeleteObjects(CList_AC* list)
{
    if (!list)
        return;
    for (long i = list->GetSize(); i >= 1; --i)
        delete ObjectAt(list, i);
    list->DeleteAll();
}

// Inside the rectangle from (0, 0) to `size` (edges may touch).
bool InsidePage(const CLongRect_AC& r, const CLongPoint_AC& size)
{
    // `size` must be in the units of `r`; the callers here compare fixed-point bounds with
    // GetRealSize.
    return r.left >= 0 && r.top >= 0 && r.right <= size.h && r.bottom <= size.v;
}

void SetFieldText(TWindow* window, IDType id, const CStr255_AC& text)
{
    // A missing window or field is passed over, so callers can go through a fixed set of ids
    // without testing each one.
    if (!window)
        return;
    if (auto* field = dynamic_cast<TTitledControl*>(window->FindSubView(id)))
        field->SetText(text, true);
}

void CloseWindow(TWindow*& window)
{
    TWindow* w = window;
    // The caller's pointer is cleared before Close. A call back into the view while the window
    // closes then finds no window and cannot close it a second time.
    window = nullptr;
    if (w)
        w->Close();
}

// The view's menu command, posted later; nothing once the view is gone.
class TPostLayoutViewCommand : public TPostViewMenuCommand {
public:
    TPostLayoutViewCommand(TView* view, long command, unsigned long delay, std::weak_ptr<int> alive)
        : TPostViewMenuCommand(view, command, delay)
        , fAlive(std::move(alive))
    {
    }
    void DoIt() override
    {
        if (!fAlive.expired())
            TPostViewMenuCommand::DoIt();
    }

private:
    // Watches the view's fAlive token without keeping it alive. The view resets the token in its
    // destructor, so a command that comes due later sees it expired and never touches the view
    // pointer.
    std::weak_ptr<int> fAlive;
};

} // namespace

// ---- Construction -------------------------------------------------------------------

TLayoutView::TLayoutView()
    : fSelection(new CSortedList_AC)
    , fObjects(new CList_AC)
    , fNumberFormat("###0.00")
    , fHorizontalGuide(kInitialHorizontalGuide)
    , fVerticalGuide(kInitialVerticalGuide)
    , fLayoutName("Untitled")
    , fAlive(std::make_shared<int>(0))
{
}

// Copies the page values, units, guides and name, but starts with an empty object list and an
// empty selection. The objects belong to the other view, and sharing them would have both views
// delete them. The new fAlive token ties posted commands to this view alone.
TLayoutView::TLayoutView(const TLayoutView& other)
    : TScalableView(other)
    , MStreamable_AC(other)
    , fSelection(new CSortedList_AC)
    , fObjects(new CList_AC)
    , fPageSize(other.fPageSize)
    , fNewLayout(other.fNewLayout)
    , fLayoutSpec(other.fLayoutSpec)
    , fResolution(other.fResolution)
    , fSwapBytes(other.fSwapBytes)
    , fWidthInches(other.fWidthInches)
    , fHeightInches(other.fHeightInches)
    , fNumberFormat(other.fNumberFormat)
    , fChanged(other.fChanged)
    , fLayoutType(other.fLayoutType)
    , fUnits(other.fUnits)
    , fShowGuides(other.fShowGuides)
    , fHorizontalGuide(other.fHorizontalGuide)
    , fVerticalGuide(other.fVerticalGuide)
    , fAutoNode(other.fAutoNode)
    , fLayoutName(other.fLayoutName)
    , fAlive(std::make_shared<int>(0))
{
}

TLayoutView::~TLayoutView()
{
    // The last command and posted commands of the view go while it is whole.
    if (gApplication)
        gApplication->DropCommandsOfContext(this);
    // From here on, commands already posted for this view do nothing.
    fAlive.reset();
    delete fSelection;
    fSelection = nullptr;
    CloseWindow(fInfoWindow);
    CloseWindow(fPageInfoWindow);
    CloseObjectSettingsWindow();
    // Closed before the objects and the view go, because the list view's destructor takes itself
    // off this view's dependents and its rows refer to the objects.
    CloseWindow(fObjectListWindow);
    DeleteObjects(fObjects);
    delete fObjects;
    fObjects = nullptr;
    DeleteObjects(fObjectsBeingRead);
    delete fObjectsBeingRead;
    delete fDragHandler;
}

TLayoutView* TLayoutView::Clone() const
{
    return new TLayoutView(*this);
}

void TLayoutView::DoPostCreate(TDocument* itsDocument)
{
    TScalableView::DoPostCreate(itsDocument);
    fChanged = false;
    fUnits = kLayoutUnitInches;
    // Makes the view its own dependent: the Changed calls below come back to DoUpdate, which does
    // the invalidating and sets fChanged. Without this line, edits would be neither redrawn from
    // there nor marked for saving.
    AddDependent(this);

    fInfoWindow = NewTemplateWindow(kObjectInfoWindowID, nullptr);
    fInfoWindow->Open();
    fPageInfoWindow = NewTemplateWindow(kPageInfoWindowID, nullptr);
    // The list of the objects beside the design window follows the view.
    fObjectListWindow = NewTemplateWindow(kObjectListWindowID, nullptr);
    if (fObjectListWindow) {
        fObjectListWindow->Open();
        if (auto* list = dynamic_cast<TLayoutObjectListView*>(fObjectListWindow->FindSubView(MakeOSType("layo")))) {
            // Both links are needed: as a dependent the list hears of changes, and SetObjectList
            // gives it the objects it looks up when it does.
            AddDependent(list);
            list->SetObjectList(fObjects, this);
        }
    }

    InstallNewMenu(kLayoutMenu);
    InstallNewMenu(kUnitsMenu);

    // The popup of the predefined texts lists their labels as they are now.
    {
        TPredefinedStringHandler labels;
        labels.SetSaveOnDelete(false);
        labels.CreatePopupMenuFromLabels(kPredefinedTextMenuID);
    }

    fHorizontalGuide = kInitialHorizontalGuide;
    fVerticalGuide = kInitialVerticalGuide;

    // Posted, so it runs after this set-up has finished, and it comes to nothing if the view is
    // closed before then.
    PostViewCommand(cFitPageIntoWindow, kFitPageDelay);

    // New objects dragged out of the tool palette land here.
    delete fDragHandler;
    fDragHandler = NewSimpleDragHandler(
        this,
        [this](TView* view, const CLongPoint_AC& where, TDataPackage* package) {
            HandleDropLayoutObjects(view, where, package);
        },
        kLayoutPackageType);

    DoMenuCommand(cLayoutUnitInches);
    SetCurrentTool(Tool("mous"));
}

// ---- Changes ------------------------------------------------------------------------------

void TLayoutView::DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                           CDependencySpace_AC* dependencySpace)
{
    // The view's own changes carry the object; an object's own change comes
    // from the object.
    auto* object = static_cast<TLayoutObject*>(changeData);
    // A change sent by an object itself may come without data; the sender then is the object. The
    // view is left out because it is a dependent of its own.
    if (!object && changedObject != this)
        object = dynamic_cast<TLayoutObject*>(changedObject);
    switch (changeCode) {
    case kLayoutObjectRemoved:
        // Takes the object out of the selection if it is still there. DelObject has done so
        // already, in which case this only works out the selection bounds again.
        if (object)
            SelectObject(object, false, false);
        [[fallthrough]];
    case kLayoutObjectChanged:
        if (object) {
            object->Invalidate(this);
            // Every object carries the layout's resolution. An added object gets it here, through
            // the change that AddObjectAt sends.
            object->SetResolution(fResolution);
            fChanged = true;
            SetInfoWindowCoordinates(object->fBounds, CLongPoint_AC());
            // A change that a stamp announces itself reaches this view but not the list view, so
            // it is passed on by hand to have the stamp's label redrawn.
            if (object->fObjectType == kStampObjectTag && fObjectListWindow)
                if (TView* list = fObjectListWindow->FindSubView(MakeOSType("layo")))
                    list->DoUpdate(kLayoutObjectChanged, this, object, dependencySpace);
        }
        InvalidRect(GetExtent());
        break;
    case kLayoutObjectsReplaced:
        InvalidateSelection();
        fChanged = true;
        break;
    case kLayoutObjectDeselected:
        if (object)
            SelectObject(object, false, false);
        break;
    case cCommandDone:
    case cCommandUndone:
    case cCommandRedone:
        // An editing command of the view changed the layout.
        fChanged = true;
        break;
    default:
        break;
    }
    TScalableView::DoUpdate(changeCode, changedObject, changeData, dependencySpace);
}

// ---- Object list ----------------------------------------------------------------------------

void TLayoutView::AddObject(TLayoutObject* object)
{
    AddObjectAt(object, fObjects->GetSize() + 1);
}

// Places are counted from 1, and an index outside the list means the end. The list is refilled
// from a copy: inserting X at 2 into A, B, C gives A, X, B, C. The list object itself stays the
// same, since the object list window points to it.
void TLayoutView::AddObjectAt(TLayoutObject* object, long index)
{
    CloseObjectSettingsWindow();
    if (index < 1 || index > fObjects->GetSize()) {
        fObjects->InsertLast(object);
    } else {
        const CList_AC others(*fObjects);
        fObjects->DeleteAll();
        for (long i = 1; i <= others.GetSize(); ++i) {
            if (i == index)
                fObjects->InsertLast(object);
            fObjects->InsertLast(others.At(i));
        }
    }
    Changed(kLayoutObjectChanged, object);
    Changed(kLayoutObjectAdded, object);
    // From now on the object's own changes reach DoUpdate. DelObject undoes this link.
    object->AddDependent(this);
}

// Takes the object out of the layout without deleting it; it then belongs to the caller, as
// ValidateLayoutObjectCoordinates shows by deleting it afterwards.
void TLayoutView::DelObject(TLayoutObject* object)
{
    // Comes before the removal from fObjects, because the object list finds the row to deselect by
    // the object's place in that list.
    SelectObject(object, false, false);
    const long index = fObjects->GetEqualItemNo(object);
    if (index > 0)
        fObjects->AtDelete(index);
    object->RemoveDependent(this);
    Changed(kLayoutObjectRemoved, object);
    // The settings window is matched by kind: its identifier is the tag of the objects it edits.
    if (fSettingsWindow && fSettingsWindow->GetIdentifier() == object->fObjectType)
        CloseObjectSettingsWindow();
}

void TLayoutView::ResizeObject(TLayoutObject* object, CLongRect_AC bounds)
{
    // Sent before and after the new bounds are set, so that the object is invalidated at its old
    // place and at its new one. The second change also leaves the new values in the info window.
    Changed(kLayoutObjectChanged, object);
    object->fBounds = bounds;
    Changed(kLayoutObjectChanged, object);
}

void TLayoutView::OffsetObjects(CSortedList_AC* objects, const CLongPoint_AC& delta)
{
    if (!objects)
        return;
    for (long i = 1; i <= objects->GetSize(); ++i) {
        TLayoutObject* object = ObjectAt(objects, i);
        Changed(kLayoutObjectChanged, object);
        object->Offset(delta);
        Changed(kLayoutObjectChanged, object);
    }
    // The selection bounds move by the same distance, so the list passed in is expected to be the
    // selection.
    if (objects->GetSize() > 0)
        fSelectionBounds.Offset(delta);
    // Each change above put the bounds of a single object into the info window; with two or more
    // objects the bounds of them all replace these.
    if (objects->GetSize() >= 2)
        SetInfoWindowCoordinates(fSelectionBounds, CLongPoint_AC());
}

// Makes the two lists the view's own, with an empty one in place of a null. The former lists are
// not deleted here. The selection is invalidated before and after the exchange, because the marks
// of the old one must go and those of the new one must appear.
void TLayoutView::SetLayoutObjects(CList_AC* objects, CSortedList_AC* selection, long)
{
    InvalidateSelection();
    fObjects = objects ? objects : new CList_AC;
    fSelection = selection ? selection : new CSortedList_AC;
    InvalidateSelection();
    if (fObjectListWindow) {
        // The list window gets the new list before the change is announced, since it counts and
        // draws its rows from it.
        if (auto* list = dynamic_cast<TLayoutObjectListView*>(fObjectListWindow->FindSubView(MakeOSType("layo"))))
            list->SetObjectList(fObjects, this);
        Changed(kLayoutObjectsReplaced, nullptr);
    }
    if (fSelection->GetSize() > 0) {
        // Clears the rows, then selects the row of the first selected object. DoUpdate has no case
        // for either code, so the view's own selection stays as it was given.
        Changed(kLayoutNoneSelected, fSelection->At(1));
        Changed(kLayoutObjectSelected, fSelection->At(1));
    }
}

TLayoutObject* TLayoutView::ImageObjectExists() const
{
    return FirstObjectWithTag(fObjects, kImageObjectTag);
}

TLayoutObject* TLayoutView::AttributeObjectExists() const
{
    return FirstObjectWithTag(fObjects, kAttributeObjectTag);
}

// Counts the image objects up to and including `object`. In image, text, image the last one gives
// 2. An object that is not in the list gives the number of all image objects, as the loop then
// runs to the end.
short TLayoutView::GetImageObjectPostion(const TLayoutObject* object) const
{
    short count = 0;
    for (long i = 1; i <= fObjects->GetSize(); ++i) {
        const TLayoutObject* o = ObjectAt(fObjects, i);
        if (o->fObjectType == kImageObjectTag)
            ++count;
        if (o == object)
            break;
    }
    return count;
}

TLayoutObject* TLayoutView::GetImageObjectBeforeThis(short position) const
{
    // Searches downwards from `position` itself, counted from 1. Positions past the end start at
    // the last object, and 0 finds nothing.
    for (long i = std::min<long>(position, fObjects->GetSize()); i >= 1; --i)
        if (ObjectAt(fObjects, i)->fObjectType == kImageObjectTag)
            return ObjectAt(fObjects, i);
    return nullptr;
}

void TLayoutView::SetCurrentObjectSettingsWindow(TWindow* window)
{
    // At most one settings window is kept: a new one closes the one before it. A null argument
    // only forgets the present window without closing it, which is what a window that is already
    // going away needs.
    if (fSettingsWindow && fSettingsWindow != window && window)
        CloseObjectSettingsWindow();
    fSettingsWindow = window;
}

void TLayoutView::PostViewCommand(long command, unsigned long delay)
{
    if (gApplication)
        gApplication->PostCommand(new TPostLayoutViewCommand(this, command, delay, fAlive));
}

void TLayoutView::CloseObjectSettingsWindow()
{
    // The window's destructor tells the view again; it is taken first.
    CloseWindow(fSettingsWindow);
}

// Sets the identity of the layout and marks it as unchanged. AddObject sets fChanged through
// DoUpdate, so objects added after this call mark the layout as changed again.
void TLayoutView::SetLayoutInfo(bool newLayout, const FSSpec& file, OSType layoutType, short resolution)
{
    fLayoutSpec = file;
    fNewLayout = newLayout;
    fChanged = false;
    fLayoutType = layoutType;
    fResolution = resolution;
    fLayoutName = newLayout ? CStr255_AC("Untitled") : CStr255_AC(file.name);
    SetWindowTitle();
    ShowLayoutInfo();
}

void TLayoutView::SetShowGuides(bool show)
{
    fShowGuides = show;
    ForceRedraw();
}

// ---- Selection --------------------------------------------------------------------------------

bool TLayoutView::IsAnyObjectSelected() const
{
    return fSelection->GetSize() > 0;
}

bool TLayoutView::IsObjectSelected(const TLayoutObject* object) const
{
    return ContainsItem(fSelection, object);
}

void TLayoutView::SelectObject(TLayoutObject* object, bool select, bool quiet)
{
    // Drawing needs a focused port, but the selection itself is updated whether or not the view
    // can be focused.
    const bool focused = Focus();
    if (IsObjectSelected(object) != select) {
        if (select)
            fSelection->Insert(object);
        else
            fSelection->AtDelete(fSelection->GetEqualItemNo(object));
        if (focused) {
            PenNormal();
            // Selection marks are drawn in XOR mode, so the same call puts them on when the object
            // is selected and takes them off when it is deselected.
            PenMode(patXor);
            object->DrawSelection(this);
        }
        if (object->fObjectType != kOverlayObjectTag) {
            // The object is drawn and shown again as after a change, but a
            // selection changes nothing in the layout: nothing to save.
            const bool changed = fChanged;
            // DoUpdate sets fChanged while handling this change, so the value noted above is put
            // back afterwards.
            Changed(kLayoutObjectChanged, object);
            fChanged = changed;
        }
        PenNormal();
        if (!quiet)
            Changed(select ? kLayoutObjectSelected : kLayoutObjectDeselected, object);
    }

    if (fSelection->GetSize() == 0) {
        fSelectionBounds = CLongRect_AC();
    } else {
        fSelectionBounds = object->fBounds;
        for (long i = 1; i <= fSelection->GetSize(); ++i)
            fSelectionBounds = fSelectionBounds.Union(ObjectAt(fSelection, i)->fBounds);
    }
    // For ten or more selected objects this call is left out, and the info window keeps what the
    // last change put there.
    constexpr long kMostShown = 9;
    if (select && fSelection->GetSize() <= kMostShown)
        SetInfoWindowCoordinates(fSelectionBounds, CLongPoint_AC());
}

// Flips the selection entry and the XOR marks and nothing else. Unlike SelectObject it sends no
// change, so the rows of the object list and fSelectionBounds stay as they were.
void TLayoutView::ToggleSelectObject(TLayoutObject* object)
{
    const bool focused = Focus();
    if (IsObjectSelected(object))
        fSelection->AtDelete(fSelection->GetEqualItemNo(object));
    else
        fSelection->Insert(object);
    if (focused) {
        PenNormal();
        PenMode(patXor);
        object->DrawSelection(this);
        PenNormal();
    }
}

void TLayoutView::SelectAll(bool select)
{
    Focus();
    // Quiet, so that the list window does not look up a row for every object; the single change at
    // the end sets or clears all rows at once.
    for (long i = 1; i <= fObjects->GetSize(); ++i)
        SelectObject(ObjectAt(fObjects, i), select, true);
    if (!select)
        SetInfoWindowCoordinates(CLongRect_AC(), CLongPoint_AC());
    Changed(select ? kLayoutAllSelected : kLayoutNoneSelected, nullptr);
}

void TLayoutView::InvalidateObjects(CSortedList_AC* objects)
{
    if (!objects)
        return;
    for (long i = 1; i <= objects->GetSize(); ++i)
        ObjectAt(objects, i)->Invalidate(this);
}

void TLayoutView::InvalidateSelection()
{
    InvalidateObjects(fSelection);
}

// ---- Drawing ------------------------------------------------------------------------------------

void TLayoutView::Draw(const CLongRect_AC&)
{
    // Drawn from first to last, so a later object covers an earlier one.
    for (long i = 1; i <= fObjects->GetSize(); ++i) {
        TLayoutObject* object = ObjectAt(fObjects, i);
        object->DrawContent(this);
        object->DrawBorder(this);
    }

    // The marks come after all the content, so none is hidden by an object in front. They use the
    // same XOR mode as SelectObject, whose drawing can therefore take them off again.
    PenNormal();
    PenMode(patXor);
    Pattern black;
    PenPat(GetQDGlobalsBlack(&black));
    for (long i = 1; i <= fSelection->GetSize(); ++i)
        ObjectAt(fSelection, i)->DrawSelection(this);
    PenNormal();

    if (fShowGuides) {
        RGBForeColor(&kGuideColour);
        const CLongPoint_AC size = GetSize();
        const CRect_AC v = GetScaledRect(CLongRect_AC(fVerticalGuide)).ToRect();
        const CRect_AC h = GetScaledRect(CLongRect_AC(fHorizontalGuide)).ToRect();
        // The strip is the area the mouse can catch; the line runs through its middle. The first
        // strip, 18 to 22, puts the line at 20, and at double scale 36 to 44 puts it at 40.
        const short x = short((v.left + v.right) / 2);
        const short y = short((h.top + h.bottom) / 2);
        MoveTo(x, 0);
        // QuickDraw coordinates are 16-bit, so the line ends at 32767 in a larger view.
        LineTo(x, short(std::min<long>(size.v, 32767)));
        MoveTo(0, y);
        LineTo(short(std::min<long>(size.h, 32767)), y);
        const RGBColor black2 { 0, 0, 0 };
        RGBForeColor(&black2);
    }
}

// ---- Page and tools -------------------------------------------------------------------------------

void TLayoutView::GetRealSize(CLongPoint_AC& size)
{
    // Whole points become 16.16 fixed ones, the units of the objects' bounds.
    size = CLongPoint_AC(Long2Fix(fPageSize.h), Long2Fix(fPageSize.v));
}

void TLayoutView::SetViewSize(CLongPoint_AC pageSize)
{
    fPageSize = pageSize;
    // The scaled size depends on the page size and must be worked out again after it changes.
    RealSizeChanged();
}

// Without a window, a palette or a choice in it, the answer is the pointer tool, so callers need
// no test of their own.
unsigned long TLayoutView::GetCurrentTool() const
{
    TWindow* window = GetWindow();
    auto* palette = window ? dynamic_cast<TCluster*>(window->FindSubView(kToolPaletteID)) : nullptr;
    if (!palette || palette->GetCurrentChoice() == kNoIdentifier)
        return Tool("mous");
    return palette->GetCurrentChoice();
}

void TLayoutView::SetCurrentTool(unsigned long tool)
{
    TWindow* window = GetWindow();
    auto* palette = window ? dynamic_cast<TCluster*>(window->FindSubView(kToolPaletteID)) : nullptr;
    if (!palette)
        return;
    for (TView* view : palette->GetSubViews())
        if (auto* button = dynamic_cast<TIconRadio*>(view); button && button->GetIdentifier() == tool) {
            button->SetState(true, true); // the others off, the cluster's choice
            return;
        }
    // A tool without a button of its own.
    for (TView* view : palette->GetSubViews())
        if (auto* button = dynamic_cast<TIconRadio*>(view))
            button->SetState(false, true);
    palette->SetCurrentChoice(tool);
}

CLongRect_AC TLayoutView::GetScaledRect(CLongRect_AC r) const
{
    const double f = GetScalingFactor();
    // Truncated towards zero: an edge at 5 becomes 7 at a scale of 1.5.
    return CLongRect_AC(SInt32(r.left * f), SInt32(r.top * f), SInt32(r.right * f), SInt32(r.bottom * f));
}

// `delta` is in scaled view units while the guide strips are kept unscaled, hence the division. A
// drag of 10 at double scale moves the strip by 5. Fractions are dropped, so a drag of 1 at that
// scale moves nothing. Both edges move by the same whole amount, which keeps the strip's
// thickness.
void TLayoutView::OffsetGuides(CPoint_AC delta, bool horizontal)
{
    const double f = GetScalingFactor();
    if (horizontal) {
        const short dv = short(delta.v / f);
        fHorizontalGuide.top = short(fHorizontalGuide.top + dv);
        fHorizontalGuide.bottom = short(fHorizontalGuide.bottom + dv);
    } else {
        const short dh = short(delta.h / f);
        fVerticalGuide.left = short(fVerticalGuide.left + dh);
        fVerticalGuide.right = short(fVerticalGuide.right + dh);
    }
    ForceRedraw();
}

void TLayoutView::SetWindowTitle()
{
    TWindow* window = GetWindow();
    if (!window)
        return;
    CStr255_AC title(fLayoutType == kNodeLayoutType        ? "Node Definition: "
                     : fLayoutType == kChromaKeyLayoutType ? "CK Template Definition: "
                                                           : "Template Definition: ");
    title += fLayoutName;
    title += " [";
    // A fixed-point scale of one half shows as 50; lround avoids a value such as 66.7 being cut to
    // 66.
    title += std::to_string(std::lround(Fix2X(GetScale().h) * 100.0)).c_str();
    title += "%]";
    window->SetTitle(title);
}

void TLayoutView::DoZoom(bool zoomOut, CLongPoint_AC where)
{
    TScalableView::DoZoom(zoomOut, where);
    SetWindowTitle();
    const CLongPoint_AC size = GetSize();
    fHorizontalGuide.right = short(std::min<long>(size.h, 32767));
    fVerticalGuide.bottom = short(std::min<long>(size.v, 32767));
}

// Zooms out step by step until the window exceeds the view by at least 75 in height and 18 in
// width. A window 600 high thus accepts a view up to 525 high. It never zooms in, and the limit of
// eight steps ends the loop even if the view stops shrinking.
void TLayoutView::FitPageIntoWindow()
{
    TWindow* window = GetWindow();
    if (!window)
        return;
    constexpr int kMostSteps = 8;
    for (int i = 0; i < kMostSteps; ++i) {
        const CLongPoint_AC windowSize = window->GetSize();
        const CLongPoint_AC viewSize = GetSize();
        if (!(windowSize.v < viewSize.v + 75 || windowSize.h < viewSize.h + 18))
            break;
        DoZoom(true, CLongPoint_AC());
    }
}

// ---- Info windows -------------------------------------------------------------------------------------

void TLayoutView::SetInfoWindowCoordinates(const CLongRect_AC& rect, const CLongPoint_AC& delta)
{
    if (!fInfoWindow)
        return;
    // The factor turns one point into the chosen unit, so values must come in fixed-point points.
    // At 300 dpi it is 300 / 72, which makes 72 points 300 pixels; in centimetres it is 2.54 / 72,
    // which makes 144 points about 5.08.
    Fixed f = 0;
    switch (fUnits) {
    case kLayoutUnitPixels:
        f = FixDiv(Long2Fix(fResolution), Long2Fix(72));
        break;
    case kLayoutUnitCentimeters:
        f = FixDiv(X2Fix(2.54), Long2Fix(72));
        break;
    default:
        f = FixDiv(fixed1, Long2Fix(72));
        break;
    }
    // The ids are four characters long, so "top " needs its closing blank to match the field.
    const auto show = [&](const char (&id)[5], Fixed value) {
        CStr255_AC text;
        Float2String(Fix2X(FixMul(value, f)), fNumberFormat, text);
        SetFieldText(fInfoWindow, MakeOSType(id), text);
    };
    show("left", rect.left);
    show("top ", rect.top);
    show("widt", std::abs(rect.right - rect.left));
    show("heig", std::abs(rect.bottom - rect.top));
    show("hdel", delta.h);
    show("vdel", delta.v);
}

// Shows the values again in the new format: the bounds of a single selected object, or the common
// bounds of several. With nothing selected the fields keep their text.
void TLayoutView::SetFormat4InfoWindow(CStr255_AC format)
{
    fNumberFormat = format;
    if (fSelection->GetSize() == 1)
        SetInfoWindowCoordinates(ObjectAt(fSelection, 1)->fBounds, CLongPoint_AC());
    else if (fSelection->GetSize() > 1)
        SetInfoWindowCoordinates(fSelectionBounds, CLongPoint_AC());
}

void TLayoutView::ShowLayoutInfo()
{
    if (!fPageInfoWindow)
        return;
    // The page size is in whole points, unlike the objects' bounds, so plain floating point is
    // enough here. A width of 612 gives 8.5 inches, or 2550 pixels at 300 dpi.
    double width = fPageSize.h;
    double height = fPageSize.v;
    const char* format = "###0.##";
    switch (fUnits) {
    case kLayoutUnitPixels:
        width *= fResolution / 72.0;
        height *= fResolution / 72.0;
        format = "###0";
        break;
    case kLayoutUnitCentimeters:
        // Points in a centimetre, 72 / 2.54.
        width /= 28.346456692913385;
        height /= 28.346456692913385;
        break;
    default:
        width /= 72.0;
        height /= 72.0;
        break;
    }
    CStr255_AC text;
    Float2String(width, CStr255_AC(format), text);
    SetFieldText(fPageInfoWindow, MakeOSType("widt"), text);
    Float2String(height, CStr255_AC(format), text);
    SetFieldText(fPageInfoWindow, MakeOSType("heig"), text);
    // Showing the values also opens the window, which is why SetUnits first asks whether it is
    // visible.
    fPageInfoWindow->Open();
}

void TLayoutView::SetUnits(short units)
{
    // Set before the format, because SetFormat4InfoWindow shows the coordinates again at once and
    // converts them with fUnits.
    fUnits = units;
    SetFormat4InfoWindow(CStr255_AC(units == kLayoutUnitPixels ? "###0" : "###0.00"));
    const CStr255_AC label(units == kLayoutUnitPixels ? "Pixels" : units == kLayoutUnitInches ? "Inches" : "cm");
    for (IDType id : { MakeOSType("unt1"), MakeOSType("unt2"), MakeOSType("unt3"), MakeOSType("unt4"),
                       MakeOSType("unt5"), MakeOSType("unt6") })
        SetFieldText(fInfoWindow, id, label);
    for (IDType id : { MakeOSType("unt1"), MakeOSType("unt2") })
        SetFieldText(fPageInfoWindow, id, label);
    // A page info window that is closed stays closed when the units change.
    if (fPageInfoWindow && fPageInfoWindow->IsVisible())
        ShowLayoutInfo();
}

// ---- Commands, mouse, cursor ----------------------------------------------------------------------------

short TLayoutView::GetCursorID() const
{
    return GetCursorIDAt(GetMouseLocal());
}

short TLayoutView::GetCursorIDAt(const CLongPoint_AC& mouse) const
{
    // Visible guides take precedence over tools and handles, and the horizontal one wins where the
    // two strips cross.
    if (fShowGuides) {
        if (GetScaledRect(CLongRect_AC(fHorizontalGuide)).Contains(mouse))
            return kHorizontalGuideCursorID;
        if (GetScaledRect(CLongRect_AC(fVerticalGuide)).Contains(mouse))
            return kVerticalGuideCursorID;
    }
    const unsigned long tool = GetCurrentTool();
    switch (tool) {
    case Tool("resi"):
        return kResizeCursorID;
    case Tool("node"):
        return -1;
    case Tool("mous"):
    case Tool("edtx"):
    case Tool("bkco"):
    case Tool("fovl"):
    case Tool("imag"):
    case Tool("ovly"):
    case Tool("stmp"):
    case Tool("text"):
        break;
    default:
        return TScalableView::GetCursorID();
    }
    // Handles are tested in real page coordinates, so the mouse position is converted first, on a
    // copy.
    CLongPoint_AC real = mouse;
    View2RealPt(real);
    for (long i = fSelection->GetSize(); i >= 1; --i) {
        const TLayoutObject* object = ObjectAt(fSelection, i);
        // A handle counts only for the pointer tool or the tool of the object's own kind, so a
        // text tool over the corner of an image gives no resize cursor. Nodes never give one.
        if (object->HandleContainsPoint(real) != TLayoutObject::kNoHandle && object->fObjectType != kNodeViewObjectTag
            && (tool == Tool("mous") || tool == object->fObjectType))
            return kResizeCursorID;
    }
    return -1;
}

// ---- Validation and sizes -----------------------------------------------------------------------------------

void TLayoutView::ValidateLayoutObjectCoordinates()
{
    CLongPoint_AC size;
    GetRealSize(size);
    int removed = 0;
    // Runs from the end because DelObject shortens the list; the objects still to be looked at
    // keep their places.
    for (long i = fObjects->GetSize(); i >= 1; --i) {
        TLayoutObject* object = ObjectAt(fObjects, i);
        CLongRect_AC r = object->fBounds;
        if (InsidePage(r, size))
            continue;
        // Shifted left by the overhang: on a page 600 wide, 500 to 650 becomes 450 to 600. The
        // left edge is held at 0, so an object reaching too far right can also lose width here.
        if (r.right > size.h) {
            const SInt32 over = r.right - size.h;
            r.right = size.h;
            r.left = std::max<SInt32>(0, r.left - over);
        }
        // Shifted right with its width kept: -30 to 100 becomes 0 to 130. On a page 600 wide, -100
        // to 550 becomes 0 to 650, which fails the test below, and the object is removed.
        if (r.left < 0) {
            r.right -= r.left;
            r.left = 0;
        }
        if (r.bottom > size.v) {
            const SInt32 over = r.bottom - size.v;
            r.bottom = size.v;
            r.top = std::max<SInt32>(0, r.top - over);
        }
        if (r.top < 0) {
            r.bottom -= r.top;
            r.top = 0;
        }
        if (InsidePage(r, size)) {
            ResizeObject(object, r);
        } else {
            // DelObject only takes the object out of the layout, so it has to be deleted here.
            DelObject(object);
            delete object;
            ++removed;
        }
    }
    if (removed == 0)
        return;
    // The page is redrawn without the removed objects before the message comes up.
    Update();
    if (removed == 1) {
        DisplayNormalMessage(kOneDeletedMessage);
    } else {
        const std::string text = std::to_string(removed) + kSeveralDeletedMessage;
        DisplayNormalMessage(text.c_str());
    }
}

// `rect` comes in as whole points and, on true, goes out as 16.16 fixed ones, ready to be used as
// bounds. On false it is still in whole points, with its right and bottom edges cut to the page.
bool TLayoutView::GetNewObjectSize(CLongRect_AC& rect, bool& proportional)
{
    rect.bottom = std::min(rect.bottom, fPageSize.v);
    rect.right = std::min(rect.right, fPageSize.h);
    TWindow* window = NewTemplateWindow(TObjectSizeWindow::kViewID, nullptr);
    auto* sizeWindow = dynamic_cast<TObjectSizeWindow*>(window);
    if (!sizeWindow) {
        window->Close();
        Throw_AC(resNotFound);
    }
    sizeWindow->SetObject(nullptr, false, fUnits, rect, fResolution);
    // The dialog works on a copy, so a cancelled entry does not reach `rect`.
    CLongRect_AC bounds = rect;
    // Asks until the rectangle lies inside the page or the operator
    // cancels; closes the window.
    if (!sizeWindow->AskForRectInPage(fPageSize, bounds, proportional))
        return false;
    GetRealObjectBounds(bounds);
    rect = bounds;
    return true;
}

// Converts whole points into 16.16 fixed ones in place. Bounds that are already fixed must not be
// passed in, as they would be scaled a second time.
void TLayoutView::GetRealObjectBounds(CLongRect_AC& rect) const
{
    rect = CLongRect_AC(Long2Fix(rect.left), Long2Fix(rect.top), Long2Fix(rect.right), Long2Fix(rect.bottom));
}

void TLayoutView::ResizeObjectRelativeToNodeSize(bool shorten)
{
    if (fSelection->GetSize() == 0)
        return;
    CLongRect_AC extent = GetExtent();
    if (shorten)
        extent.bottom -= 20;
    // The shape follows the longer side of the view: 350 by 250 when it is wider than high,
    // otherwise 250 by 350, which includes a square view.
    const bool wide = extent.Width() > extent.Height();
    const CRect_AC shape(0, 0, short(wide ? 350 : 250), short(wide ? 250 : 350));
    const CRect_AC fitted = CalculateMaximumRect(extent.ToRect(), shape, true);
    CLongRect_AC bounds(fitted);
    GetRealObjectBounds(bounds);
    // Only the first object of the selection is resized.
    ResizeObject(ObjectAt(fSelection, 1), bounds);
}

// ---- Layout file -------------------------------------------------------------------------------------------------

void TLayoutView::WriteTo(CStream_AC* stream) const
{
    LayoutFileHeader header;
    header.version = getLayoutVersionForWriting(fNewLayout);
    header.pageHeight = fPageSize.v;
    header.pageWidth = fPageSize.h;
    header.widthInches = fWidthInches;
    header.heightInches = fHeightInches;
    header.resolution = fResolution;
    WriteLayoutFile(stream, header, *fObjects);
}

void TLayoutView::ReadObjects(CStream_AC* stream)
{
    if (CheckIfNewFile(stream) != kLayoutFileRead)
        DisplayNormalMessage(kInvalidFileMessage);
}

// Looks at the first five bytes and goes back to the start, so the version is read from the same
// place. A file that begins with "qvi" but not "qviMM" is an old one and is copied aside before
// reading goes on. Fewer than five bytes skip this test and are left to the version check.
short TLayoutView::CheckIfNewFile(CStream_AC* stream)
{
    fSwapBytes = true;
    const long start = stream->GetPosition();
    char head[5] = { };
    const long available = stream->GetSize() - start;
    if (available >= 5) {
        stream->ReadBytes(head, 5);
        stream->SetPosition(start);
        if (std::memcmp(head, "qvi", 3) == 0 && std::memcmp(head + 3, "MM", 2) != 0)
            CopyOldLayoutFile();
    }
    SInt32 version = 0;
    if (ReadLayoutFileVersion(stream, version) != kLayoutFileRead)
        return kLayoutFileRefused;
    return DoNewReadFile(stream);
}

short TLayoutView::DoNewReadFile(CStream_AC* stream)
{
    LayoutFileHeader header;
    long count = 0;
    // The limit 0x7FFF keeps the record count within the short that DoNewReadObjects takes.
    if (ReadLayoutFilePageValues(stream, header, count, 0x7FFF) != kLayoutFileRead)
        return kLayoutFileRefused;
    const bool progress = gProgressIndicator && gProgressIndicator->IsVisible();
    if (progress)
        gProgressIndicator->SetProgress(0, count, true);

    // The records go into a list of their own: only a file read to its end
    // reaches the view, so a file that ends early leaves the view as it was.
    std::unique_ptr<CList_AC> read(new CList_AC);
    fObjectsBeingRead = read.get();
    try {
        DoNewReadObjects(stream, short(count));
    } catch (...) {
        // Cleared before the list is freed, because the destructor also deletes whatever
        // fObjectsBeingRead points to.
        fObjectsBeingRead = nullptr;
        DeleteObjects(read.get());
        throw;
    }
    fObjectsBeingRead = nullptr;

    fPageSize = CLongPoint_AC(header.pageWidth, header.pageHeight);
    fWidthInches = header.widthInches;
    fHeightInches = header.heightInches;
    // Set before the objects are added, since DoUpdate passes fResolution on to each of them.
    fResolution = header.resolution;
    RealSizeChanged();
    for (long i = 1; i <= read->GetSize(); ++i) {
        AddObject(ObjectAt(read.get(), i));
        if (progress)
            gProgressIndicator->Continue(1);
    }
    // The view owns the objects now; only the entries of the temporary list are dropped.
    read->DeleteAll();
    if (progress)
        gProgressIndicator->Continue(1);
    return kLayoutFileRead;
}

void TLayoutView::DoNewReadObjects(CStream_AC* stream, short count)
{
    // Within DoNewReadFile the records go into its list, and that method cleans up after a
    // failure. Called on its own, this method uses a list of its own and frees its objects itself.
    CList_AC* into = fObjectsBeingRead;
    std::unique_ptr<CList_AC> own;
    if (!into) {
        own.reset(new CList_AC);
        into = own.get();
    }
    try {
        ReadLayoutRecords(stream, count, [into](TLayoutObject* object) { into->InsertLast(object); });
    } catch (...) {
        // Null when the list belongs to DoNewReadFile, and then nothing is deleted here, so the
        // objects are not freed twice.
        DeleteObjects(own.get());
        throw;
    }
    if (own) {
        // Called on its own (not through DoNewReadFile): straight into the view.
        for (long i = 1; i <= own->GetSize(); ++i)
            AddObject(ObjectAt(own.get(), i));
        own->DeleteAll();
    }
}

// Copies the layout's file under its own name into the folder for its layout type. It works from
// fLayoutSpec and fLayoutType, so SetLayoutInfo has to have set them before the reading starts.
void TLayoutView::CopyOldLayoutFile()
{
    // The name is a Pascal string, so its first byte is the length.
    if (fLayoutSpec.name[0] == 0)
        return; // read from no file of its own
    const char* folderName = fLayoutType == kNodeLayoutType        ? kOldNodesFolder
                             : fLayoutType == kChromaKeyLayoutType ? kOldChromaKeyTemplatesFolder
                                                                   : kOldTemplatesFolder;
    FSSpec folder { };
    createNewFolder(CStr31_AC(folderName), appvRefNum, appDirID, &folder);
    // Without a folder the copy is skipped and only logged; the layout is still read.
    if (folder.parID == kUnsetDirID) {
        NSLog("Old layout file not copied: no folder %s", CStr255_AC(folderName).ToUtf8().c_str());
        return;
    }
    FSSpec source = fLayoutSpec;
    FSSpec copy { };
    copy.vRefNum = folder.vRefNum;
    copy.parID = folder.parID;
    std::memcpy(copy.name, fLayoutSpec.name, sizeof(copy.name));
    doCopyTheFile(&source, &copy, false);
}
