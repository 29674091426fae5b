#pragma once
// The twenty predefined texts. Each has a label (its name in menus and
// editors, "Label n" by default), a string (the text editable text objects
// print, "String n" by default) and a text style. They live in the user
// defaults, text n under "Editable Text  nn" as the 526 bytes of its record
// in host order; there is no long-lived copy: every reader and writer makes
// a short-lived handler that loads all twenty and, unless told otherwise,
// writes all twenty back when it is destroyed.
//
// Texts are numbered 1 to 20. Numbers reach here from layout files, the
// database import and web messages, so every entry point checks them: a
// number outside 1 to 20 reads as an empty text and stores nothing.
//
// Main thread only.

#include "foundation/tTextInfo.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

#include <array>
#include <cstddef>

class PlistValue;

inline constexpr short kPredefinedStringCount = 20;
// The popup menu of the labels (the layout view builds it when it is set up).
inline constexpr short kPredefinedTextMenuID = 2018;

#pragma pack(push, 2)
struct tPredefinedStrings {
    Str255 label { 0 };      // length byte and up to 255 MacRoman bytes
    Str255 string { 0 };     // the same for the text
    tTextInfo textStyle {};  // 16-bit words in host order
};
#pragma pack(pop)

static_assert(sizeof(tPredefinedStrings) == 526);
static_assert(offsetof(tPredefinedStrings, label) == 0);
static_assert(offsetof(tPredefinedStrings, string) == 256);
static_assert(offsetof(tPredefinedStrings, textStyle) == 512);

class TPredefinedStringHandler {
public:
    // Every record at its defaults, then each read from the user defaults.
    TPredefinedStringHandler();
    // Writes all twenty back when saving is on.
    ~TPredefinedStringHandler();
    TPredefinedStringHandler(const TPredefinedStringHandler&) = delete;
    TPredefinedStringHandler& operator=(const TPredefinedStringHandler&) = delete;

    // Text n (1 to 20). Out of range: the getters give an empty text (and the
    // default style), the setters change nothing.
    void GetString(short n, CStr255_AC& out) const;
    void SetString(short n, const CStr255_AC& text);
    void GetLabel(short n, CStr255_AC& out) const;
    void SetLabel(short n, const CStr255_AC& text);
    void GetTextStyle(short n, tTextInfo& out) const;

    void SetSaveOnDelete(bool save) { fSaveOnDelete = save; }
    bool GetSaveOnDelete() const { return fSaveOnDelete; }

    // The defaults of text i + 1.
    static void InitializeStringToDefault(tPredefinedStrings* record, short i);
    void ReadStringsFromResource();
    void WriteStringsToResource();

    // Empties the menu of that resource number and appends the twenty labels
    // in order. A missing menu throws CMacException_AC(resNotFound).
    void CreatePopupMenuFromLabels(short menuID) const;

private:
    const tPredefinedStrings* Record(short n) const;
    tPredefinedStrings* Record(short n);

    std::array<tPredefinedStrings, kPredefinedStringCount> fStrings {};
    bool fSaveOnDelete { true };
};

// Reads text n from the user defaults into `record`. A missing value, one
// that is not data, or one shorter than a whole record leaves the record as
// it is; of a longer one the first 526 bytes are taken.
void readPredefinedStringsSettings(tPredefinedStrings* record, short n);
// Stores the record's 526 bytes under text n's key and writes the defaults
// to disk. False when it could not be stored (or n is out of range).
bool writePredefinedStringsSettings(const tPredefinedStrings* record, short n);

CStr255_AC getPredefinedString(short n);
void getPredefinedLabel(short n, CStr255_AC& out);
// Stores the text at once; a number outside 1 to 20 stores nothing.
void setPredefinedString(short n, const CStr255_AC& text);

// The readable preference dump: { "predefinedStrings": [ twenty dictionaries
// with "label", "string" and "textStyle" ] }.
PlistValue myConvertPredefinedStrings();
// { "textColor": { "red", "green", "blue" }, "size", "font", "face",
// "justification" }, every number as a signed 16-bit value.
PlistValue myConvertTextStyle(const tTextInfo* style);

// The predefined texts' part of the preference store (the dump's entry).
void RegisterPredefinedTextPreferenceGroups();
