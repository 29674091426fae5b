/*
 * Takes the operator from an entry dialog to a design window with a layout in it. A modal dialog
 * answers with the identifier of the button hit, which picks between a new layout and an existing
 * one and settles the layout kind. That kind is handed down and decides the window, the default
 * page size, the folder searched and the reader used. Both paths build their window through
 * NewDesignWindow and then size or fill its layout view. An existing layout is read into a window
 * already open, so a failed reading has to close that window before the error goes on.
 */
#include "editor/EditorEntry.h"

#include "editor/CKTemplateWindows.h"
#include "editor/LayoutFileOpening.h"
#include "editor/TDesignWindow.h"
#include "editor/TLayoutSizeWindow.h"
#include "editor/TemplateThumbnailPasses.h"
#include "layout/TLayoutView.h"

#include "foundation/AppFolders.h"
#include "foundation/Fields.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"

#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"

namespace {

// The reference to an array of five takes only four characters and their terminator, so short
// codes are padded: "ok  " compiles, "ok" does not.
IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

constexpr short kMessagesList = 4600;
constexpr short kLayoutFileMissing = 3;
constexpr short kTemplatePrompt = 5;
constexpr short kNodePrompt = 6;
constexpr char kLoadingTitle[] = "Loading Layout File\xE2\x80\xA6"; // UTF-8

short DesignWindowFor(unsigned long kind)
{
    return kind == kTemplateLayoutType || kind == kChromaKeyLayoutType ? TDesignWindow::kTemplateViewID
                                                                      : TDesignWindow::kNodeViewID;
}

// Poses a dialog and frees it before its answer is acted on.
IDType AskEntryDialog(short viewID)
{
    TWindow* dialog = NewTemplateWindow(viewID, nullptr);
    if (!dialog)
        return kNoIdentifier;
    const IDType answer = dialog->PoseModally();
    // A dialog closed while posed has freed itself (answer 0).
    if (answer != kNoIdentifier)
        dialog->Close();
    return answer;
}

// Callers can use the result and its layout view without testing them: a window of another class,
// or one without a layout view, is closed and the failure thrown.
TDesignWindow* NewDesignWindow(unsigned long kind)
{
    TWindow* window = NewTemplateWindow(DesignWindowFor(kind), nullptr);
    auto* design = dynamic_cast<TDesignWindow*>(window);
    if (!design || !design->GetLayoutView()) {
        if (window)
            window->TWindow::Close();
        Throw_AC(resNotFound, "the design window has no layout view 'layo'");
    }
    return design;
}

void SetFieldValue(TWindow* window, IDType id, double value)
{
    if (auto* field = dynamic_cast<TFloatText*>(window->FindSubView(id)))
        field->SetValue(value, true);
}

// Closes a design window whose layout could not be read: nothing to save.
void DiscardDesignWindow(TDesignWindow* design)
{
    // The changed mark is cleared first, since Close would otherwise ask about saving a layout
    // that was only half read.
    if (TLayoutView* view = design->GetLayoutView())
        view->SetChanged(false);
    try {
        design->Close();
    } catch (const CMacException_AC&) {
        // Closing asks nothing for an unchanged layout; should it fail all
        // the same, the window goes without the question.
        design->TWindow::Close();
    }
}

} // namespace

// ---- Entry dialogs ------------------------------------------------------------------------

TEditorEntryDialog::TEditorEntryDialog()
    : TWindow(WindowKind::modal)
{
}

void TEditorEntryDialog::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // A hit button ends the modal state with its own identifier, which AskEntryDialog gets from
    // PoseModally; the hit is not passed on to TWindow.
    if (eventNumber == mButtonHit)
        if (auto* button = dynamic_cast<TButton*>(source)) {
            Dismiss(button->GetIdentifier());
            return;
        }
    TWindow::DoEvent(eventNumber, source, event);
}

void GoToNodeWindow()
{
    const IDType answer = AskEntryDialog(kNodeEntryDialogID);
    // A closed dialog has to be tested for here: the last branch takes any answer other than
    // 'crnw' as a wish to open a node, so 0 would lead to the file dialog.
    if (answer == Id("canc") || answer == kNoIdentifier)
        return;
    if (answer == Id("crnw"))
        CreateNewLayout(kNodeLayoutType);
    else
        EditExistingLayout(kNodeLayoutType);
}

void GoToTemplateWindow()
{
    const IDType answer = AskEntryDialog(kTemplateEntryDialogID);
    if (answer == Id("crnw"))
        CreateNewLayout(kTemplateLayoutType);
    else if (answer == Id("opex"))
        EditExistingLayout(kTemplateLayoutType);
    else if (answer == Id("crtm"))
        CreateNewLayout(kChromaKeyLayoutType);
    else if (answer == Id("optm"))
        EditExistingLayout(kChromaKeyLayoutType);
    else if (answer == Id("crtn"))
        createThumbNailsForAllTemplateFiles();
    // 'canc' does nothing.
}

void GoToChromaKeyTemplateWindow()
{
    const IDType answer = AskEntryDialog(kChromaKeyTemplateEntryDialogID);
    if (answer == Id("crnw")) {
        CreateNewLayout(kChromaKeyLayoutType);
    } else if (answer == Id("opex")) {
        EditExistingLayout(kChromaKeyLayoutType);
    } else if (answer == Id("crtn")) {
        createThumbNailsForAllCKTemplateFiles();
    } else if (answer == Id("ckut")) {
        // The utilities are posed for themselves; what ends them says nothing.
        AskEntryDialog(kCKTemplateUtilitiesViewID);
    }
    // 'canc' and any other answer do nothing.
}

// ---- New layout ----------------------------------------------------------------------------

void CreateNewLayout(unsigned long kind)
{
    TWindow* window = NewTemplateWindow(TLayoutSizeWindow::kViewID, nullptr);
    auto* sizeWindow = dynamic_cast<TLayoutSizeWindow*>(window);
    if (!sizeWindow) {
        if (window)
            window->Close();
        Throw_AC(resNotFound, "the page size dialog is no TLayoutSizeWindow");
    }
    const bool node = kind == kNodeLayoutType;
    SetFieldValue(sizeWindow, Id("hsiz"), node ? 5.0 : 10.0);
    SetFieldValue(sizeWindow, Id("vsiz"), node ? 7.0 : 8.0);

    const IDType answer = sizeWindow->PoseModally();
    if (answer == kNoIdentifier)
        return; // closed while posed: freed already
    CLongPoint_AC size;
    short resolution = 72;
    const bool confirmed = answer == Id("ok  ");
    // The size is read while the dialog still exists; Close comes next and takes the fields with
    // it.
    if (confirmed)
        sizeWindow->GetLayoutSize(size, resolution);
    sizeWindow->Close();
    if (!confirmed)
        return;

    TDesignWindow* design = NewDesignWindow(kind);
    TLayoutView* view = design->GetLayoutView();
    view->SetViewSize(size);
    // An empty FSSpec goes with true, as the layout has no file yet; gotoTemplateEditor passes
    // false with a real one. Size and info are set before Open, so the window appears at the size
    // asked for.
    view->SetLayoutInfo(true, FSSpec {}, kind, resolution);
    view->AdjustFrame();
    design->Open();
}

// ---- Existing layout ---------------------------------------------------------------------------

void gotoTemplateEditor(unsigned long kind, FSSpec file, TWindow* returnWindow)
{
    // Templates take the volume of the node folder as well, whatever volume the FSSpec named. The
    // parameter is a copy, so the caller's record stays as it was.
    file.vRefNum = gNodeFSSpec.vRefNum;
    bool exists = false;
    switch (kind) {
    case kTemplateLayoutType:
        exists = IsExistingTemplateFile(&file);
        break;
    case kNodeLayoutType:
        exists = IsExistingNodeFile(&file);
        break;
    case kChromaKeyLayoutType:
        exists = IsExistingTemplateFile2(&file);
        break;
    default:
        break;
    }
    // An unknown kind leaves exists false and ends here too. The test comes before the window is
    // made, so there is nothing to undo.
    if (!exists) {
        DisplayNormalMessage(kMessagesList, kLayoutFileMissing);
        Throw_AC(0);
    }

    TDesignWindow* design = NewDesignWindow(kind);
    design->SetWindowToShowOnReturn(returnWindow);
    TLayoutView* view = design->GetLayoutView();
    TMyProgressIndicator* progress = gProgressIndicator;
    bool progressRunning = false;
    try {
        // Declared inside the try, so on a failure it is destroyed before the handler below
        // starts, and the window is discarded once the reader is gone.
        LayoutFileForReading reading(kind);
        reading.Open(file);
        if (progress) {
            progress->Start(1, kLoadingProgressWindowID, CStr255_AC::FromUtf8(kLoadingTitle), 0);
            progress->SetText1(CStr255_AC(file.name));
            progressRunning = true;
        }
        design->Open();
        view->SetLayoutInfo(false, file, kind, view->GetResolution());
        view->ReadObjects(reading.GetStream());
        // Adding the objects read marks the layout changed; as read it is not.
        view->SetChanged(false);
        // Both calls follow ReadObjects, so they work on the layout as read and not on the empty
        // view.
        view->RealSizeChanged();
        view->AdjustFrame();
        if (progress)
            progress->Stop();
        // Cleared once the indicator has stopped: should ShowLayoutInfo or Close fail below, the
        // handler does not stop it a second time.
        progressRunning = false;
        view->ShowLayoutInfo();
        reading.Close();
    } catch (...) {
        // The window was open, the progress running and the file open: all
        // three are undone before the reader's error goes on to be shown.
        if (progressRunning)
            progress->Stop();
        DiscardDesignWindow(design);
        throw;
    }

    // Posted after the try, so they are queued only for a layout that was read whole; fitting goes
    // ahead of the redraw.
    view->PostViewCommand(cFitPageIntoWindow, 0);
    view->PostViewCommand(cRedrawLayoutWindow, 0);
}

void EditExistingLayout(unsigned long kind)
{
    if (kind == kChromaKeyLayoutType) {
        FSSpec chosen {};
        // Chroma-key templates skip the folder and Navigation Services steps below. The picker
        // fills chosen, which counts only with the answer 'ok  '.
        if (ChooseCKTemplateInPicker(chosen) == Id("ok  "))
            gotoTemplateEditor(kChromaKeyLayoutType, chosen, nullptr);
        return;
    }
    if (kind != kTemplateLayoutType && kind != kNodeLayoutType)
        return;
    if (!NavigationServicesAvailable())
        return;
    const bool node = kind == kNodeLayoutType;
    FSSpec file {};
    file.vRefNum = gNodeFSSpec.vRefNum;
    file.parID = node ? gNodeFSSpec.parID : gTemplateFSSpec.parID;
    if (MyOpenFile(&file, kind, node ? kNodePrompt : kTemplatePrompt, CStr255_AC()) == noErr)
        gotoTemplateEditor(kind, file, nullptr);
}

void RegisterEditorEntryClasses()
{
    RegisterViewClass<TEditorEntryDialog>("TEditorEntryDialog");
}
