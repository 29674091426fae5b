#pragma once
// The small view classes of the preview windows' resources: two background
// adorners and a button on a black strip. Each is registered by name
// (RegisterPreviewViewClasses) for the view resources.

#include "framework/Adorner.h"
#include "framework/Controls.h"

// Paints its view's extent with the current pen colour (black unless a
// caller changed it).
class TBlackBackgroundAdorner : public TAdorner {
public:
    TBlackBackgroundAdorner() = default;
    TBlackBackgroundAdorner(const TBlackBackgroundAdorner&) = default;
    TBlackBackgroundAdorner* Clone() const override { return new TBlackBackgroundAdorner(*this); }
    void Draw(TView* view, const CLongRect_AC& area) override;
};

// Paints its view's extent in the customers' monitors' background colour
// and leaves the foreground colour black.
class TAnyBackgroundAdorner : public TAdorner {
public:
    TAnyBackgroundAdorner() = default;
    TAnyBackgroundAdorner(const TAnyBackgroundAdorner&) = default;
    TAnyBackgroundAdorner* Clone() const override { return new TAnyBackgroundAdorner(*this); }
    void Draw(TView* view, const CLongRect_AC& area) override;
};

// A push button on a band 5 pixels wide of the current colour (black in the
// preview windows), sized by its view resource.
class TBlackButton : public TButton {
public:
    TBlackButton() = default;
    TBlackButton(const TBlackButton&) = default;
    TBlackButton* Clone() const override { return new TBlackButton(*this); }
    void Draw(const CLongRect_AC& area) override;
};

void RegisterPreviewViewClasses();
