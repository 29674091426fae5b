/*
 * Builds the print-to-file record for the current job and keeps the spooler's eight sets in the
 * same layout. A yearbook run first stores its method and settings through the two setters;
 * getMySpecialPrintToFilePrefs then looks at the method and combines those settings with the
 * print-to-file and database preferences and the current sitting. The setters must therefore run
 * before the record is filled. The sets live in an array of their own, which TPrintToFileSetObject
 * fills from a stream.
 */
#include "printers/SpecialPrintToFile.h"

#include "printers/CurrentSitting.h"
#include "printers/PrintToFilePrefs.h"

#include "foundation/DateUtilities.h"
#include "prefs/ByteSwap.h"
#include "prefs/DatabasePrefs.h"
#include "prefs/FolderRecords.h"
#include "prefs/RecordSwaps.h"
#include "prefs/ImageFileNaming.h"

#include "base/CStream_AC.h"
#include "base/MacException_AC.h"
#include "system/Log.h"

#include <cstring>

namespace {

tSpecialPrintToFilePref mySpecialPrintToFilePref;
short mySpecialPrintToFileMethod = 1;
tSpecialPrintToFilePref gPrintToFileSetPrefs[kPrintToFileSetCount];

// The length is deduced from the field's type, so the limit given to the stream follows the field:
// 10 for dbText1.
template <std::size_t N>
void ReadPascal(CStream_AC* stream, TemplatePascalStr<N>& field)
{
    stream->ReadString(field.Data(), static_cast<short>(N));
}

// The names of the folder P that holds the current input handler's current
// folder item, and of the folder Q that holds P; empty where a folder cannot
// be read.
void GetFolderNames(CStr63_AC& parentName, CStr63_AC& grandparentName)
{
    // Cleared first, so that an early return leaves empty names and not those of an earlier job.
    parentName = CStr63_AC();
    grandparentName = CStr63_AC();
    FSSpec item {};
    if (!getCurrentSittingFolder(item))
        return;
    FSSpec parent { item.vRefNum, item.parID, {} };
    // The spec goes in with P's own directory ID and an empty name; the call fills in the name and
    // returns the ID of Q, or -1 on failure.
    const long grandparentID = GetParIDFromDirID(parent); // writes P's name
    if (grandparentID == -1)
        return;
    // The parent ID may change only after the call above, which needed P's own ID there. With Q's
    // ID and P's name, the spec now describes P as an item inside Q.
    parent.parID = static_cast<SInt32>(grandparentID); // P in item form, for its full name
    parentName = CStr63_AC(GetFullFileName(&parent));
    FSSpec grandparent { item.vRefNum, static_cast<SInt32>(grandparentID), {} };
    // A failure here leaves only the grandparent's name empty; the parent's name is kept.
    if (GetParIDFromDirID(grandparent) != -1)
        grandparentName = CStr63_AC(grandparent.name);
}

// The print-to-file page settings of every job.
void CopyPageSettings(tSpecialPrintToFilePref& pref)
{
    const tPrintToFilePrefs& p = *getMyPrintToFilePrefs();
    pref.orientation = p.orientation;
    pref.rotation = p.rotation;
    pref.saveFileType = p.saveFileType;
    pref.extension = p.extension;
    pref.forceOrientation = p.forceOrientation;
}

void CopyDatabaseNaming(tSpecialPrintToFilePref& pref)
{
    const tDatabasePrefs& db = *getMyDatabasePrefs();
    pref.useDbFields4Name = db.useDbFields4Name;
    pref.dbField1 = db.field1;
    pref.dbField2 = db.field2;
    pref.dbField3 = db.field3;
    pref.dbField4 = db.field4;
    // The texts are copied as raw bytes, length byte included, so source and field must have the
    // same size.
    static_assert(sizeof pref.dbText1 == sizeof db.text1);
    std::memcpy(pref.dbText1.Data(), db.text1, sizeof db.text1);
    std::memcpy(pref.dbText2.Data(), db.text2, sizeof db.text2);
    std::memcpy(pref.dbText3.Data(), db.text3, sizeof db.text3);
    std::memcpy(pref.dbText4.Data(), db.text4, sizeof db.text4);
}

} // namespace

void setMySpecialPrintToFileMethod(short method)
{
    mySpecialPrintToFileMethod = method;
}

bool IsYearbookRunPrinting()
{
    return mySpecialPrintToFileMethod == 2 || mySpecialPrintToFileMethod == 3;
}

void setMySpecialPrintToFilePref(tSpecialPrintToFilePref* pref)
{
    // A null pointer leaves the earlier settings in place.
    if (pref)
        mySpecialPrintToFilePref = *pref;
}

void getMySpecialPrintToFilePrefs(tSpecialPrintToFilePref* pref, tNewCanvasSizesVersion14* canvas)
{
    if (!pref)
        return;
    // The folder names are filled before the branch because both kinds of job carry them.
    GetFolderNames(pref->parentFolderLongName, pref->grandparentFolderName);
    if (mySpecialPrintToFileMethod == 2 || mySpecialPrintToFileMethod == 3) {
        // Only the two switches and the name come from the stored yearbook settings; the other
        // fields below are taken from the current preferences and sitting.
        pref->specialSwitch1 = mySpecialPrintToFilePref.specialSwitch1;
        pref->specialName = mySpecialPrintToFilePref.specialName;
        pref->specialSwitch2 = mySpecialPrintToFilePref.specialSwitch2;
        pref->folder = getMyPrintToFilePrefs()->folder;
        CopyPageSettings(*pref);
        CStr255_AC imageName;
        const bool hasImage = getCurrentSittingImageFileName(imageName);
        // Without a current image the base name becomes empty, so a reused record does not keep
        // the previous image's name.
        pref->baseName = CStr63_AC(hasImage ? getBaseNameFromName(imageName) : CStr255_AC());
        pref->specialMethod = mySpecialPrintToFileMethod;
        CopyDatabaseNaming(*pref);
        return;
    }
    // Clears the yearbook fields, which a record reused after a run would otherwise still carry.
    pref->specialSwitch1 = 0;
    pref->specialName = CStr31_AC();
    pref->specialSwitch2 = 0;
    CopyPageSettings(*pref);
    pref->baseName = CStr63_AC(getPrintToFileName(canvas));
    pref->specialMethod = 1;
}

tSpecialPrintToFilePref* getMyPrintToFileSetPrefs(short n)
{
    // Sets count from 1 and the array from 0: set 8 is element 7.
    if (n < 1 || n > kPrintToFileSetCount)
        return nullptr;
    return &gPrintToFileSetPrefs[n - 1];
}

void swapFromHost_SpecialPrintToFilePref(tSpecialPrintToFilePref& pref, bool flag)
{
    swapFromHost_FolderFSSpec(pref.folder, flag);
    swapFromHost_Fields16(&pref, offsetof(tSpecialPrintToFilePref, specialSwitch1), 1, flag);
    // Four fields from offset 396 end at 404, where baseName starts. The next call covers seven
    // from 500 to 514, where dbText1 starts. A field added between them changes these counts.
    swapFromHost_Fields16(&pref, offsetof(tSpecialPrintToFilePref, specialSwitch2), 4, flag);
    swapFromHost_Fields16(&pref, offsetof(tSpecialPrintToFilePref, forceOrientation), 7, flag);
    swapFromHost_Fields16(&pref, offsetof(tSpecialPrintToFilePref, setOption1), 1, flag);
}

void TPrintToFileSetObject::ReadFrom(CStream_AC* stream, short n)
{
    tSpecialPrintToFilePref* set = getMyPrintToFileSetPrefs(n);
    if (!set || !stream)
        return;
    tSpecialPrintToFilePref& p = *set;
    // The values go directly into the live set, not into a temporary copy, so fields read before a
    // stream error stay changed.
    try {
        // The order of the reads is the stored format: a call moved or left out would shift each
        // value after it.
        ReadFolderFSSpecWithoutTail(stream, p.folder);
        p.specialSwitch1 = stream->ReadInteger();
        ReadPascal(stream, p.specialName);
        p.specialSwitch2 = stream->ReadInteger();
        p.orientation = stream->ReadInteger();
        p.rotation = stream->ReadInteger();
        p.saveFileType = stream->ReadInteger();
        ReadPascal(stream, p.baseName);
        ReadPascal(stream, p.extension);
        p.forceOrientation = stream->ReadInteger();
        p.specialMethod = stream->ReadInteger();
        p.useDbFields4Name = stream->ReadInteger();
        p.dbField1 = stream->ReadInteger();
        p.dbField2 = stream->ReadInteger();
        p.dbField3 = stream->ReadInteger();
        p.dbField4 = stream->ReadInteger();
        ReadPascal(stream, p.dbText1);
        ReadPascal(stream, p.dbText2);
        ReadPascal(stream, p.dbText3);
        ReadPascal(stream, p.dbText4);
        p.setOption1 = stream->ReadInteger();
        ReadPascal(stream, p.parentFolderLongName);
        ReadPascal(stream, p.grandparentFolderName);
        p.setOption2 = stream->ReadInteger();
        p.limitSize = stream->ReadInteger();
        p.noResize = stream->ReadInteger();
        p.uploadSite = stream->ReadInteger();
        p.setOption3 = stream->ReadInteger();
        p.setOption4 = stream->ReadInteger();
        ReadPascal(stream, p.setText);
        p.setOption5 = stream->ReadInteger();
        p.setOption6 = stream->ReadInteger();
        p.setOption7 = stream->ReadInteger();
        stream->ReadBytes(p.reserved, sizeof p.reserved);
    } catch (const CMacException_AC& e) {
        NSLog("here");
        NSLog("print-to-file set %d: reading stopped (%s)", n, e.what());
    }
}

MStreamable_AC* TPrintToFileSetObject::Clone() const
{
    return new TPrintToFileSetObject(*this);
}
