#pragma once
// The settings window of one canvas of a print-to-file set printer (view
// resource 1803): which of the spooler's print-to-file sets its jobs use
// ('type'), the 'alph' switch, and how the spooler builds sub-folders
// ('sub1' none, 'sub2' grandparent, parent and customer, 'sub3' parent,
// 'sub4' parent and customer, 'sub5' those ticked in 'cus1'-'cus3').
// Main thread only.

#include "framework/Window.h"

struct tPrint2FileItem;

inline constexpr short kPrintToFileSettingsWindowID = 1803;

// Edits `item` in the window, posed modally; the item changes only when
// the window is closed with 'ok  '. Nothing for null.
void goToPrint2FileItemPrefSettingsWindow(tPrint2FileItem* item);

// 'cus1'-'cus3' are dimmed by a click on 'sub1'-'sub4' and undimmed by one
// on 'sub5'; those clicks go no further.
class TPrintToFileSettingsWindow : public TWindow {
public:
    TPrintToFileSettingsWindow() = default;
    TPrintToFileSettingsWindow(const TPrintToFileSettingsWindow&) = default;
    ~TPrintToFileSettingsWindow() override = default;
    TPrintToFileSettingsWindow* Clone() const override { return new TPrintToFileSettingsWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

void RegisterPrintToFileSettingsWindowClass();
