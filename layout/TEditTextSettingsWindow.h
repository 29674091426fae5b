#pragma once
// The settings window of an editable text (view resource 1119, identifier
// 'edtx'). 'txtf' edits the predefined text the window is on ('prdf', 1 to
// 20): choosing another one stores the shown text under the current number
// and shows the other; Apply stores it too and gives the object the number,
// the text, the style, the rotation and the 'load' flag. 'edit' opens the
// editor of all predefined texts. Revert restores the object's text, number,
// style and print-to-file flag as they were when the window was first bound
// to it; texts already stored stay stored.
//
// Main thread only.

#include "layout/TTextSettingsWindow.h"

class TEditTextObject;

class TEditTextSettingsWindow : public TTextSettingsWindow {
public:
    static constexpr short kViewID = 1119;

    TEditTextSettingsWindow() = default;
    // The copy keeps a cancel copy of its own.
    TEditTextSettingsWindow(const TEditTextSettingsWindow& other);
    ~TEditTextSettingsWindow() override;
    TEditTextSettingsWindow* Clone() const override { return new TEditTextSettingsWindow(*this); }

    // The placement and the fonts, then the labels of the twenty predefined
    // texts into 'prdf'.
    void DoPostCreate(TDocument* itsDocument) override;

    // Binds the window to `text` (not owned) and shows it in every control;
    // the first binding keeps a clone for Revert.
    void SetTextObject(TEditTextObject* text);
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    short GetCurrentStringIndex() const { return fCurrentIndex; }
    TEditTextObject* GetEditTextObject() const { return fEditTextObject; }

private:
    void Apply() override;
    void Revert() override;
    void ChoosePredefinedText(short index);
    void EditPredefinedTexts();

    TEditTextObject* fEditTextObject { nullptr };
    TRevertCopy<TEditTextObject> fCancelCopy;
    short fCurrentIndex { 1 };
};
