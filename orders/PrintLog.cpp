/*
 * Appends one tab-separated line per print to a dated log file and keeps the preference record
 * that steers it. writeLog checks the switch in gLogFilePrefs, gets the day's file from
 * getPrintLogFile, puts a header into an empty one, then adds the line RecordLine builds at the
 * end and closes the file. The preference functions share that one global record: it is filled
 * with factory values at start-up, streamed by TLogFilePrefObject and handed to the preference
 * store through the callbacks in RegisterLogFilePreferenceGroup.
 */
#include "orders/PrintLog.h"

#include "orders/PrintLogLookups.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/Messages.h"
#include "layout/CurrentCategory.h"
#include "prefs/DumpPaths.h"
#include "prefs/FolderRecords.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceKeys.h"
#include "printers/PackageStore.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CStream_AC.h"
#include "base/PathComponent.h"
#include "files/TFile.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr OSType kLogFileType = MakeOSType("TEXT");
constexpr OSType kLogFileCreator = MakeOSType("ZARe");

// Gives the global record its factory values during static initialisation, so getMyLogFilePrefs
// hands out a usable record even when no stored preferences are read.
tLogFilePrefs MakeFactoryRecord()
{
    tLogFilePrefs prefs;
    setMyLogFilePrefToFactoryDefaults(&prefs);
    return prefs;
}
tLogFilePrefs gLogFilePrefs = MakeFactoryRecord();

CStr255_AC CurrentImageName()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetCurrentImageName() : CStr255_AC();
}

// The record line's seven fields, each followed by a tab, the last by a
// carriage return.
std::string RecordLine(short recType, short printerType, short canvas, short package, short quantity)
{
    std::string line;
    // Both kinds fill seven columns. A package print of quantity 3 gives "P", the package name,
    // "F:", "T:", "G:", the time and "3"; the three bare prefixes keep time and quantity in the
    // columns a canvas print uses.
    if (recType == 1) {
        line += "C\t";
        line += FieldText(getStringFromPrinterType(printerType).Bytes()) + "\t";
        line += "F:" + FieldText(CurrentImageName().Bytes()) + "\t";
        line += "T:" + FieldText(getCanvasString(printerType, canvas).Bytes()) + "\t";
        line += "G:" + FieldText(getCurrentCategory().Bytes()) + "\t";
    } else {
        CStr255_AC packageName;
        GetPackageName(package, packageName);
        line += "P\t";
        line += FieldText(packageName.Bytes()) + "\t";
        line += "F:\tT:\tG:\t";
    }
    line += std::string(getCurrentTimeString2().Bytes()) + "\t";
    char number[16];
    std::snprintf(number, sizeof number, "%i", int(quantity));
    line += number;
    line += '\r';
    return line;
}

bool WriteText(TFile* file, const std::string& text)
{
    long count = static_cast<long>(text.size());
    // WriteData reports through count how much it wrote, so a short write counts as a failure even
    // when the error code is noErr.
    const OSErr err = file->WriteData(text.data(), count);
    if (err != noErr || count != static_cast<long>(text.size())) {
        NSLog("The print log could not be written (%d)", int(err));
        return false;
    }
    return true;
}

} // namespace

// ---- The log ------------------------------------------------------------------------

CStr255_AC getPrintLogFileName(const CStr255_AC& locationName)
{
    std::string location(locationName.Bytes());
    // With the location ".East/2" the slash becomes a dash, then the leading dot: the name is
    // "-East-2_", the date and ".log". The date is taken at the call, so the first print after
    // midnight starts another file.
    for (char& c : location)
        if (c == ':' || c == '/' || c == '\0')
            c = '-';
    if (!location.empty() && location.front() == '.')
        location.front() = '-';
    std::string name = location;
    if (!name.empty())
        name += '_';
    name += getCurrentDateString(3).Bytes();
    name += ".log";
    return CStr255_AC::FromBytes(name);
}

void writeHeaders(TFile* file)
{
    if (!file)
        return;
    // The headings stand in the order in which RecordLine adds its fields; a change to one needs
    // the same change in the other.
    WriteText(file, "RecType\tPrinter\tFilename\tCanvas\tGraphics Category\tTime\tQTY\r");
}

TFile* getPrintLogFile(bool)
{
    tFolderFSSpec& folder = gLogFilePrefs.saveLogFileFolder;
    if (!validateIfAliasHandle(&folder)) {
        DisplayNormalMessage(CStr255_AC::FromUtf8("Please point to a valid directory to save the log-file…"));
        return nullptr;
    }
    const long dirID = GetFolderDirID(ItemFormOf(folder));
    const CStr255_AC name = getPrintLogFileName(gLogFilePrefs.locationName);
    if (dirID == kUnsetDirID || !IsOnePathComponent(name.Bytes())) {
        NSLog("The print log's folder or name cannot be used");
        return nullptr;
    }
    auto file = std::make_unique<TFile>(kLogFileType, kLogFileCreator);
    const OSErr specified = file->SpecifyWithTrio(folder.vRefNum, static_cast<SInt32>(dirID), name);
    // fnfErr is the normal answer for the day's first print, when the file is still to be made
    // below.
    if (specified != noErr && specified != fnfErr) {
        NSLog("The print log \"%s\" cannot be named (%d)", name.ToUtf8().c_str(), int(specified));
        return nullptr;
    }
    file->SetPermissions(fsRdWrPerm, fsRdWrPerm);
    const OSErr created = file->CreateFile();
    // dupFNErr means the day's file is already there; it is kept, and writeLog adds to its end.
    if (created != noErr && created != dupFNErr) {
        NSLog("The print log \"%s\" cannot be made (%d)", name.ToUtf8().c_str(), int(created));
        return nullptr;
    }
    return file.release();
}

short writeLog(short recType, short printerType, short canvas, short package, short quantity)
{
    if (gLogFilePrefs.enableLogFileCreation == 0)
        return 0;
    std::unique_ptr<TFile> file(getPrintLogFile(true));
    if (!file)
        return 1;
    if (const OSErr err = file->OpenFile(); err != noErr) {
        NSLog("The print log cannot be opened (%d)", int(err));
        return 1;
    }
    long length = 0;
    // Testing the length rather than whether the file is new also gives a header to a file left
    // empty by an earlier failed run. If the length cannot be read, no header is written.
    if (file->GetDataLength(length) == noErr && length == 0)
        writeHeaders(file.get());
    // Offset 0 from the logical end puts the mark after the last line, or after the fresh header.
    // If that fails the line is dropped, since writing at another mark could overwrite earlier
    // records.
    if (file->SetDataMark(0, fsFromLEOF) == noErr)
        WriteText(file.get(), RecordLine(recType, printerType, canvas, package, quantity));
    file->CloseFile();
    return 1;
}

// ---- The preference group -------------------------------------------------------------

tLogFilePrefs* getMyLogFilePrefs()
{
    return &gLogFilePrefs;
}

short setMyLogFilePrefToFactoryDefaults(tLogFilePrefs* prefs)
{
    if (!prefs)
        return 0;
    // Clearing comes first because it wipes the whole record, padding and reserved bytes included;
    // the alias id and the name would be lost if they were set before it.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    prefs->saveLogFileFolder.aliasID = kLogFileFolderAliasID;
    prefs->locationName = CStr31_AC("Location 1");
    prefs->enableLogFileCreation = 0;
    return 1;
}

// There is nothing to put right: writeLog treats 0 as off and any other switch value as on.
void validateLogFilePrefs(tLogFilePrefs*)
{
}

PlistValue myConvertLogFilePrefs(const tLogFilePrefs* prefs)
{
    if (!prefs)
        return {};
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("saveLogFileFolder"), PlistValue(DumpPathOfFolder(prefs->saveLogFileFolder)));
    d.insert(QStringLiteral("locationName"), PlistValue(QString::fromStdString(prefs->locationName.ToUtf8())));
    d.insert(QStringLiteral("enableLogFileCreation"), PlistValue::Integer(prefs->enableLogFileCreation));
    return d;
}

// The class adds no fields and streams the global record. The order and sizes here are the stored
// format, so ReadFrom has to take the same items in the same order.
void TLogFilePrefObject::WriteTo(CStream_AC* stream) const
{
    const tLogFilePrefs& p = gLogFilePrefs;
    WriteFolderFSSpec(stream, p.saveLogFileFolder);
    stream->WriteBytes(p.locationName.Data(), sizeof p.locationName);
    stream->WriteInteger(p.enableLogFileCreation);
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

void TLogFilePrefObject::ReadFrom(CStream_AC* stream)
{
    // Read into a copy: a block that fails leaves the record as it was.
    tLogFilePrefs read = gLogFilePrefs;
    ReadFolderFSSpec(stream, read.saveLogFileFolder);
    stream->ReadBytes(read.locationName.Data(), sizeof read.locationName);
    read.enableLogFileCreation = stream->ReadInteger();
    stream->ReadBytes(read.reserved, sizeof read.reserved);
    gLogFilePrefs = read;
}

MStreamable_AC* TLogFilePrefObject::Clone() const
{
    return new TLogFilePrefObject(*this);
}

void myWriteLogFilePref(bool synchronize)
{
    // The key must be the one RegisterLogFilePreferenceGroup puts into the group, here and in
    // myReadLogFilePref.
    myWritePreferenceGroup(QString::fromLatin1(kLogFilePrefKey), synchronize);
}

void myReadLogFilePref()
{
    myReadPreferenceGroup(QString::fromLatin1(kLogFilePrefKey));
}

void RegisterLogFilePreferenceGroup()
{
    tPreferenceGroup group;
    group.name = "tLogFilePrefs";
    group.key = kLogFilePrefKey;
    group.record = [] { return static_cast<void*>(getMyLogFilePrefs()); };
    group.recordSize = sizeof(tLogFilePrefs);
    group.writeTo = [](CStream_AC* stream) { TLogFilePrefObject().WriteTo(stream); };
    group.readFrom = [](CStream_AC* stream) { TLogFilePrefObject().ReadFrom(stream); };
    group.setToFactoryDefaults = [] { return setMyLogFilePrefToFactoryDefaults(getMyLogFilePrefs()) != 0; };
    group.factoryStep = "setMyLogFilePrefToFactoryDefaults";
    group.validate = [] { validateLogFilePrefs(getMyLogFilePrefs()); };
    group.dumpKey = "logFilePrefs";
    group.convertToDictionary = [] { return myConvertLogFilePrefs(getMyLogFilePrefs()); };
    RegisterPreferenceGroup(group);
}

std::string FieldText(std::string_view name)
{
    std::string text(name);
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return text;
}
