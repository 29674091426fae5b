/*
 * Edits one canvas record through a modal dialog: one callback fills the controls from the record,
 * the other writes them back on OK. While the dialog is open, each event first refreshes the link
 * text and the controls that depend on the print mode, then goes on to the framework. The link is
 * not read from a control: it travels through the window's own file spec, loaded by the first
 * callback and copied back by the second. Saving the preferences waits until the dialog has
 * returned.
 */
#include "printers/canvases/CanvasEditWindow.h"

#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/TCanvasPrefs.h"

#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/PanelControls.h"
#include "prefs/PreferenceStore.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"

namespace {

constexpr IDType kResolution = MakeOSType("dpi ");
constexpr IDType kPrintMode = MakeOSType("prnt");
constexpr IDType kPages = MakeOSType("page");
constexpr IDType kRepeat = MakeOSType("rpea");
constexpr IDType kMirror = MakeOSType("mirr");
constexpr IDType kGrey = MakeOSType("colr");
constexpr IDType kMarkedGroup = MakeOSType("view");
constexpr IDType kMinimumMarked = MakeOSType("minm");
constexpr IDType kMinimumLabel = MakeOSType("sta1");
constexpr IDType kMinimumLabelAfter = MakeOSType("sta2");
constexpr IDType kSepia = MakeOSType("cpia");
constexpr IDType kOldTimePhoto = MakeOSType("otph");
constexpr IDType kLinkedFile = MakeOSType("file");
constexpr IDType kSavePreferences = MakeOSType("svpr");

// The stored mode and the popup's item number are the same value, so these constants serve for
// both, and the order of the popup's items must not change.
constexpr short kMarkedImagesMode = 2;
constexpr short kAllImagesMode = 3;

// Mode 2 shows the marked-images group and the repeat box, mode 3 only the repeat box, and other
// modes neither.
void ShowModeControls(TView* window, short mode)
{
    ShowPanelControl(window, kMarkedGroup, mode == kMarkedImagesMode);
    ShowPanelControl(window, kRepeat, mode == kMarkedImagesMode || mode == kAllImagesMode);
}

} // namespace

void TCanvasEditWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    fTemplateFile.vRefNum = 0;
    fTemplateFile.parID = 0;
}

void TCanvasEditWindow::ShowTemplateLink()
{
    // Only volume and folder are replaced; the file name stays, so the check asks whether a file
    // of that name is in the templates folder. The new place stays in the spec even when the file
    // is missing, and OK stores it with the canvas.
    fTemplateFile.vRefNum = gTemplateFSSpec.vRefNum;
    fTemplateFile.parID = gTemplateFSSpec.parID;
    if (IsExistingFile(&fTemplateFile))
        SetPanelText(this, kLinkedFile, CStr255_AC(fTemplateFile.name));
    else
        SetPanelText(this, kLinkedFile, CStr255_AC(kUnlinkedTemplateText));
}

void TCanvasEditWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    ShowTemplateLink();
    const short mode = GetPanelPopupItem(this, kPrintMode, 1);
    // The controls for the minimum follow the mode at every event, whereas the group and the
    // repeat box change only when the event comes from the mode popup itself.
    for (IDType id : { kMinimumLabel, kMinimumLabelAfter, kMinimumMarked })
        ShowPanelControl(this, id, mode == kMarkedImagesMode);
    const auto* view = dynamic_cast<const TView*>(source);
    if (view && view->GetIdentifier() == kPrintMode)
        ShowModeControls(this, mode);
    if (eventNumber == mBecameTarget)
        if (TView* group = FindSubView(kMarkedGroup))
            group->ForceRedraw();
    TWindow::DoEvent(eventNumber, source, event);
}

void EditCanvas(tNewCanvasSizesVersion14* canvas)
{
    if (!canvas)
        return;
    // Lives outside the dialog because the window's controls are out of reach once it has
    // returned. It stays false unless the OK callback runs.
    bool savePreferences = false;
    PosePanelDialog(
        kCanvasEditWindowID,
        [canvas](TWindow* window) {
            const templateInfo& info = canvas->templateInfo;
            SetPanelValue(window, kResolution, info.dpi);
            SetPanelPopupItem(window, kPrintMode, info.templateMode1);
            // The record counts from 0 and the popup from 1: a stored 0 selects item 1, and the OK
            // callback subtracts 1 again.
            SetPanelPopupItem(window, kPages, static_cast<short>(info.doMultiplePages + 1));
            SetPanelCheckBox(window, kRepeat, info.repeatFiles != 0);
            SetPanelCheckBox(window, kMirror, canvas->isMirror != 0);
            // The box says grey while the record says colour, so the value is inverted here and
            // again on OK.
            SetPanelCheckBox(window, kGrey, canvas->isColorPrint == 0);
            // No popup event has arrived yet, so the controls must be matched to the stored mode
            // by hand.
            ShowModeControls(window, info.templateMode1);
            if (info.templateMode1 == kMarkedImagesMode)
                SetPanelValue(window, kMinimumMarked, info.minNumOfMarkedRequired);
            SetPanelCheckBox(window, kSepia, canvas->canvasType == kSepiaCanvasType);
            SetPanelCheckBox(window, kOldTimePhoto, canvas->canvasType == kOldTimePhotoCanvasType);
            if (auto* editor = dynamic_cast<TCanvasEditWindow*>(window)) {
                // The spec has to be loaded first, since ShowTemplateLink checks the name it finds
                // there.
                editor->TemplateFile() = info.templateFile;
                editor->ShowTemplateLink();
            }
        },
        [canvas, &savePreferences](TWindow* window) {
            templateInfo& info = canvas->templateInfo;
            info.dpi = static_cast<SInt16>(GetPanelValue(window, kResolution, info.dpi));
            const short mode = GetPanelPopupItem(window, kPrintMode, info.templateMode1);
            // The minimum is written only in marked-images mode, so going to another mode keeps
            // the earlier number in the record.
            if (mode == kMarkedImagesMode)
                info.minNumOfMarkedRequired =
                    static_cast<SInt16>(GetPanelValue(window, kMinimumMarked, info.minNumOfMarkedRequired));
            info.templateMode1 = mode;
            info.doMultiplePages = static_cast<SInt16>(GetPanelPopupItem(window, kPages, info.doMultiplePages + 1) - 1);
            if (auto* editor = dynamic_cast<TCanvasEditWindow*>(window))
                info.templateFile = editor->TemplateFile();
            info.repeatFiles = GetPanelCheckBox(window, kRepeat, info.repeatFiles != 0) ? 1 : 0;
            canvas->isMirror = GetPanelCheckBox(window, kMirror, canvas->isMirror != 0) ? 1 : 0;
            canvas->isColorPrint = GetPanelCheckBox(window, kGrey, canvas->isColorPrint == 0) ? 0 : 1;
            canvas->canvasType = CanvasTypeWithTones(canvas->canvasType, GetPanelCheckBox(window, kSepia, false),
                                                     GetPanelCheckBox(window, kOldTimePhoto, false));
            savePreferences = GetPanelCheckBox(window, kSavePreferences, false);
        });
    if (savePreferences) {
        // The printer type is marked as changed before the save, because the preference store asks
        // for that mark through the hooks set in RegisterCanvasPreferenceGroups.
        setCanvasChanged(getMyPrinterType(), true);
        SavePreferencesOrTell();
    }
}

void RegisterCanvasEditWindowClass()
{
    RegisterViewClass<TCanvasEditWindow>("TCanvasEditWindow");
}
