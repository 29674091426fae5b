#pragma once
// The settings window of a stamp (view resource 1109, identifier 'stmp'):
// the text window's style controls and rotation, plus the stamp's type
// ('pstm') and its options. Choosing a type shows the option groups that
// belong to it at once ('view' date, 'vw02' file name, 'vw03' file name and
// group code, 'fosc' folder-name part, 'fnch' file-name part); the stamp
// changes only with Apply. Revert restores the stamp as it was when the
// window was first bound to it, except for the rotation, the date format and
// the name parts.
//
// Main thread only.

#include "layout/TTextSettingsWindow.h"

class TStampObject;

class TStampSettingsWindow : public TTextSettingsWindow {
public:
    static constexpr short kViewID = 1109;

    TStampSettingsWindow() = default;
    // The copy keeps a cancel copy of its own.
    TStampSettingsWindow(const TStampSettingsWindow& other);
    ~TStampSettingsWindow() override;
    TStampSettingsWindow* Clone() const override { return new TStampSettingsWindow(*this); }

    // Binds the window to `stamp` (not owned) and shows it in every control;
    // the first binding keeps a clone for Revert.
    void SetStampObject(TStampObject* stamp);
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    TStampObject* GetStampObject() const { return fStampObject; }

private:
    void Apply() override;
    void Revert() override;
    // Shows the option groups of stamp type `type`.
    void ShowGroupsFor(short type);
    // 'dtst' shows today's date in `format`.
    void ShowDateSample(short format);

    TStampObject* fStampObject { nullptr };
    TRevertCopy<TStampObject> fCancelCopy;
};
