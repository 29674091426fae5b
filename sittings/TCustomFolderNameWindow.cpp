/*
 * Edits how a sitting folder is named, with three radio choices that each have their own group of
 * options. The caller runs SetSettings to load the preferences into the controls, since
 * DoPostCreate does not, and GetSettings to store them. In between, DoEvent swaps the visible
 * group through SetViews and refreshes the composed name through ShowExample. The controls hold
 * the working state, and both functions read it from there.
 */
#include "sittings/TCustomFolderNameWindow.h"

#include "sittings/BaseNames.h"
#include "sittings/SittingWindows.h"

#include "prefs/PanelControls.h"
#include "prefs/StartSittingPrefs.h"

#include "foundation/Fields.h"
#include "foundation/Kwelta_Log.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"

namespace {

constexpr IDType kTypedChoice = MakeOSType("rad1");
constexpr IDType kComposedChoice = MakeOSType("rad2");
constexpr IDType kDateChoice = MakeOSType("rad3");
constexpr IDType kTypedName = MakeOSType("flnm");
constexpr IDType kUseDate = MakeOSType("usdt");
constexpr IDType kUseLocation = MakeOSType("uslo");
constexpr IDType kUseText = MakeOSType("uscn");
constexpr IDType kText = MakeOSType("bas2");
constexpr IDType kExample = MakeOSType("eg.2");
constexpr IDType kTypedGroup = MakeOSType("vue1");
constexpr IDType kComposedGroup = MakeOSType("vue2");
constexpr IDType kDateGroup = MakeOSType("vue4");

CStr31_AC Text31(const TView* view, IDType id)
{
    CStr255_AC text;
    GetPanelText(view, id, text);
    return CStr31_AC(text);
}

} // namespace

void TCustomFolderNameWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    if (FindSubView(kTypedGroup))
        fGroupPlace = CLongPoint_AC(8, 16);
}

void TCustomFolderNameWindow::SetSettings()
{
    const tStartSittingPrefStruct& prefs = *getMyStartSittingPrefs();
    SetPanelCheckBox(this, kUseDate, prefs.useDate4FolderName != 0);
    SetPanelCheckBox(this, kUseLocation, prefs.useLocationID4FolderName != 0);
    SetPanelCheckBox(this, kUseText, prefs.useText4FolderName != 0);
    SetPanelText(this, kTypedName, CStr255_AC(prefs.defaultFolderName));
    SetPanelText(this, kText, CStr255_AC(prefs.text4CustomFolderName));
    // Any other value leaves the cluster as the view resource sets it.
    if (prefs.useCustomFolderName >= 0 && prefs.useCustomFolderName <= 2)
        ChoosePanelRadio(this, kTypedChoice + IDType(prefs.useCustomFolderName));
    // SetViews and ShowExample read the controls, so they run after the choice, the boxes and the
    // texts are set.
    SetViews();
    ShowExample();
}

void TCustomFolderNameWindow::GetSettings()
{
    tStartSittingPrefStruct& prefs = *getMyStartSittingPrefs();
    prefs.useDate4FolderName = GetPanelSwitch(this, kUseDate, prefs.useDate4FolderName);
    prefs.useLocationID4FolderName = GetPanelSwitch(this, kUseLocation, prefs.useLocationID4FolderName);
    // Without the control the stored name stays, rather than being replaced by an empty text.
    if (PanelHasControl(this, kTypedName))
        prefs.defaultFolderName = Text31(this, kTypedName);
    prefs.useText4FolderName = GetPanelSwitch(this, kUseText, prefs.useText4FolderName);
    if (PanelHasControl(this, kText))
        prefs.text4CustomFolderName = Text31(this, kText);
    // Stores 1 for 'rad2', 2 for 'rad3' and 0 for 'rad1', matching the offsets SetSettings adds to
    // 'rad1'. With none of them on, the stored choice stays.
    if (IsPanelRadioOn(this, kComposedChoice))
        prefs.useCustomFolderName = 1;
    else if (IsPanelRadioOn(this, kDateChoice))
        prefs.useCustomFolderName = 2;
    else if (IsPanelRadioOn(this, kTypedChoice))
        prefs.useCustomFolderName = 0;
}

void TCustomFolderNameWindow::SetViews()
{
    const struct {
        IDType choice, group;
    } groups[] = { { kTypedChoice, kTypedGroup }, { kComposedChoice, kComposedGroup }, { kDateChoice, kDateGroup } };
    // The groups share one place in the window, so the two not chosen have to be moved out of it.
    // A group missing from the view resource is skipped.
    for (const auto& g : groups) {
        TView* view = FindSubView(g.group);
        if (!view)
            continue;
        if (IsPanelRadioOn(this, g.choice)) {
            view->Locate(fGroupPlace.h, fGroupPlace.v, true);
            // Moving alone would not reveal a group that the view resource starts hidden.
            view->Show(true, true);
        } else {
            view->Locate(200, 200, true);
        }
        view->ForceRedraw();
    }
}

void TCustomFolderNameWindow::ShowExample()
{
    // The text is cut to 31 characters before composing, as GetSettings stores it; the composed
    // result is not cut.
    SetPanelText(this, kExample,
        composeTextDateLocationName(GetPanelCheckBox(this, kUseText, false), Text31(this, kText),
            GetPanelCheckBox(this, kUseDate, false), GetPanelCheckBox(this, kUseLocation, false)));
}

void TCustomFolderNameWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // The base class handles the event first, so it also sees the button that ends the window; the
    // updates below are skipped in that case.
    TWindow::DoEvent(eventNumber, source, event);
    if (EndPoseByButton(this, eventNumber, source))
        return;
    if (eventNumber == mRadioHit || eventNumber == mClusterHit)
        SetViews();
    // The source is not checked, so moving between any fields that send these events also
    // refreshes the example.
    if (eventNumber == mCheckBoxHit || eventNumber == mBecameTarget || eventNumber == mFloatTextResigned)
        ShowExample();
}

bool TCustomFolderNameWindow::DoIdle(IdlePhase phase)
{
    if (phase == idleContinue) {
        // Written at the debug level: the window idles many times a second.
        Kwelta_Log::debug(QStringLiteral("TCustomFolderNameWindow::DoIdle"));
        ForceRedraw();
    }
    return TWindow::DoIdle(phase);
}

void TCustomFolderNameWindow::Activate(bool entering)
{
    TWindow::Activate(entering);
    // Redrawn on gaining activation only; on losing it the base class call is all that happens.
    if (entering)
        ForceRedraw();
}

void RegisterCustomFolderNameWindowClass()
{
    RegisterViewClass<TCustomFolderNameWindow>("TCustomFolderNameWindow");
}
