/*
 * Keeps the preferences in a two-fork file inside the system Preferences folder. Constructing a
 * TPreferenceBehavior makes it the global manager and builds its document, which opens the file or
 * creates and fills it. The data fork starts with a class name, from which ReadDocument creates
 * the right object before that object reads its own data. Other code reaches the open file through
 * GetPreferenceFile, which goes by way of the manager. The remaining functions import a chosen
 * preference file, duplicate the current one and supply a separate printer chooser file.
 */
#include "prefs/LegacyPreferenceDocument.h"

#include "foundation/ForkCopies.h"

#include "foundation/FileDialogs.h"
#include "foundation/Messages.h"

#include "base/CClassRegistration_AC.h"
#include "base/MacException_AC.h"
#include "files/CFileStream_AC.h"
#include "files/Folders.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "framework/Menus.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr OSType kPrefFileType = MakeOSType("pref");
constexpr OSType kApplicationCreator = MakeOSType("ZARe");
constexpr const char kLegacyFolderName[] = "Vorl Preferences";
constexpr const char kChooserPrefFileName[] = "com.kwelta.vorl.ChooserPrefFile";

// The system Preferences folder (created when missing); an error raises it.
std::filesystem::path SystemPreferencesFolder()
{
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    ThrowIfOSErr_AC(FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID));
    FSSpec folder {};
    std::string path;
    // With a null name the spec designates the directory itself, not an item in it.
    ThrowIfOSErr_AC(FSMakeFSSpec(vRefNum, dirID, nullptr, &folder));
    ThrowIfOSErr_AC(FSSpecToPath(folder, path));
    return path;
}

// A failure to create the folder is not reported here; callers notice it when they specify a file
// inside the returned path.
std::filesystem::path CreateSubFolder(const std::filesystem::path& parent)
{
    const std::filesystem::path sub = parent / kLegacyFolderName;
    std::error_code error;
    std::filesystem::create_directories(sub, error);
    return sub;
}

// Points `file` at `path`, which need not exist yet: fnfErr when only its
// folder exists (the file object is specified all the same).
OSErr SpecifyPath(TFile& file, const std::filesystem::path& path)
{
    FSSpec itemSpec {};
    const OSErr err = PathToFSSpec(path.string(), &itemSpec);
    if (err == noErr)
        return file.Specify(itemSpec);
    if (err != fnfErr)
        return err;
    FSSpec folder {};
    const OSErr folderErr = PathToFSSpec(path.parent_path().string(), &folder);
    // fnfErr is reserved for a missing file in an existing folder, which callers take as leave to
    // create it. A missing folder is therefore reported as dirNFErr.
    if (folderErr != noErr)
        return folderErr == fnfErr ? OSErr(dirNFErr) : folderErr;
    // The folder's spec holds its parent's ID and its own name, so the file is addressed relative
    // to the parent. The leading colon makes the path relative, as in ":Vorl Preferences:"
    // followed by the file name.
    CStr255_AC partial(":");
    partial += folder.name;
    partial += ":";
    partial += CStr255_AC::FromUtf8(path.filename().string());
    return file.SpecifyWithTrio(folder.vRefNum, folder.parID, partial);
}

} // namespace

// ---- TPreferenceDocument -------------------------------------------------

TPreferenceDocument::~TPreferenceDocument()
{
    // The file can be null when IPreferenceDocument did not get as far as setting it.
    if (TFile* file = GetFile())
        file->CloseFile();
}

bool TPreferenceDocument::IPreferenceDocument(TPreferenceBehavior* behavior)
{
    // Must be set before DoInitialState, which asks the behavior for the preferences object.
    fBehavior = behavior;
    try {
        auto* file = new TFile(kPrefFileType, kApplicationCreator);
        SetFile(file);
        file->SetUsesDataFork(true);
        file->SetUsesRsrcFork(true);
        file->SetPermissions(fsRdWrPerm, fsRdWrPerm);
        fStream = std::make_unique<CFileStream_AC>(file);

        const std::filesystem::path folder = CreateSubFolder(SystemPreferencesFolder());
        const OSErr err = SpecifyPath(*file, folder / prefFileName().ToUtf8());
        // The order matters for a new file. DoInitialState provides default preferences,
        // CopyFromOldPrefFile may replace them with those of a file in the application folder, and
        // SaveDocument then writes whichever object is current.
        if (err == fnfErr) {
            ThrowIfOSErr_AC(file->CreateFile());
            ThrowIfOSErr_AC(file->CreateRsrcFork());
            ThrowIfOSErr_AC(file->OpenFile());
            DoInitialState();
            CopyFromOldPrefFile(file);
            SaveDocument(0);
            file->UpdateResourceFile();
        } else {
            ThrowIfOSErr_AC(err);
            // dupFNErr only means that the resource fork already exists, so it is accepted. An
            // existing file is just opened here; its preferences object is not read.
            const OSErr forkErr = file->CreateRsrcFork();
            if (forkErr != noErr && forkErr != dupFNErr)
                ThrowIfOSErr_AC(forkErr);
            ThrowIfOSErr_AC(file->OpenFile());
        }
        SetChangeCount(1);
        return true;
    } catch (const CMacException_AC& exception) {
        NSLog("The legacy preference document could not be opened: %d", int(exception.GetError()));
        return false;
    }
}

void TPreferenceDocument::DoInitialState()
{
    fPreferences.reset(fBehavior ? fBehavior->DoMakePreferences() : DoMakePreferences());
    if (fPreferences)
        fPreferences->BeInDocument(this);
}

TPreferences* TPreferenceDocument::DoMakePreferences()
{
    auto* preferences = new TVorl1000Preferences;
    preferences->IVorl1000Preferences();
    return preferences;
}

void TPreferenceDocument::SaveDocument(long)
{
    if (!fStream || !fPreferences)
        return;
    TFile* file = GetFile();
    if (file)
        file->UseResource();
    // The class name written next is fixed, so an override of DoMakePreferences has to keep
    // returning an object that can be restored under that name.
    fStream->SetPosition(0);
    // The stream object: its class name, then its own data.
    fStream->WriteString(CStr255_AC(ClassName_TVorl1000Preferences));
    fPreferences->WriteTo(fStream.get());
}

void TPreferenceDocument::ReadDocument(bool)
{
    if (!fStream)
        return;
    TFile* file = GetFile();
    if (file)
        file->UseResource();
    fStream->SetPosition(0);
    Str255 className {};
    fStream->ReadString(className, sizeof className);
    // The name is a Pascal string: byte 0 holds the length and the text starts at byte 1. A length
    // of 20 means the characters in bytes 1 to 20.
    const std::string name(reinterpret_cast<const char*>(className + 1), className[0]);
    MStreamable_AC* object = CClassRegistration_AC::NewByClassName_AC(name.c_str());
    auto* preferences = dynamic_cast<TPreferences*>(object);
    // The cast yields null both for an unknown class and for an object of another kind. The
    // current preferences are replaced only after this test, so they survive a bad class name.
    if (!preferences) {
        delete object;
        Throw_AC(paramErr, "the preference document holds no preference object");
    }
    fPreferences.reset(preferences);
    fPreferences->BeInDocument(this);
    fPreferences->ReadFrom(fStream.get());
}

void TPreferenceDocument::DoSetupMenus()
{
    TDocument::DoSetupMenus();
    // Runs after the inherited setup so that these commands end up disabled whatever the base
    // class enabled.
    for (CommandNumber command : {30, 32, 33, 34})
        EnableCommand(command, false);
}

// Returns -1 when the application folder holds no such file, otherwise the result of specifying
// it. ReadDocument reads through this document's own stream, so toFile has to be the document's
// file for the copied data to be loaded.
short TPreferenceDocument::CopyFromPackagePrefFile(TFile* toFile)
{
    const std::filesystem::path path = std::filesystem::path(GetApplicationFolderPath()) / v12PrefFileName().ToUtf8();
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return -1;
    TFile from(kPrefFileType, kApplicationCreator);
    const OSErr err = SpecifyPath(from, path);
    if (err == noErr && toFile) {
        myNewCopyDataAndResourceFork(&from, toFile);
        ReadDocument(false);
    }
    return err;
}

short TPreferenceDocument::CopyFromOldPrefFile(TFile* toFile)
{
    // The result is ignored because having no file to copy is a normal case; the default
    // preferences then remain.
    CopyFromPackagePrefFile(toFile);
    return 0;
}

// ---- Behaviours -----------------------------------------------------------

TPreferenceBehavior::TPreferenceBehavior()
    : TBehavior(MakeOSType("pref"))
{
    // Registered before the document is built, but GetPreferenceFile still returns null until
    // MakeDocument has finished. Virtual calls made during this constructor reach the versions of
    // TPreferenceBehavior, not those of a derived class.
    pPreferenceManagerRef() = this;
    MakeDocument();
}

// A copy neither registers itself as manager nor takes over the document. The test in the
// destructor keeps the end of such a copy from clearing the real manager.
TPreferenceBehavior::TPreferenceBehavior(const TPreferenceBehavior& other)
    : TBehavior(other)
    , MStreamable_AC(other)
{
}

TPreferenceBehavior::~TPreferenceBehavior()
{
    if (pPreferenceManagerRef() == this)
        pPreferenceManagerRef() = nullptr;
}

void TPreferenceBehavior::MakeDocument()
{
    fPreferenceDocument.reset(DoMakePreferenceDocument());
}

TPreferenceDocument* TPreferenceBehavior::DoMakePreferenceDocument()
{
    auto document = std::make_unique<TPreferenceDocument>();
    // On failure the half-built document is destroyed and the behavior stays without one, so
    // GetPreferences and GetPreferenceFile return null.
    if (!document->IPreferenceDocument(this))
        return nullptr;
    return document.release();
}

TPreferences* TPreferenceBehavior::DoMakePreferences()
{
    auto* preferences = new TVorl1000Preferences;
    preferences->IVorl1000Preferences();
    return preferences;
}

TPreferences* TPreferenceBehavior::GetPreferences() const
{
    return fPreferenceDocument ? fPreferenceDocument->GetPreferences() : nullptr;
}

TPreferences* TVorl1000PrefBehavior::DoMakePreferences()
{
    return TPreferenceBehavior::DoMakePreferences();
}

TPreferenceBehavior*& pPreferenceManagerRef()
{
    // The local static is ready at the first call, even one made while other globals are being
    // constructed.
    static TPreferenceBehavior* manager = nullptr;
    return manager;
}

// The file belongs to the manager's document, which closes it in its destructor; callers should
// not close or delete it.
TFile* GetPreferenceFile()
{
    TPreferenceBehavior* manager = pPreferenceManagerRef();
    if (!manager || !manager->GetPreferenceDocument())
        return nullptr;
    return manager->GetPreferenceDocument()->GetFile();
}

// Each call creates a new TFile that nothing here keeps, so it passes to the caller. It is
// returned even when the folder cannot be found, then without a location, or when creating the
// file fails, which is only logged.
TFile* GetChooserPrinterPrefFile()
{
    auto* file = new TFile(kPrefFileType, kApplicationCreator);
    std::filesystem::path folder;
    try {
        folder = SystemPreferencesFolder();
    } catch (const CMacException_AC&) {
        return file;
    }
    SpecifyPath(*file, folder / kChooserPrefFileName);
    file->SetPermissions(fsRdWrPerm, fsRdWrPerm);
    const OSErr err = file->CreateFile();
    NSLog("create file error: %d", int(err));
    return file;
}

// Lets the user choose a file and copies its resource fork over that of the current preference
// file. True means the copy was started on two available files; cancelling, a wrong creator or a
// missing preference file gives false.
bool myLoadNewPrefFileWithNewCopyAllResource(OSType creator)
{
    FSSpec folder {};
    PathToFSSpec(GetApplicationFolderPath() + "/VORL PREFERENCES FOLDER \u0192", &folder);
    setDefaultFolder(&folder);
    TFile* preferenceFile = GetPreferenceFile();
    FSSpec chosen {};
    if (!NavigationServicesAvailable() || MyChooseFile(&chosen, kPrefFileType, 3) != noErr)
        return false;

    TFile file(kPrefFileType, kApplicationCreator);
    if (file.Specify(chosen) != noErr)
        return false;
    // Has to come before the creator test, which must see the chosen file's own creator and not
    // the one given to the constructor.
    file.ReadFinderInfo();
    if (file.GetFileCreator() == creator) {
        if (file.OpenFile() == noErr && preferenceFile) {
            myNewCopyResourceFork(&file, preferenceFile);
            return true;
        }
        return false;
    }
    char message[300];
    const std::string name = file.GetName().ToUtf8();
    // The carriage return is the classic Mac line break. snprintf cuts a message that would not
    // fit in the buffer.
    if (creator == MakeOSType("QVIb"))
        std::snprintf(message, sizeof message, "\"%s\"%cIs Not A Valid Vorl-Spooler Preference File!", name.c_str(), '\r');
    else if (creator == kApplicationCreator)
        std::snprintf(message, sizeof message, "\"%s\"%cIs Not A Valid Vorl-2000 Preference File!", name.c_str(), '\r');
    else
        std::snprintf(message, sizeof message, "Unknown File Type!");
    DisplayNormalMessage(message);
    return false;
}

// Saves a copy of the preference file under the given name. With an open preference file the copy
// goes to a folder below the application folder, otherwise next to the file in the system
// Preferences folder. An existing target is never overwritten.
void myDuplicateResFile(TemplatePascalStr<32> name)
{
    std::filesystem::path source;
    std::filesystem::path targetFolder;
    if (TFile* preferenceFile = GetPreferenceFile()) {
        std::string path;
        FSSpec itemSpec {};
        preferenceFile->GetFileSpec(itemSpec);
        if (FSSpecToPath(itemSpec, path) != noErr)
            return;
        source = path;
        targetFolder = CreateSubFolder(std::filesystem::path(GetApplicationFolderPath()) /
                                       "VORL PREFERENCES FOLDER \u0192");
    } else {
        try {
            targetFolder = CreateSubFolder(SystemPreferencesFolder());
        } catch (const CMacException_AC&) {
            return;
        }
        source = targetFolder / prefFileName().ToUtf8();
    }
    std::error_code error;
    const std::filesystem::path target = targetFolder / name.ToUtf8();
    if (!std::filesystem::exists(source, error) || std::filesystem::exists(target, error))
        return;

    TFile from(kPrefFileType, kApplicationCreator);
    if (SpecifyPath(from, source) != noErr)
        return;
    TFile to(kPrefFileType, kApplicationCreator);
    // fnfErr is the wanted answer here: the folder exists and the name is still free.
    if (SpecifyPath(to, target) != fnfErr)
        return;
    to.SetPermissions(fsRdWrPerm, fsRdWrPerm);
    if (to.CreateFile() == noErr && to.OpenFile() == noErr) {
        myNewCopyDataAndResourceFork(&from, &to);
        to.CloseFile();
    }
}

const char* const ClassName_TVorl1000PrefBehavior = "TVorl1000PrefBehavior";

// Creating the object this way has the full effect of the constructor: it becomes the global
// manager and opens or creates the preference file.
MStreamable_AC* _DefaultConstructor_TVorl1000PrefBehavior()
{
    return new TVorl1000PrefBehavior;
}
