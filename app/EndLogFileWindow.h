#pragma once
// The end-of-log window (view resource 1289): shown at the end of a compile
// with the path of the log file it wrote in its text 'path'. 'done' closes
// it; 'reve' first shows the log file's path menu (the file, then its
// folders up to the root, the folder chosen opening in the file manager),
// as a Command-click on the window's title does. Main thread only.

#include "framework/Window.h"
#include "files/Files.h"

class TFile;

inline constexpr short kEndLogFileViewResource = 1289;

class TEndLogFileWindow : public TWindow {
public:
    TEndLogFileWindow();
    TEndLogFileWindow(const TEndLogFileWindow& other);
    TEndLogFileWindow* Clone() const override { return new TEndLogFileWindow(*this); }

    // The log file shown (not owned).
    void SetLogFile(TFile* file) { fLogFile = file; }
    TFile* GetLogFile() const { return fLogFile; }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // A Command-click on the title: the log file's path menu. True unless
    // it could not be shown.
    bool HandlePathSelect(TToolboxEvent* event);
    OSStatus HandleWindowEvent(void* call, TWindowEvent& event) override;

private:
    TFile* fLogFile { nullptr };
};

// Shows the window for the log file (its volume, folder id and name),
// posed modally, then closed and freed.
void ShowEndLogFileWindow(const FSSpec& logFile);

void RegisterEndLogFileWindowClasses();
