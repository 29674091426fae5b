/*
 * Keeps one global record of system-printer settings and moves it between memory, a preference
 * stream, the legacy byte order and a readable dictionary. The record has its factory values
 * before anything is read. Streams and the dictionary walk the eight leading 16-bit fields by
 * index, field i at byte 2 * i, so the struct order, the counts and the name table must change
 * together.
 */
#include "printers/ChooserPrefs.h"

#include "prefs/ByteSwap.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "system/PlistValue.h"

#include <QString>

#include <cstring>

namespace {

tChooserPreferences MakeFactoryRecord()
{
    tChooserPreferences prefs;
    setMyChooserPrefToFactoryDefaults(&prefs);
    return prefs;
}
tChooserPreferences gChooserPreferences = MakeFactoryRecord();

constexpr std::size_t kFieldCount = 8;
constexpr std::size_t kSwappedFieldCount = 7; // useCocoaPrinting stays as it is

// Entry i names the field at byte 2 * i: entry 1, forcedDPI, is at byte 2. The strings are the
// keys of the dump, spelling included.
constexpr const char* kFieldNames[kFieldCount] = {
    "mirror",           "forcedDPI", "doMatchOrientaion", "doUsePrintOneAsDefault", "showPrintJobDialog4Packages",
    "doToggleChooserPrinters", "alwaysPrintThroughProcessor", "useCocoaPrinting",
};

} // namespace

tChooserPreferences* getMyChooserPrefs()
{
    return &gChooserPreferences;
}

short setMyChooserPrefToFactoryDefaults(tChooserPreferences* prefs)
{
    if (!prefs)
        return 0;
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    prefs->forcedDPI = 72;
    prefs->doMatchOrientaion = 1;
    return 1;
}

void validateBoolean(SInt16& value)
{
    if (value != 0 && value != 1)
        value = 1;
}

// The remaining fields pass unchanged, so mirror may still hold, say, 5; the panel ticks its box
// for a nonzero value.
void validateChooserPrefs(tChooserPreferences* prefs)
{
    if (!prefs)
        return;
    validateBoolean(prefs->doMatchOrientaion);
    validateBoolean(prefs->doUsePrintOneAsDefault);
    validateBoolean(prefs->showPrintJobDialog4Packages);
    validateBoolean(prefs->doToggleChooserPrinters);
}

void swap_MyChooserPref(tChooserPreferences& prefs, bool fromFile)
{
    swapFields16(&prefs, 0, kSwappedFieldCount, fromFile);
}

void swapFromHost_MyChooserPref(tChooserPreferences& prefs, bool toFile)
{
    swapFromHost_Fields16(&prefs, 0, kSwappedFieldCount, toFile);
}

PlistValue myConvertChooserPrinterSettings(tChooserPreferences* prefs)
{
    if (!prefs)
        return {};
    PlistValue d = PlistValue::Dictionary();
    for (std::size_t i = 0; i < kFieldCount; ++i)
        d.insert(QString::fromLatin1(kFieldNames[i]), PlistValue::Integer(GetField16(prefs, 2 * i)));
    return d;
}

void TChooserPrefObject::WriteTo(CStream_AC* stream) const
{
    for (std::size_t i = 0; i < kFieldCount; ++i)
        stream->WriteInteger(GetField16(&gChooserPreferences, 2 * i));
    stream->WriteBytes(gChooserPreferences.reserved, sizeof gChooserPreferences.reserved);
}

// The fields go straight into the global record in the order WriteTo wrote them, so a stream error
// part way leaves the earlier ones already replaced.
void TChooserPrefObject::ReadFrom(CStream_AC* stream)
{
    for (std::size_t i = 0; i < kFieldCount; ++i)
        SetField16(&gChooserPreferences, 2 * i, stream->ReadInteger());
    stream->ReadBytes(gChooserPreferences.reserved, sizeof gChooserPreferences.reserved);
}

MStreamable_AC* TChooserPrefObject::Clone() const
{
    return new TChooserPrefObject(*this);
}

void myWriteChooserPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kChooserPrefKey), synchronize);
}

void myReadChooserPrefs()
{
    myReadPreferenceGroup(QString::fromLatin1(kChooserPrefKey));
}
