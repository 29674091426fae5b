/*
 * Lets the operator copy the pictures of one folder into a named folder below the main images
 * folder. The window starts with no source and a name made from the clock; its buttons then lead
 * to ChooseSource, which sets fSource through SetSource, or to Import, which reads fSource and the
 * name field. Import makes its checks before it creates or copies anything, and its result decides
 * whether the window closes. Problems on the way are told in a message, and the window stays open
 * for another try.
 */
#include "app/ImportImagesWindow.h"

#include "app/Vorl2000Application.h"
#include "foundation/FileDialogs.h"
#include "foundation/Messages.h"
#include "foundation/PathCopies.h"
#include "foundation/ValidImageFileNames.h"
#include "prefs/PanelControls.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/StartSittingPrefs.h"

#include "base/MacDates.h"
#include "base/PathComponent.h"
#include "files/Files.h"
#include "system/Log.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr IDType kSourceText = MakeOSType("srce");
constexpr IDType kChooseButton = MakeOSType("chos");
constexpr IDType kFolderNameField = MakeOSType("name");
constexpr IDType kImportButton = MakeOSType("ok  ");
constexpr IDType kCancelButton = MakeOSType("canc");
// "Please choose a folder of images." (list 4112)
constexpr short kChooseImagesFolderPrompt = 15;
// The failures a message names; the log has them all.
constexpr size_t kNamedFailures = 3;

// The text passes through a Pascal string, which holds at most 255 bytes, so messages have to be
// short.
void Tell(const std::string& utf8)
{
    DisplayNormalMessage(static_cast<const unsigned char*>(CStr255_AC::FromUtf8(utf8)));
}

std::string Quoted(const std::string& name)
{
    return "\u201C" + name + "\u201D";
}

// The main images folder of the sitting-folder preferences; empty when it
// cannot be found.
std::string MainImagesFolderPath()
{
    const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    std::string path;
    if (FSSpecToPath(FSSpec { prefs->mainVRefNum, prefs->mainDirID, { 0 } }, path) != noErr)
        return {};
    std::error_code ec;
    // The error code overload does not throw; a path that is missing or is no directory gives an
    // empty string, which Import reports.
    return fs::is_directory(path, ec) ? path : std::string();
}

// The image files directly in `folder`, by name.
bool ImageFilesIn(const std::string& folder, std::vector<std::string>& names, std::string& error)
{
    std::error_code ec;
    // With an error code the constructor reports an unreadable folder instead of throwing, and the
    // system's text goes into the operator's message.
    fs::directory_iterator it(folder, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    for (const fs::directory_entry& entry : it) {
        std::error_code typeError;
        // Subfolders are skipped, not searched. An entry whose type cannot be read counts as no
        // file.
        if (!entry.is_regular_file(typeError))
            continue;
        const std::string name = entry.path().filename().string();
        // Names with a leading dot are hidden files, such as the "._" companions macOS writes on
        // memory cards; they could carry a picture's extension without being one.
        if (!name.empty() && name[0] != '.' && isValidFileForHere(CStr255_AC::FromUtf8(name)))
            names.push_back(name);
    }
    // Directory order is unspecified, so sorting fixes the order of copying and which failures are
    // named first. It compares bytes: "IMG_10.jpg" comes before "IMG_2.jpg".
    std::sort(names.begin(), names.end());
    return true;
}

} // namespace

TImportImagesWindow::TImportImagesWindow()
    : TWindow(WindowKind::modal)
{
}

void TImportImagesWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    SetSource({});
    // The name a new sitting folder gets from the clock, without touching
    // the texts of the sitting that the application keeps.
    if (TVorl2000Application* application = gVorlApplication()) {
        DateTimeRec now {};
        GetTime(&now);
        CStr31_AC date;
        CStr31_AC time;
        application->GetDateString(&now, date);
        application->GetTimeString(&now, time);
        // Only the value 1 puts the date first: date, "-", time, mark. Any other value gives time,
        // "-", date, mark.
        const bool dateFirst = getMyStartSittingPrefs()->folderCreationStringOrder == 1;
        CStr255_AC name(dateFirst ? date : time);
        name += "-";
        name += CStr255_AC(dateFirst ? time : date).Bytes();
        name += "\xC4"; // the sitting folder's mark
        SetPanelText(this, kFolderNameField, name);
    }
}

void TImportImagesWindow::SetSource(const std::string& folder)
{
    // An empty path means that nothing is chosen, and Import tests for that. The "No folder
    // chosen" text is for display only and never gets into fSource.
    fSource = folder;
    SetPanelText(this, kSourceText, CStr255_AC::FromUtf8(folder.empty() ? std::string("No folder chosen") : folder));
}

void TImportImagesWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const auto* view = dynamic_cast<TView*>(source);
    // A source that is no view gets 0, which matches none of the buttons, so its event goes on to
    // TWindow.
    const IDType id = view ? view->GetIdentifier() : 0;
    if (eventNumber == mButtonHit && id == kChooseButton) {
        ChooseSource();
        return;
    }
    if (eventNumber == mButtonHit && id == kImportButton) {
        // A false result leaves the window open with its entries, so the operator can correct them
        // and press the button again.
        if (Import())
            Dismiss(kImportButton);
        return;
    }
    if (eventNumber == mButtonHit && id == kCancelButton) {
        Dismiss(kCancelButton);
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void TImportImagesWindow::ChooseSource()
{
    FSSpec chosen {};
    short vRefNum = 0;
    long dirID = 0;
    // Cancelling keeps the folder chosen before, as does a choice that gives no path below.
    if (!myChooseFolder(chosen, vRefNum, dirID, true, kChooseImagesFolderPrompt))
        return;
    std::string path;
    if (FSSpecToPath(FSSpec { vRefNum, static_cast<SInt32>(dirID), { 0 } }, path) != noErr || path.empty()) {
        Tell("The chosen folder cannot be found.");
        return;
    }
    SetSource(path);
}

bool TImportImagesWindow::Import()
{
    // Each return of false in this method comes before the first copy, so a refused import leaves
    // no pictures behind.
    if (fSource.empty()) {
        Tell("Please choose the folder to import from\u2026");
        return false;
    }
    CStr255_AC typed;
    GetPanelText(this, kFolderNameField, typed);
    const std::string name = typed.ToUtf8();
    if (name.empty()) {
        Tell("Please enter a folder name\u2026");
        return false;
    }
    // The name is appended to the main folder's path. A separator in it could lead elsewhere, and
    // an absolute path would replace the main folder altogether.
    if (!IsOnePathComponent(name)) {
        Tell(Quoted(name) + " cannot be the name of a folder.");
        return false;
    }
    std::vector<std::string> pictures;
    std::string error;
    if (!ImageFilesIn(fSource, pictures, error)) {
        Tell("The folder " + Quoted(fSource) + " cannot be read: " + error);
        return false;
    }
    if (pictures.empty()) {
        Tell("There are no images in " + Quoted(fs::path(fSource).filename().string()) + ".");
        return false;
    }
    const std::string main = MainImagesFolderPath();
    if (main.empty()) {
        Tell("The main images folder cannot be found: choose it in the preferences first.");
        return false;
    }
    const fs::path destination = fs::path(main) / name;
    std::error_code ec;
    // A file of that name gets its own message here, clearer than the system's error from creating
    // the folder.
    if (fs::exists(destination, ec) && !fs::is_directory(destination, ec)) {
        Tell(Quoted(name) + " is a file in the main images folder, not a folder.");
        return false;
    }
    // An existing directory is no error for create_directory, so pictures can be added to an
    // earlier sitting folder. Only this last level is created.
    fs::create_directory(destination, ec);
    if (ec) {
        Tell("The folder " + Quoted(name) + " could not be made in the main images folder: " + ec.message());
        return false;
    }

    // Copies each picture; one already in the folder is left as it is.
    std::vector<std::string> failures;
    size_t imported = 0;
    for (const std::string& picture : pictures) {
        const fs::path target = destination / picture;
        // An empty reason stands for success, so a failed copy that gives none is set to "not
        // copied"; otherwise it would be counted as imported. If the source is the destination
        // folder itself, each picture is reported as already there.
        std::string why;
        if (fs::exists(target, ec))
            why = "already in the folder";
        else if (!CopyFileAtPath((fs::path(fSource) / picture).string(), target.string(), why) && why.empty())
            why = "not copied";
        if (why.empty()) {
            ++imported;
            continue;
        }
        NSLog("Import: %s not imported into %s (%s)", picture.c_str(), destination.c_str(), why.c_str());
        failures.push_back(picture + " (" + why + ")");
    }

    if (failures.empty()) {
        Tell(std::to_string(imported) + (imported == 1 ? " image was" : " images were") + " imported into "
             + Quoted(name) + ".");
        return true;
    }
    std::string message = std::to_string(imported) + " of " + std::to_string(pictures.size())
        + " images were imported into " + Quoted(name) + ". Not imported: ";
    // With five failures the first three are named, parted by semicolons, and "; and 2 more"
    // follows.
    for (size_t i = 0; i < failures.size() && i < kNamedFailures; ++i)
        message += (i ? "; " : "") + failures[i];
    if (failures.size() > kNamedFailures)
        message += "; and " + std::to_string(failures.size() - kNamedFailures) + " more";
    Tell(message + ".");
    // True even if no picture was copied: the attempt was made and reported, so the window closes.
    return true;
}
