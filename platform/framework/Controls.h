#pragma once
// Native controls: views shown by a Qt widget on their window's surface, at
// the view's window frame, following its visibility, enabling, dimming and
// scrolling. A copy (Clone) has the same fields and makes its own widget once
// it is in a window. When the operator uses a control it sends its event
// number through DoEvent(number, this, event), up the view chain:
// 3 button, 4 check box, 7 edit text changed, 11 popup, 12 radio, 14 slider,
// 15 scroll bar, 24 tab changed.
//
// A native control whose class takes its own mouse-downs (TakesMouseDowns)
// gets the presses on its widget as DoMouseCommand (local coordinates, the
// click count and modifiers in the event) instead of the widget; it then
// tracks the click itself (TControl::TrackControl).
//
// Texts are MacRoman (CStr255_AC) at this interface; the widgets show them
// as Unicode. Values set by code send no event.

#include "base/CStr255_AC.h"
#include "framework/Control.h"
#include "framework/Events.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

// A text style: the font (registry number, size, face) and the colour.
struct TextStyle {
    ViewFont font;
    RGBColor color { 0, 0, 0 };
};

class TNativeControl : public TControl {
public:
    TNativeControl() = default;
    TNativeControl(const TNativeControl& other); // the fields; no widget
    ~TNativeControl() override;

    // The widget (made when the control is first placed in a window with a
    // Qt application); null before.
    QWidget* GetWidget() const;

    void ViewStateChanged(ViewChange what) override;
    void DimState(bool state, bool redraw) override;
    // Shows the highlight on the widget (a pressed button looks pressed).
    void HiliteState(bool state, bool redraw) override;

    // True for classes that handle the presses on their widget themselves
    // (DoMouseCommand); false here.
    virtual bool TakesMouseDowns() const { return false; }

protected:
    // Makes the widget (child of `surface`) and connects its signals.
    virtual QWidget* MakeWidget(QWidget* surface) = 0;
    // Shows the control's stored state in the widget.
    virtual void UpdateWidget() { }
    // Sends `number` up the view chain with this control as source.
    void SendControlEvent(EventNumber number);
    // Places, shows and enables the widget as the view's state says.
    void PlaceWidget();
    // True while the control sets its own widget (signals then send nothing).
    bool IsUpdatingWidget() const { return fUpdatingWidget; }
    void SetUpdatingWidget(bool state) { fUpdatingWidget = state; }

private:
    void EnsureWidget();
    struct Native;
    Native* fNative { nullptr };
    bool fUpdatingWidget { false };
};

// A native control that shows one text (a button's, a box's or a label's).
class TTitledControl : public TNativeControl {
public:
    void GetText(CStr255_AC& text) const { text = fText; }
    virtual void SetText(const CStr255_AC& text, bool redraw);
    // Used by the view resources.
    void SetTextUtf8(const std::string& text) { fText = CStr255_AC::FromUtf8(text); }

protected:
    CStr255_AC fText;
};

// A push button. "default": true makes it the window's default button.
class TButton : public TTitledControl {
public:
    TButton() = default;
    TButton(const TButton&) = default;
    TButton* Clone() const override { return new TButton(*this); }

    bool IsDefault() const { return fDefault; }
    void SetDefault(bool state, bool redraw);
    // A click tracked by the control (for classes that take their own
    // mouse-downs): TrackControl, and event 3 on a hit.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

protected:
    QWidget* MakeWidget(QWidget* surface) override;
    void UpdateWidget() override;

private:
    bool fDefault { false };
};

// A check box (event 4 when the operator changes it).
class TCheckBox : public TTitledControl {
public:
    TCheckBox() = default;
    TCheckBox(const TCheckBox&) = default;
    TCheckBox* Clone() const override { return new TCheckBox(*this); }

    bool IsOn() const { return fOn; }
    void SetState(bool state, bool redraw);
    long GetValue() const { return fOn ? 1 : 0; }
    void SetValue(long value, bool redraw) { SetState(value != 0, redraw); }

protected:
    QWidget* MakeWidget(QWidget* surface) override;
    void UpdateWidget() override;

private:
    bool fOn { false };
};

// A radio button. Turned on by the operator it turns the other radios of its
// cluster (its superview) off and sends event 12; turning it on by code does
// the same without the event.
class TRadio : public TTitledControl {
public:
    TRadio() = default;
    TRadio(const TRadio&) = default;
    TRadio* Clone() const override { return new TRadio(*this); }

    bool IsOn() const { return fOn; }
    void SetState(bool state, bool redraw);
    long GetValue() const { return fOn ? 1 : 0; }
    void SetValue(long value, bool redraw) { SetState(value != 0, redraw); }

protected:
    QWidget* MakeWidget(QWidget* surface) override;
    void UpdateWidget() override;

private:
    void TurnOffSiblings(bool redraw);
    bool fOn { false };
};

// A group of radios (its subviews) in a titled box; at most one is on.
class TCluster : public TTitledControl {
public:
    TCluster() = default;
    TCluster(const TCluster&) = default;
    TCluster* Clone() const override { return new TCluster(*this); }

    // The identifier of the radio (TRadio or TIconRadio) that is on,
    // kNoIdentifier when none is.
    IDType GetClusterValue() const;
    // The current choice: the identifier set last, else the radio that is on.
    IDType GetCurrentChoice() const { return fCurrentChoice != kNoIdentifier ? fCurrentChoice : GetClusterValue(); }
    void SetCurrentChoice(IDType choice) { fCurrentChoice = choice; }

protected:
    QWidget* MakeWidget(QWidget* surface) override;
    void UpdateWidget() override;

private:
    IDType fCurrentChoice { kNoIdentifier };
};

// A popup menu; items are numbered from 1. Its items come from "items" or
// from the menu "menuId" of menus.json. Event 11 when the operator chooses.
class TPopup : public TNativeControl {
public:
    TPopup() = default;
    TPopup(const TPopup&) = default;
    TPopup* Clone() const override { return new TPopup(*this); }

    short GetCurrentItem() const { return fCurrentItem; }
    // Items outside 1..count are ignored.
    void SetCurrentItem(short item, bool redraw);
    long GetValue() const { return fCurrentItem; }
    void SetValue(long value, bool redraw) { SetCurrentItem(static_cast<short>(value), redraw); }

    short GetNumberOfItems() const { return static_cast<short>(fItems.size()); }
    // Item `item` (1-based); empty outside the list.
    void GetItemText(short item, CStr255_AC& text) const;
    void SetItemText(short item, const CStr255_AC& text);
    void AppendItem(const CStr255_AC& text);
    void DeleteAllItems();
    // A disabled item is shown greyed and cannot be chosen (separators never
    // can). Items start enabled; a menu's items keep their menus.json state.
    bool IsItemEnabled(short item) const;
    void SetItemEnabled(short item, bool enabled);
    // The label shown before the menu.
    void GetText(CStr255_AC& text) const { text = fLabel; }
    void SetText(const CStr255_AC& text, bool redraw);

    short GetMenuID() const { return fMenuID; }
    // Fills the items from menu `menuID` of menus.json (separators become
    // empty disabled items, so item numbers match the menu's; items disabled
    // in the menu stay disabled); false when
    // there is no such menu.
    bool SetMenuID(short menuID);
    // From now on the items keep states of their own: enabling or disabling
    // them leaves the menu alone (a popup that offers fewer of a menu's items
    // than the other popups showing that menu).
    void KeepOwnItemStates();

    // Used by the view resources.
    void SetItemsUtf8(const std::vector<std::string>& items);
    void SetLabelUtf8(const std::string& text) { fLabel = CStr255_AC::FromUtf8(text); }

    // The style the popup shows its text and its menu in.
    TextStyle GetTextStyle() const;
    void SetTextStyle(const TextStyle& style, bool redraw);

    // Pops the menu up at `where` (local coordinates) and tracks it: a chosen
    // item becomes the current item and sends event 11. Answers the item
    // chosen, 0 when none was.
    short TrackPopup(const CLongPoint_AC& where);
    // A click tracked by the control (for classes that take their own
    // mouse-downs): the menu pops up at the click.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

protected:
    QWidget* MakeWidget(QWidget* surface) override;
    void UpdateWidget() override;

private:
    RGBColor fTextColor { 0, 0, 0 };
    struct Item {
        CStr255_AC text;
        bool separator { false };
        bool enabled { true };
    };
    std::vector<Item> fItems;
    CStr255_AC fLabel;
    short fCurrentItem { 1 };
    short fMenuID { 0 };
    bool fSharesMenu { true };
};

// Static text.
class TStaticText : public TTitledControl {
public:
    TStaticText() = default;
    TStaticText(const TStaticText&) = default;
    TStaticText* Clone() const override { return new TStaticText(*this); }

    void SetText(const CStr255_AC& text, bool redraw) override;
    // The colour the text is shown in (black until set).
    RGBColor GetTextColor() const { return fTextColor; }
    void SetTextColor(const RGBColor& color, bool redraw);
    // The style the text shows in (a label turns red while its image is marked).
    TextStyle GetTextStyle() const;
    void SetTextStyle(const TextStyle& style, bool redraw);

protected:
    QWidget* MakeWidget(QWidget* surface) override;
    void UpdateWidget() override;

private:
    RGBColor fTextColor { 0, 0, 0 };
};

// Editable text of at most GetMaxLength() characters (and 255 MacRoman bytes).
// Event 7 when the operator changes the text.
class TEditText : public TNativeControl {
public:
    TEditText() = default;
    TEditText(const TEditText&) = default;
    TEditText* Clone() const override { return new TEditText(*this); }

    void GetText(CStr255_AC& text) const;
    void SetText(const CStr255_AC& text, bool redraw);
    short GetMaxLength() const { return fMaxLength; }
    void SetMaxLength(short length); // 1..255
    // 0 when the text is acceptable; subclasses check their own rules.
    // Here: 5 when the text is longer than the maximum length.
    virtual long GetValidationError();
    void SelectAll(bool redraw);
    IDType GetStandardSignature() const override { return MakeOSType("edit"); }

    void SetTextUtf8(const std::string& text);
    std::string GetTextUtf8() const;

    // As the keyboard target the field copies its selected text and pastes
    // the clipboard's (Edit > Copy, Edit > Paste).
    void DoSetupMenus() override;
    void DoMenuCommand(CommandNumber command) override;
    // As the keyboard target, with the keyboard focus on its widget, the
    // field takes the keys that edit its text (characters, Backspace,
    // Delete, the arrows, Home and End; not with Command held): its widget
    // gets them, and they go no further along the chain. Return, Enter and
    // Escape go to its window (its default and cancel buttons); other keys
    // go on along the chain.
    void DoKeyEvent(TToolboxEvent* event) override;

protected:
    QWidget* MakeWidget(QWidget* surface) override;
    void UpdateWidget() override;

private:
    std::string fTextUtf8;
    short fMaxLength { 255 };
};

// Validation errors of number fields.
enum : long {
    kValidNumber = 0,
    kValueTooSmall = 2,
    kValueTooLarge = 3,
    kNonNumericCharacters = 4,
    kTooManyCharacters = 5,
};

// A whole number between a minimum and a maximum.
class TNumberText : public TEditText {
public:
    TNumberText() = default;
    TNumberText(const TNumberText&) = default;
    TNumberText* Clone() const override { return new TNumberText(*this); }

    // The number shown (0 when the text is no number).
    long GetValue() const;
    // Clamps the value into minimum..maximum and shows it.
    void SetValue(long value, bool redraw);
    long GetMinimum() const { return fMinimum; }
    long GetMaximum() const { return fMaximum; }
    void SetMinimum(long minimum) { fMinimum = minimum; }
    void SetMaximum(long maximum) { fMaximum = maximum; }
    // 4 not a decimal number, 2 below the minimum, 3 above the maximum, 5
    // longer than the maximum length; an empty text is valid.
    long GetValidationError() override;
    IDType GetStandardSignature() const override { return MakeOSType("nmbr"); }

private:
    long fMinimum { -2147483647L - 1 };
    long fMaximum { 2147483647L };
};

// A progress bar: value between minimum and maximum, or indeterminate (an
// animated bar of unknown length).
class TProgressIndicator : public TNativeControl {
public:
    TProgressIndicator() = default;
    TProgressIndicator(const TProgressIndicator&) = default;
    TProgressIndicator* Clone() const override { return new TProgressIndicator(*this); }

    long GetValue() const { return fValue; }
    void SetValue(long value, bool redraw); // clamped into minimum..maximum
    long GetMinimum() const { return fMinimum; }
    long GetMaximum() const { return fMaximum; }
    void SetMinimum(long minimum, bool redraw);
    void SetMaximum(long maximum, bool redraw);
    bool IsIndeterminate() const { return fIndeterminate; }
    void SetIndeterminate(bool state, bool redraw);
    // One step of the indeterminate bar's animation (repaints the widget).
    void Animate();

protected:
    QWidget* MakeWidget(QWidget* surface) override;
    void UpdateWidget() override;

private:
    long fMinimum { 0 };
    long fMaximum { 100 };
    long fValue { 0 };
    bool fIndeterminate { false };
};

// A value between a minimum and a maximum shown by a widget the operator
// drags (TSlider, TScrollBar): horizontal unless the frame is taller than
// wide. Values set by code send nothing.
class TRangeControl : public TNativeControl {
public:
    TRangeControl() = default;
    TRangeControl(const TRangeControl&) = default;

    long GetValue() const { return fValue; }
    void SetValue(long value, bool redraw); // clamped into minimum..maximum
    long GetMinimum() const { return fMinimum; }
    long GetMaximum() const { return fMaximum; }
    void SetMinimum(long minimum, bool redraw);
    void SetMaximum(long maximum, bool redraw);

protected:
    // The number sent when the operator moves it.
    virtual EventNumber GetHitEvent() const = 0;
    void UpdateWidget() override;
    // Connects a QAbstractSlider's value to the control.
    QWidget* Connect(QWidget* slider);

private:
    long fMinimum { 0 };
    long fMaximum { 100 };
    long fValue { 0 };
};

// A slider (event 14 when the operator moves it).
class TSlider : public TRangeControl {
public:
    TSlider() = default;
    TSlider(const TSlider&) = default;
    TSlider* Clone() const override { return new TSlider(*this); }

protected:
    EventNumber GetHitEvent() const override { return mSliderHit; }
    QWidget* MakeWidget(QWidget* surface) override;
};

// A scroll bar (event 15 when the operator moves it).
class TScrollBar : public TRangeControl {
public:
    TScrollBar() = default;
    TScrollBar(const TScrollBar&) = default;
    TScrollBar* Clone() const override { return new TScrollBar(*this); }

protected:
    EventNumber GetHitEvent() const override { return mScrollBarHit; }
    QWidget* MakeWidget(QWidget* surface) override;
};

// A row of tabs, numbered from 1 (event 24 when the operator picks one).
class TTabbedView : public TNativeControl {
public:
    TTabbedView() = default;
    TTabbedView(const TTabbedView&) = default;
    TTabbedView* Clone() const override { return new TTabbedView(*this); }

    short GetCurrentTab() const { return fCurrent; }
    void SetCurrentTab(short tab, bool redraw); // tabs outside 1..count are ignored
    short CountTabs() const { return static_cast<short>(fTabs.size()); }
    void GetTabText(short tab, CStr255_AC& text) const;
    // New tabs are enabled; the tabs a new list keeps keep their state.
    void SetTabsUtf8(const std::vector<std::string>& tabs);
    // A disabled tab cannot be chosen. Tabs outside 1..count are ignored
    // (and answer false).
    void SetTabEnabled(short tab, bool enabled);
    bool IsTabEnabled(short tab) const;

protected:
    QWidget* MakeWidget(QWidget* surface) override;
    void UpdateWidget() override;

private:
    std::vector<CStr255_AC> fTabs;
    std::vector<bool> fTabEnabled;
    short fCurrent { 1 };
};

// Test seam of popup menus: when set, TPopup::TrackPopup asks the responder
// (with the popup as it is while tracked) instead of showing the menu; its
// answer is the item chosen (0 none).
using PopupMenuResponder = std::function<short(TPopup*)>;
void SetPopupMenuResponder(PopupMenuResponder responder);

// Registers the control classes and their field readers (done by
// RegisterFrameworkViewClasses).
void RegisterControlClasses();
