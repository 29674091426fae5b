// The chroma-key view's button commands: storing the key as the default,
// the matte defocus settings, the key-parameter files and the junk-mask
// rectangle.

#include "chromakey/ChromaKeyView.h"

#include "chromakey/ChromaKeySettings.h"
#include "chromakey/ChromaKeyWindows.h"
#include "chromakey/ExclusionMaskEditor.h"
#include "chromakey/ShellKeyMgr.h"

#include "foundation/AppFolders.h"
#include "foundation/CloseWindowCommand.h"
#include "foundation/Fields.h"
#include "foundation/FileDialogs.h"
#include "foundation/HiddenFloatingWindows.h"
#include "foundation/Messages.h"

#include "base/ByteOrder.h"
#include "base/MacException_AC.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Applies dialog entries, key files and a drawn rectangle to the view's key manager, and writes
// the manager's key out again. The matte values pass through shared globals (gInwardFlag,
// gDefocusValue, gShrinkValue, gExclusionMaskRect), which the settings dialog and the file reader
// fill before handing them to the manager. A change ends with SetReshaped(1), and a Refresh that
// is to show it must come afterwards, because Refresh re-keys only a reshaped manager. Files are
// parsed completely before the key or any global is touched, so a rejected file changes nothing.
CRect_AC gJunkMaskRect;
CPoint_AC gForeGroundSize;

namespace {

constexpr OSType kTextType = MakeOSType("TEXT");
constexpr OSType kKeyFileCreator = MakeOSType("ZARe");
constexpr OSType kTextDumpCreator = MakeOSType("MSWD");
// The prompt of the read dialog: "Please choose a file."
constexpr short kChooseFilePrompt = 1;
// The in-memory size of fixcoef is also its size on disk, so a change to that struct's layout
// changes the file format and shifts every value stored after the key.
constexpr long kKeyRecordSize = long(sizeof(fixcoef));
constexpr SInt16 kMaxDefocus = 50;

bool AllFinite(const float* values, std::size_t count)
{
    return std::all_of(values, values + count, [](float v) { return std::isfinite(v); });
}

// The folder of the chroma-key items, as a folder to open a dialog in.
FSSpec ChromaKeyItemsFolder()
{
    // Only the volume and directory are filled in; the name stays empty.
    FSSpec folder {};
    folder.vRefNum = gChromaKeyItemsFolder.vRefNum;
    folder.parID = gChromaKeyItemsFolder.parID;
    return folder;
}

// Writes the key file for `target` into a hidden file beside it and puts it
// in place only once it is written whole: an existing file of that name
// survives a failed write. Silent on failure, as a cancelled dialog.
void WriteKeyFile(const FSSpec& target, bool asText, TShellKeyMgr2* manager)
{
    // Copying the target keeps its volume and directory, so the final rename stays within one
    // folder.
    FSSpec temporary = target;
    const CStr255_AC temporaryName(".keyParameter.part");
    // The name is a Pascal string whose first byte is its length, hence the one extra byte copied.
    std::memcpy(temporary.name, temporaryName.Data(), std::size_t(temporaryName.Data()[0]) + 1);

    TFile file(kTextType, asText ? kTextDumpCreator : kKeyFileCreator);
    if (file.Specify(temporary) != noErr)
        return;
    file.DeleteCFile(); // a part left by an earlier failure
    file.SetPermissions(fsRdWrPerm, fsRdWrPerm);
    if (file.CreateFile() != noErr)
        return;
    // Stays 0 when the file cannot be opened or measured, which makes the check for a whole file
    // fail and the part file go.
    long length = 0;
    if (file.OpenFile() == noErr) {
        manager->GetDefocusValues();
        if (asText)
            SaveKeyParameterToAsciiFile(&file, manager->GetParameters());
        else
            SaveKeyParameterToFile(&file, manager->GetParameters());
        if (file.GetDataLength(length) != noErr)
            length = 0;
        file.CloseFile();
    }
    std::string from, to;
    // A binary key file has one fixed size, so any other length means a broken write. The text
    // form varies in length and only has to be non-empty.
    const bool whole = asText ? length > 0 : length == kKeyParameterFileSize;
    // A new file's path comes with fnfErr.
    const OSErr targetErr = FSSpecToPath(target, to);
    // The rename stands last in the chain, so it runs only once the part is whole and both paths
    // are known; until then the existing target is untouched.
    if (!whole || FSSpecToPath(temporary, from) != noErr || (targetErr != noErr && targetErr != fnfErr)
        || to.empty() || RenameOverWithSidecar(from, to) != 0) {
        NSLog("The key parameter file could not be written (%ld bytes)", length);
        file.DeleteCFile();
    }
}

} // namespace

bool ParseKeyParameterFile(const unsigned char* bytes, long length, KeyParameterFileContents& out)
{
    // Also covers an empty read, where the caller's buffer may have no address at all.
    if (bytes == nullptr || length < kKeyRecordSize)
        return false;
    KeyParameterFileContents read;
    std::memcpy(static_cast<void*>(&read.key), bytes, sizeof read.key);
    // The bytes must be in host order before the finiteness test, which would otherwise judge
    // scrambled floats.
    swapfixcoef(&read.key);
    const float backing[3] = { read.key.center_r, read.key.center_g, read.key.center_b };
    if (!AllFinite(backing, 3) || !AllFinite(read.key.l_in, std::size(read.key.l_in))
        || !AllFinite(read.key.l_mid, std::size(read.key.l_mid)) || !AllFinite(read.key.l_out, std::size(read.key.l_out)))
        return false;

    // After the key come inward (2 bytes), defocus (2), shrink (4), four rectangle sides (2 each)
    // and the shape (4), 20 bytes in all. Each test below asks for the end offset of its item:
    // with 6 bytes left, inward and defocus are read, while shrink, which needs 8, is not.
    const unsigned char* p = bytes + kKeyRecordSize;
    const long rest = length - kKeyRecordSize;
    read.hasMatteValues = rest > 0;
    if ((read.hasInward = rest >= 2))
        read.inward = SInt16(ReadBE16(p));
    if ((read.hasDefocus = rest >= 4))
        read.defocus = SInt16(ReadBE16(p + 2));
    if ((read.hasShrink = rest >= 8))
        read.shrink = BitsToFloat(ReadBE32(p + 4));
    if ((read.hasExclusion = rest >= 20)) {
        read.exclusion.rect.top = SInt16(ReadBE16(p + 8));
        read.exclusion.rect.left = SInt16(ReadBE16(p + 10));
        read.exclusion.rect.bottom = SInt16(ReadBE16(p + 12));
        read.exclusion.rect.right = SInt16(ReadBE16(p + 14));
        read.exclusion.shape = ReadBE32(p + 16);
    }
    // Assigned only on success, so a refused file leaves the caller's structure as it was.
    out = read;
    return true;
}

void TChromaKeyView::PostCloseOfWindow(CommandNumber number)
{
    // The close is posted rather than done here, because the view lies inside the window and its
    // caller is still running.
    if (gApplication && GetWindow())
        gApplication->PostCommand(new TCloseWindowCommand(GetWindow(), number));
}

void TChromaKeyView::StoreAsDefault()
{
    if (fKeyManager == nullptr)
        return;
    fKeyManager->GetDefocusValues();
    gExclusionMaskRect = fKeyManager->GetExclusionMask();
    setDefaultChromaKeySettings(fKeyManager->GetParameters(), false);
    // No Refresh follows here; the mark makes the next one re-key.
    fKeyManager->SetReshaped(1);
}

void TChromaKeyView::EditDefocusSettings()
{
    TWindow* dialog = nullptr;
    try {
        dialog = NewTemplateWindow(kDefocusSettingsView, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The defocus settings dialog cannot be made (%d)", int(e.GetError()));
        return;
    }
    auto* shrink = dynamic_cast<TFloatText*>(dialog->FindSubView(MakeOSType("shri")));
    auto* inward = dynamic_cast<TCheckBox*>(dialog->FindSubView(MakeOSType("inwa")));
    auto* defocus = dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("defo")));
    // Each control is optional: a missing one is skipped both here and after the dialog, and its
    // global keeps its value.
    if (shrink) {
        shrink->SetFormat(CStr255_AC("0.00"), false);
        shrink->SetMin(0.0, false);
        shrink->SetMax(1.0, false);
        shrink->SetValue(double(gShrinkValue), false);
    }
    if (inward)
        inward->SetState(gInwardFlag != 0, false);
    if (defocus)
        defocus->SetValue(gDefocusValue, false);

    const bool accepted = dialog->PoseModally() == MakeOSType("ok  ");
    // The controls belong to the dialog, so they are read before Close. Any other way out leaves
    // the globals alone.
    if (accepted) {
        if (shrink) {
            double value = 0;
            shrink->GetValue(value);
            // Clamped again whatever the field let through: 1.7 becomes 1.0.
            gShrinkValue = float(std::clamp(value, 0.0, 1.0));
        }
        if (inward)
            gInwardFlag = inward->IsOn() ? 1 : 0;
        // Held to 0..50, so 80 is stored as 50 and -3 as 0.
        if (defocus)
            gDefocusValue = SInt16(std::clamp(defocus->GetValue(), 0L, long(kMaxDefocus)));
    }
    dialog->Close();
    // Without a manager the new globals still stand; there is just nothing to re-key.
    if (accepted && fKeyManager) {
        fKeyManager->SetDefocusValues(gDefocusValue, gInwardFlag, gShrinkValue);
        fKeyManager->SetReshaped(1);
        Refresh(false);
    }
}

void TChromaKeyView::SaveKey(bool asText)
{
    if (!NavigationServicesAvailable()) {
        DisplayNormalMessage("Requires Navigation Lib to Save\xC9");
        return;
    }
    // Checked before the dialog opens, so nobody picks a file for a key that cannot be saved.
    if (!CheckImages() || fKeyManager == nullptr)
        return;
    FSSpec target = ChromaKeyItemsFolder();
    const CStr255_AC name(asText ? "keyParameter.word " : "keyParameter.txt ");
    if (MySaveFile(&target, name, kTextType, CStr255_AC(kSaveKeyParameterPrompt)) != 0)
        return;
    WriteKeyFile(target, asText, fKeyManager);
}

void TChromaKeyView::ReadKey()
{
    if (!NavigationServicesAvailable()) {
        DisplayNormalMessage("Requires Navigation Lib to Read\xC9");
        return;
    }
    if (!CheckImages() || fKeyManager == nullptr)
        return;
    FSSpec chosen = ChromaKeyItemsFolder();
    if (MyChooseFile(&chosen, kTextType, kChooseFilePrompt) != noErr)
        return;
    TFile file(kTextType, kKeyFileCreator);
    if (file.Specify(chosen) != noErr)
        return;
    file.SetPermissions(fsRdPerm, fsRdPerm);
    if (file.OpenFile() != noErr)
        return;
    long length = 0;
    std::vector<unsigned char> bytes;
    if (file.GetDataLength(length) == noErr && length > 0) {
        // Reads no more than a full key file; anything beyond that size is ignored.
        bytes.resize(std::size_t(std::min(length, kKeyParameterFileSize)));
        // Goes in as the number of bytes wanted and comes back as the number read.
        long count = long(bytes.size());
        // A short read keeps what came: only whole values are taken below.
        if (file.SetDataMark(0, fsFromStart) != noErr || (file.ReadData(bytes.data(), count) != noErr && count <= 0))
            count = 0;
        bytes.resize(std::size_t(std::max(count, 0L)));
    }
    file.CloseFile();

    KeyParameterFileContents contents;
    if (!ParseKeyParameterFile(bytes.data(), long(bytes.size()), contents)) {
        NSLog("The file holds no usable key (%ld bytes)", long(bytes.size()));
        return;
    }
    fKeyManager->SetParameters(contents.key);
    // A file with the key alone leaves the current matte values and exclusion mask in force.
    if (contents.hasMatteValues) {
        if (contents.hasInward)
            gInwardFlag = contents.inward;
        if (contents.hasDefocus)
            gDefocusValue = contents.defocus;
        if (contents.hasShrink)
            gShrinkValue = contents.shrink;
        fKeyManager->SetDefocusValues(gDefocusValue, gInwardFlag, gShrinkValue);
        // Unlike the values above, a missing exclusion does not keep the old one. A file ending
        // after defocus replaces inward and defocus, keeps gShrinkValue and clears the mask.
        gExclusionMaskRect = contents.hasExclusion ? contents.exclusion : tJunkMaskStructure {};
        GiveDefocusValuesToToolWindows(fNodeView, true);
    }
    fKeyManager->SetReshaped(1);
    fKeyManager->SetParameters(*fKeyManager->GetParameters());
    Refresh(true);
}

void TChromaKeyView::ApplyJunkMask(const CRect_AC& rect)
{
    // Remembered before the early returns, so the next drawing starts from this rectangle even if
    // no mask could be applied.
    gJunkMaskRect = rect;
    if (fKeyManager == nullptr || fForeground == nullptr)
        return;
    // An empty rectangle means no mask: the external mask is switched off and the alpha bytes stay
    // as they are, no longer consulted.
    if (rect.IsEmpty()) {
        fKeyManager->SetDoExternalMask(0);
        return;
    }
    // The photograph shows inside the rectangle, the composite outside: the
    // final composite weighs the two by the foreground's alpha.
    PixMapHandle pixels = GetGWorldPixMap(fForeground);
    Rect bounds {};
    GetPortBounds(fForeground, &bounds);
    auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pixels));
    // Rows are stepped by their stored byte length, which may exceed width times 4.
    const long rowBytes = GetPixRowBytes(pixels);
    for (int y = 0; y < bounds.bottom - bounds.top; ++y) {
        unsigned char* row = base + std::ptrdiff_t(y) * rowBytes;
        for (int x = 0; x < bounds.right - bounds.left; ++x) {
            // Right and bottom are exclusive: left 10 and right 20 mark columns 10 to 19.
            const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            // Alpha is the first byte of each 4-byte pixel; the colour bytes are left alone.
            row[std::ptrdiff_t(x) * 4] = inside ? 255 : 0;
        }
    }
    // Must follow the loop, since the manager keys from its own maps and not from the world just
    // written.
    fKeyManager->ConvertFGGWorldToPIXELMap();
    fKeyManager->SetDoExternalMask(1);
}

void TChromaKeyView::DrawJunkRectangle()
{
    std::unique_ptr<THiddenFloatingWindows> hidden = getAndHideAllFloatWindows();

    TExclusionMaskWindow* window = nullptr;
    try {
        window = dynamic_cast<TExclusionMaskWindow*>(NewTemplateWindow(kExclusionMaskWindowViewID, nullptr));
    } catch (const CMacException_AC& e) {
        NSLog("The exclusion mask window cannot be made (%d)", int(e.GetError()));
    }
    bool accepted = false;
    tJunkMaskStructure records[kMaskShapeRecordCount] {};
    if (TCompositeMaskPicture* picture = window ? window->GetPicture() : nullptr) {
        // The picture only borrows the composite. Without this, closing the window would dispose
        // of a world the view still owns.
        picture->SetDoDisposeOffscreen(false);
        picture->SetOffscreen(fComposite);
        // Record 1 carries the rectangle both ways: the last one goes in as the starting
        // selection, and the edited one is read back from the same slot.
        records[1].rect = gJunkMaskRect;
        records[1].shape = kMaskShapeRect;
        const CPoint_AC noPoints[kKeyMaskPointCount] {};
        picture->SetSelection3(records, noPoints);
        accepted = window->PoseModally() == MakeOSType("ok  ");
        // The picture goes with its window, so the selection is copied out before Close.
        if (accepted)
            picture->GetSelectionData2(records);
    }
    if (window)
        window->Close();
    // Reached on cancel and on a failed window too, so the floating windows come back in every
    // case.
    if (hidden)
        hidden->ShowAgain();

    if (accepted && fKeyManager) {
        ApplyJunkMask(records[1].rect);
        Rect compositeBounds {};
        if (fComposite)
            GetPortBounds(fComposite, &compositeBounds);
        // Stays 0 by 0 when there is no composite.
        gForeGroundSize = CPoint_AC(short(compositeBounds.right - compositeBounds.left),
                                    short(compositeBounds.bottom - compositeBounds.top));
        fKeyManager->SetReshaped(1);
        Refresh(false);
    }
    // Posted whether the rectangle was accepted or not.
    PostCloseOfWindow(kCloseChromaKeyWindowCommand);
}
