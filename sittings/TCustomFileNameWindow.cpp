/*
 * Fills the naming panel from the start-sitting preferences, keeps its options consistent while
 * the operator works, and reads it back. DoPostCreate fixes the place for the option groups and
 * then calls SetSettings, which loads the controls and runs SetViews. SetViews moves the chosen
 * kind's group into place, applies that kind's fixed number settings and ends in
 * EnableMoreOptionsViews, which decides what is enabled. DoEvent runs the same functions again
 * when a radio button, check box or digit count changes. The controls hold the working state until
 * GetSettings copies it to the preferences.
 */
#include "sittings/TCustomFileNameWindow.h"

#include "sittings/BaseNames.h"
#include "sittings/SittingWindows.h"

#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "prefs/PanelControls.h"
#include "prefs/StartSittingPrefs.h"

#include "foundation/Fields.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"

#include <string>

namespace {

constexpr IDType kKindCluster = MakeOSType("clus");
// The ids of a radio series differ in their last character, so a stored value is an offset from
// the first id: kind 3 is 'rad1' + 3 = 'rad4'. The 'fff' and 'wri' series work the same way, so
// the ids in the view resource must stay consecutive.
constexpr IDType kFirstKind = MakeOSType("rad1");
constexpr IDType kVendaroKind = MakeOSType("rad7");
constexpr IDType kCustom5Kind = MakeOSType("rad8");
constexpr IDType kStandardText = MakeOSType("flnm");
constexpr IDType kUseText = MakeOSType("uscn");
constexpr IDType kUseDate = MakeOSType("usdt");
constexpr IDType kUseLocation = MakeOSType("uslo");
constexpr IDType kCustom1Text = MakeOSType("bas3");
constexpr IDType kCustom1Example = MakeOSType("eg.3");
constexpr IDType kNumberModeCluster = MakeOSType("cls2");
constexpr IDType kFirstNumberMode = MakeOSType("fff1");
constexpr IDType kOverwriteCluster = MakeOSType("cls3");
constexpr IDType kFirstOverwrite = MakeOSType("wri1");
constexpr IDType kPadZeros = MakeOSType("padz");
constexpr IDType kDigits = MakeOSType("digi");
constexpr IDType kPadGroup = MakeOSType("cls4");
constexpr IDType kFirstExample = MakeOSType("smp1");
constexpr IDType kLastExample = MakeOSType("smp2");
constexpr IDType kNumberGroup = MakeOSType("mmnm");
constexpr IDType kPromptGroup = MakeOSType("vvv2");
constexpr IDType kAsk1 = MakeOSType("ask1");
constexpr IDType kAsk2 = MakeOSType("ask2");
constexpr IDType kFillInGaps = MakeOSType("figa");
constexpr IDType kUsePrefix = MakeOSType("prfx");
constexpr IDType kPrefix = MakeOSType("prtx");
constexpr IDType kUseSuffix = MakeOSType("sufa");
constexpr IDType kSuffix = MakeOSType("suff");
constexpr IDType kRandomCode = MakeOSType("rndm");
constexpr IDType kSequence = MakeOSType("seqn");
constexpr IDType kSchoolGroup = MakeOSType("ctop");
constexpr IDType kGroupArea = MakeOSType("vue0");
constexpr IDType kPattern = MakeOSType("frmt");

// A control configured to report a change of the number options.
constexpr EventNumber kNumberOptionsChanged = 120;

constexpr int kKinds = 9;

// The option group of each kind.
IDType GroupOfKind(int kind)
{
    // Indexed by kind, 0 to 8. Kinds 6 and 7 share 'vue7'; they differ in the pattern text that
    // SetViews puts there.
    static constexpr IDType kGroups[kKinds] = { MakeOSType("vue1"), MakeOSType("vue2"), MakeOSType("vue3"),
        MakeOSType("vue4"), MakeOSType("vue5"), MakeOSType("vue6"), MakeOSType("vue7"), MakeOSType("vue7"),
        MakeOSType("vue8") };
    return kind >= 0 && kind < kKinds ? kGroups[kind] : kNoIdentifier;
}

CStr31_AC Text31(const TView* view, IDType id)
{
    CStr255_AC text;
    GetPanelText(view, id, text);
    return CStr31_AC(text); // cut to 31 characters
}

bool Has(const TView* view, IDType id)
{
    return PanelHasControl(view, id);
}

} // namespace

void TCustomFileNameWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    // 'rad8' is kind 7. It is disabled for the operator, though SetViews still handles a kind of
    // 7.
    EnablePanelControl(this, kCustom5Kind, false);
    // The place has to be known before SetSettings, because SetViews moves the groups. Without the
    // group area, the first group's own position, read before anything has moved, serves instead.
    if (FindSubView(kGroupArea))
        fGroupPlace = CLongPoint_AC(8, 16);
    else if (TView* first = FindSubView(GroupOfKind(0)))
        fGroupPlace = first->GetFrame().TopLeft();
    SetSettings();
}

void TCustomFileNameWindow::SetSettings()
{
    const tStartSittingPrefStruct& prefs = *getMyStartSittingPrefs();
    const tBaseNameStruct& name = prefs.copyImagePref.newName;

    // The kind must be chosen before SetViews below, which reads it back from the cluster.
    ChoosePanelRadio(this, kFirstKind + IDType(name.type));
    if (auto* vendaro = dynamic_cast<TTitledControl*>(FindSubView(kVendaroKind)))
        vendaro->SetText(CStr255_AC("Custom4 (Vendaro)"), true);

    SetPanelCheckBox(this, kUseText, name.useText4Custom1 != 0);
    SetPanelCheckBox(this, kUseDate, name.useDate4Custom1 != 0);
    SetPanelCheckBox(this, kUseLocation, name.useLocID4Custom1 != 0);
    SetPanelText(this, kStandardText, CStr255_AC(name.text4StandardType));
    SetPanelText(this, kCustom1Text, CStr255_AC(name.text4Custom1));

    ChoosePanelRadio(this, kFirstNumberMode + IDType(name.imageNumNewNumberMode));
    SetPanelCheckBox(this, kPadZeros, name.imageNumPadWithZeros != 0);
    SetPanelValue(this, kDigits, name.imageNumMaxDigits);
    if (Has(this, kOverwriteCluster))
        ChoosePanelRadio(this, kFirstOverwrite + IDType(name.imageNumOverwriteExisting));
    SetPanelCheckBox(this, kAsk1, prefs.copyImagePref.doPrompt1 != 0);
    SetPanelCheckBox(this, kAsk2, prefs.copyImagePref.doPrompt2 != 0);
    SetPanelCheckBox(this, kFillInGaps, prefs.fillInGaps4Numbering != 0);

    SetViews();
    // SetViews refreshes the number examples for kinds 3 and up only, so this call covers kinds 0
    // to 2.
    SetViews3();

    SetPanelCheckBox(this, kUsePrefix, name.usePrefixForFileName != 0);
    SetPanelText(this, kPrefix, CStr255_AC(name.prefixForFileName));
    SetPanelCheckBox(this, kUseSuffix, name.useSuffixForFileName != 0);
    SetPanelText(this, kSuffix, CStr255_AC(name.suffixForFileName));

    if (Has(this, kRandomCode)) {
        SetPanelText(this, kRandomCode, CStr255_AC(name.locationCode));
        SetPanelCheckBox(this, kSequence, name.addSequenceNumberToRandomID != 0);
    }
    ShowCustom1Example();
}

void TCustomFileNameWindow::GetSettings()
{
    tStartSittingPrefStruct& prefs = *getMyStartSittingPrefs();
    tBaseNameStruct& name = prefs.copyImagePref.newName;

    name.useText4Custom1 = GetPanelSwitch(this, kUseText, name.useText4Custom1);
    name.useDate4Custom1 = GetPanelSwitch(this, kUseDate, name.useDate4Custom1);
    name.useLocID4Custom1 = GetPanelSwitch(this, kUseLocation, name.useLocID4Custom1);
    // A text is stored only when its control exists; a panel without the field keeps the stored
    // text instead of losing it to an empty one.
    if (Has(this, kStandardText))
        name.text4StandardType = Text31(this, kStandardText);
    if (Has(this, kCustom1Text))
        name.text4Custom1 = Text31(this, kCustom1Text);
    // The inverse of SetSettings: 'rad3' - 'rad1' stores 2. With no choice in the cluster the
    // stored value stays, and the number mode and overwrite choice follow the same rule.
    if (IDType kind = GetPanelClusterChoice(this, kKindCluster); kind != kNoIdentifier)
        name.type = SInt16(kind - kFirstKind);
    if (IDType mode = GetPanelClusterChoice(this, kNumberModeCluster); mode != kNoIdentifier)
        name.imageNumNewNumberMode = SInt16(mode - kFirstNumberMode);
    name.imageNumPadWithZeros = GetPanelSwitch(this, kPadZeros, name.imageNumPadWithZeros);
    name.imageNumMaxDigits = SInt16(GetPanelValue(this, kDigits, name.imageNumMaxDigits));
    if (IDType overwrite = GetPanelClusterChoice(this, kOverwriteCluster); overwrite != kNoIdentifier)
        name.imageNumOverwriteExisting = SInt16(overwrite - kFirstOverwrite);
    prefs.copyImagePref.doPrompt1 = GetPanelSwitch(this, kAsk1, prefs.copyImagePref.doPrompt1);
    prefs.copyImagePref.doPrompt2 = GetPanelSwitch(this, kAsk2, prefs.copyImagePref.doPrompt2);
    prefs.fillInGaps4Numbering = GetPanelSwitch(this, kFillInGaps, prefs.fillInGaps4Numbering);
    name.usePrefixForFileName = GetPanelSwitch(this, kUsePrefix, name.usePrefixForFileName);
    if (Has(this, kPrefix))
        name.prefixForFileName = Text31(this, kPrefix);
    name.useSuffixForFileName = GetPanelSwitch(this, kUseSuffix, name.useSuffixForFileName);
    if (Has(this, kSuffix))
        name.suffixForFileName = Text31(this, kSuffix);

    // Runs before the random code and its sequence flag are stored, so it sees their earlier
    // values.
    validateStartSittingPrefs(&prefs);

    if (Has(this, kRandomCode)) {
        CStr255_AC code;
        GetPanelText(this, kRandomCode, code);
        // Keeps at most the first three bytes: "ABCD" is stored as "ABC". An empty field gives an
        // empty code.
        name.locationCode = TemplatePascalStr<4>(std::string(code.Bytes().substr(0, 3)).c_str());
        name.addSequenceNumberToRandomID = GetPanelSwitch(this, kSequence, name.addSequenceNumberToRandomID);
    }
}

void TCustomFileNameWindow::SetViews()
{
    const IDType chosen = GetPanelClusterChoice(this, kKindCluster);
    // -1 stands for no choice. GroupOfKind then returns kNoIdentifier, which matches no group, so
    // all of them are moved out of the place.
    const int kind = chosen == kNoIdentifier ? -1 : int(chosen - kFirstKind);

    // Only the chosen kind's group stands in the group place.
    const IDType shown = GroupOfKind(kind);
    // Groups are compared, not kinds. With kind 6 chosen, a comparison of kinds would put 'vue7'
    // in place at k = 6 and move it away again at k = 7.
    for (int k = 0; k < kKinds; ++k) {
        const IDType group = GroupOfKind(k);
        if (TView* view = FindSubView(group))
            group == shown ? view->Locate(fGroupPlace.h, fGroupPlace.v, true) : view->Locate(200, 200, true);
    }

    // These adjustments come before SetViews3 and EnableMoreOptionsViews, which read the digit
    // count and number mode set here.
    switch (kind) {
    case 3:
        AdjustForCustom2Mode();
        break;
    case 4:
    case 5:
        AdjustForOriginalName();
        break;
    case 6:
        SetPanelText(this, kPattern, CStr255_AC("YYYYMMDDHHMMSS"));
        AdjustForCustom4Mode();
        break;
    case 7:
        SetPanelText(this, kPattern, CStr255_AC("YYYYMMDDHHMMSSNNNN"));
        AdjustForCustom4Mode();
        break;
    case 8:
        // A placeholder for the code; SetSettings writes the stored one over it when the window
        // opens.
        SetPanelText(this, kRandomCode, CStr255_AC("???"));
        AdjustForCustom4Mode();
        break;
    default:
        break;
    }
    // Kind 3 has just changed the digit count, so the examples must be formed again.
    if (kind >= 3)
        SetViews3();

    ForceRedraw();
    // Comes last because it enables views again according to the number mode and check boxes as
    // they now stand.
    EnableMoreOptionsViews(chosen);
}

void TCustomFileNameWindow::SetViews3()
{
    if (!Has(this, kPadZeros) || !Has(this, kDigits) || !Has(this, kFirstExample))
        return;
    // The count is held to 1 to 6 and a corrected value is written back, so that the field agrees
    // with the examples: 9 becomes 6, and 0 becomes 1.
    long digits = GetPanelValue(this, kDigits, 1);
    if (digits < 1) {
        digits = 1;
        SetPanelValue(this, kDigits, digits);
    } else if (digits > 6) {
        digits = 6;
        SetPanelValue(this, kDigits, digits);
    }
    const bool padded = GetPanelCheckBox(this, kPadZeros, false);
    // Uses the corrected digit count. Number 1 with three digits and padding reads
    // "baseName_001.ext", quotation marks included.
    auto example = [&](long number) {
        CStr255_AC text("\"baseName_");
        text += CStr255_AC(FormImageNumber(number, padded, short(digits)));
        text += ".ext\"";
        return text;
    };
    SetPanelText(this, kFirstExample, example(1));
    // The largest number that fits the digit count: three digits give 10 * 10 * 10 - 1 = 999.
    if (Has(this, kLastExample))
        SetPanelText(this, kLastExample, example(simplePower(10, short(digits)) - 1));
}

void TCustomFileNameWindow::AdjustForOriginalName()
{
    // Kinds 4 and 5 are held to the first number mode, 'fff1', whatever mode was stored or chosen
    // before.
    ChoosePanelRadio(this, kFirstNumberMode);
}

void TCustomFileNameWindow::AdjustForCustom4Mode()
{
    // Kinds 6 to 8 are held to 'fff2', the one mode for which AdjustPromptView enables the
    // fill-in-gaps box.
    ChoosePanelRadio(this, kFirstNumberMode + 1);
}

void TCustomFileNameWindow::AdjustForCustom2Mode()
{
    // Kind 3 has a fixed count of five digits, so the last example becomes 99999. The number group
    // stays disabled until another kind is chosen and EnableMoreOptionsViews_All enables it again.
    SetPanelValue(this, kDigits, 5);
    EnablePanelControl(this, kNumberGroup, false);
}

void TCustomFileNameWindow::AdjustForSchoolPhotographyMode(bool on)
{
    // Switching off does nothing here; the views are enabled again by the EnableMoreOptionsViews
    // functions, which run before this one.
    if (!on)
        return;
    for (IDType id : { kSchoolGroup, kNumberModeCluster, kOverwriteCluster })
        EnablePanelControl(this, id, false);
}

void TCustomFileNameWindow::AdjustPromptView()
{
    const IDType mode = GetPanelClusterChoice(this, kNumberModeCluster);
    // The prompts and the gap filling exclude each other: 'fff1' disables both, 'fff2' enables
    // only the gap filling, and any later mode enables only the prompts.
    EnablePanelControl(this, kPromptGroup, mode != kFirstNumberMode && mode != kFirstNumberMode + 1);
    EnablePanelControl(this, kFillInGaps, mode == kFirstNumberMode + 1);
}

void TCustomFileNameWindow::HandlePadZeroCheckBoxOption()
{
    HandlePadZeroCheckBoxOption(GetPanelCheckBox(this, kPadZeros, false));
}

void TCustomFileNameWindow::HandlePadZeroCheckBoxOption(bool)
{
    // Both steps read the check box itself. The examples are formed again because padding changes
    // how 1 is written.
    AdjustPadZeroView();
    SetViews3();
}

void TCustomFileNameWindow::AdjustPadZeroView()
{
    EnablePanelControl(this, kPadGroup, GetPanelCheckBox(this, kPadZeros, false));
}

void TCustomFileNameWindow::EnableMoreOptionsViews_All(bool enable)
{
    for (IDType id : { kNumberGroup, kNumberModeCluster, kOverwriteCluster, kPadGroup, kDigits })
        EnablePanelControl(this, id, enable);
    // The loop treats the views alike; these two calls then set the pad group by its check box and
    // the prompts by the number mode, so they must come after it.
    AdjustPadZeroView();
    AdjustPromptView();
}

void TCustomFileNameWindow::EnableMoreOptionsViews_OriginalName()
{
    EnableMoreOptionsViews_All(true);
    // Takes back part of what the call above enabled: with the mode fixed by
    // AdjustForOriginalName, the cluster offers no choice.
    EnablePanelControl(this, kNumberModeCluster, false);
    AdjustPadZeroView();
    AdjustPromptView();
}

void TCustomFileNameWindow::EnableMoreOptionsViews(unsigned long chosen)
{
    const long kind = long(chosen) - long(kFirstKind);
    if (kind == 3) {
        // The Pazu scheme keeps its numbering options as they are.
    } else if (kind == 4 || kind == 5) {
        EnableMoreOptionsViews_OriginalName();
    } else {
        EnableMoreOptionsViews_All(true);
    }
    // Must come last, since the branches above may have enabled the very clusters that school
    // photography keeps disabled.
    AdjustForSchoolPhotographyMode(IsSchoolPhotographyMode());
}

void TCustomFileNameWindow::ShowCustom1Example()
{
    // The text is cut to 31 characters first, as GetSettings stores it, so the example starts from
    // the text that would be saved.
    const CStr255_AC example = composeTextDateLocationName(GetPanelCheckBox(this, kUseText, false),
        Text31(this, kCustom1Text), GetPanelCheckBox(this, kUseDate, false), GetPanelCheckBox(this, kUseLocation, false));
    SetPanelText(this, kCustom1Example, example);
}

void TCustomFileNameWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // Once a button has ended the window, neither the updates below nor the base class sees the
    // event.
    if (EndPoseByButton(this, eventNumber, source))
        return;
    if (eventNumber == mCheckBoxHit && IsEventFrom(source, kPadZeros))
        HandlePadZeroCheckBoxOption();
    // The digit count reports its committed value as the number options'
    // change.
    if (eventNumber == kNumberOptionsChanged || (eventNumber == mFloatTextResigned && IsEventFrom(source, kDigits)))
        SetViews3();
    // The source is not checked: a hit in the number mode cluster also runs SetViews, which gives
    // kinds 4 to 8 their fixed mode back.
    if (eventNumber == mRadioHit || eventNumber == mClusterHit)
        SetViews();
    // Text fields report no single keystrokes here; the example follows when a field gains or
    // gives up the input.
    if (eventNumber == mCheckBoxHit || eventNumber == mBecameTarget || eventNumber == mFloatTextResigned)
        ShowCustom1Example();
    TWindow::DoEvent(eventNumber, source, event);
}

void RegisterCustomFileNameWindowClass()
{
    RegisterViewClass<TCustomFileNameWindow>("TCustomFileNameWindow");
}
