/*
 * Keeps the live start-sitting record, further sitting setups and the numbered backup
 * destinations, and gives them factory defaults, validation, byte swapping, a stream form and a
 * dump dictionary. The start-sitting record nests a copy-images record, which nests a base-name
 * record, and two backup records; each form has one helper per nested record, called from the one
 * that contains it. Stream readers and writers are pairs that must agree on order and width, since
 * the stream carries no field names. ReadFrom may stop early on a short block, so validation has
 * to follow a read. The registration at the end connects all this to the preference store.
 */
#include "prefs/StartSittingPrefs.h"

#include "prefs/InputPrefs.h"
#include "prefs/ByteSwap.h"
#include "prefs/DumpPaths.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/CombineSittingPrefs.h"
#include "prefs/SittingDirectoryPrefs.h"

#include "base/CStream_AC.h"
#include "base/MacException_AC.h"
#include "files/Files.h"
#include "system/PlistValue.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

tStartSittingPrefStruct gStartSittingPrefs;
// Element 1 is not used: setup 1 is gStartSittingPrefs itself.
tStartSittingPrefStruct gNewSittings[11];
// Backup destinations 1-10; element 0 is not used.
tBackupFilesStruct gBackup[11];

// Highest valid number for both arrays above. Numbers start at 1 and element 0 is spare, so a
// limit of 10 needs arrays of 11; raising it means enlarging both.
constexpr short kSetupCount = 10;
// Serves as the factory name of a backup subfolder and as the replacement when validation finds
// that name empty, "." or "..".
constexpr char kUntitledFolder[] = "Untitled Folder";
// In the index order of SubFolders, so validation can put back the factory name that belongs to
// each subfolder.
constexpr const char* kSubFolderFactoryNames[5] = { "Raw Image Folder", "Folder 2", "Folder 3", "Folder 4",
                                                    "Folder 5" };

// Zero bytes also make each Pascal string empty, because its length byte becomes 0. The record is
// taken by reference so that sizeof gives its own size; with a pointer it would give the
// pointer's.
template <typename T>
void Clear(T& record)
{
    std::memset(static_cast<void*>(&record), 0, sizeof record);
}

// A typed text that becomes a file or folder name must name one item inside
// its folder: "." and ".." go back to `replacement`. ('/' needs nothing: it
// is one character of a Mac name.)
void KeepInsideFolder(CStr31_AC& text, const char* replacement)
{
    // Only the two exact texts are replaced; a name such as "..." or ".a" stays as typed.
    if (text == "." || text == "..")
        text = CStr31_AC(replacement);
}

// Lets loops reach the five separately named fields. The index is 0-4 and is not checked: 2 gives
// subFolder3, and 5 would read past the local table.
CStr31_AC* SubFolders(tCopyImagesPref& r, int index)
{
    CStr31_AC* names[5] = { &r.subFolder1, &r.subFolder2, &r.subFolder3, &r.subFolder4, &r.subFolder5 };
    return names[index];
}

// Casting const away only reuses the table above; the result is const again, so a caller cannot
// change the record through it.
const CStr31_AC* SubFolders(const tCopyImagesPref& r, int index)
{
    return SubFolders(const_cast<tCopyImagesPref&>(r), index);
}

// The two directions of the legacy form share the lists of converted fields.
using tSwap = void (*)(void* record, std::size_t offset, std::size_t count, bool flag);

// Each call names the first field of a run and how many 16-bit fields follow on from it in memory.
// Moving or inserting a field inside a run therefore changes which bytes are swapped. Text fields
// are bytes and need no swap.
void SwapBaseName(tBaseNameStruct& r, tSwap swap16, bool flag)
{
    swap16(&r, offsetof(tBaseNameStruct, type), 1, flag);
    swap16(&r, offsetof(tBaseNameStruct, useText4Custom1), 3, flag);
    swap16(&r, offsetof(tBaseNameStruct, imageNumNewNumberMode), 4, flag);
}

void SwapCopyImages(tCopyImagesPref& r, tSwap swap16, bool flag)
{
    swap16(&r, offsetof(tCopyImagesPref, createSubFolder), 1, flag);
    // The 11 are the five createSubFolder switches and the six fields from enterOperationWindow to
    // doPrompt2, the same run that WriteMyCopyImagesPref writes in one list.
    swap16(&r, offsetof(tCopyImagesPref, createSubFolder1), 11, flag);
    // The nested record is passed itself, since the offsets in SwapBaseName count from its own
    // start and not from that of the copy-images record.
    SwapBaseName(r.newName, swap16, flag);
}

void SwapBackup(tBackupFilesStruct& r, tSwap swap16, tSwap swap32, bool flag)
{
    swap16(&r, offsetof(tBackupFilesStruct, doBackup), 1, flag);
    // The folder spec is a member, so its own field offset is added to the spec's offset in the
    // backup record. Its parID is the one 32-bit field swapped here.
    swap16(&r, offsetof(tBackupFilesStruct, destinationFolder) + offsetof(tmyFSSpec, vRefNum), 1, flag);
    swap32(&r, offsetof(tBackupFilesStruct, destinationFolder) + offsetof(tmyFSSpec, parID), 1, flag);
    swap16(&r, offsetof(tBackupFilesStruct, createDefaultMasterImagesFolder), 3, flag);
    // The run of 10 goes from subFolderNameType to rotation; the next call takes the two halves of
    // saveFileSize, whose order does not matter because both are 16 bits wide.
    swap16(&r, offsetof(tBackupFilesStruct, subFolderNameType), 10, flag);
    swap16(&r, offsetof(tBackupFilesStruct, saveFileSize), 2, flag);
}

// Needs both widths, because forcedPCCardDirID and the folder ids in the two backup records are 32
// bits wide. Swapping such a field as two 16-bit ones would leave its halves in the wrong order.
void SwapStartSitting(tStartSittingPrefStruct& r, tSwap swap16, tSwap swap32, bool flag)
{
    using S = tStartSittingPrefStruct;
    swap16(&r, offsetof(S, folderCreationStringOrder), 2, flag);
    swap32(&r, offsetof(S, forcedPCCardDirID), 1, flag);
    swap16(&r, offsetof(S, browseFolders), 3, flag);
    swap16(&r, offsetof(S, useCustomFolderName), 4, flag);
    swap16(&r, offsetof(S, search4FilesInSubFolders), 4, flag);
    SwapCopyImages(r.copyImagePref, swap16, flag);
    SwapBackup(r.backupFilePref1, swap16, swap32, flag);
    SwapBackup(r.backupFilePref2, swap16, swap32, flag);
    swap16(&r, offsetof(S, useNewFindPCCardMethod), 3, flag);
}

PlistValue Number(long value)
{
    return PlistValue::Integer(value);
}

// Goes through UTF-8 because QString::fromStdString takes its input as UTF-8; the raw bytes of a
// Mac string would come out wrong for accented letters.
template <std::size_t N>
PlistValue Text(const TemplatePascalStr<N>& text)
{
    return PlistValue(QString::fromStdString(text.ToUtf8()));
}

// Collects the entries of one dictionary; the functions below return its member d. The key is
// copied into a QString during add, so a c_str() of a temporary string is good enough as a key.
struct tDictionary {
    PlistValue d = PlistValue::Dictionary();
    void add(const char* key, const PlistValue& value) { d.insert(QString::fromLatin1(key), value); }
};

template <std::size_t N>
void WritePascal(CStream_AC* stream, const TemplatePascalStr<N>& text)
{
    stream->WriteString(text.Data());
}

// N is deduced from the field, so the limit given to the stream follows the field's own size. It
// counts the length byte too: a TemplatePascalStr<4> has room for 3 characters.
template <std::size_t N>
void ReadPascal(CStream_AC* stream, TemplatePascalStr<N>& text)
{
    stream->ReadString(text.Data(), static_cast<short>(N));
}

// The values go out in the order of the braces, 16 bits each, so the order in a call is part of
// the stored format.
void WriteIntegers(CStream_AC* stream, std::initializer_list<SInt16> values)
{
    for (SInt16 value : values)
        stream->WriteInteger(value);
}

// Takes addresses so that each value lands in its field at once. If the stream throws at the third
// field, the first two are already new and the rest keep their old values.
void ReadIntegers(CStream_AC* stream, std::initializer_list<SInt16*> fields)
{
    for (SInt16* field : fields)
        *field = stream->ReadInteger();
}

} // namespace

tStartSittingPrefStruct* getMyStartSittingPrefs()
{
    return &gStartSittingPrefs;
}

// Points into the live record, so a change made through it takes effect at once, and a later read
// or factory reset changes what the pointer shows.
tBaseNameStruct* getBaseNamePrefPtr()
{
    return &gStartSittingPrefs.copyImagePref.newName;
}

// Never returns null: 1 gives the live record, 2 gives gNewSittings[2], and 0, -1 or 11 give
// element 0. Setup 1 has to be tested first, or callers would get an array element that the
// preference group does not store.
tStartSittingPrefStruct* getNewStartSittingPrefs(short n)
{
    if (n == 1)
        return &gStartSittingPrefs;
    // Only the setups 1-10 exist; any other number gets setup 0, the spare.
    return &gNewSittings[n >= 0 && n <= kSetupCount ? n : 0];
}

tBackupFilesStruct* getMyBackUpPrefs(short n)
{
    // Callers pass 1-10; a number outside gets the unused element 0 rather
    // than memory beyond the array.
    return &gBackup[n >= 1 && n <= kSetupCount ? n : 0];
}

// Used both for the two backup records inside a start-sitting record and for the numbered
// destinations. A null pointer is ignored.
void setBackupStructToFactoryDefaults(tBackupFilesStruct* prefs)
{
    if (!prefs)
        return;
    Clear(*prefs);
    // The cleared ids are 0, which is not the marker for an unset folder, so both are set after
    // Clear.
    prefs->destinationFolder.vRefNum = kUnsetDirID;
    prefs->destinationFolder.parID = kUnsetDirID;
    prefs->createDefaultMasterImagesFolder = 1;
    prefs->showDstFolderDialog = 1;
    prefs->subFolderName = CStr31_AC(kUntitledFolder);
    prefs->copyWhat = 1;
    prefs->saveFileType = 3;
    prefs->doCropImage = 1;
    prefs->orientation = 1;
    prefs->rotation = 2;
    // A landscape size with sides of 3 to 2: 768 / 512 = 1.5.
    prefs->saveFileSize.h = 768;
    prefs->saveFileSize.v = 512;
}

// Clears the nested base name and the reserved bytes along with the rest, so this one call resets
// the whole copy-images record. A null pointer is ignored.
void setCopyImagePrefToFactoryDefaults(tCopyImagesPref* prefs)
{
    if (!prefs)
        return;
    tCopyImagesPref& p = *prefs;
    Clear(p);
    for (int i = 0; i < 5; ++i)
        *SubFolders(p, i) = CStr31_AC(kSubFolderFactoryNames[i]);
    p.createSubFolder1 = p.createSubFolder2 = p.createSubFolder3 = p.createSubFolder4 = p.createSubFolder5 = 1;
    p.enterOperationWindow = 1;
    p.doSittingFolderCopy = 1;
    p.unMountDiskAfterCopying = 1;
    p.newName.type = 4;
    p.newName.useDate4Custom1 = 1;
    p.newName.imageNumPadWithZeros = 1;
    // With padding on, three digits make image 7 come out as 007.
    p.newName.imageNumMaxDigits = 3;
}

// Clears the whole record and then fills it, letting the nested records set themselves through
// their own functions. currentStartSittingPref stays 0 and currentSittingName stays empty here;
// for the live record, validation turns them into 1 and "Sitting 1".
bool setMyStartSittingPrefToFactoryDefaults(tStartSittingPrefStruct* prefs)
{
    if (!prefs)
        return false;
    tStartSittingPrefStruct& p = *prefs;
    Clear(p);
    p.folderCreationStringOrder = 3;
    p.defaultStartSittingChoice = 3;
    p.pcCardVolumeName = CStr31_AC("UNTITLED");
    // Directory id 2 is the root directory of an HFS volume, in line with the name "Root" set
    // next.
    p.forcedPCCardDirID = 2;
    p.pcCardDirName = CStr31_AC("Root");
    p.unmountVolume = 1;
    p.deleteSittingFolderIfEmpty = 1;
    p.defaultFolderName = CStr31_AC("Customer Name");
    p.useCustomFolderName = 1;
    p.useDate4FolderName = 1;
    p.useLocationID4FolderName = 1;
    // These calls have to come after Clear, which covers the nested records too and would wipe
    // their defaults.
    setCopyImagePrefToFactoryDefaults(&p.copyImagePref);
    setBackupStructToFactoryDefaults(&p.backupFilePref1);
    setBackupStructToFactoryDefaults(&p.backupFilePref2);
    return true;
}

// Element 0 is left alone, and so are the two backup records inside the start-sitting record,
// which are reset with that record.
void setMyNewBackupPrefsToFactoryDefaults()
{
    for (short n = 1; n <= kSetupCount; ++n)
        setBackupStructToFactoryDefaults(&gBackup[n]);
}

// Brings a record that was read, imported or edited back into the accepted ranges, then applies
// rules that tie fields to each other and to the input settings. The order matters:
// defaultStartSittingChoice is used before it is overwritten, and the fixed values for type 3
// names come after the general range checks. A null pointer is ignored.
void validateStartSittingPrefs(tStartSittingPrefStruct* prefs)
{
    if (!prefs)
        return;
    tStartSittingPrefStruct& p = *prefs;
    tCopyImagesPref& copy = p.copyImagePref;
    tBaseNameStruct& name = copy.newName;

    // The unsigned cast catches negative values with the same test: -1 becomes 65535, which is
    // over 3, so the mode falls back to 0.
    if (static_cast<UInt16>(name.imageNumNewNumberMode) > 3)
        name.imageNumNewNumberMode = 0;
    if (static_cast<UInt16>(name.imageNumOverwriteExisting) > 2)
        name.imageNumOverwriteExisting = 0;
    // Reduces the field to a strict 0 or 1: anything other than 1, including 2 or -1, counts as
    // off.
    if (name.imageNumPadWithZeros != 1)
        name.imageNumPadWithZeros = 0;
    // A value outside 1-6 becomes 6 and is not moved to the nearest limit, so 0 and 9 both give 6.
    if (name.imageNumMaxDigits < 1 || name.imageNumMaxDigits > 6)
        name.imageNumMaxDigits = 6;

    // The Pazu names have five zero-padded digits and never replace a file.
    if (name.type == 3 && !IsSchoolPhotographyMode()) {
        // Overrides whatever the user chose, but only outside school photography mode. The four
        // values lie within the ranges checked above, so validating again leaves them as they are.
        name.imageNumNewNumberMode = 0;
        name.imageNumOverwriteExisting = 2;
        name.imageNumPadWithZeros = 1;
        name.imageNumMaxDigits = 5;
    }

    // The outcome depends on another preference group, so the same record can validate differently
    // once the input kind has changed. File input forces the folder copy and leaves
    // enterOperationWindow as it was.
    const tInputPrefs* input = getMyInputPrefs();
    if (input->kind == kInputKindFile) {
        copy.doSittingFolderCopy = 1;
    } else if (input->kind == kInputKindCamera && input->input != 15) {
        // A camera forces both switches, except for input 15, which keeps the user's choices.
        copy.doSittingFolderCopy = 1;
        copy.enterOperationWindow = 1;
    }

    // Has to stand before the line that sets the choice to 3 for good; after it, a stored 1 would
    // no longer be seen and these two switches would not be forced.
    if (p.defaultStartSittingChoice == 1) {
        copy.enterOperationWindow = 1;
        copy.doSittingFolderCopy = 1;
    }

    // Covers just the two backup records inside this record; the numbered destinations in gBackup
    // are not validated here.
    for (tBackupFilesStruct* backup : { &p.backupFilePref1, &p.backupFilePref2 }) {
        if (backup->subFolderName.IsEmpty())
            backup->subFolderName = CStr31_AC(kUntitledFolder);
        // An unknown value becomes 0, although the factory value is 1.
        if (backup->copyWhat < 0 || backup->copyWhat > 1)
            backup->copyWhat = 0;
        KeepInsideFolder(backup->subFolderName, kUntitledFolder);
    }

    // These three are fixed whatever was stored: the factory defaults set useLocationID4FolderName
    // to 1, for example, and it is 0 after validation.
    name.useLocID4Custom1 = 0;
    p.useLocationID4FolderName = 0;
    p.defaultStartSittingChoice = 3;
    if (p.currentStartSittingPref < 1 || p.currentStartSittingPref > kSetupCount)
        p.currentStartSittingPref = 1;

    // For these texts the replacement is empty, so a typed ".." simply disappears; the folder
    // names below go back to their factory names instead.
    KeepInsideFolder(name.text4StandardType, "");
    KeepInsideFolder(name.text4Custom1, "");
    KeepInsideFolder(name.prefixForFileName, "");
    KeepInsideFolder(name.suffixForFileName, "");
    KeepInsideFolder(p.defaultFolderName, "Customer Name");
    KeepInsideFolder(p.text4CustomFolderName, "");
    // Each subfolder gets its own factory name back: ".." in subFolder3 becomes "Folder 3". A
    // subfolder name that is empty stays empty.
    for (int i = 0; i < 5; ++i)
        KeepInsideFolder(*SubFolders(copy, i), kSubFolderFactoryNames[i]);

    // Goes through the setups and not through `prefs`: n = 1 reaches the live record even when
    // another record is being validated. An empty name for n = 3 becomes "Sitting 3"; names
    // already given are kept.
    for (short n = 1; n <= kSetupCount; ++n) {
        tStartSittingPrefStruct* setup = getNewStartSittingPrefs(n);
        if (setup->currentSittingName.IsEmpty())
            setup->currentSittingName = CStr31_AC(("Sitting " + std::to_string(n)).c_str());
    }
}

// The swap_ functions turn a big-endian record into host order and the swapFromHost_ functions go
// the other way, as the registration pairs them. Both run through the same list of fields, so a
// change to a Swap helper covers both directions.
void swap_MyBaseNameStruct(tBaseNameStruct& r, bool flag)
{
    SwapBaseName(r, swapFields16, flag);
}

void swapFromHost_MyBaseNameStruct(tBaseNameStruct& r, bool flag)
{
    SwapBaseName(r, swapFromHost_Fields16, flag);
}

void swap_MyCopyImagesPref(tCopyImagesPref& r, bool flag)
{
    SwapCopyImages(r, swapFields16, flag);
}

void swapFromHost_MyCopyImagesPref(tCopyImagesPref& r, bool flag)
{
    SwapCopyImages(r, swapFromHost_Fields16, flag);
}

void swap_MyBackupFilesStruct(tBackupFilesStruct& r, bool flag)
{
    SwapBackup(r, swapFields16, swapFields32, flag);
}

void swapFromHost_MyBackupFilesStruct(tBackupFilesStruct& r, bool flag)
{
    SwapBackup(r, swapFromHost_Fields16, swapFromHost_Fields32, flag);
}

void swap_MyStartSittingPrefStruct(tStartSittingPrefStruct& r, bool flag)
{
    SwapStartSitting(r, swapFields16, swapFields32, flag);
}

void swapFromHost_MyStartSittingPrefStruct(tStartSittingPrefStruct& r, bool flag)
{
    SwapStartSitting(r, swapFromHost_Fields16, swapFromHost_Fields32, flag);
}

// This order is the stored format. A field added or moved here needs the same change in
// ReadMyBaseNameStruct, and data stored earlier would then be read out of step.
void WriteMyBaseNameStruct(const tBaseNameStruct& r, CStream_AC* stream)
{
    stream->WriteInteger(r.type);
    WritePascal(stream, r.text4StandardType);
    WriteIntegers(stream, { r.useText4Custom1, r.useDate4Custom1, r.useLocID4Custom1 });
    WritePascal(stream, r.text4Custom1);
    WriteIntegers(stream, { r.imageNumNewNumberMode, r.imageNumOverwriteExisting, r.imageNumPadWithZeros,
                            r.imageNumMaxDigits, r.usePrefixForFileName });
    WritePascal(stream, r.prefixForFileName);
    // Goes out as raw bytes of fixed size, unlike the other texts, so the reader must take back
    // just as many with ReadBytes.
    stream->WriteBytes(r.locationCode.Data(), sizeof r.locationCode);
    WriteIntegers(stream, { r.addSequenceNumberToRandomID, r.useSuffixForFileName });
    WritePascal(stream, r.suffixForFileName);
    stream->WriteBytes(r.reserved, sizeof r.reserved);
}

void ReadMyBaseNameStruct(tBaseNameStruct& r, CStream_AC* stream)
{
    r.type = stream->ReadInteger();
    ReadPascal(stream, r.text4StandardType);
    ReadIntegers(stream, { &r.useText4Custom1, &r.useDate4Custom1, &r.useLocID4Custom1 });
    ReadPascal(stream, r.text4Custom1);
    ReadIntegers(stream, { &r.imageNumNewNumberMode, &r.imageNumOverwriteExisting, &r.imageNumPadWithZeros,
                           &r.imageNumMaxDigits, &r.usePrefixForFileName });
    ReadPascal(stream, r.prefixForFileName);
    // A raw read accepts any length byte, which is why the limit is applied after it. The
    // characters are kept: a length of 200 becomes 3, whereas a folder name with a bad length is
    // emptied.
    stream->ReadBytes(r.locationCode.Data(), sizeof r.locationCode);
    // The code holds at most 3 characters, whatever its length byte says.
    if (r.locationCode.Length() > 3)
        r.locationCode.SetLength(3);
    ReadIntegers(stream, { &r.addSequenceNumberToRandomID, &r.useSuffixForFileName });
    ReadPascal(stream, r.suffixForFileName);
    stream->ReadBytes(r.reserved, sizeof r.reserved);
}

// The base name is written between the switches and the reserved bytes, so a change to its format
// moves what follows it in this record and in the records that contain this one.
void WriteMyCopyImagesPref(const tCopyImagesPref& r, CStream_AC* stream)
{
    stream->WriteInteger(r.createSubFolder);
    for (int i = 0; i < 5; ++i)
        WritePascal(stream, *SubFolders(r, i));
    WriteIntegers(stream, { r.createSubFolder1, r.createSubFolder2, r.createSubFolder3, r.createSubFolder4,
                            r.createSubFolder5, r.enterOperationWindow, r.doSittingFolderCopy,
                            r.unMountDiskAfterCopying, r.showCopiedFileOnly, r.doPrompt1, r.doPrompt2 });
    WriteMyBaseNameStruct(r.newName, stream);
    stream->WriteBytes(r.reserved, sizeof r.reserved);
}

void ReadMyCopyImagesPref(tCopyImagesPref& r, CStream_AC* stream)
{
    r.createSubFolder = stream->ReadInteger();
    for (int i = 0; i < 5; ++i)
        ReadPascal(stream, *SubFolders(r, i));
    ReadIntegers(stream, { &r.createSubFolder1, &r.createSubFolder2, &r.createSubFolder3, &r.createSubFolder4,
                           &r.createSubFolder5, &r.enterOperationWindow, &r.doSittingFolderCopy,
                           &r.unMountDiskAfterCopying, &r.showCopiedFileOnly, &r.doPrompt1, &r.doPrompt2 });
    ReadMyBaseNameStruct(r.newName, stream);
    stream->ReadBytes(r.reserved, sizeof r.reserved);
}

void WriteMyBackupFilesStruct(const tBackupFilesStruct& r, CStream_AC* stream)
{
    stream->WriteInteger(r.doBackup);
    stream->WriteInteger(r.destinationFolder.vRefNum);
    stream->WriteLong(r.destinationFolder.parID);
    // The file name is a fixed block and the volume name a string of its own, as in the
    // sitting-folder group's stream.
    stream->WriteBytes(r.destinationFolder.name.Data(), sizeof r.destinationFolder.name);
    WritePascal(stream, r.destinationFolder.volName);
    WriteIntegers(stream, { r.createDefaultMasterImagesFolder, r.showDstFolderDialog, r.createSubFolderInMasterFolder });
    WritePascal(stream, r.subFolderName);
    WriteIntegers(stream, { r.subFolderNameType, r.overwriteExistingFiles, r.copyWhat, r.startOrientation,
                            r.saveFileType, r.doCropImage, r.matchOrientation4Cropping, r.forceOrientation,
                            r.orientation, r.rotation, r.saveFileSize.h, r.saveFileSize.v });
    stream->WriteBytes(r.reserved, sizeof r.reserved);
}

// Mirrors WriteMyBackupFilesStruct. It handles the two nested backup records and the numbered
// destinations alike, so a change of format here affects both stored groups.
void ReadMyBackupFilesStruct(tBackupFilesStruct& r, CStream_AC* stream)
{
    r.doBackup = stream->ReadInteger();
    r.destinationFolder.vRefNum = stream->ReadInteger();
    r.destinationFolder.parID = static_cast<SInt32>(stream->ReadLong());
    stream->ReadBytes(r.destinationFolder.name.Data(), sizeof r.destinationFolder.name);
    // A stored length byte over 63 would read past the name.
    if (r.destinationFolder.name.Length() > 63)
        r.destinationFolder.name.SetLength(0);
    ReadPascal(stream, r.destinationFolder.volName);
    ReadIntegers(stream, { &r.createDefaultMasterImagesFolder, &r.showDstFolderDialog,
                           &r.createSubFolderInMasterFolder });
    ReadPascal(stream, r.subFolderName);
    // The stream has h before v, whatever their order in memory; taking them the other way round
    // would turn 768 by 512 into 512 by 768.
    ReadIntegers(stream, { &r.subFolderNameType, &r.overwriteExistingFiles, &r.copyWhat, &r.startOrientation,
                           &r.saveFileType, &r.doCropImage, &r.matchOrientation4Cropping, &r.forceOrientation,
                           &r.orientation, &r.rotation, &r.saveFileSize.h, &r.saveFileSize.v });
    stream->ReadBytes(r.reserved, sizeof r.reserved);
}

void TStartSittingPrefObject::WriteTo(CStream_AC* stream) const
{
    const tStartSittingPrefStruct& p = gStartSittingPrefs;
    WriteIntegers(stream, { p.folderCreationStringOrder, p.defaultStartSittingChoice });
    WritePascal(stream, p.pcCardVolumeName);
    stream->WriteLong(p.forcedPCCardDirID);
    WritePascal(stream, p.pcCardDirName);
    WriteIntegers(stream, { p.browseFolders, p.unmountVolume, p.deleteSittingFolderIfEmpty });
    WritePascal(stream, p.defaultFolderName);
    WriteIntegers(stream, { p.useCustomFolderName, p.useDate4FolderName, p.useLocationID4FolderName,
                            p.useText4FolderName });
    WritePascal(stream, p.text4CustomFolderName);
    WritePascal(stream, p.pathNameForPCCard);
    WriteIntegers(stream, { p.search4FilesInSubFolders, p.fillInGaps4Numbering, p.deleteImagesAfterCopying,
                            p.deleteEmptyFolder });
    WriteMyCopyImagesPref(p.copyImagePref, stream);
    WriteMyBackupFilesStruct(p.backupFilePref1, stream);
    WriteMyBackupFilesStruct(p.backupFilePref2, stream);
    WriteIntegers(stream, { p.useNewFindPCCardMethod, p.doNotPromptForSittingFolderCreation,
                            p.currentStartSittingPref });
    WritePascal(stream, p.currentSittingName);
    // The number of ids is not stored, so reader and writer rely on the array's length; changing
    // it would shift the reserved bytes behind it.
    for (SInt32 id : p.backupImagesPrefIDs)
        stream->WriteLong(id);
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

// Fills the live record in place, in the order WriteTo uses. A block that ends after
// pcCardVolumeName leaves the new volume name beside the old forcedPCCardDirID, so the result can
// be a mix of stored and earlier values. Other exception types than the one caught still reach the
// caller.
void TStartSittingPrefObject::ReadFrom(CStream_AC* stream)
{
    tStartSittingPrefStruct& p = gStartSittingPrefs;
    try {
        ReadIntegers(stream, { &p.folderCreationStringOrder, &p.defaultStartSittingChoice });
        ReadPascal(stream, p.pcCardVolumeName);
        p.forcedPCCardDirID = static_cast<SInt32>(stream->ReadLong());
        ReadPascal(stream, p.pcCardDirName);
        ReadIntegers(stream, { &p.browseFolders, &p.unmountVolume, &p.deleteSittingFolderIfEmpty });
        ReadPascal(stream, p.defaultFolderName);
        ReadIntegers(stream, { &p.useCustomFolderName, &p.useDate4FolderName, &p.useLocationID4FolderName,
                               &p.useText4FolderName });
        ReadPascal(stream, p.text4CustomFolderName);
        ReadPascal(stream, p.pathNameForPCCard);
        ReadIntegers(stream, { &p.search4FilesInSubFolders, &p.fillInGaps4Numbering, &p.deleteImagesAfterCopying,
                               &p.deleteEmptyFolder });
        ReadMyCopyImagesPref(p.copyImagePref, stream);
        ReadMyBackupFilesStruct(p.backupFilePref1, stream);
        ReadMyBackupFilesStruct(p.backupFilePref2, stream);
        ReadIntegers(stream, { &p.useNewFindPCCardMethod, &p.doNotPromptForSittingFolderCreation,
                               &p.currentStartSittingPref });
        ReadPascal(stream, p.currentSittingName);
        // The loop variable is a reference, so the values land in the array and not in a copy.
        for (SInt32& id : p.backupImagesPrefIDs)
            id = static_cast<SInt32>(stream->ReadLong());
        stream->ReadBytes(p.reserved, sizeof p.reserved);
    } catch (const CMacException_AC&) {
        // A short or damaged block: the fields not reached keep their values;
        // the caller validates the record.
    }
}

// The record is not a member, so a clone reads and writes the same live record as the original
// object.
MStreamable_AC* TStartSittingPrefObject::Clone() const
{
    return new TStartSittingPrefObject(*this);
}

// Passes on just the key; the group registered under the same key at the end supplies the record
// and its stream functions.
void myWriteStartSittingPrefs(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kStartSittingPrefKey), synchronize);
}

void myReadStartSittingPrefs()
{
    myReadPreferenceGroup(QString::fromLatin1(kStartSittingPrefKey));
}

PlistValue createBaseNameDictionary(const tBaseNameStruct& r)
{
    tDictionary d;
    d.add("type", Number(r.type));
    d.add("text4StandardType", Text(r.text4StandardType));
    d.add("useText4Custom1", Number(r.useText4Custom1));
    d.add("useDate4Custom1", Number(r.useDate4Custom1));
    d.add("useLocID4Custom1", Number(r.useLocID4Custom1));
    d.add("text4Custom1", Text(r.text4Custom1));
    d.add("imageNumNewNumberMode", Number(r.imageNumNewNumberMode));
    d.add("imageNumOverwriteExisting", Number(r.imageNumOverwriteExisting));
    d.add("imageNumPadWithZeros", Number(r.imageNumPadWithZeros));
    d.add("imageNumMaxDigits", Number(r.imageNumMaxDigits));
    d.add("usePrefixForFileName", Number(r.usePrefixForFileName));
    d.add("prefixForFileName", Text(r.prefixForFileName));
    // Clips a copy, since the record is const here. A length byte over 3, possible in a record
    // that was not filled by ReadMyBaseNameStruct, would make Text read past the string.
    TemplatePascalStr<4> code = r.locationCode;
    if (code.Length() > 3)
        code.SetLength(3);
    d.add("locationCode", Text(code));
    d.add("addSequenceNumberToRandomID", Number(r.addSequenceNumberToRandomID));
    d.add("useSuffixForFileName", Number(r.useSuffixForFileName));
    d.add("suffixForFileName", Text(r.suffixForFileName));
    return d.d;
}

PlistValue createCopyImagesDictionary(const tCopyImagesPref& r)
{
    tDictionary d;
    d.add("createSubFolder", Number(r.createSubFolder));
    // The index starts at 0 but the keys at 1, so i = 0 gives "subFolder1", matching the field
    // names.
    for (int i = 0; i < 5; ++i)
        d.add(("subFolder" + std::to_string(i + 1)).c_str(), Text(*SubFolders(r, i)));
    // Copies the five switches into an array so that they can be numbered in a loop like the names
    // above.
    const SInt16 creates[5] = { r.createSubFolder1, r.createSubFolder2, r.createSubFolder3, r.createSubFolder4,
                                r.createSubFolder5 };
    for (int i = 0; i < 5; ++i)
        d.add(("createSubFolder" + std::to_string(i + 1)).c_str(), Number(creates[i]));
    d.add("enterOperationWindow", Number(r.enterOperationWindow));
    d.add("doSittingFolderCopy", Number(r.doSittingFolderCopy));
    d.add("unMountDiskAfterCopying", Number(r.unMountDiskAfterCopying));
    d.add("showCopiedFileOnly", Number(r.showCopiedFileOnly));
    d.add("doPrompt1", Number(r.doPrompt1));
    d.add("doPrompt2", Number(r.doPrompt2));
    d.add("newName", createBaseNameDictionary(r.newName));
    return d.d;
}

PlistValue createBackupFileDictionary(const tBackupFilesStruct& r)
{
    // Rebuilds a plain FSSpec, the form DumpPathOfItem takes. The name is copied with its length
    // byte; the stored volume name has no place in an FSSpec and is not used for the path.
    FSSpec folder {};
    folder.vRefNum = r.destinationFolder.vRefNum;
    folder.parID = r.destinationFolder.parID;
    std::memcpy(folder.name, r.destinationFolder.name.Data(), sizeof folder.name);

    tDictionary d;
    d.add("doBackup", Number(r.doBackup));
    d.add("destinationFolder", PlistValue(DumpPathOfItem(folder)));
    d.add("createDefaultMasterImagesFolder", Number(r.createDefaultMasterImagesFolder));
    d.add("showDstFolderDialog", Number(r.showDstFolderDialog));
    d.add("createSubFolderInMasterFolder", Number(r.createSubFolderInMasterFolder));
    d.add("subFolderName", Text(r.subFolderName));
    d.add("subFolderNameType", Number(r.subFolderNameType));
    d.add("overwriteExistingFiles", Number(r.overwriteExistingFiles));
    d.add("copyWhat", Number(r.copyWhat));
    d.add("startOrientation", Number(r.startOrientation));
    d.add("saveFileType", Number(r.saveFileType));
    d.add("doCropImage", Number(r.doCropImage));
    d.add("matchOrientation4Cropping", Number(r.matchOrientation4Cropping));
    d.add("forceOrientation", Number(r.forceOrientation));
    d.add("orientation", Number(r.orientation));
    d.add("rotation", Number(r.rotation));
    // The size becomes a dictionary of its own inside the record's dictionary, with the keys "h"
    // and "v".
    tDictionary size;
    size.add("h", Number(r.saveFileSize.h));
    size.add("v", Number(r.saveFileSize.v));
    d.add("saveFileSize", size.d);
    return d.d;
}

// Gives an empty value for a null record. The nested records become nested dictionaries through
// the same functions that callers can use for them alone.
PlistValue myConvertStartSittingPrefs(const tStartSittingPrefStruct* prefs)
{
    if (!prefs)
        return {};
    const tStartSittingPrefStruct& p = *prefs;
    tDictionary d;
    d.add("folderCreationStringOrder", Number(p.folderCreationStringOrder));
    d.add("defaultStartSittingChoice", Number(p.defaultStartSittingChoice));
    d.add("forcedPCCardDirID", Number(p.forcedPCCardDirID));
    d.add("pcCardDirName", Text(p.pcCardDirName));
    d.add("browseFolders", Number(p.browseFolders));
    d.add("unmountVolume", Number(p.unmountVolume));
    d.add("deleteSittingFolderIfEmpty", Number(p.deleteSittingFolderIfEmpty));
    d.add("defaultFolderName", Text(p.defaultFolderName));
    d.add("useCustomFolderName", Number(p.useCustomFolderName));
    d.add("useDate4FolderName", Number(p.useDate4FolderName));
    d.add("useLocationID4FolderName", Number(p.useLocationID4FolderName));
    d.add("useText4FolderName", Number(p.useText4FolderName));
    d.add("text4CustomFolderName", Text(p.text4CustomFolderName));
    d.add("pathNameForPCCard", Text(p.pathNameForPCCard));
    d.add("search4FilesInSubFolders", Number(p.search4FilesInSubFolders));
    d.add("fillInGaps4Numbering", Number(p.fillInGaps4Numbering));
    d.add("deleteImagesAfterCopying", Number(p.deleteImagesAfterCopying));
    d.add("deleteEmptyFolder", Number(p.deleteEmptyFolder));
    d.add("copyImagePref", createCopyImagesDictionary(p.copyImagePref));
    d.add("backupFilePref1", createBackupFileDictionary(p.backupFilePref1));
    d.add("backupFilePref2", createBackupFileDictionary(p.backupFilePref2));
    d.add("useNewFindPCCardMethod", Number(p.useNewFindPCCardMethod));
    d.add("doNotPromptForSittingFolderCreation", Number(p.doNotPromptForSittingFolderCreation));
    d.add("currentStartSittingPref", Number(p.currentStartSittingPref));
    d.add("currentSittingName", Text(p.currentSittingName));
    // The ids keep their array order, so an entry's position tells which id it is. The loop limit
    // must not exceed the length of backupImagesPrefIDs.
    PlistValue ids = PlistValue::Array();
    for (int i = 0; i < 10; ++i)
        ids.append(Number(p.backupImagesPrefIDs[i]));
    d.add("backupImagesPrefIDs", ids);
    return d.d;
}

// Registers the sitting-related groups in one call, the folder and combine groups included. The
// lambdas capture nothing and fetch the records when they run, so no record has to be filled
// before this call.
void RegisterSittingPreferenceGroups()
{
    // This group covers setup 1, the live record; the other elements of gNewSittings are not part
    // of its stream.
    tPreferenceGroup start;
    start.name = "tStartSittingPrefStruct";
    start.key = kStartSittingPrefKey;
    start.record = [] { return static_cast<void*>(getMyStartSittingPrefs()); };
    start.recordSize = sizeof(tStartSittingPrefStruct);
    start.writeTo = [](CStream_AC* stream) { TStartSittingPrefObject().WriteTo(stream); };
    start.readFrom = [](CStream_AC* stream) { TStartSittingPrefObject().ReadFrom(stream); };
    start.setToFactoryDefaults = [] { return setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs()); };
    start.factoryStep = "setMyStartSittingPrefToFactoryDefaults";
    start.validate = [] { validateStartSittingPrefs(getMyStartSittingPrefs()); };
    // Unlike the sitting-folder group, this one gives the two directions separate functions, which
    // share the field list in SwapStartSitting.
    start.swapFromHost = [](void* record, bool flag) {
        swapFromHost_MyStartSittingPrefStruct(*static_cast<tStartSittingPrefStruct*>(record), flag);
    };
    start.swapToHost = [](void* record, bool flag) {
        swap_MyStartSittingPrefStruct(*static_cast<tStartSittingPrefStruct*>(record), flag);
    };
    start.dumpKey = "startSittingPrefs";
    start.convertToDictionary = [] { return myConvertStartSittingPrefs(getMyStartSittingPrefs()); };
    RegisterPreferenceGroup(start);

    tPreferenceFamilyGroup backups;
    backups.family = tPreferenceFamily::kBackupFolders;
    // Answers nullptr for a number outside 1-10, where getMyBackUpPrefs would hand out the spare
    // element 0, so the store can tell that no such record exists. The return type is spelled out
    // because the lambda would otherwise return tBackupFilesStruct*.
    backups.record = [](short number) -> void* {
        return number >= 1 && number <= kSetupCount ? getMyBackUpPrefs(number) : nullptr;
    };
    backups.recordSize = sizeof(tBackupFilesStruct);
    // Neither stream callback checks the number: 11 would write or fill the spare element 0, not
    // memory beyond the array.
    backups.writeTo = [](CStream_AC* stream, short number) { WriteMyBackupFilesStruct(*getMyBackUpPrefs(number), stream); };
    backups.readFrom = [](CStream_AC* stream, short number) { ReadMyBackupFilesStruct(*getMyBackUpPrefs(number), stream); };
    RegisterPreferenceFamily(backups);
    // The family record above is given no factory function, so the reset is registered as a step
    // by itself. It ignores its argument and resets all ten destinations at once.
    RegisterFactoryStep("setMyNewBackupPrefsToFactoryDefaults", [](short) { setMyNewBackupPrefsToFactoryDefaults(); });

    RegisterSittingDirectoryPreferenceGroup();
    RegisterCombineSittingPreferenceGroup();
}
