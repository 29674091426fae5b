#pragma once
// TTransparentOverlaySettingsWindow (view resource 1136, identifier 'tran'):
// the settings window of a transparent overlay. The graphic, its category,
// the flags and the kind are handled as in the file overlay's window
// (layout/TFileOverlaySettingsWindow.h); a new graphic is read again and the
// object keeps its box.

#include "layout/TFileOverlaySettingsWindow.h"

class TTransparentOverlaySettingsWindow : public TOverlayGraphicWindow<TTransparentOverlayObject> {
public:
    static constexpr short kViewID = 1136;

    TTransparentOverlaySettingsWindow() = default;
    TTransparentOverlaySettingsWindow(const TTransparentOverlaySettingsWindow&) = default;
    TTransparentOverlaySettingsWindow* Clone() const override { return new TTransparentOverlaySettingsWindow(*this); }

    void SetFileOverlayObject(TTransparentOverlayObject* object) { SetOverlayObject(object); }

protected:
    // The object's image is released and read from the new graphic; when it
    // reads, the object's area is redrawn (change 1000 before and after).
    void ReplaceGraphic() override;
};
