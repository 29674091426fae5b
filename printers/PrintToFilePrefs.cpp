/*
 * Holds the global print-to-file record, derives output file names from it, and reads and writes
 * it as a stream. The naming method selects between the stored base name, the canvas, the current
 * image and the clock. The base-name prompt changes the record that the naming functions read, so
 * it has to run before names are made. At start-up the destination folder is resolved or created,
 * and the result goes into the same record.
 */
#include "printers/PrintToFilePrefs.h"

#include "printers/CurrentSitting.h"
#include "printers/canvases/CanvasRecord.h"

#include "foundation/AppFolders.h"
#include "foundation/DateUtilities.h"
#include "foundation/FolderAliases.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "foundation/StartUpSplash.h"
#include "foundation/Volumes.h"
#include "prefs/FolderRecords.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/ImageFileNaming.h"

#include "base/CStream_AC.h"
#include "base/MacDates.h"
#include "base/MacException_AC.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <QString>

#include <cstdio>
#include <cstring>

namespace {

constexpr short kShortStringSize = 32; // a string field of 31 characters
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kBaseNameField = MakeOSType("text");

tPrintToFilePrefs MakeFactoryRecord()
{
    tPrintToFilePrefs prefs;
    setMyPrintToFilePrefToFactoryDefaults(&prefs);
    return prefs;
}
tPrintToFilePrefs gPrintToFilePrefs = MakeFactoryRecord();

// A null canvas gives an empty name, so the naming functions accept one.
CStr255_AC CanvasName(const tNewCanvasSizesVersion14* canvas)
{
    return canvas ? CStr255_AC(canvas->name) : CStr255_AC();
}

} // namespace

CStr255_AC CurrentImageBaseName()
{
    CStr255_AC name;
    if (!getCurrentSittingImageFileName(name))
        return CStr255_AC();
    return getBaseNameFromName(name);
}

// Both from one reading of the clock.
CStr255_AC DateAndTimeName()
{
    DateTimeRec now {};
    GetTime(&now);
    char date[32];
    // Zero padding keeps the date part at eight digits, so month 3 becomes "03" and names sort by
    // day.
    std::snprintf(date, sizeof date, "%04d%02d%02d_", now.year, now.month, now.day);
    return CStr255_AC(date) + getTimeString(&now);
}

tPrintToFilePrefs* getMyPrintToFilePrefs()
{
    return &gPrintToFilePrefs;
}

short setMyPrintToFilePrefToFactoryDefaults(tPrintToFilePrefs* prefs)
{
    if (!prefs)
        return 0;
    // Zeroes the string members as raw bytes too, along with the spares and `reserved`; the
    // assignments below must come after it.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    prefs->folder.vRefNum = static_cast<SInt16>(kUnsetDirID);
    prefs->folder.parID = kUnsetDirID;
    prefs->folder.aliasID = kPrintToFileAliasID;
    prefs->folder.firstFlag = 1; // create the default folder when missing
    prefs->folder.secondFlag = 0;
    prefs->orientation = 1;
    prefs->rotation = 2;
    prefs->saveFileType = 3;
    prefs->baseName = CStr31_AC("Print");
    prefs->extension = CStr31_AC(".jpg");
    prefs->forceOrientation = 0;
    prefs->nameType = 1;
    prefs->doPromptForBaseName = 0;
    return 1;
}

void validatePrintToFilePrefs(tPrintToFilePrefs* prefs)
{
    if (prefs && prefs->saveFileType == 1)
        prefs->saveFileType = 3;
}

CStr255_AC getExtensionFromFileType(short type)
{
    switch (type) {
    case 2:
    case 6:
        return CStr255_AC(".tif");
    case 3:
    case 10:
        return CStr255_AC(".jpg");
    case 4:
        return CStr255_AC(".pct");
    case 5:
        return CStr255_AC(".raw");
    case 7:
        return CStr255_AC(".tga");
    case 8:
        return CStr255_AC(".PSD");
    case 9:
        return CStr255_AC(".PNG");
    default:
        return CStr255_AC(".???");
    }
}

// Method 4 needs a number, which this form does not have, so it falls to the base name.
CStr255_AC getPrintToFileName(tNewCanvasSizesVersion14* canvas)
{
    switch (gPrintToFilePrefs.nameType) {
    case 2:
        return CanvasName(canvas);
    case 3:
        return CurrentImageBaseName();
    case 5:
        return DateAndTimeName();
    default:
        return CStr255_AC(gPrintToFilePrefs.baseName);
    }
}

// Here method 5 falls to the base name, unlike in the form without a number.
CStr255_AC getPrintToFileName(tNewCanvasSizesVersion14* canvas, short number)
{
    switch (gPrintToFilePrefs.nameType) {
    case 3:
        return CurrentImageBaseName();
    // Canvas "8x10", number 3 and image "IMG_0042.jpg" give "8x10_3_IMG_0042". The underscores
    // stay even when a part is empty, so without a canvas the name is "_3_IMG_0042".
    case 4: {
        CStr255_AC name = CanvasName(canvas);
        name += "_";
        name += std::to_string(number).c_str();
        name += "_";
        name += CurrentImageBaseName();
        return name;
    }
    case 2:
        return CanvasName(canvas);
    default:
        return CStr255_AC(gPrintToFilePrefs.baseName);
    }
}

// The new base name changes only the record in memory; storing it takes a separate
// myWritePrintToFilePref.
bool promptForBaseName()
{
    tPrintToFilePrefs& prefs = gPrintToFilePrefs;
    if (prefs.nameType != 1 || !prefs.doPromptForBaseName)
        return true;
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kBaseNameWindowID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("print to file: the base-name window cannot be made (%s)", e.what());
        return false;
    }
    // Null when the window has no such field or it is not a TEditText. The window is still shown
    // then, and OK returns true with the old base name kept.
    auto* field = dynamic_cast<TEditText*>(window->FindSubView(kBaseNameField));
    if (field) {
        field->SetText(CStr255_AC(prefs.baseName), false);
        field->SelectAll(false);
        field->BecomeTarget();
    }
    const bool ok = window->PoseModally() == kOKButton;
    // The text is fetched before Close, while the window and its field are still there.
    if (ok && field) {
        CStr255_AC text;
        field->GetText(text);
        prefs.baseName = CStr31_AC(text);
    }
    window->Close();
    return ok;
}

bool validatePrintToFileFolder(TView* status)
{
    MyStartUpSplashWindowUpdateStatus(status, CStr255_AC::FromUtf8("Looking for Print-to-File Folders\u2026"));
    // A reference into the global record, so the assignments below change the preferences
    // themselves.
    tFolderFSSpec& folder = gPrintToFilePrefs.folder;
    if (validateIfAliasHandle(&folder))
        return true;
    if (!folder.firstFlag) {
        DisplayNormalMessage("PRINT-TO-FILE OR CUSTOM-ORDER Folder Does NOT Exist!!!");
        return false;
    }
    MyStartUpSplashWindowUpdateStatus(status, CStr255_AC::FromUtf8("Creating Folder - PRINT TO FILE FOLDER \u0192"));
    FSSpec created {};
    const short err = createNewFolder2(CStr31_AC::FromUtf8("PRINT TO FILE FOLDER \u0192"), appvRefNum, appDirID, &created);
    // Checks the directory id as well as the error, so an unset id is never taken into the record.
    if (err != noErr || created.parID == kUnsetDirID)
        return false; // createNewFolder2 has told the operator why
    folder.vRefNum = created.vRefNum;
    folder.parID = created.parID;
    folder.name = CStr63_AC(created.name);
    // A Pascal string buffer: one length byte and up to 255 characters. If the volume lookup
    // fails, the record keeps its earlier volume name.
    unsigned char volumeName[256] = { 0 };
    if (GetVolumeNameFromVRefNum(volumeName, created.vRefNum) == noErr)
        folder.volName = CStr31_AC(volumeName);
    // Comes after the record is filled in, because the alias is made from it; the next start-up
    // looks for the folder through this alias.
    SaveFSSpecAsAliasHandle(&folder);
    return true;
}

// The stream has no field tags, so the order and widths here must match ReadFrom exactly. The
// spares and `reserved` are written too, so their values survive a round trip.
void TPrintToFilePrefObject::WriteTo(CStream_AC* stream) const
{
    const tPrintToFilePrefs& p = gPrintToFilePrefs;
    WriteFolderFSSpec(stream, p.folder);
    stream->WriteInteger(p.orientation);
    stream->WriteInteger(p.rotation);
    stream->WriteInteger(p.saveFileType);
    stream->WriteString(p.baseName.Data());
    stream->WriteString(p.extension.Data());
    stream->WriteInteger(p.forceOrientation);
    stream->WriteInteger(p.spare1);
    stream->WriteInteger(p.nameType);
    stream->WriteInteger(p.doPromptForBaseName);
    stream->WriteInteger(p.spare2);
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

// Does not clear the record first and catches nothing: when the stream fails partway, fields
// already read hold new values and those after them keep their old ones.
void TPrintToFilePrefObject::ReadFrom(CStream_AC* stream)
{
    tPrintToFilePrefs& p = gPrintToFilePrefs;
    ReadFolderFSSpec(stream, p.folder);
    p.orientation = stream->ReadInteger();
    p.rotation = stream->ReadInteger();
    p.saveFileType = stream->ReadInteger();
    // Reads straight into the string's own storage; the size of 32 covers the length byte and 31
    // characters.
    stream->ReadString(p.baseName.Data(), kShortStringSize);
    stream->ReadString(p.extension.Data(), kShortStringSize);
    p.forceOrientation = stream->ReadInteger();
    p.spare1 = stream->ReadInteger();
    p.nameType = stream->ReadInteger();
    p.doPromptForBaseName = stream->ReadInteger();
    p.spare2 = stream->ReadInteger();
    stream->ReadBytes(p.reserved, sizeof p.reserved);
}

// The copy works on the same global record, since the object holds no preferences itself. It is
// allocated with new, so the caller has to release it.
MStreamable_AC* TPrintToFilePrefObject::Clone() const
{
    return new TPrintToFilePrefObject(*this);
}

void myWritePrintToFilePref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kPrintToFilePrefKey), synchronize);
}

void myReadPrintToFilePref()
{
    myReadPreferenceGroup(QString::fromLatin1(kPrintToFilePrefKey));
}
