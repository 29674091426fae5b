/*
 * Presents three Kodak sub-handlers to the sitting as a single input. FindCamera walks a search
 * order filled from the input preferences and stops at the first sub-handler that answers 0. The
 * idle poll then works in two steps: one poll notices a picture and raises the shared
 * gFolderContentChanged, and a later one clears that flag and runs SaveImage, which names the
 * file, copies it through the sub-handlers and broadcasts the list change. Calls such as GrabImage
 * and CopyImageToFolder loop over the sub-handlers, skip those without a body and keep the last
 * answer.
 */
#include "capture/kodak/TKodakCameraHandler.h"

#include "capture/FindFlashCardWindow.h"
#include "capture/ImageListChanges.h"
#include "capture/kodak/KodakCameraEvents.h"
#include "capture/kodak/TBaseKodakProCameraHandler.h"

#include "printers/PrintStatistics.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/kodak/KodakRawReader.h"

#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Window.h"
#include "files/TFile.h"
#include "graphics/QDOffscreen.h"
#include "system/Bundle.h"
#include "system/ConsoleOutput.h"
#include "system/SysBeep.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr long kChangeAcquiring = 1323;
constexpr long kChangeAcquisitionOver = 1330;
constexpr long kChangeImageShown = 1342;
// The largest signed 32-bit value, set as the idle frequency while Poll saves a picture.
constexpr long kNoIdle = 0x7FFFFFFF;
constexpr short kNoSubHandler = -2;
constexpr int kSubHandlers = 3;
constexpr unsigned short kPreviewResolution = 2;
constexpr char kNotRawPicture[] = "The Kodak camera took a picture that is not a Kodak raw picture (.DCR), and the "
                                 "Kodak input takes only those: set the camera to record raw (DCR) pictures, or "
                                 "choose the input its pictures suit in the settings' Input group.";
constexpr char kNotRawPictures[] = "The Kodak camera took pictures that are not Kodak raw pictures (.DCR), and the "
                                  "Kodak input takes only those: set the camera to record raw (DCR) pictures, or "
                                  "choose the input its pictures suit in the settings' Input group.";
constexpr char kLibrariesMissing[] = "The required libraries or system extensions are not installed on the system\xC9";

// The name is a Pascal string: byte 0 holds the length and the characters start at byte 1.
// Something must stand before the extension, so "A.DCR" (5 characters) passes and ".dcr" alone (4)
// does not.
bool IsRawName(const FSSpec& file)
{
    const std::string name(reinterpret_cast<const char*>(file.name + 1), file.name[0]);
    return name.size() > 4
        && QString::fromLatin1(name.substr(name.size() - 4).c_str()).compare(QStringLiteral(".dcr"), Qt::CaseInsensitive)
        == 0;
}

} // namespace

TKodakCameraHandler::TKodakCameraHandler()
    : TAllFilesHandler(MakeKodakProCameraHandler(0), MakeKodakProCameraHandler(1), MakeKodakProCameraHandler(2))
{
}

TKodakCameraHandler::~TKodakCameraHandler()
{
    LogToStandardOutput("TKodakCameraHandler::~TKodakCameraHandler\n");
}

// The cast gives null for an empty slot as well as for a handler of another type, so callers test
// the result before using it. The pointer is borrowed and must not be deleted.
TBaseKodakProCameraHandler* TKodakCameraHandler::SubHandler(int n) const
{
    if (n < 0 || n >= kSubHandlers)
        return nullptr;
    return dynamic_cast<TBaseKodakProCameraHandler*>(KodakHandler(n));
}

bool TKodakCameraHandler::HasAnyCamera() const
{
    for (int n = 0; n < kSubHandlers; ++n)
        if (TBaseKodakProCameraHandler* sub = SubHandler(n); sub && sub->HasCamera())
            return true;
    return false;
}

// ---- Finding the body ----

short TKodakCameraHandler::GetFindCameraSortOrder()
{
    // Clearing first leaves entry 0 and entries 5 to 19 at kKodakFamilyNone. FindCamera also asks
    // entries 5 to 9 and relies on FindSpecificCamera answering -2 for them.
    std::memset(fSearchOrder, 0, sizeof fSearchOrder);
    const bool threeSeriesFirst = getMyInputPrefs()->cameraSearchOrder == 5;
    // A preference of 5 gives the families in the order 5, 1, 2, 4; other values give the reverse,
    // 4, 2, 1, 5.
    const SInt16 order[4] = { threeSeriesFirst ? kKodakFamilyOther : kKodakFamilyPro4SLR,
        threeSeriesFirst ? kKodakFamilyPro3SLR : kKodakFamilyProBack,
        threeSeriesFirst ? kKodakFamilyProBack : kKodakFamilyPro3SLR,
        threeSeriesFirst ? kKodakFamilyPro4SLR : kKodakFamilyOther };
    // Entry 1 is the first element: entries are counted from 1.
    for (int i = 0; i < 4; ++i)
        fSearchOrder[i + 1] = order[i];
    return 0;
}

short TKodakCameraHandler::FindSpecificCamera(SInt16 family)
{
    // Family codes are not sub-handler numbers: 1 maps to 0, 2 to 1 and 4 to 2. Family 5 and empty
    // entries fall to the default case.
    int n = -1;
    switch (family) {
    case kKodakFamilyPro3SLR: n = 0; break;
    case kKodakFamilyProBack: n = 1; break;
    case kKodakFamilyPro4SLR: n = 2; break;
    default: return kNoSubHandler;
    }
    TBaseKodakProCameraHandler* sub = SubHandler(n);
    return sub ? sub->FindCamera() : kNoSubHandler;
}

short TKodakCameraHandler::FindCamera()
{
    LogToStandardOutput("TKodakCameraHandler::FindCamera\n");
    TWindow* window = OpenCameraSearchWindow();
    GetFindCameraSortOrder();
    short result = kNoSubHandler;
    for (int i = 1;; ++i) {
        if (i > kKodakSearchOrderAsked) {
            result = kNoSubHandler;
            break;
        }
        result = FindSpecificCamera(fSearchOrder[i]);
        // A missing library is reported but does not end the search, since a later family may
        // still answer 0. If none does, the caller gets -2, not 104.
        if (result == kKodakLibrariesMissing)
            DisplayNormalMessage(kLibrariesMissing);
        if (result == 0)
            break;
    }
    if (window)
        window->Close();
    return result;
}

// ---- Polling ----

bool TKodakCameraHandler::Poll(bool save)
{
    if (!HasAnyCamera())
        return false;
    // The exchange reads and clears the count in one step, so the same refused files are not
    // reported again by the next poll.
    if (const int notRaw = gKPDCNotRawFiles.exchange(0); notRaw > 0 && save)
        DisplayNormalMessage(notRaw == 1 ? kNotRawPicture : kNotRawPictures);
    if (gFolderContentChanged) {
        TBaseKodakProCameraHandler::resetKPDCCheckFolderContent();
        // The flag goes down before the save, so a change announced while saving raises it again
        // and a later poll picks it up.
        gFolderContentChanged = false;
        if (save) {
            // SaveImage polls for events partway through. The idle frequency is out of reach
            // meanwhile, so that an idle poll does not start a second save inside this one.
            setApplicationIdleFreq(kNoIdle);
            SaveImage();
            setApplicationIdleFreq(GetIdleFreq());
        }
        return true;
    }
    for (int n = 0; n < kSubHandlers; ++n)
        if (TBaseKodakProCameraHandler* sub = SubHandler(n); sub && sub->HasCamera())
            gFolderContentChanged = sub->CheckFor760MemoryBuffer() > 0;
    return true;
}

bool TKodakCameraHandler::Check4NewFiles()
{
    if (getMyInputPrefs()->kind == kInputKindFile)
        return TAllFilesHandler::Check4NewFiles();
    return Poll(true);
}

bool TKodakCameraHandler::Check4NewFilesOnly()
{
    return Poll(false);
}

bool TKodakCameraHandler::DoHandleMyKeys(TToolboxEvent* event)
{
    if (!event || !IsStartSitting() || event->GetCharacter() != ' ')
        return false;
    // The shutter's answer is not looked at: the key counts as taken even when no sub-handler has
    // a body.
    GrabImage();
    return true;
}

// ---- Saving ----

void TKodakCameraHandler::SaveImage()
{
    FSSpec destination = GetStartSittingFSSpec();
    // Without gap filling, a list of 12 files gives number 13. With it the numbering starts at 1,
    // and MakeCaptureNameUnique has to move the name off files already there.
    const long number = getMyStartSittingPrefs()->fillInGaps4Numbering ? 1 : GetNumberOfFiles() + 1;
    CStr255_AC name;
    GetFileName(number, name);
    // One byte of the field is the length, so a 64-byte field takes 63 characters and a longer
    // name is cut.
    const std::size_t length = std::min<std::size_t>(name.Length(), sizeof destination.name - 1);
    destination.name[0] = static_cast<unsigned char>(length);
    std::memcpy(destination.name + 1, name.Bytes().data(), length);
    MakeCaptureNameUnique(destination);
    SetCurrentFile(destination);

    bool unused = false;
    if (!ConfirmSaveImage(unused, &destination))
        return; // the picture was dropped from the body
    // Each way out below this broadcast sends a closing one: kChangeAcquisitionOver after a failed
    // copy, kChangeImageShown after a good one. Keep that pairing when adding a return.
    BroadcastImageListChange(GetFileList(), kChangeAcquiring, false);
    myNewApplicationPollEvent();

    if (!CopyImageToFolder(&destination, false)) {
        BroadcastImageListChange(GetFileList(), kChangeAcquisitionOver, false);
        return; // the picture stays on the body for the next poll
    }
    // The image number, the list and the statistics change only once the copy has succeeded, so a
    // failed copy leaves them as they were.
    ++fImageNumber;
    AddFileToList(destination);
    SysBeep(1);
    SysBeep(1);
    BroadcastImageListChange(GetFileList(), kChangeImageShown, true);
    countPrints(1, 8, 0, 0); // one capture
}

bool TKodakCameraHandler::CopyImageToFolder(FSSpec* destination, bool replace)
{
    if (!destination)
        return false;
    if (replace) {
        // The File Manager refuses to delete a locked file, so the lock has to come off first.
        FSpRstFLock(destination);
        FSpDelete(destination);
    }
    bool copied = false;
    bool any = false;
    for (int n = 0; n < kSubHandlers; ++n) {
        TBaseKodakProCameraHandler* sub = SubHandler(n);
        if (!sub || !sub->HasCamera())
            continue;
        any = true;
        copied = sub->CopyImageToFolder(destination);
    }
    return any && copied;
}

TemplatePascalStr<32> TKodakCameraHandler::GetExtension()
{
    return TemplatePascalStr<32>(HasAnyCamera() ? ".DCR" : ".TIF");
}

GWorldPtr TKodakCameraHandler::GetPreviewImageFromCameraNew(FSSpec*)
{
    GWorldPtr image = nullptr;
    for (int n = 0; n < kSubHandlers; ++n) {
        TBaseKodakProCameraHandler* sub = SubHandler(n);
        if (!sub || !sub->HasCamera())
            continue;
        GWorldPtr developed = sub->GetImageFromCameraBody(kPreviewResolution);
        // With several bodies the last one's image is kept; the earlier GWorld must be disposed of
        // before its pointer is overwritten, or its memory would leak.
        if (image)
            DisposeGWorld(image);
        image = developed;
    }
    return RotateImage(image);
}

void TKodakCameraHandler::CleanupImageFromCameraBody()
{
    for (int n = 0; n < kSubHandlers; ++n)
        if (TBaseKodakProCameraHandler* sub = SubHandler(n); sub && sub->HasCamera())
            sub->CleanupImageFromCameraBody();
}

short TKodakCameraHandler::GrabImage()
{
    short result = kNoSubHandler;
    for (int n = 0; n < kSubHandlers; ++n)
        if (TBaseKodakProCameraHandler* sub = SubHandler(n); sub && sub->HasCamera())
            result = sub->GrabMode();
    return result;
}

void TKodakCameraHandler::ApplyColorSettings(FSSpec* file)
{
    if (!file || !IsRawName(*file))
        return;
    // HasCamera is not asked here, because the work is on a file and needs no body. The settings
    // are applied only after the sub-handler has opened the file.
    for (int n = 0; n < kSubHandlers; ++n) {
        TBaseKodakProCameraHandler* sub = SubHandler(n);
        if (sub && sub->OpenFileAndDoAllocation(file) == noErr)
            sub->ApplyColorSettingsFromPref();
    }
}

// ---- Status and the sitting's start ----

bool TKodakCameraHandler::IsValidFile(TFile* file)
{
    if (TAllFilesHandler::IsValidFile(file))
        return true;
    // The base class may have said no because of the school filter, so a raw picture has to pass
    // that filter again here; without the test a filtered file would get in.
    return file && TKodakRawReader::IsValidFile(file->GetFileSpec()) && PassesSchoolFilter(file);
}

short TKodakCameraHandler::GetIconAndStatusText(CStr255_AC& text)
{
    if (getMyInputPrefs()->input != kKodakInputType)
        return TAllFilesHandler::GetIconAndStatusText(text);
    text = CStr255_AC("Kodak Camera Ready\xC9");
    return kKodakStatusIcon;
}

short TKodakCameraHandler::ProcessFunction6()
{
    if (getMyStartSittingPrefs()->copyImagePref.showCopiedFileOnly)
        return 0;
    tInputPrefs* prefs = getMyInputPrefs();
    // The reload would otherwise run with automatic marking on. The preference is shared, so it
    // must be put back before returning; it comes back as 0 or 1, whatever non-zero value it held.
    const bool marked = prefs->autoMarkNewImages != 0;
    prefs->autoMarkNewImages = 0;
    PutFilesInList(sittingFSSpec.vRefNum, sittingFSSpec.parID, false);
    prefs->autoMarkNewImages = marked ? 1 : 0;
    return 0;
}
