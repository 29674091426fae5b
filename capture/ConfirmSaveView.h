#pragma once
// The picture of the capture confirmation (dialog 1222): draws an offscreen
// it does not own, fitted into the view with its proportions kept.

#include "framework/View.h"
#include "graphics/QDTypes.h"

inline constexpr short kConfirmSaveDialogID = 1222;

class TConfirmSaveView : public TView {
public:
    TConfirmSaveView() = default;
    TConfirmSaveView(const TConfirmSaveView&) = default;
    TConfirmSaveView* Clone() const override { return new TConfirmSaveView(*this); }

    void SetOffscreen(GWorldPtr world) { fOffscreen = world; }
    GWorldPtr GetOffscreen() const { return fOffscreen; }
    void Draw(const CLongRect_AC& area) override;

private:
    GWorldPtr fOffscreen { nullptr };
};

extern const char* const ClassName_TConfirmSaveView;
TView* _DefaultConstructor_TConfirmSaveView();
