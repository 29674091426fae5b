#pragma once
// The windows in which the operator edits the predefined texts:
// - the edit strings window (view resource 1223, "Edit Text Strings") and
//   the edit labels window (1224, "Edit Text Labels"): twenty fields
//   'st00'-'st09', 'st0:'-'st0C' with the static texts 'tt00'-'tt0C' beside
//   them; 'load' and 'save' read and write the fields as a predefined-text
//   file; 'ok  ' stores the fields, 'canc' leaves every stored text alone;
// - the single-text window (1221): the static text 'text' and the field
//   'name';
// - the list window (1220) with its list 'prst' of the twenty texts (label
//   in column 1, string in the others) and the buttons 'edlb' and 'edst';
// - the preference panel of the row "  Editable Text" (1046): 'edst' opens
//   the strings window, 'edlb' the labels window.
//
// Predefined-text files: Finder type 'qvis' (strings) or 'qvil' (labels),
// creator 'ZARe', twenty 256-byte records, record n the text of field n as a
// length byte and up to 255 MacRoman bytes; 5,120 bytes in all.

#include "layout/PredefinedStrings.h"

#include "prefs/PreferencePanel.h"

#include "framework/DrawnViews.h"
#include "framework/Window.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"

#include <array>
#include <memory>

inline constexpr short kEditTextWindowID = 1221;
inline constexpr short kPredefStringsListWindowID = 1220;
inline constexpr short kEditStringsWindowID = 1223;
inline constexpr short kEditLabelsWindowID = 1224;
inline constexpr OSType kPredefinedStringsFileType = MakeOSType("qvis");
inline constexpr OSType kPredefinedLabelsFileType = MakeOSType("qvil");
inline constexpr std::size_t kPredefinedTextRecordSize = 256;

using PredefinedTexts = std::array<CStr255_AC, kPredefinedStringCount>;

// Writes the twenty texts as a predefined-text file of `fileType`, creator
// 'ZARe'. The new file replaces an old one only once it is wholly written:
// on any failure the old file stays as it was. noErr or the error.
OSErr WritePredefinedTextFile(const FSSpec& file, OSType fileType, const PredefinedTexts& texts);
// Reads the whole records a predefined-text file holds (at most twenty) into
// texts 1 upwards; the others keep their texts. The number of records read,
// or -1 when the file cannot be opened.
short ReadPredefinedTextFile(const FSSpec& file, PredefinedTexts& texts);

// A modal window of view resources that ends with its buttons 'ok  ',
// 'canc' or 'cncl' (the single-text window 1221 is one).
class TPredefinedTextDialog : public TWindow {
public:
    TPredefinedTextDialog() = default;
    TPredefinedTextDialog(const TPredefinedTextDialog&) = default;
    TPredefinedTextDialog* Clone() const override { return new TPredefinedTextDialog(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The twenty fields of the edit windows and their files.
class TPredefinedTextsEditWindow : public TPredefinedTextDialog {
public:
    TPredefinedTextsEditWindow() = default;
    TPredefinedTextsEditWindow(const TPredefinedTextsEditWindow&) = default;
    TPredefinedTextsEditWindow* Clone() const override { return new TPredefinedTextsEditWindow(*this); }

    // 'st0' or 'tt0' followed by the character of code 47 + n (n = 1 to 20).
    static IDType FieldID(short n);
    static IDType StaticTextID(short n);

    void SetField(short n, const CStr255_AC& text);
    CStr255_AC GetField(short n) const;
    void SetStaticText(short n, const CStr255_AC& text);
    PredefinedTexts GetFields() const;

    // 'load' and 'save' (LoadFields and SaveFields with the window's file
    // type); everything else as a dialog.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

protected:
    // The file type of the window's files.
    virtual OSType GetFileType() const { return kPredefinedStringsFileType; }
    // A choose-file dialog for files of `fileType` in the preferences
    // folder; the chosen file's records replace the texts of their fields.
    void LoadFields(OSType fileType);
    // A save dialog (prompt "Save", name "Untitled") in the preferences
    // folder; the fields go into the named file.
    void SaveFields(OSType fileType);
};

class TEditStringsWindow : public TPredefinedTextsEditWindow {
public:
    TEditStringsWindow() = default;
    TEditStringsWindow(const TEditStringsWindow&) = default;
    TEditStringsWindow* Clone() const override { return new TEditStringsWindow(*this); }

    void LoadStrings() { LoadFields(kPredefinedStringsFileType); }
    void SaveStrings() { SaveFields(kPredefinedStringsFileType); }
};

class TEditLabelsWindow : public TPredefinedTextsEditWindow {
public:
    // A label field takes at most this many characters.
    static constexpr short kMaxLabelLength = 25;

    TEditLabelsWindow() = default;
    TEditLabelsWindow(const TEditLabelsWindow&) = default;
    TEditLabelsWindow* Clone() const override { return new TEditLabelsWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;

    void LoadLabels() { LoadFields(kPredefinedLabelsFileType); }
    void SaveLabels() { SaveFields(kPredefinedLabelsFileType); }

protected:
    OSType GetFileType() const override { return kPredefinedLabelsFileType; }
};

// The modal edit windows. True when the operator confirmed with 'ok  ' (the
// texts are then stored); false when cancelled or when the window cannot be
// made.
bool GoToSetupStringsWindowAll();
bool GoToSetupLabelsWindow();

// The list of the twenty texts. It holds a handler for its whole life and
// stores the texts when it is destroyed.
class TPredefStringsList : public TTextGridView {
public:
    TPredefStringsList() = default;
    // A copy gets its own handler when it is set up.
    TPredefStringsList(const TPredefStringsList& other);
    ~TPredefStringsList() override;
    TPredefStringsList* Clone() const override { return new TPredefStringsList(*this); }

    // Loads the texts and grows to twenty rows of 16 pixels.
    void DoPostCreate(TDocument* itsDocument) override;
    // A click selects the row; a double click edits its string.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    // Window 1221 on the selected row's label or string; 'ok  ' takes the
    // field's text. Nothing without a selected row.
    void EditLabel();
    void EditString();

    TPredefinedStringHandler* GetHandler() const { return fHandler.get(); }

private:
    void EditText(bool label);
    void ShowTexts(short row);

    std::unique_ptr<TPredefinedStringHandler> fHandler;
};

class TPredefStringsWindow : public TWindow {
public:
    TPredefStringsWindow() = default;
    TPredefStringsWindow(const TPredefStringsWindow&) = default;
    TPredefStringsWindow* Clone() const override { return new TPredefStringsWindow(*this); }

    // 'edlb' and 'edst' edit the selected row of 'prst'.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The panel of the row "  Editable Text": no settings of its own.
class TPredefinedTextPrefs : public TPreferencesView {
public:
    TPredefinedTextPrefs() = default;
    TPredefinedTextPrefs(const TPredefinedTextPrefs&) = default;
    TPredefinedTextPrefs* Clone() const override { return new TPredefinedTextPrefs(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void ViewsEnable(bool enable) override;
    void SetFactorySettings() override { }
};

// Registers the windows, the list and the panel with the view resources.
void RegisterPredefinedTextClasses();
