#pragma once
// TImageSettingsWindow (view resource 1105, identifier 'imag'): the settings
// window of an image box. It shows the box's resize mode 'rsze', rotation
// 'rota' (items 1-4: 0, 90, 180, 270 degrees; item 5 another angle, whose
// controls 'rotn' and 'angl' sit in the group 'myvw', moved into sight only
// for item 5), size mode 'size', composite 'comp', border 'brdr', 'bdsz' and
// the colour swatch 'clor', and the orientation 'foor' and 'foro'. A turn
// that would leave the page is refused as soon as it is chosen. Everything
// reaches the box only with Apply ('appl'); Revert ('rvrt') restores the
// resize mode the box had when the window opened. 'slfi' gives the box a
// sample picture to show in the editor. Closing the window deselects the
// box (change 1013).

#include "layout/TSettingsWindow.h"

#include "graphics/QDTypes.h"

class TFile;
class TImageObject;

class TImageSettingsWindow : public TSettingsWindow {
public:
    static constexpr short kViewID = 1105;

    TImageSettingsWindow() = default;
    // Copies the object pointer and the working values; the copy starts
    // without a sample file.
    TImageSettingsWindow(const TImageSettingsWindow& other);
    TImageSettingsWindow& operator=(const TImageSettingsWindow&) = delete;
    ~TImageSettingsWindow() override;
    TImageSettingsWindow* Clone() const override { return new TImageSettingsWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void SetImageObject(TImageObject* object);
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The window, then the swatch 'clor' painted in the working colour.
    void Draw(const CLongRect_AC& area) override;
    // The operator closed the window: the box is deselected (change 1013
    // to its dependents), then the window closes.
    void CloseByUser(long reason);
    OSStatus HandleWindowEvent(void* call, TWindowEvent& event) override;

    RGBColor GetBorderColor() const { return fBorderColor; }

private:
    void Apply();
    void Revert();
    void RotationChosen();
    void ChooseSampleFile();
    // 'myvw' into sight for the other angle, else out of it.
    void PlaceOtherAngleGroup(bool shown);

    TFile* fSampleFile { nullptr }; // owned
    short fSavedResizeMode { 0 };
    TImageObject* fImageObject { nullptr };
    short fRotationItem { 1 };
    RGBColor fBorderColor { 0, 0, 0 };
};
