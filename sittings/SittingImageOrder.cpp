// Marking all or a range of a sitting's images, finding an image by name or
// number, moving one to the top or bottom, re-sorting the list (its
// standing order or two database fields the operator picks), and turning
// images by the rotation commands.

#include "sittings/SittingImageCommands.h"
#include "sittings/SittingWindows.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "prefs/PanelControls.h"
#include "sittings/FindImages.h"
#include "sittings/ImageProperties.h"

#include "base/TextUtils.h"
#include "files/TFile.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr short kCustomRotationWindow = 1247;
constexpr short kSortWindow = 1820;
constexpr short kDatabaseFieldsMenu = 1064;
constexpr short kPredefinedTextCount = 20;

const IDType kSelection = MakeOSType("sele");
const IDType kCurrentImage = MakeOSType("curi");
const IDType kAllImages = MakeOSType("alli");
const IDType kMarkedImages = MakeOSType("mari");
const IDType kTurn = MakeOSType("rota");
const IDType kOK = MakeOSType("ok  ");

// Null until a source is registered; SortByDbField then uses empty labels.
PredefinedLabelSource gPredefinedLabels = nullptr;

// Works on its own copy, so the caller's text is unchanged. The false argument makes UpperString
// drop diacritical marks too, so names compare without regard to case or accents.
CStr255_AC upperPlain(CStr255_AC text)
{
    UpperString(text, false);
    return text;
}

// The rotation command for a choice of cluster 'rota'; 0 for none.
long turnCommandFor(IDType choice)
{
    struct Row {
        IDType choice;
        long command;
    };
    static const Row kRows[] = {
        { MakeOSType(" 180"), kRotateHalfTurn },
        { MakeOSType("90CC"), kRotateCounterClockwise },
        { MakeOSType("90CW"), kRotateClockwise },
        { MakeOSType("rest"), kRotateToDefault },
    };
    for (const Row& row : kRows)
        if (choice == row.choice)
            return row.command;
    // Rotate treats 0 as no turn and leaves the angle as it is.
    return 0;
}

// Image `index` goes first (1073) or last (1075); an index outside the list
// does nothing.
void moveToEnd(TImageFileList& list, short index, bool top)
{
    if (index < 1 || index > list.GetSize())
        return;
    // The pointer is fetched first because AtDelete takes the entry out of the list; the same
    // object is then inserted again.
    void* image = list.At(index);
    list.AtDelete(index);
    if (top)
        list.InsertFirst(image);
    else
        list.InsertLast(image);
    list.Changed(top ? kImageMovedToTop : kImageMovedToBottom, &list);
}

} // namespace

void setPredefinedLabelSource(PredefinedLabelSource source)
{
    gPredefinedLabels = source;
}

// ---- Marks --------------------------------------------------------------------------------------------

void TVORLFileHandler::MarkAllImages(bool mark, bool broadcast)
{
    // An empty list gives the range 1 to 0, for which MarkRange does nothing.
    MarkRange(mark, 1, static_cast<short>(fImageList->GetSize()), broadcast);
}

void TVORLFileHandler::MarkRange(bool mark, short first, short last, bool broadcast)
{
    // The range is clipped to the list: 0 to 99 with 12 images becomes 1 to 12. A first number
    // above the last marks nothing.
    const long end = std::min<long>(last, fImageList->GetSize());
    for (long i = std::max<long>(first, 1); i <= end; ++i) {
        TImageFileObject* image = fImageList->GetImage(i);
        // A static image is never marked here, but an existing mark on it can be cleared.
        if (!mark || !image->IsStaticImage())
            image->MarkImage(mark);
        // Both messages go out for every image in the range, including a static one that was
        // passed over.
        if (broadcast) {
            fImageList->Changed(kMarksChanged, fImageList);
            fImageList->Changed(kImageMarkOrTagChanged, image);
        }
    }
}

short TVORLFileHandler::FindFirstMarkedFileForPage(short perPage, short page) const
{
    // Pages count from 1: with 4 images a page, page 3 starts at marked image 2 * 4 + 1 = 9.
    const long wanted = static_cast<long>(page - 1) * perPage + 1;
    TVORLFileHandler* current = getCurrentInputHandler();
    const long count = current ? current->GetNumberOfFiles() : fImageList->GetSize();
    long marked = 0;
    // The count may come from another handler, the current one, so the loop is also held to this
    // list's own size.
    for (long i = 1; i <= count && i <= fImageList->GetSize(); ++i) {
        if (fImageList->GetImage(i)->IsImageMarked() && ++marked == wanted)
            return static_cast<short>(marked);
    }
    return -1;
}

// ---- Finding ------------------------------------------------------------------------------------------

short TVORLFileHandler::FindImageName(const CStr255_AC& name) const
{
    const CStr255_AC wanted = upperPlain(name);
    for (long i = 1; i <= fImageList->GetSize(); ++i) {
        // The name only has to begin with the wanted text: "img_01" finds "IMG_0100.jpg". The
        // first match in list order wins.
        if (upperPlain(fImageList->GetImage(i)->GetSpecName()).Bytes().starts_with(wanted.Bytes()))
            return static_cast<short>(i);
    }
    return -1;
}

short TVORLFileHandler::FindImageSpecialNumber(long number) const
{
    for (long i = 1; i <= fImageList->GetSize(); ++i) {
        if (matchImage(fImageList->GetImage(i)->GetSpecName(), number))
            return static_cast<short>(i);
    }
    return -1;
}

// ---- Order --------------------------------------------------------------------------------------------

void TVORLFileHandler::MoveToTop(short index)
{
    moveToEnd(*fImageList, index, true);
}

void TVORLFileHandler::MoveToBottom(short index)
{
    moveToEnd(*fImageList, index, false);
}

void TVORLFileHandler::RetileImages()
{
    // Uses the standing sort fields, which SortByDbField puts back after its own sort.
    fImageList->Sort();
    fImageList->Changed(kImageListResorted, fImageList);
}

void TVORLFileHandler::SortByDbField()
{
    MenuRef menu = GetMenuHandle(kDatabaseFieldsMenu);
    // The menu may not be loaded yet, so it is looked up a second time after LoadMenus succeeds.
    if (!menu && LoadMenus())
        menu = GetMenuHandle(kDatabaseFieldsMenu);
    if (menu) {
        // Emptied on each call, so that item n is label n again and the items do not pile up.
        DeleteAllMenuItems(menu);
        // A Pascal string: length 1, then a space.
        static const unsigned char kPlaceholder[] = { 1, ' ' };
        for (short n = 1; n <= kPredefinedTextCount; ++n) {
            // The label is set as the item's text: its characters are no
            // menu metacharacters.
            AppendMenu(menu, kPlaceholder);
            const CStr255_AC label = gPredefinedLabels ? gPredefinedLabels(n) : CStr255_AC();
            Str255 text;
            // Length byte plus characters; a full label of 255 takes exactly the 256 bytes of a
            // Str255.
            std::memcpy(text, label.Data(), label.Length() + 1u);
            SetMenuItemText(menu, n, text);
        }
    } else {
        // The missing menu is only logged; the dialog still opens.
        NSLog("SortByDbField: menu %d is missing", int(kDatabaseFieldsMenu));
    }
    short first = 0, second = 0;
    const bool ok = PosePanelDialog(
        kSortWindow,
        [](TWindow* window) {
            SetPanelPopupItem(window, MakeOSType("fld1"), 3);
            SetPanelPopupItem(window, MakeOSType("fld2"), 2);
        },
        [&](TWindow* window) {
            first = GetPanelPopupItem(window, MakeOSType("fld1"), 3);
            second = GetPanelPopupItem(window, MakeOSType("fld2"), 2);
        });
    if (!ok)
        return;
    // Popup items count from 1 and sort fields from 0, so the preset items 3 and 2 become fields 2
    // and 1.
    fImageList->SetSortFields(static_cast<short>(first - 1), static_cast<short>(second - 1));
    fImageList->Sort();
    // The chosen fields hold for this one sort. The images keep their new order until the list is
    // sorted again.
    fImageList->SetSortFields(kSortStanding, kSortStanding);
    fImageList->Changed(kImageListResorted, fImageList);
}

// ---- Rotation -----------------------------------------------------------------------------------------

void TVORLFileHandler::CustomRotation(short index)
{
    // The dialog opens with all images selected when none is marked, otherwise with the marked
    // ones.
    IDType selection = GetNumberOfMarkedImages() == 0 ? kAllImages : kMarkedImages;
    IDType turn = 0;
    TWindow* window = MakeSittingWindow(kCustomRotationWindow, "CustomRotation");
    if (!window)
        return;
    ChoosePanelRadio(window, selection);
    const IDType answer = window->PoseModally();
    // Both choices are read before Close, while the window and its controls still exist.
    selection = GetPanelClusterChoice(window, kSelection);
    turn = GetPanelClusterChoice(window, kTurn);
    window->Close();
    if (answer != kOK)
        return;
    const long command = turnCommandFor(turn);
    if (selection == kCurrentImage) {
        // The index matters only for the current image; the other two selections ignore it.
        if (index < 1 || index > fImageList->GetSize())
            return;
        TImageFileObject* image = fImageList->GetImage(index);
        image->Rotate(command);
        fImageList->Changed(kImageRotated, image);
        return;
    }
    for (long i = 1; i <= fImageList->GetSize(); ++i) {
        TImageFileObject* image = fImageList->GetImage(i);
        // Any other selection value turns nothing.
        if (selection == kAllImages || (selection == kMarkedImages && image->IsImageMarked())) {
            image->Rotate(command);
            fImageList->Changed(kImageRotated, image);
        }
    }
}

// The three turns add to the present angle, while the default command replaces it with the
// preference's angle. Any other command keeps the angle but still drops the offscreen and updates
// the stored properties.
void TImageFileObject::Rotate(long command)
{
    float degrees = fRotation;
    switch (command) {
    case kRotateClockwise: degrees += 90; break;
    case kRotateHalfTurn: degrees += 180; break;
    case kRotateCounterClockwise: degrees += 270; break;
    case kRotateToDefault:
        switch (getMyInputPrefs()->rotation) {
        case 2: degrees = 90; break;
        case 3: degrees = 0; break;
        case 1: degrees = 270; break;
        // A preference value other than 1, 2 or 3 leaves the present angle.
        default: break;
        }
        break;
    default: break;
    }
    // Full turns are removed: 270 + 180 = 450 becomes 90. The remainder needs a whole number, so a
    // fraction of a degree is cut off.
    fRotation = static_cast<float>(static_cast<long>(std::trunc(degrees)) % 360);
    // The offscreen was made for the old angle and must not be used again.
    DeleteOffscreen();
    if (!fFile)
        return;
    if (getMyInputPrefs()->autoLoadImageProperties) {
        tImageProperties props;
        // The stored properties are loaded first so that only the rotation changes and the rest is
        // written back as it was. When loading fails, nothing is saved.
        if (loadPropertiesFromFile(fFile, &props)) {
            props.rotation = fRotation;
            savePropertiesToFile(fFile, &props);
        }
    }
    // The chroma key properties are a separate record with its own preference, so either record,
    // both or neither may be updated.
    if (getMyNewOneUpPrefs()->autoLoadImageProperties) {
        tCKImageProperties ckProps;
        if (loadCKPropertiesFromFile(fFile, &ckProps)) {
            ckProps.imageProperties.rotation = fRotation;
            saveCKPropertiesToFile(fFile, &ckProps);
        }
    }
}
