#pragma once
// The modal window in which the operator chooses how captured images are
// named (view resource 1264): the kind of base name with its texts and flags,
// how the image number is chosen, padded and how many digits it has, prefix
// and suffix, and the random-identifier code. Only the chosen kind's options
// show; the number and the Custom1 name are shown as live examples. It edits
// the base-name record and three fields of the start-sitting preferences,
// and only GetSettings writes them.

#include "framework/Window.h"

#include "base/Geometry.h"

inline constexpr short kCustomFileNameWindowID = 1264;

class TCustomFileNameWindow : public TWindow {
public:
    TCustomFileNameWindow() = default;
    TCustomFileNameWindow(const TCustomFileNameWindow&) = default;
    ~TCustomFileNameWindow() override = default;
    TCustomFileNameWindow* Clone() const override { return new TCustomFileNameWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;

    void SetSettings();
    void GetSettings();
    // Shows the chosen kind's options and enables the views that apply.
    void SetViews();
    // Refreshes the two number examples (the digit count held to 1-6).
    void SetViews3();

    void AdjustForOriginalName();
    void AdjustForCustom4Mode();
    void AdjustForCustom2Mode();
    void EnableMoreOptionsViews_Custom2Mode() { }
    void AdjustForSchoolPhotographyMode(bool on);
    void AdjustPromptView();
    void HandlePadZeroCheckBoxOption();
    void HandlePadZeroCheckBoxOption(bool on);
    void AdjustPadZeroView();
    void EnableMoreOptionsViews_All(bool enable);
    void EnableMoreOptionsViews_OriginalName();
    void EnableMoreOptionsViews(unsigned long chosen);

    // The Custom1 example as the views compose it, not cut.
    void ShowCustom1Example();

private:
    CLongPoint_AC fGroupPlace { 8, 16 };
};

// Registers the window class for view resources.
void RegisterCustomFileNameWindowClass();
