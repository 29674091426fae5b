#pragma once
// The settings window of a database field (view resource 1134, identifier
// 'dtbs'): the text window's style controls and rotation, the object's text
// ('ftxt') and the field it prints ('fdrp', 1 to 20). Revert restores the
// text, the field, the style and the print-to-file flag as they were when
// the window was first bound to the object; the rotation stays.
//
// Main thread only.

#include "layout/TTextSettingsWindow.h"

class TDatabaseObject;

class TDatabaseSettingsWindow : public TTextSettingsWindow {
public:
    static constexpr short kViewID = 1134;

    TDatabaseSettingsWindow() = default;
    // The copy keeps a cancel copy of its own.
    TDatabaseSettingsWindow(const TDatabaseSettingsWindow& other);
    ~TDatabaseSettingsWindow() override;
    TDatabaseSettingsWindow* Clone() const override { return new TDatabaseSettingsWindow(*this); }

    // Binds the window to `object` (not owned) and shows it in every
    // control; the first binding keeps a clone for Revert.
    void SetTextObject(TDatabaseObject* object);

    TDatabaseObject* GetDatabaseObject() const { return fDbObject; }

private:
    void Apply() override;
    void Revert() override;

    TDatabaseObject* fDbObject { nullptr };
    TRevertCopy<TDatabaseObject> fRevertCopy;
    short fFieldChoice { 1 };
};
