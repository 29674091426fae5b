/*
 * Lets the operator pick a graphic and its options for an overlay, or a numbered placeholder for a
 * group photo. A window is first bound to its object, which fills the controls and the chosen file
 * and category; Apply then moves these to the object. The template holds what both overlay classes
 * share and leaves the graphic itself to ReplaceGraphic, which for a file overlay reloads the
 * pixels and refits the bounds. The group photo window builds its file from the popup's number
 * instead of a file dialog.
 */
#include "layout/TFileOverlaySettingsWindow.h"
#include "base/CLocaleText.h"

#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TLayoutView.h"
#include "layout/TScalableView.h"
#include "layout/TTransparentOverlayObject.h"

#include "foundation/AppFolders.h"
#include "foundation/CropGeometry.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "prefs/FileOverlayFiles.h"

#include "base/FixMath.h"
#include "files/CFSSpec_AC.h"
#include "framework/Controls.h"

#include <cctype>
#include <string>

namespace {

const IDType kFileText = MakeOSType("file");
const IDType kFolderText = MakeOSType("fold");
const IDType kUseCurrentBox = MakeOSType("usec");
const IDType kStatBox = MakeOSType("stat");
const IDType kKindCluster = MakeOSType("clus");
const IDType kFirstKindRadio = MakeOSType("mod0");
const IDType kNotForPrintBox = MakeOSType("notp");
const IDType kNumberPopup = MakeOSType("numb");

constexpr short kChooseGraphicPrompt = 26;
const char* const kChooseGraphicTitle = "Choose a Graphics file(s)\xC9"; // MacRoman ellipsis

// In capitals, because GroupNumberOf compares it with an upper-cased file name.
const char* const kGroupPhotoName = "GROUP PHOTO";
constexpr short kNoVolume = -999;

void SetStaticText(TWindow* window, IDType id, const CStr255_AC& text)
{
    if (auto* field = dynamic_cast<TTitledControl*>(window->FindSubView(id)))
        field->SetText(text, true);
}

void SetBox(TWindow* window, IDType id, bool on)
{
    if (auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(id)))
        box->SetState(on, true);
}

bool BoxState(TWindow* window, IDType id, bool otherwise)
{
    auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(id));
    // The fallback lets a window without this box keep the value the caller already has.
    return box ? box->IsOn() : otherwise;
}

// Shows the object's notp flag in the window's 'notp', when it has one.
void ShowNotp(TWindow* window, short flag)
{
    SetBox(window, kNotForPrintBox, flag != 0);
}

// The window's 'notp' into `flag`; a window without it leaves it.
void TakeNotp(TWindow* window, short& flag)
{
    if (auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(kNotForPrintBox)))
        flag = box->IsOn() ? 1 : 0;
}

// The group photo number a placeholder's file name stands for ("Group Photo
// 12" gives 12), 0 for any other name.
short GroupNumberOf(const FSSpec& file)
{
    CStr255_AC name(file.name);
    const std::string upper = AsciiUppercased(name.ToUtf8());
    // The 11 letters of the prefix, a separator and one digit make 13 characters, the shortest
    // name that can match.
    if (upper.size() < 13 || upper.compare(0, 11, kGroupPhotoName) != 0)
        return 0;
    const auto digit = [&upper](std::size_t i) { return i < upper.size() && std::isdigit(static_cast<unsigned char>(upper[i])); };
    if (!digit(12))
        return 0;
    // Up to two digits are read. "Group Photo 7" ends after index 12 and gives 7; "Group Photo 12"
    // gives 1, then 1 * 10 + 2 = 12.
    short number = short(upper[12] - '0');
    if (digit(13))
        number = short(number * 10 + (upper[13] - '0'));
    return number;
}

} // namespace

void ShowChosenGraphic(TWindow* window, const FSSpec& graphic, TemplatePascalStr<32>& category)
{
    // A spec without a volume means no graphic was chosen, so the texts and the caller's category
    // stay as they are.
    if (graphic.vRefNum == kNoVolume)
        return;
    SetStaticText(window, kFileText, CStr255_AC(graphic.name));
    // The category is the name of the folder that holds the graphic. An empty file name makes the
    // spec point at the folder's contents rather than at the graphic.
    const CStr255_AC folder = getFolderName(CFSSpec_AC(graphic.vRefNum, graphic.parID, CStr255_AC().Data()));
    category = TemplatePascalStr<32>(folder.Data());
    SetStaticText(window, kFolderText, CStr255_AC(category.Data()));
}

// ---- The overlays that show a graphic of the graphics folder ------------------------------------

template <class Overlay>
void TOverlayGraphicWindow<Overlay>::SetOverlayObject(Overlay* object)
{
    fOverlayObject = object;
    if (!object)
        return;
    // The window works on its own copies, so a new choice does not reach the object before Apply.
    fChosenFile = object->fGraphicFile;
    fChosenCategory = object->fCategory;
    fUseCurrentCategory = object->fUseCurrentCategory;
    fStatFlag = object->fStatFlag;
    fOverlayKind = object->fOverlayKind;

    SetStaticText(this, kFileText, CStr255_AC(fChosenFile.name));
    SetStaticText(this, kFolderText, CStr255_AC(fChosenCategory.Data()));
    SetBox(this, kUseCurrentBox, fUseCurrentCategory);
    SetBox(this, kStatBox, fStatFlag);
    // The radios are numbered in the last character of their identifier: kind 2 added to 'mod0'
    // gives 'mod2'. A kind without a radio selects nothing.
    if (auto* radio = dynamic_cast<TRadio*>(FindSubView(IDType(kFirstKindRadio + fOverlayKind))))
        radio->SetState(true, true);
    ShowNotp(this, object->fNotpFlag);
}

template <class Overlay>
void TOverlayGraphicWindow<Overlay>::SetSettings()
{
    // This box is rewritten from the member, which DoEvent updates on each click; otherwise
    // choosing a file would undo a click not yet applied.
    SetBox(this, kUseCurrentBox, fUseCurrentCategory);
    ShowChosenGraphic(this, fChosenFile, fChosenCategory);
}

template <class Overlay>
bool TOverlayGraphicWindow<Overlay>::SelectOverlayFile()
{
    // The cache files' visibility is switched for the time of the dialog and switched back below,
    // whether or not a file was taken.
    showHideCacheFilesInFolder(gOverlayFilesFSSpec, false);
    bool taken = false;
    {
        CVorlNavClass nav;
        nav.SetDefaultFolder(&gOverlayFilesFSSpec);
        nav.SetPrompt(kChooseGraphicPrompt); // of the prompt list 4112
        nav.SetTitle(CStr255_AC(kChooseGraphicTitle).Data());
        FSSpec chosen {};
        if (nav.ChooseFile()) {
            nav.GetSelectedFolderFSSpec(&chosen);
            if (validateFSSpec(chosen)) {
                CFSSpec_AC named(chosen);
                // The spec takes the full name from GetFullFileName before it is stored, as this
                // name is shown and later compared with the object's.
                named.SetName(GetFullFileName(&chosen).Data());
                fChosenFile = named;
                // SetSettings comes first because it derives the category from the chosen folder,
                // and Apply passes that category on to the object.
                SetSettings();
                Apply();
                taken = true;
            }
        }
    }
    showHideCacheFilesInFolder(gOverlayFilesFSSpec, true);
    return taken;
}

template <class Overlay>
void TOverlayGraphicWindow<Overlay>::Apply()
{
    if (!fOverlayObject)
        return;
    fOverlayObject->fUseCurrentCategory = BoxState(this, kUseCurrentBox, fOverlayObject->fUseCurrentCategory);
    fOverlayObject->fStatFlag = BoxState(this, kStatBox, fOverlayObject->fStatFlag);
    if (auto* cluster = dynamic_cast<TCluster*>(FindSubView(kKindCluster))) {
        const IDType choice = cluster->GetClusterValue();
        // Reverses the numbering used when binding: 'mod3' less 'mod0' gives 3. With no radio
        // chosen the object keeps its kind.
        if (choice != kNoIdentifier)
            fOverlayObject->fOverlayKind = short(choice - kFirstKindRadio);
    }
    // Runs after the kind is stored, since looking up a file overlay's graphic depends on it.
    ReplaceGraphic();
    TakeNotp(this, fOverlayObject->fNotpFlag);
}

template <class Overlay>
void TOverlayGraphicWindow<Overlay>::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType id = SourceIdentifier(source);
    if (id == kApplyButton)
        Apply();
    else if (id == kChooseButton)
        SelectOverlayFile();
    else if (id == kUseCurrentBox)
        fUseCurrentCategory = BoxState(this, kUseCurrentBox, fUseCurrentCategory);
    else if (id != kRevertButton)
        TSettingsWindow::DoEvent(eventNumber, source, event);
}

template <class Overlay>
CLongRect_AC TOverlayGraphicWindow<Overlay>::ViewBounds() const
{
    CLongRect_AC r;
    // Needs a bound object, which Apply has checked. In a scalable view the object converts its
    // own bounds.
    if (auto* view = dynamic_cast<TScalableView*>(fOwnerView)) {
        fOverlayObject->GetViewBounds(view, r);
    } else {
        // The bounds are 16.16 fixed-point numbers, so 0x00640000 becomes 100. SetBoundsFromView
        // tests the same owner view and reverses this.
        const CLongRect_AC& b = fOverlayObject->fBounds; // a page shown at 1:1
        r = CLongRect_AC(SInt32(Fix2Long(b.left)), SInt32(Fix2Long(b.top)), SInt32(Fix2Long(b.right)),
                         SInt32(Fix2Long(b.bottom)));
    }
    return r;
}

template <class Overlay>
void TOverlayGraphicWindow<Overlay>::SetBoundsFromView(CLongRect_AC r)
{
    if (auto* view = dynamic_cast<TScalableView*>(fOwnerView))
        view->View2RealRect(r);
    else
        r = CLongRect_AC(Long2Fix(r.left), Long2Fix(r.top), Long2Fix(r.right), Long2Fix(r.bottom));
    // Both the old and the new area are redrawn.
    fOverlayObject->Changed(kLayoutObjectChanged, fOverlayObject);
    // The assignment has to stay between the two Changed calls: the first reports the old area,
    // the second the new one. SetConstants follows the new bounds, before the second report.
    fOverlayObject->fBounds = r;
    fOverlayObject->SetConstants();
    fOverlayObject->Changed(kLayoutObjectChanged, fOverlayObject);
}

// The member templates are defined in this source file, so each overlay class that uses them needs
// an instantiation here to link.
template class TOverlayGraphicWindow<TFileOverlayObject>;
template class TOverlayGraphicWindow<TTransparentOverlayObject>;

void TFileOverlaySettingsWindow::ReplaceGraphic()
{
    // Nothing is reloaded or resized while the same graphic is still held. Drawing releases the
    // pixels, so a later Apply can load the same file again.
    if (compareFSSpec(fChosenFile, fOverlayObject->fGraphicFile) && fOverlayObject->fOffscreen)
        return;
    fOverlayObject->fGraphicFile = fChosenFile;
    fOverlayObject->fCategory = fChosenCategory;
    // The object keeps the new file and category even when loading fails, but its bounds are left
    // alone, since there is no new size to fit.
    if (!fOverlayObject->GetOverlayOffscreenFromRecordNumber())
        return;
    const CLongRect_AC b = ViewBounds();
    const CRect_AC box(short(b.left), short(b.top), short(b.right), short(b.bottom));
    const CRect_AC fitted = CalculateMaximumRect(box, fOverlayObject->fFullSizeRect, true);
    // The top left corner stays put and just the fitted size is used. For a box at 100, 50, a
    // fitted size of 200 by 150 gives the far corner 300, 200.
    SetBoundsFromView(CLongRect_AC(box.left, box.top, box.left + (fitted.right - fitted.left),
                                   box.top + (fitted.bottom - fitted.top)));
}

// ---- The group photo --------------------------------------------------------------------------

void TGroupPhotoSettingsWindow::SetGroupPhotoObject(TGroupPhotoObject* object)
{
    fGroupPhotoObject = object;
    if (!object)
        return;
    fChosenFile = object->fGraphicFile;
    fChosenCategory = object->fCategory;
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kNumberPopup))) {
        // An object without a graphic starts at item 1. A name that is no group photo gives 0,
        // which the range check below also turns into 1.
        short item = fChosenFile.vRefNum == kNoVolume ? 1 : GroupNumberOf(fChosenFile);
        if (item < 1 || item > popup->GetNumberOfItems())
            item = 1;
        popup->SetCurrentItem(item, true);
    }
    // The box must show the object's flag before the Apply below, which reads the box back into
    // the object.
    ShowNotp(this, object->fNotpFlag);
    SetSettings();
    // Applied at once, so a new object names a group photo file even if the operator changes
    // nothing. The popup must be set by then, as Apply takes the number from it.
    Apply();
}

void TGroupPhotoSettingsWindow::SetSettings()
{
    ShowChosenGraphic(this, fChosenFile, fChosenCategory);
}

void TGroupPhotoSettingsWindow::Apply()
{
    auto* popup = dynamic_cast<TPopup*>(FindSubView(kNumberPopup));
    if (!fGroupPhotoObject || !popup)
        return;
    // The popup position is the group number. Item 12 makes "Group Photo 12", which GroupNumberOf
    // turns back into 12 when the window is bound again.
    const short number = popup->GetCurrentItem();
    CStr255_AC name("Group Photo ");
    name += CStr255_AC(std::to_string(number).c_str());
    // The file is placed in the group photo folder inside the overlay folder. Its existence is not
    // checked here, as the name serves as a placeholder.
    const long folder = findFolder(gOverlayFilesFSSpec, CStr255_AC(kGroupPhotoFilesCategory));
    fChosenFile = CFSSpec_AC(gOverlayFilesFSSpec.vRefNum, SInt32(folder), name.Data());
    SetSettings();
    fGroupPhotoObject->fGraphicFile = fChosenFile;
    fGroupPhotoObject->fGroupNumber = number;
    TakeNotp(this, fGroupPhotoObject->fNotpFlag);
}

void TGroupPhotoSettingsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType id = SourceIdentifier(source);
    if (id == kApplyButton)
        Apply();
    else if (id != kRevertButton)
        TSettingsWindow::DoEvent(eventNumber, source, event);
}
