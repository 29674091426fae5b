#pragma once
// The settings window of a static text (view resource 1111, identifier
// 'text') and the small controls the text windows are built from.
//
// The window edits a copy of the object's text style (font, size, face,
// colour, justification): those reach the object only with Apply ('appl'),
// together with the text, the rotation, the not-for-print-to-file flag and
// the print form. Revert ('rvrt') restores the object as it was when the
// window was first bound to it (a clone kept by the window), except for the
// rotation. The stamp, editable-text and database-field windows derive from
// it and hand every control they do not handle to its DoEvent.
//
// Controls: 'txtf' text, 'rota' rotation (items 0, 90, 180, 270 degrees),
// 'notp' not for print to file, 'prwh' print form (text, QR code, barcode),
// 'Styl' style cluster, 'Just' justification ('jlft', 'jcen', 'jrgt'),
// 'PUFN' font (item 1 the system font, 2 the application font, 3 a
// separator, then the font names), 'Size' size, 'PUSZ' preset sizes, 'clor'
// colour swatch; 'notp', 'prwh' and 'clor' are optional.
//
// Main thread only.

#include "layout/TNewFontStyleSettingsView.h"
#include "layout/TSettingsWindow.h"

#include "foundation/tTextInfo.h"

#include "framework/Controls.h"

class TBaseTextObject;
class TTextObject;

// The object a text settings window was first bound to, kept as it was
// for Revert: a clone without its cached drawing. A copied window keeps a
// clone of its own. The clone is copied and freed through functions taken
// where it is first kept, so that a window whose object type is only
// declared can still be built, copied and destroyed.
template <class Object>
class TRevertCopy {
public:
    TRevertCopy() = default;
    TRevertCopy(const TRevertCopy& other)
        : fCopy(other.fCopy ? other.fClone(*other.fCopy) : nullptr)
        , fClone(other.fClone)
        , fFree(other.fFree)
    {
    }
    TRevertCopy& operator=(const TRevertCopy&) = delete;
    ~TRevertCopy()
    {
        if (fCopy)
            fFree(fCopy);
    }

    // Keeps a clone of `object` unless one is kept already.
    void KeepFirst(const Object& object)
    {
        if (fCopy)
            return;
        fClone = [](const Object& kept) -> Object* { return kept.Clone(); };
        fFree = [](Object* kept) { delete kept; };
        fCopy = object.Clone();
        fCopy->DisposeTextOffscreen();
    }
    explicit operator bool() const { return fCopy != nullptr; }
    const Object* operator->() const { return fCopy; }

private:
    Object* fCopy { nullptr };
    Object* (*fClone)(const Object&) { nullptr };
    void (*fFree)(Object*) { nullptr };
};

// A group of the style controls: Apply and Revert go straight to its window.
class TFontStyleSettingsView : public TView {
public:
    TFontStyleSettingsView() = default;
    TFontStyleSettingsView(const TFontStyleSettingsView&) = default;
    TFontStyleSettingsView* Clone() const override { return new TFontStyleSettingsView(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

class TTextSettingsWindow : public TSettingsWindow {
public:
    static constexpr short kViewID = 1111;
    // The menu of the font popup's first items.
    static constexpr short kFontMenuID = kFontPopupMenuID;
    static constexpr EventNumber kCheckBoxHit = kStyleCheckBoxHit;
    static constexpr EventNumber kRadioHit = kStyleRadioHit;

    // Enables items 1 and 2 of the font menu.
    TTextSettingsWindow();
    // Also copies the object pointer and the style; the copy keeps a cancel
    // copy of its own.
    TTextSettingsWindow(const TTextSettingsWindow& other);
    // Deletes the cancel copy.
    ~TTextSettingsWindow() override;
    TTextSettingsWindow* Clone() const override { return new TTextSettingsWindow(*this); }

    // The placement, then the font names into 'PUFN' from item 4 on.
    void DoPostCreate(TDocument* itsDocument) override;

    // Binds the window to `object` (not owned) and shows it in every
    // control; the first binding keeps a clone for Revert.
    void SetTextObject(TTextObject* object);
    // Shows the window's text style in the style controls.
    void SetTextStyleSettings();
    // The font number the font popup's current item stands for: 0 and 1 for
    // items 1 and 2, -1 for the separator, the font of the name above.
    short GetFontNum(TView* fontPopup) const;

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The window, then the swatch 'clor' in the text colour.
    void Draw(const CLongRect_AC& area) override;

    const tTextInfo& GetTextStyle() const { return fTextStyle; }
    TTextObject* GetTextObject() const { return fTextObject; }

    // The rotation popup's item of `rotation` (1 for any value but 90, 180
    // and 270), and the rotation of an item (false for no item 1 to 4).
    static short RotationItem(short rotation);
    static bool RotationOfItem(short item, short& rotation);

protected:
    // The controls shared by the text windows, found by identifier; null
    // when the window has none.
    TEditText* TextField(IDType id = MakeOSType("txtf")) const;
    TPopup* Popup(IDType id) const;
    TCheckBox* Box(IDType id) const;

    // Shows `rotation` in 'rota'.
    void ShowRotation(short rotation);
    // Sets `object`'s rotation from 'rota' (items 1 to 4; others leave it).
    void ApplyRotation(TBaseTextObject& object) const;
    // The style as the object's: the size from 'Size' first.
    void ApplyStyle(TBaseTextObject& object);
    // Takes `style` as the window's and shows it.
    void ShowStyle(const tTextInfo& style);
    // After a check box or radio event the face is the style cluster's.
    void ReadFaceAfter(EventNumber eventNumber) { ReadTextStyleFace(this, fTextStyle, eventNumber); }
    // Shows a flag in the optional box `id`.
    void ShowFlag(IDType id, short value);
    // The print form popup 'prwh' (optional) shows `codeType`.
    void ShowCodeType(short codeType);

    tTextInfo fTextStyle;

private:
    // Apply ('appl') and Revert ('rvrt') of the window's object; the face
    // is read from the style cluster after either.
    virtual void Apply();
    virtual void Revert();

    TTextObject* fTextObject { nullptr };
    TRevertCopy<TTextObject> fCancelCopy;
};
