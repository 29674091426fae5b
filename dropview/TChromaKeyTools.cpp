/*
 * Carries out the buttons of the chroma-key tools view for the image of the bound preview node.
 * DoEvent picks a handler by the control's identifier and calls it only when both a node and a key
 * manager are bound, which the editing handlers rely on. Those handlers pose a modal window, and
 * after OK they pass the result to the node or the key manager, mark the key as reshaped and call
 * Refresh, which redraws and saves. The two mask editors also hide the floating windows, so each
 * way out after that has to go through AfterModalEditor.
 */
#include "dropview/TChromaKeyTools.h"
#include "base/CLocaleText.h"

#include "dropview/TDragAndDropToolWindow.h"
#include "dropview/TDropPreviewImage.h"

#include "chromakey/ChromaKeySettings.h"
#include "chromakey/ChromaKeyWindows.h"
#include "chromakey/ExclusionMaskEditor.h"
#include "chromakey/JunkMasks.h"
#include "chromakey/KeyReshaping.h"
#include "chromakey/MaskEditors.h"
#include "chromakey/ShellKeyMgr.h"
#include "foundation/CloseWindowCommand.h"
#include "foundation/Fields.h"
#include "foundation/HiddenFloatingWindows.h"
#include "sittings/TImageFileObject.h"

#include "base/MacErrors.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Identifiers are four characters long, so the trailing spaces count, here as in 'old '.
constexpr IDType kOkID = MakeOSType("ok  ");
constexpr IDType kMaskViewID = MakeOSType("jmvw");
constexpr IDType kPictureViewID = MakeOSType("view");
constexpr CommandNumber kLoadDefaultCommandNumber = 4446;
constexpr short kMaxDefocusRadius = 50;

// The windows a modal editor hid come back, and the all-tools window and
// the preview window's button bar go in front.
void AfterModalEditor(std::unique_ptr<THiddenFloatingWindows>& hidden)
{
    // The hidden windows return first, so that the two selected below end up in front of them.
    // Emptying the pointer keeps them from being shown a second time.
    if (hidden)
        hidden->ShowAgain();
    hidden.reset();
    for (IDType id : { MakeOSType("natw"), MakeOSType("pabu") })
        if (TWindow* window = FindWindowWithIdentifier(id); window && window->IsShown())
            window->Select();
}

// The node's image file, when it shows one.
bool NodeImageFile(const TDropPreviewImage* node, FSSpec& out)
{
    // A missing node, a node without an image and an image without a file all answer false and
    // leave `out` untouched.
    TImageFileObject* image = node ? node->GetImage() : nullptr;
    if (!image || !image->GetFile())
        return false;
    image->GetFile()->GetFileSpec(out);
    return true;
}

void SetControlNumber(TView* root, IDType id, double value, bool fraction)
{
    // The kind of control found decides how the value is shown; an identifier that is not in the
    // view is ignored. `fraction` matters to static text only: 0.75 prints as "0.75" with it and
    // as "0" without. A float field takes the value whole, while number and range controls cut it
    // to an integer.
    TView* view = root ? root->FindSubView(id) : nullptr;
    if (auto* text = dynamic_cast<TStaticText*>(view)) {
        char digits[32];
        if (fraction)
            SnprintfC(digits, sizeof digits, "%.2f", value);
        else
            std::snprintf(digits, sizeof digits, "%ld", long(value));
        text->SetText(CStr255_AC(digits), true);
    } else if (auto* floating = dynamic_cast<TFloatText*>(view))
        floating->SetValue(value, true);
    else if (auto* number = dynamic_cast<TNumberText*>(view))
        number->SetValue(long(value), true);
    else if (auto* check = dynamic_cast<TCheckBox*>(view))
        check->SetState(value != 0, true);
    else if (auto* range = dynamic_cast<TRangeControl*>(view))
        range->SetValue(long(value), true);
}

} // namespace

TChromaKeyTools::~TChromaKeyTools()
{
    ReleaseWorkingEnvironment();
}

void TChromaKeyTools::SetWorkingEnvironMent(TShellKeyMgr2* manager, GWorldPtr viewOffscreen,
                                            GWorldPtr graphicsOffscreen, GWorldPtr compositeOffscreen, TView* node)
{
    BindWorkingEnvironment(manager, viewOffscreen, graphicsOffscreen, compositeOffscreen, node);
}

void TChromaKeyTools::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    InitializeBalloonBehavior();
    InitializeModes();
}

// A bound view of another class gives null here, and the tools then behave as if no node were
// bound.
TDropPreviewImage* TChromaKeyTools::GetNode() const { return dynamic_cast<TDropPreviewImage*>(GetNodeView()); }

void TChromaKeyTools::Refresh(bool)
{
    TShellKeyMgr2* manager = GetKeyManager();
    TDropPreviewImage* node = GetNode();
    if (!manager || !node)
        return;
    // The manager renders first, then the node and the area it covers in its parent are redrawn
    // from the result.
    manager->DisplayImage();
    node->ForceRedraw();
    node->Update();
    if (TView* super = node->GetSuperView()) {
        super->InvalidRect(node->GetFrame());
        super->Update();
    }
    // Each refresh also stores the node's properties, so a change must have reached the node
    // before Refresh is called.
    node->SaveCKPropertiesToFile();
}

void TChromaKeyTools::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* control = dynamic_cast<TView*>(source);
    const IDType id = control ? control->GetIdentifier() : 0;
    // With a node and a manager bound, the six buttons are handled here and do not reach the base
    // class. Unbound, the same six are swallowed below. A new button that needs the node belongs
    // in both lists. A source that is not a view counts as identifier 0 and goes to the base.
    if (GetNode() && GetKeyManager()) {
        switch (id) {
        case MakeOSType("lddf"): LoadDefault(); return;
        case MakeOSType("dflt"): StoreMasksAsDefault(); return;
        case MakeOSType("rdrw"): EditMask(kJunkMaskEditorViewID); return;
        case MakeOSType("excl"): EditMask(kExclusionMaskEditorViewID); return;
        case MakeOSType("old "): EditOldExclusion(); return;
        case MakeOSType("test"): EditDefocus(); return;
        default: break;
        }
    } else if (id == MakeOSType("lddf") || id == MakeOSType("dflt") || id == MakeOSType("rdrw")
               || id == MakeOSType("excl") || id == MakeOSType("old ") || id == MakeOSType("test")) {
        // Not bound to a node: nothing to work on.
        return;
    }
    TChromaKeyView::DoEvent(eventNumber, source, event);
}

void TChromaKeyTools::LoadDefault()
{
    if (gApplication)
        gApplication->PostCommand(new TLoadDefaultCommand(kLoadDefaultCommandNumber, GetKeyManager(), GetNode(), this));
}

void TChromaKeyTools::StoreMasksAsDefault()
{
    FSSpec file {};
    // Only the file is passed on, not the values standing in this view's controls; a node without
    // a file stores nothing.
    if (NodeImageFile(GetNode(), file))
        saveCurrentImageSettingsToFactoryDefault(file);
}

void TChromaKeyTools::CloseUnlessPageTools()
{
    TWindow* window = GetWindow();
    // The drag-and-drop tool window stays open, any other window holding these tools is closed.
    // The close is posted as a command because this view, whose method is still running, belongs
    // to that window.
    if (window && window->GetIdentifier() != kDragAndDropToolWindowID && gApplication)
        gApplication->PostCommand(new TCloseWindowCommand(window, kCloseChromaKeyWindowCommand));
}

void TChromaKeyTools::EditMask(short resourceID)
{
    TDropPreviewImage* node = GetNode();
    FSSpec file {};
    if (!NodeImageFile(node, file))
        return;
    // The editor works on the input handler's current image: the node's.
    node->SetFileSpecs();
    // From here on every exit must bring the floating windows back, the failed creation of the
    // editor included.
    std::unique_ptr<THiddenFloatingWindows> hidden = getAndHideAllFloatWindows();
    TWindow* editor = nullptr;
    try {
        editor = NewTemplateWindow(resourceID, nullptr);
    } catch (const CMacException_AC& error) {
        NSLog("The mask editor %d cannot be made (%d)", resourceID, int(error.GetError()));
        AfterModalEditor(hidden);
        return;
    }
    auto* maskView = dynamic_cast<TJunkMaskView*>(editor->FindSubView(kMaskViewID));
    if (maskView) {
        // The editor only borrows the node's preview picture. Without this, it would dispose an
        // offscreen that the node still uses.
        maskView->SetDoDisposeOffscreen(false);
        maskView->SetOffscreen(node->GetPreviewOffscreen());
        maskView->SetObjects();
    }
    const bool accepted = editor->PoseModally() == kOkID;
    // The edit is taken over before Close, since the mask view goes with its window. After a
    // cancel GetObjects is not called.
    if (accepted && maskView)
        maskView->GetObjects();
    editor->Close();
    AfterModalEditor(hidden);
    if (!accepted)
        return;
    node->Prepare4Drawing(false);
    // Asked after the edit, as the editor may have changed whether this file has an external mask.
    // Both flags are set before Refresh makes the manager display the image.
    GetKeyManager()->SetDoExternalMask(hasExternalMask(file) ? 1 : 0);
    GetKeyManager()->SetReshaped(1);
    Refresh(false);
    CloseUnlessPageTools();
}

void TChromaKeyTools::EditOldExclusion()
{
    TDropPreviewImage* node = GetNode();
    // Only the first record is filled from the node; the others go to the editor as zeros.
    tJunkMaskStructure records[kMaskShapeRecordCount] {};
    CPoint_AC points[kKeyMaskPointCount] {};
    std::unique_ptr<THiddenFloatingWindows> hidden = getAndHideAllFloatWindows();
    TWindow* editor = nullptr;
    try {
        editor = NewTemplateWindow(kExclusionMaskWindowViewID, nullptr);
    } catch (const CMacException_AC& error) {
        NSLog("The exclusion editor cannot be made (%d)", int(error.GetError()));
        AfterModalEditor(hidden);
        return;
    }
    auto* picture = dynamic_cast<TCompositeMaskPicture*>(editor->FindSubView(kPictureViewID));
    if (picture) {
        picture->SetDoDisposeOffscreen(false);
        picture->SetOffscreen(node->GetPreviewOffscreen());
        tJunkMaskStructure shape = node->GetExclusionMask(points);
        // The editor is given an oval or a rectangle; any other value, such as a shape of 0,
        // becomes 'rect'.
        if (shape.shape != MakeOSType("oval") && shape.shape != MakeOSType("rect"))
            shape.shape = MakeOSType("rect");
        records[0] = shape;
        picture->SetSelection3(records, points);
    }
    const bool accepted = editor->PoseModally() == kOkID;
    // Only an accepted edit reaches the shared points the next stored
    // default key takes.
    if (accepted && picture) {
        picture->GetSelectionData2(records);
        picture->GetMaskPoints(exclusionMaskPoints);
    }
    editor->Close();
    AfterModalEditor(hidden);
    // OK without a picture view stops here as well: the records would still be all zeros and would
    // replace the node's mask.
    if (!accepted || !picture)
        return;
    node->SetExclusionMask(records[0], exclusionMaskPoints);
    node->Prepare4Drawing(false);
    GetKeyManager()->SetReshaped(1);
    Refresh(false);
    CloseUnlessPageTools();
}

void TChromaKeyTools::EditDefocus()
{
    TDropPreviewImage* node = GetNode();
    short defocus = 0;
    short inward = 0;
    float shrinkValue = 0;
    // The node's present values are the starting point, and a control the dialog lacks leaves its
    // value as it was.
    node->GetDefocusValues(&defocus, &inward, &shrinkValue);
    TWindow* dialog = nullptr;
    try {
        dialog = NewTemplateWindow(kDefocusSettingsView, nullptr);
    } catch (const CMacException_AC& error) {
        NSLog("The defocus settings dialog cannot be made (%d)", int(error.GetError()));
        return;
    }
    auto* shrink = dynamic_cast<TFloatText*>(dialog->FindSubView(MakeOSType("shri")));
    auto* inwardBox = dynamic_cast<TCheckBox*>(dialog->FindSubView(MakeOSType("inwa")));
    auto* defocusField = dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("defo")));
    if (shrink) {
        shrink->SetFormat(CStr255_AC("0.00"), false);
        shrink->SetMin(0.0, false);
        shrink->SetMax(1.0, false);
        shrink->SetValue(double(shrinkValue), false);
    }
    if (inwardBox)
        inwardBox->SetState(inward != 0, false);
    if (defocusField)
        defocusField->SetValue(defocus, false);
    const bool accepted = dialog->PoseModally() == kOkID;
    if (accepted) {
        if (shrink) {
            double value = 0;
            shrink->GetValue(value);
            // The value is limited again on the way out, whatever the field's own range let
            // through: 1.7 becomes 1.0.
            shrinkValue = float(std::clamp(value, 0.0, 1.0));
        }
        if (inwardBox)
            inward = inwardBox->IsOn() ? 1 : 0;
        if (defocusField)
            defocus = short(std::clamp(defocusField->GetValue(), 0L, long(kMaxDefocusRadius)));
    }
    dialog->Close();
    if (!accepted)
        return;
    // The tools window stays open after this edit, unlike after a mask edit, so its own controls
    // are brought up to the accepted values.
    SetControlNumber(this, MakeOSType("shri"), shrinkValue, true);
    SetControlNumber(this, MakeOSType("inwa"), inward, false);
    SetControlNumber(this, MakeOSType("defo"), defocus, false);
    // Manager and node each keep their own copy: the manager's is for the display, the node's is
    // the one saved with the image.
    GetKeyManager()->SetDefocusValues(defocus, inward, shrinkValue);
    node->SetDefocusValues(defocus, inward, shrinkValue);
    node->SaveCKPropertiesToFile();
    GetKeyManager()->SetReshaped(1);
    Refresh(false);
}

void RegisterChromaKeyToolsClass() { RegisterViewClass<TChromaKeyTools>("TChromaKeyTools"); }
