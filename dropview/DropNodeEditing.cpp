// Editing a keyed node: binding the chroma-key tool window of mode 5 or the
// all-tools window of mode 6 to the node, the zoomed editing window on the
// full-size image, and the whole keyed page rendered for previewing.

#include "dropview/TDropPreviewImage.h"
#include "base/CLocaleText.h"

#include "dropview/ChromaKeyToolWindows.h"
#include "dropview/TDragAndDropToolWindow.h"
#include "dropview/TDropView.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/ChromaKeyView.h"
#include "chromakey/ChromaKeyWindows.h"
#include "chromakey/ShellKeyMgr.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Fields.h"
#include "foundation/FileIdentity.h"
#include "foundation/FreeScreenArea.h"
#include "foundation/TemplateOrientation.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "preview/CIFilterColorAdjustViews.h"
#include "preview/TPreviewImageWindow.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CLongintList_AC.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The views below are looked up by these four-character identifiers, and each lookup tolerates a
// missing view. The two tool windows can therefore carry different sets of views, and a step whose
// view is absent is skipped.
constexpr IDType kChromaKeyToolWindowID = MakeOSType("ckto");
constexpr short kChromaKeyToolWindowResource = 2135;
constexpr IDType kColorFilterViewID = MakeOSType("civw");
constexpr IDType kFileNameTextID = MakeOSType("file");
constexpr IDType kAngleViewID = MakeOSType("anvw");
constexpr IDType kZoomBoxSliderID = MakeOSType("zmbx");
constexpr IDType kZoomStepsSliderID = MakeOSType("fstz");
constexpr IDType kShrinkFieldID = MakeOSType("shri");
constexpr IDType kInwardBoxID = MakeOSType("inwa");
constexpr IDType kDefocusFieldID = MakeOSType("defo");
constexpr IDType kModePopupID = MakeOSType("pmod");

// Enabled and undimmed, or disabled and dimmed.
void EnableAndUndim(TView* view, bool on)
{
    // StartEdit passes FindSubView results straight in, so a null view has to be accepted here.
    if (!view)
        return;
    view->ViewEnable(on, true);
    // Dimming exists only for controls; a plain view is just enabled or disabled.
    if (auto* control = dynamic_cast<TControl*>(view))
        control->DimState(!on, true);
}

// The shrink in its number field ("0.00", 0 to 1), or as the same text
// where the window shows it read-only.
void ShowShrink(TWindow* window, float shrink)
{
    TView* view = window->FindSubView(kShrinkFieldID);
    if (auto* field = dynamic_cast<TFloatText*>(view)) {
        field->SetFormat(CStr255_AC("0.00"), false);
        field->SetMin(0.0, false);
        field->SetMax(1.0, false);
        field->SetValue(double(shrink), true);
    } else if (auto* text = dynamic_cast<TStaticText*>(view)) {
        char digits[16];
        // The read-only text has no limits of its own, so the value is clamped here to the range
        // the number field gets above: a shrink of 1.3 shows as "1.00" and -0.2 as "0.00".
        SnprintfC(digits, sizeof digits, "%.2f", double(std::clamp(shrink, 0.0f, 1.0f)));
        text->SetText(CStr255_AC(digits), true);
    }
}

void ShowDefocus(TWindow* window, short defocus)
{
    // The first of the three casts that succeeds takes the value. If the window has no such view,
    // all three casts of the null pointer fail and nothing happens.
    TView* view = window->FindSubView(kDefocusFieldID);
    if (auto* number = dynamic_cast<TNumberText*>(view))
        number->SetValue(defocus, true);
    else if (auto* range = dynamic_cast<TRangeControl*>(view))
        range->SetValue(defocus, true);
    else if (auto* text = dynamic_cast<TStaticText*>(view)) {
        // The longest text a short can give is "-32768", seven bytes with its terminator, so 16
        // bytes are enough.
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", int(defocus));
        text->SetText(CStr255_AC(digits), true);
    }
}

} // namespace

// ---- Binding a tool window ---------------------------------------------------------------------------------

void TDropPreviewImage::StartEdit()
{
    // Modes 5 and 6 share this path and differ only in the window they bind; other modes go to the
    // base class. The window is found or made, tied to this node, filled from the node's fields
    // and then shown. fEditing is set only after that, so the returns for a modal preview, a
    // missing offscreen or an unusable window leave it as it was.
    if (InModalPreview())
        return;
    const short mode = PreviewMode();
    if (mode != 5 && mode != 6) {
        TPreviewImage::StartEdit();
        return;
    }
    if (!fPreviewOffscreen) {
        DisplayNormalMessage("Please select an image to edit first");
        return;
    }

    const IDType id = mode == 5 ? kChromaKeyToolWindowID : kAllToolsWindowID;
    // A window that already exists is reused, so starting to edit another node binds the same
    // window anew instead of opening a second one.
    TWindow* window = FindWindowWithIdentifier(id);
    if (!window) {
        try {
            window = NewTemplateWindow(mode == 5 ? kChromaKeyToolWindowResource : kAllToolsWindowResource, nullptr);
        } catch (const std::exception& error) {
            NSLog("The chroma-key tool window could not be made: %s", error.what());
            return;
        }
    }
    // The cast also catches a null window, since casting null gives null. Past this check both
    // window and tools can be used without further tests.
    auto* tools = dynamic_cast<TNewCKToolWindow*>(window);
    if (!tools) {
        NSLog("Window '%s' is no chroma-key tool window", mode == 5 ? "ckto" : "natw");
        return;
    }

    // A node's settings go to the other images through its own command.
    EnableApplyToImagesButtons(window, false);
    tools->SetOwnerView(this);
    if (auto* filters = dynamic_cast<TCIFilterColorAdjustView*>(window->FindSubView(kColorFilterViewID)))
        filters->SetOwnerView(this);
    // SetDropView is the all-tools window's own in mode 6.
    tools->SetDropView(GetSuperView(), fComposite);

    if (auto* name = dynamic_cast<TStaticText*>(window->FindSubView(kFileNameTextID)); name && fImage)
        name->SetText(fImage->GetFileName(), true);
    if (TView* angle = window->FindSubView(kAngleViewID)) {
        // The angle view and the zoom box slider are switched together by fAnyAngleOn. The slider
        // is touched only in a window that has the angle view.
        const bool on = fAnyAngleOn != 0;
        EnableAndUndim(angle, on);
        EnableAndUndim(window->FindSubView(kZoomBoxSliderID), on);
    }
    if (auto* steps = dynamic_cast<TRangeControl*>(window->FindSubView(kZoomStepsSliderID)))
        steps->SetValue(fZoomSteps, true);
    // The shrink field stands for its whole group: without it, the inward box and the defocus are
    // not filled in either.
    if (window->FindSubView(kShrinkFieldID)) {
        ShowShrink(window, fShrink);
        if (auto* inward = dynamic_cast<TCheckBox*>(window->FindSubView(kInwardBoxID)))
            inward->SetState(fInward != 0, true);
        ShowDefocus(window, fDefocus);
    }

    tools->PrepareForChromaKey();
    // This must be read before Open, because afterwards the window counts as shown in either case.
    // The other floating windows are thus moved only when this one newly appears, not when a
    // visible one is bound to another node.
    const bool shown = window->IsShown();
    window->Select();
    window->Open();
    // Opened, the other floating windows make room for it where they can.
    if (!shown)
        MoveFloatingWindowsOffTheWork({});

    fEditing = true;
    // Only mode 5 hides this view of the preview window; in mode 6 it is left alone.
    if (mode == 5)
        if (TWindow* preview = FindWindowWithIdentifier(kPreviewWindowIdentifier))
            if (TView* modes = preview->FindSubView(kModePopupID))
                modes->Show(false, true);
}

// ---- Zoomed editing ------------------------------------------------------------------------------------

namespace {

constexpr IDType kColorTuningWindowID = MakeOSType("cotu");
constexpr IDType kKeyToolViewID = MakeOSType("tool");
constexpr short kProgressWindowID = 9003;

// The window is hidden rather than closed because OpenZoomedEditing may still read the operation
// mode from it, as it does after GoToZoomChromaKeyMode.
void HideWindow(IDType id)
{
    if (TWindow* window = FindWindowWithIdentifier(id))
        window->Show(false, true);
}

// The operation mode of the keying view 'tool' of window `id`; 0 without one.
short OperationModeOfTools(IDType id)
{
    // Each step of the chain may fail: no window, no keying view, or no key manager. All of these
    // give 0, so a caller cannot tell them from a manager that reports mode 0.
    TWindow* window = FindWindowWithIdentifier(id);
    auto* tools = window ? dynamic_cast<TChromaKeyView*>(window->FindSubView(kKeyToolViewID)) : nullptr;
    TShellKeyMgr2* manager = tools ? tools->GetKeyManager() : nullptr;
    return manager ? manager->GetOperationMode() : 0;
}

// Both ways into zoomed editing refuse to start while this is true, since OpenZoomedEditing starts
// and stops the same shared indicator.
bool ProgressShowing() { return gProgressIndicator && gProgressIndicator->IsVisible(); }

constexpr char kNoKeyingBackgroundMessage[]
    = "The page has no background behind the keyed picture: place a graphic beneath it to key it in the zoomed window.";

} // namespace

bool TDropPreviewImage::PrepareZoomedBackground()
{
    // The zoomed window keys the picture over what lies beneath the node;
    // without anything there it has nothing to show the key against, and
    // the tools stay as they are.
    NewPrepareOverlayOffscreen2();
    // The result of the preparation is read from the member fOverlayOffscreen, which
    // OpenZoomedEditing later hands to TestChromaKey2. Both callers therefore run this method
    // before they hide any window.
    if (fOverlayOffscreen)
        return true;
    DisplayNormalMessage(kNoKeyingBackgroundMessage);
    return false;
}

// Each check returns before anything is changed, so a refused call leaves selection and windows
// untouched. The operation mode comes from the drag-and-drop tool window, although that window has
// just been hidden.
void TDropPreviewImage::GoToZoomChromaKeyMode()
{
    if (ProgressShowing())
        return;
    TDropView* page = Page();
    if (!page || page->GetCurrentTool() != kKeyingTool)
        return;
    if (!PrepareZoomedBackground())
        return;
    SetSelected(false);
    HideWindow(kDragAndDropToolWindowID);
    OpenZoomedEditing(kDragAndDropToolWindowID);
}

// Unlike GoToZoomChromaKeyMode, this keeps the node selected, hides the all-tools window as well,
// and takes the operation mode from the chroma-key tool window.
void TDropPreviewImage::GoToZoomChromaKeyMode2()
{
    if (ProgressShowing())
        return;
    TDropView* page = Page();
    if (!page || page->GetCurrentTool() != kKeyingTool)
        return;
    if (!PrepareZoomedBackground())
        return;
    HideWindow(kDragAndDropToolWindowID);
    HideWindow(kAllToolsWindowID);
    OpenZoomedEditing(kChromaKeyToolWindowID);
}

// Expects PrepareZoomedBackground to have succeeded, because fOverlayOffscreen is passed on
// without another test. toolWindow names the window whose operation mode the zoomed window starts
// with.
void TDropPreviewImage::OpenZoomedEditing(IDType toolWindow)
{
    if (TWindow* tuning = FindWindowWithIdentifier(kColorTuningWindowID))
        tuning->Close();
    TVORLFileHandler* handler = getCurrentInputHandler();
    // GetCurrentFile and GetFullSizeImage take no image argument, so the handler's current file
    // has to be this node's picture before either is called. Without a node image or a file list,
    // the handler's current file stays as it is.
    if (handler && fImage)
        if (TImageFileList* list = handler->GetFileList())
            handler->SetCurrentFile(short(list->IndexOfImage(fImage)));
    if (gProgressIndicator) {
        gProgressIndicator->Start(-1, kProgressWindowID, CStr255_AC("Loading Image"), 0);
        FSSpec current {};
        // The file name is shown only if the handler reports noErr; otherwise current.name is not
        // used and the progress window keeps just its title.
        if (handler && handler->GetCurrentFile(&current) == noErr)
            gProgressIndicator->SetText1(CStr255_AC(current.name));
    }
    GWorldPtr full = handler ? handler->GetFullSizeImage() : nullptr;
    // Stopped before the result is tested, so the progress window ends when no image was loaded
    // too, and before TestChromaKey2 runs.
    if (gProgressIndicator)
        gProgressIndicator->Stop();
    const short operationMode = OperationModeOfTools(toolWindow);
    if (full)
        TestChromaKey2(full, fOverlayOffscreen, fKeyMgr, this, operationMode);
}

// ---- The keyed page for previewing -------------------------------------------------------------------

namespace {

constexpr short kPreviewTemplateViews = 1308;
constexpr IDType kDropPageViewID = MakeOSType("view");
constexpr short kPrintToFilePrinter = 17;
constexpr const char* kPreviewProgressText = "Please Wait - Preparing CK Template For Preview";

// Closes the progress window whichever way the preview ends.
struct ProgressScope {
    ProgressScope()
    {
        if (gProgressIndicator)
            gProgressIndicator->Start(-1, kProgressWindowID, CStr255_AC(kPreviewProgressText), 0);
    }
    ~ProgressScope()
    {
        if (gProgressIndicator)
            gProgressIndicator->Stop();
    }
    // A copy would run the destructor a second time and stop the indicator while the original
    // scope is still working.
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

void ProgressLine(const CStr255_AC& text, bool advance)
{
    if (!gProgressIndicator)
        return;
    gProgressIndicator->SetText1(text);
    if (advance)
        gProgressIndicator->Continue(0);
}

} // namespace

// Kind 1 renders the page now shown, and kind 3 renders the preview template from the preferences
// with the shown page's images. Kind 2 prints a preview and returns null even when it succeeds, so
// null does not by itself mean failure. An unknown kind, or a preview window not in mode 5 or 6,
// also gives null.
GWorldPtr TDropPreviewImage::CreateCKOffscreen(short kind)
{
    ProgressScope progress;
    auto* preview = dynamic_cast<PreviewWindowForPrinting*>(FindWindowWithIdentifier(kPreviewWindowIdentifier));
    if (!preview)
        return nullptr;
    const short mode = preview->GetMode();
    if (mode != 5 && mode != 6)
        return nullptr;
    TView* main = preview->GetPreviewMainView(mode);
    auto* shown = main ? dynamic_cast<TDropView*>(main->FindSubView(kDropPageViewID)) : nullptr;
    if (!shown)
        return nullptr;
    const tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
    // A resolution of 0 in the preferences selects 72 dpi; another value, such as 150, is used as
    // it stands.
    const short dpi = prefs->dpiForCKPreview != 0 ? prefs->dpiForCKPreview : short(72);
    const CStr255_AC previewName(static_cast<const unsigned char*>(prefs->templateFileForPreview));

    switch (kind) {
    case 1:
        ProgressLine(CStr255_AC(preview->GetTemplateSpec().name), false);
        return shown->Draw4CKPrinting(dpi);
    case 3: {
        ProgressLine(previewName, true);
        FSSpec file { gTemplateFSSpec2.vRefNum, gTemplateFSSpec2.parID, {} };
        // A Str31 is a length byte followed by up to 31 characters, so the whole 32-byte field is
        // copied, length included.
        std::memcpy(file.name, CStr31_AC(previewName).Data(), sizeof(Str31));
        // Without the preview template on disk, the shown page is rendered instead, as for kind 1.
        if (!IsExistingTemplateFile2(&file))
            return shown->Draw4CKPrinting(dpi);
        TView* built = nullptr;
        try {
            built = DoCreateViews(nullptr, this, kPreviewTemplateViews);
        } catch (const std::exception& error) {
            NSLog("The preview template's page could not be made: %s", error.what());
            return nullptr;
        }
        auto* page = built ? dynamic_cast<TDropView*>(built->FindSubView(kDropPageViewID)) : nullptr;
        GWorldPtr result = nullptr;
        if (page) {
            page->DrawViews(CRect_AC(0, 0, 100, 100), file, true);
            // The list belongs to this block and is freed at its end, after Draw4CKPrinting, so it
            // stays valid while the page is drawn.
            const std::unique_ptr<CLongintList_AC> images(shown->GetCurrentImagesUsed());
            page->SetCurrentImagesUsed(images.get());
            if (gProgressIndicator)
                gProgressIndicator->Start(-1, kProgressWindowID, CStr255_AC(kPreviewProgressText), 0);
            ProgressLine(previewName, true);
            result = page->Draw4CKPrinting(dpi);
        }
        // The temporary views go once the drawing is done, and built may be null here, which
        // delete allows. The result is returned after its page is gone, so it must not depend on
        // that page.
        delete built;
        return result;
    }
    case 2:
        PrintKeyedPreview(shown, previewName, dpi);
        return nullptr;
    default:
        return nullptr;
    }
}

void TDropPreviewImage::PrintKeyedPreview(TDropView* shown, const CStr255_AC& templateName, short dpi)
{
    tNewCanvasSizesVersion14 canvas;
    canvas.useCanvas = 1;
    // " Chromakey Preview" padded with blanks to the whole name field.
    std::string name = " Chromakey Preview";
    // The name is a Pascal string: its length goes in byte 0 and its text starts at byte 1, which
    // is why one byte less than the field is filled. In a 32-byte field, for example, the 18
    // characters would be followed by 13 blanks and the length would be 31.
    name.resize(sizeof(canvas.name) - 1, ' ');
    canvas.name[0] = UInt8(name.size());
    std::memcpy(canvas.name + 1, name.data(), name.size());
    canvas.canvasType = 1;
    canvas.isMirror = 0;
    canvas.isColorPrint = 1;
    canvas.templateInfo.templateName[0] = 0;
    canvas.templateInfo.templateMode1 = 1;
    canvas.templateInfo.dpi = dpi;
    // The folder comes from gTemplateFSSpec here, while kind 3 in CreateCKOffscreen uses
    // gTemplateFSSpec2.
    canvas.templateInfo.templateFile = FSSpec { gTemplateFSSpec.vRefNum, gTemplateFSSpec.parID, {} };
    std::memcpy(canvas.templateInfo.templateFile.name, CStr31_AC(templateName).Data(), sizeof(Str31));

    // The request is given a pointer to canvas. As canvas is declared first, it outlives the
    // request, so the pointer holds through Print.
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Canvas, false, true);
    request.SetSaveToFile(false);
    request.SetPrintPreview(true);
    request.SetDragAndDropView(shown);
    request.SetCanvasToPrint(&canvas, kPrintToFilePrinter);

    const short first = shown->GetFirstImageFile();
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    // Image numbers count from 1: with five images, 1 to 5 are accepted, while 0 or 6 gives no
    // image and the template stays as named.
    TImageFileObject* image = first >= 1 && list && first <= list->GetSize() ? list->GetImage(first) : nullptr;
    if (image) {
        const std::string changed = TemplateNameForOrientation(std::string(templateName.Bytes()), image->GetOrientation());
        // An empty name means there is no other template to try. A name over 31 characters would
        // not fit a Str31 and, cut short, could match a different file, so it is passed over.
        if (!changed.empty() && changed.size() <= 31) {
            FSSpec candidate {};
            const CStr255_AC changedName = CStr255_AC::FromBytes(changed);
            std::memcpy(candidate.name, CStr31_AC(changedName).Data(), sizeof(Str31));
            if (IsExistingTemplateFile(&candidate)) {
                canvas.templateInfo.templateFile = candidate;
                // The canvas is handed over again after its template file has changed, so the
                // request has the new file even if it took a copy the first time.
                request.SetCanvasToPrint(&canvas, kPrintToFilePrinter);
            }
        }
    }
    // Printing comes last, when the canvas, the view and the preview settings are all in place.
    request.Print();
}
