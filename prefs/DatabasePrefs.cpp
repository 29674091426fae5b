/*
 * Keeps the student-database record and moves it between memory, the stored stream and the
 * readable dump. TDatabasePrefs works on the global record rather than on values of its own: its
 * reader and writer go field by field in one shared order, so a change to one needs the same
 * change in the other. Factory values and the legacy corrections use the same numbers, and
 * myWriteDatabasePref and myReadDatabasePref leave the storing to the preference store under the
 * group's key.
 */
#include "prefs/DatabasePrefs.h"

#include "prefs/PreferenceBlocks.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStr255_AC.h"
#include "base/CStream_AC.h"
#include "foundation/CocoaContext.h"
#include "system/PlistValue.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kTab = 9;
constexpr char kComma = ',';

tDatabasePrefs gDatabasePrefs;

// The order of this table is the stored order of the nine numbers, for both WriteTo and ReadFrom,
// and kNumberNames must follow it entry by entry; moving an entry changes the stream.
SInt16 tDatabasePrefs::* const kNumbers[] = {
    &tDatabasePrefs::showDatabaseRecord, &tDatabasePrefs::useExactMatch, &tDatabasePrefs::canvasNumber,
    &tDatabasePrefs::useDatabase,        &tDatabasePrefs::useDbFields4Name, &tDatabasePrefs::field1,
    &tDatabasePrefs::field2,             &tDatabasePrefs::field3,        &tDatabasePrefs::field4,
};
const char* const kNumberNames[] = {
    "showDatabaseRecord", "useExactMatch", "canvasNumber", "useDatabase", "useDbFields4Name",
    "field1", "field2", "field3", "field4",
};

// Stores a Pascal string: the length byte, then the characters without a closing zero. The caller
// keeps the text within kDatabaseTextMaxLength; ", " gives a 2 and two characters.
void SetText(unsigned char* slot, const char* text)
{
    slot[0] = static_cast<unsigned char>(std::strlen(text));
    std::memcpy(slot + 1, text, slot[0]);
}

void KeepInRange(SInt16& value, SInt16 low, SInt16 high, SInt16 otherwise)
{
    if (value < low || value > high)
        value = otherwise;
}

} // namespace

tDatabasePrefs* getMyDatabasePrefs()
{
    return &gDatabasePrefs;
}

bool setMyDatabasePrefsToFactoryDefaults(tDatabasePrefs* prefs)
{
    if (!prefs)
        return false;
    *prefs = {};
    prefs->delimiter = kTab;
    prefs->canvasNumber = 1;
    prefs->field1 = 5;
    prefs->field2 = 3;
    prefs->field3 = 7;
    prefs->field4 = 8;
    SetText(prefs->text1, ", ");
    SetText(prefs->text2, " (");
    SetText(prefs->text3, ", ");
    SetText(prefs->text4, ")");
    return true;
}

void validateMyDatabasePrefs(tDatabasePrefs* prefs)
{
    if (!prefs)
        return;
    // Each bad value falls back to its own factory value: canvas 41 becomes 1, and a field3 of 0
    // becomes 7.
    KeepInRange(prefs->canvasNumber, 1, 40, 1);
    KeepInRange(prefs->field1, 1, 20, 5);
    KeepInRange(prefs->field2, 1, 20, 3);
    KeepInRange(prefs->field3, 1, 20, 7);
    KeepInRange(prefs->field4, 1, 20, 8);
    if (prefs->delimiter != kTab && prefs->delimiter != kComma)
        prefs->delimiter = kTab;
}

PlistValue myConvertDatabasePrefs(tDatabasePrefs* prefs)
{
    if (!prefs)
        return {};
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("delimiter"), PlistValue::Integer(prefs->delimiter));
    for (std::size_t i = 0; i < std::size(kNumbers); ++i)
        d.insert(QString::fromLatin1(kNumberNames[i]), PlistValue::Integer(prefs->*kNumbers[i]));
    const unsigned char* texts[] = { prefs->text1, prefs->text2, prefs->text3, prefs->text4 };
    for (int n = 1; n <= 4; ++n) {
        const unsigned char* slot = texts[n - 1];
        // The length byte is read within its slot.
        const std::size_t length = std::min<std::size_t>(slot[0], kDatabaseTextSlotSize - 1);
        // A length byte of 200 is cut to 9, the bytes left in the slot after it.
        const CStr255_AC text = CStr255_AC::FromBytes(std::string_view(reinterpret_cast<const char*>(slot + 1), length));
        d.insert(QStringLiteral("text %1").arg(n), PlistValue(CStr255ToNSString(text)));
    }
    return d;
}

void TDatabasePrefs::WriteTo(CStream_AC* stream) const
{
    const tDatabasePrefs& p = gDatabasePrefs;
    // One byte, without the padding byte that follows it in memory: 1 + 9 x 2 + 4 x 10 + 200 makes
    // 259 bytes against the record's 260.
    stream->WriteBytes(&p.delimiter, 1);
    for (auto field : kNumbers)
        stream->WriteInteger(p.*field);
    stream->WriteBytes(p.text1, sizeof p.text1);
    stream->WriteBytes(p.text2, sizeof p.text2);
    stream->WriteBytes(p.text3, sizeof p.text3);
    stream->WriteBytes(p.text4, sizeof p.text4);
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

void TDatabasePrefs::ReadFrom(CStream_AC* stream)
{
    tDatabasePrefs& p = gDatabasePrefs;
    ReadUntilFirstError([&] {
        stream->ReadBytes(&p.delimiter, 1);
        for (auto field : kNumbers)
            p.*field = stream->ReadInteger();
        stream->ReadBytes(p.text1, sizeof p.text1);
        stream->ReadBytes(p.text2, sizeof p.text2);
        stream->ReadBytes(p.text3, sizeof p.text3);
        stream->ReadBytes(p.text4, sizeof p.text4);
        stream->ReadBytes(p.reserved, sizeof p.reserved);
    });
}

MStreamable_AC* TDatabasePrefs::Clone() const
{
    return new TDatabasePrefs(*this);
}

void myWriteDatabasePref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kDatabasePrefKey), synchronize);
}

void myReadDatabasePref()
{
    myReadPreferenceGroup(QString::fromLatin1(kDatabasePrefKey));
}
