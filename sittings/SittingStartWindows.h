#pragma once
// The two small windows of a sitting's start that take their defaults from
// the start-sitting preferences: the sitting folder's name (view 1017, edit
// text 'ctnm', 'defa' fills in the default name) and the base name and
// first number of the sitting's images (view 1491, edit text 'bsnm' and
// number field 'stno'; 'defa' fills in the base name of the preferences,
// 'defb' the starting number). Both are posed modally; any button ends the
// pose with its own code. The print-to-file base name (view 1291, edit
// text 'text') uses TBaseNameWindow as well.

#include "framework/Window.h"

#include "base/CStr255_AC.h"

inline constexpr short kCreateSittingFolderWindowID = 1017;
inline constexpr short kSittingBaseNameWindowID = 1491;
inline constexpr short kStartSittingIDWindowID = 1281;

class TCreateSittingFolderWindow : public TWindow {
public:
    TCreateSittingFolderWindow();
    TCreateSittingFolderWindow(const TCreateSittingFolderWindow&) = default;
    ~TCreateSittingFolderWindow() override = default;
    TCreateSittingFolderWindow* Clone() const override { return new TCreateSittingFolderWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

class TBaseNameWindow : public TWindow {
public:
    TBaseNameWindow();
    TBaseNameWindow(const TBaseNameWindow&) = default;
    ~TBaseNameWindow() override = default;
    TBaseNameWindow* Clone() const override { return new TBaseNameWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // Held to 1 ... 999,999; a negative number becomes 1, 0 stays 0.
    void SetStartingNumber(long n);
    long GetStartingNumber() const { return fStartingNumber; }

private:
    long fStartingNumber { 1 };
};

// The name 'defa' proposes for a sitting folder: the custom folder name when
// `useCustomFolderName` is not 0, else `defaultFolderName`.
TemplatePascalStr<32> FormDefaultSittingFolderName();

// Registers both window classes for view resources.
void RegisterSittingStartWindowClasses();
