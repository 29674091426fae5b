/*
 * Keeps twenty numbered texts, each a fixed-size record of label, string and style, in the user
 * defaults. Constructing a handler fills its array with defaults and then lays the stored values
 * over them; the accessors work on that array, and the destructor writes the whole array back
 * while fSaveOnDelete is on. Several free functions wrap such a handler for one call: the reading
 * ones turn saving off first, and setPredefinedString leaves it on so that leaving the function
 * stores the text. The dictionary functions turn the same records into a readable form for the
 * preference dump.
 */
#include "layout/PredefinedStrings.h"

#include "prefs/LegacyPreferenceDocument.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceKeys.h"

#include "base/MacException_AC.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "framework/Menus.h"
#include "system/Log.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <QByteArray>
#include <QString>

#include <bitset>
#include <cstring>
#include <string>

namespace {

bool InRange(short n)
{
    return n >= 1 && n <= kPredefinedStringCount;
}

void CopyPascal(unsigned char* to, const CStr255_AC& from)
{
    // The length byte travels with the characters: a text of 5 copies 6 bytes, and the longest,
    // 255, fills the 256 of a Str255 exactly.
    std::memcpy(to, from.Data(), std::size_t(from.Length()) + 1);
}

CStr255_AC Numbered(const char* prefix, short n)
{
    return CStr255_AC::FromUtf8(std::string(prefix) + std::to_string(n));
}

PlistValue Text(const unsigned char* pascal)
{
    return PlistValue(QString::fromStdString(CStr255_AC(pascal).ToUtf8()));
}

PlistValue Signed16(std::int64_t word)
{
    // Keeps the low 16 bits and reads them as signed: 65535 becomes -1, 12 stays 12.
    return PlistValue::Integer(static_cast<SInt16>(static_cast<UInt16>(word)));
}

} // namespace

// ---- The handler ------------------------------------------------------------------------------

TPredefinedStringHandler::TPredefinedStringHandler()
{
    // Defaults come first because reading leaves a record untouched when its stored value is
    // missing or too short. The index counts from 0 here, while text numbers count from 1.
    for (short i = 0; i < kPredefinedStringCount; ++i)
        InitializeStringToDefault(&fStrings[std::size_t(i)], i);
    ReadStringsFromResource();
}

TPredefinedStringHandler::~TPredefinedStringHandler()
{
    if (!fSaveOnDelete)
        return;
    WriteStringsToResource();
    // A legacy preference file that is open gets its changes on the disk too.
    if (TFile* preferenceFile = GetPreferenceFile())
        if (preferenceFile->IsRsrcForkOpen())
            UpdateResFile(preferenceFile->GetRsrcRefNum());
}

void TPredefinedStringHandler::InitializeStringToDefault(tPredefinedStrings* record, short i)
{
    *record = tPredefinedStrings {};
    // The index is zero-based: 0 gives "Label 1" and "String 1", 19 gives "Label 20" and "String
    // 20".
    CopyPascal(record->label, Numbered("Label ", short(i + 1)));
    CopyPascal(record->string, Numbered("String ", short(i + 1)));
    record->textStyle = tTextInfo {};
    record->textStyle.size = 12;
    record->textStyle.font = 3;
}

void TPredefinedStringHandler::ReadStringsFromResource()
{
    for (short n = 1; n <= kPredefinedStringCount; ++n)
        readPredefinedStringsSettings(Record(n), n);
}

void TPredefinedStringHandler::WriteStringsToResource()
{
    // One write of the defaults file for the twenty values.
    for (short n = 1; n <= kPredefinedStringCount; ++n) {
        const QString key = GetEditableTextKey(n);
        // The record goes out as raw bytes in the layout readPredefinedStringsSettings copies
        // back, so a change to the struct changes the stored format.
        const tPredefinedStrings* record = Record(n);
        WriteToMyUserDefaults(PlistValue(QByteArray(reinterpret_cast<const char*>(record), sizeof *record)), key,
                              false);
    }
    if (!UserDefaults::standardUserDefaults().synchronize())
        NSLog("TPredefinedStringHandler: the predefined texts could not be written to the user defaults");
}

const tPredefinedStrings* TPredefinedStringHandler::Record(short n) const
{
    // Text n sits at index n - 1, so text 20 is element 19. The null for other numbers is what the
    // getters and setters test.
    return InRange(n) ? &fStrings[std::size_t(n - 1)] : nullptr;
}

tPredefinedStrings* TPredefinedStringHandler::Record(short n)
{
    return InRange(n) ? &fStrings[std::size_t(n - 1)] : nullptr;
}

void TPredefinedStringHandler::GetString(short n, CStr255_AC& out) const
{
    const tPredefinedStrings* record = Record(n);
    out = record ? CStr255_AC(record->string) : CStr255_AC();
}

void TPredefinedStringHandler::SetString(short n, const CStr255_AC& text)
{
    // Changes only the array in memory; the user defaults follow when the handler is destroyed
    // with saving on, or when WriteStringsToResource is called.
    if (tPredefinedStrings* record = Record(n))
        CopyPascal(record->string, text);
}

void TPredefinedStringHandler::GetLabel(short n, CStr255_AC& out) const
{
    const tPredefinedStrings* record = Record(n);
    out = record ? CStr255_AC(record->label) : CStr255_AC();
}

void TPredefinedStringHandler::SetLabel(short n, const CStr255_AC& text)
{
    if (tPredefinedStrings* record = Record(n))
        CopyPascal(record->label, text);
}

void TPredefinedStringHandler::GetTextStyle(short n, tTextInfo& out) const
{
    const tPredefinedStrings* record = Record(n);
    out = record ? record->textStyle : tTextInfo {};
}

void TPredefinedStringHandler::CreatePopupMenuFromLabels(short menuID) const
{
    MenuRef menu = GetMenuHandle(menuID);
    if (!menu)
        Throw_AC(resNotFound, "menu " + std::to_string(menuID) + " of the predefined texts is missing");
    DeleteAllMenuItems(menu);
    // Inserting after item n - 1 appends, and 0 stands for the front of the menu, so label n
    // becomes item n and an item's number is its text number.
    for (short n = 1; n <= kPredefinedStringCount; ++n) {
        CStr255_AC label;
        GetLabel(n, label);
        // Item texts are literal: a label with ";" stays one item.
        InsertMenuItem(menu, label.Data(), short(n - 1));
    }
}

// ---- The stored values ------------------------------------------------------------------------

void readPredefinedStringsSettings(tPredefinedStrings* record, short n)
{
    if (!record || !InRange(n))
        return;
    const PlistValue value = ReadFromMyUserDefaults(GetEditableTextKey(n));
    if (!value.isData())
        return;
    const QByteArray bytes = value.toData();
    // A value shorter than a record keeps the text as it is: nothing is read
    // beyond its end.
    if (std::size_t(bytes.size()) < sizeof *record) {
        // Said once per text: every drawing of an editable text reads it.
        static std::bitset<kPredefinedStringCount + 1> told;
        // Bit n belongs to text n, so bit 0 stays unused. The bits last until the program ends,
        // even if the value is replaced meanwhile.
        if (!told.test(std::size_t(n))) {
            told.set(std::size_t(n));
            NSLog("readPredefinedStringsSettings: the value of text %d holds %d bytes, not %d; kept as it was", n,
                  int(bytes.size()), int(sizeof *record));
        }
        return;
    }
    std::memcpy(record, bytes.constData(), sizeof *record);
}

bool writePredefinedStringsSettings(const tPredefinedStrings* record, short n)
{
    if (!record || !InRange(n))
        return false;
    // Stores this one record and asks for the disk write at once, where a handler writes all
    // twenty.
    return WriteToMyUserDefaults(PlistValue(QByteArray(reinterpret_cast<const char*>(record), sizeof *record)),
                                 GetEditableTextKey(n), true);
}

CStr255_AC getPredefinedString(short n)
{
    TPredefinedStringHandler handler;
    // Saving is on by default, so without this line a mere read would write all twenty values
    // back.
    handler.SetSaveOnDelete(false);
    CStr255_AC text;
    handler.GetString(n, text);
    return text;
}

void getPredefinedLabel(short n, CStr255_AC& out)
{
    TPredefinedStringHandler handler;
    handler.SetSaveOnDelete(false);
    handler.GetLabel(n, out);
}

void setPredefinedString(short n, const CStr255_AC& text)
{
    // Tested before the handler exists: otherwise a wrong number would still make it write twenty
    // unchanged values back on leaving.
    if (!InRange(n)) {
        NSLog("setPredefinedString: there is no predefined text %d; nothing stored", n);
        return;
    }
    TPredefinedStringHandler handler;
    // The store happens when the handler goes out of scope, and it covers all twenty records, not
    // only text n.
    handler.SetString(n, text);
}

// ---- The dictionary form ----------------------------------------------------------------------

PlistValue myConvertTextStyle(const tTextInfo* style)
{
    // A null style is converted as the default one, so the dictionary has all its keys either way.
    const tTextInfo s = style ? *style : tTextInfo {};
    PlistValue color = PlistValue::Dictionary();
    color.insert("red", Signed16(s.red));
    color.insert("green", Signed16(s.green));
    color.insert("blue", Signed16(s.blue));
    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert("textColor", color);
    dictionary.insert("size", Signed16(s.size));
    dictionary.insert("font", Signed16(s.font));
    dictionary.insert("face", Signed16(s.face));
    dictionary.insert("justification", Signed16(s.justification));
    return dictionary;
}

PlistValue myConvertPredefinedStrings()
{
    TPredefinedStringHandler handler;
    handler.SetSaveOnDelete(false);
    PlistValue texts = PlistValue::Array();
    for (short n = 1; n <= kPredefinedStringCount; ++n) {
        CStr255_AC label, string;
        handler.GetLabel(n, label);
        handler.GetString(n, string);
        tTextInfo style;
        handler.GetTextStyle(n, style);
        PlistValue text = PlistValue::Dictionary();
        text.insert("label", Text(label.Data()));
        text.insert("string", Text(string.Data()));
        text.insert("textStyle", myConvertTextStyle(&style));
        texts.append(text);
    }
    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert("predefinedStrings", texts);
    return dictionary;
}

void RegisterPredefinedTextPreferenceGroups()
{
    // Hands over the function, not a result, so the texts are read when the dump calls it.
    RegisterPreferenceDumpConverter("predefinedStrings", myConvertPredefinedStrings);
}
