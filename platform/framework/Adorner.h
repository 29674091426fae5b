#pragma once
// TAdorner: draws over (or under) a view when the view draws. Views keep a
// list of adorners and call Draw(view, area) after their own drawing; an
// adorner may also ask to draw first.

#include "Object.h"

#include "base/Geometry.h"

class TView;

class TAdorner : public TObject {
public:
    explicit TAdorner(UInt32 identifier = 0) : fIdentifier(identifier) { }
    TAdorner(const TAdorner&) = default;
    ~TAdorner() override = default;

    virtual TAdorner* Clone() const { return new TAdorner(*this); }

    // Draws for `view` inside `area` (view coordinates); the view's port is
    // focused. The base draws nothing.
    virtual void Draw(TView* view, const CLongRect_AC& area);

    UInt32 GetIdentifier() const { return fIdentifier; }
    // True when the adorner draws before the view itself.
    bool DrawsFirst() const { return fDrawsFirst; }
    void SetDrawsFirst(bool first) { fDrawsFirst = first; }

private:
    UInt32 fIdentifier { 0 };
    bool fDrawsFirst { false };
};
