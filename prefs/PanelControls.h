#pragma once
// The controls of a preference panel, found by their identifiers. A panel's
// view resource may leave a control out: the setters then do nothing and
// the getters answer the fallback they are given. Every change is drawn.

#include "framework/View.h"

#include "base/CStr255_AC.h"

#include <functional>

struct tFolderFSSpec;
class TView;
class TWindow;
class TEventHandler;

bool PanelHasControl(const TView* panel, IDType id);
// True when `source` (an event's sender) is a view with the identifier.
bool IsEventFrom(TEventHandler* source, IDType id);

bool GetPanelCheckBox(const TView* panel, IDType id, bool fallback);
void SetPanelCheckBox(TView* panel, IDType id, bool on);
// A check box as the 16-bit switch of a record: 1 or 0, `fallback` when the
// box is missing.
SInt16 GetPanelSwitch(const TView* panel, IDType id, SInt16 fallback);

// Radio buttons (which turn the other radios of their cluster off).
bool IsPanelRadioOn(const TView* panel, IDType id);
void ChoosePanelRadio(TView* panel, IDType id);
// The identifier of the radio that is on in the cluster, 0 when none is.
IDType GetPanelClusterChoice(const TView* panel, IDType cluster);

// Popups (current item, from 1).
short GetPanelPopupItem(const TView* panel, IDType id, short fallback);
void SetPanelPopupItem(TView* panel, IDType id, short item);

// Values of number fields, sliders and scroll bars.
long GetPanelValue(const TView* panel, IDType id, long fallback);
void SetPanelValue(TView* panel, IDType id, long value);
// A number shown by whatever control has the identifier: the value of a
// number field or range control, else the decimal text of a text.
void SetPanelNumber(TView* panel, IDType id, long value);
// The view 'valu' inside the superview of `source` (a control that reported
// its value, usually a slider) shows the control's value.
void ShowPanelValueBeside(TEventHandler* source);

// Texts of edit fields and static texts.
bool GetPanelText(const TView* panel, IDType id, CStr255_AC& text);
void SetPanelText(TView* panel, IDType id, const CStr255_AC& text);

// Enables and undims, or disables and dims, the control where present.
void EnablePanelControl(TView* panel, IDType id, bool enable);

// Shows or hides the control where present.
void ShowPanelControl(TView* panel, IDType id, bool show);

// A dialog of a view resource: made, `setUp` run on it, posed modally;
// `readBack` runs only when it was dismissed with 'ok  '. The window is
// closed and freed in every case. True for 'ok  '.
bool PosePanelDialog(short resourceID, const std::function<void(TWindow*)>& setUp,
                     const std::function<void(TWindow*)>& readBack);

// The name window (view 1021): `label` over a field showing `current`. True,
// with the text typed in `name`, when the operator confirmed it.
inline constexpr short kPanelNameWindowID = 1021;
bool AskPanelName(const CStr255_AC& label, const CStr255_AC& current, CStr255_AC& name);

// The record of folder (vRefNum, dirID) the operator chose in a panel's
// folder dialog: `current` (its alias id, switches and label kept) with the
// folder's volume name and item form. false when the folder cannot be read.
bool ChosenFolderRecord(short vRefNum, long dirID, const tFolderFSSpec& current, tFolderFSSpec& folder);
