#pragma once
// TAdorner: draws over (or under) a view when the view draws. Views keep a
// list of adorners ordered by priority (lower first; equal priorities in the
// order added) and call Draw(view, area) after their own drawing; an adorner
// may also ask to draw first. Each adorner has a four-character identifier
// (0 or four blanks for none) by which it is found and deleted, and a
// free-on-deletion flag: the view that holds an adorner with the flag set
// owns it and frees it when the adorner is deleted from the view (or the view
// goes).

#include "Object.h"

#include "base/Geometry.h"

class TView;

using AdornerPriority = short;
// The priority of adorners added without one.
constexpr AdornerPriority kAdornerDefaultPriority = 128;

class TAdorner : public TObject {
public:
    explicit TAdorner(UInt32 identifier = 0, bool freeOnDeletion = true)
        : fIdentifier(identifier)
        , fFreeOnDeletion(freeOnDeletion)
    {
    }
    TAdorner(const TAdorner&) = default;
    ~TAdorner() override = default;

    virtual TAdorner* Clone() const { return new TAdorner(*this); }

    // Draws for `view` inside `area` (view coordinates); the view's port is
    // focused. The base draws nothing.
    virtual void Draw(TView* view, const CLongRect_AC& area);

    UInt32 GetIdentifier() const { return fIdentifier; }
    bool GetFreeOnDeletion() const { return fFreeOnDeletion; }
    void SetFreeOnDeletion(bool state) { fFreeOnDeletion = state; }
    // True when the adorner draws before the view itself.
    bool DrawsFirst() const { return fDrawsFirst; }
    void SetDrawsFirst(bool first) { fDrawsFirst = first; }

private:
    UInt32 fIdentifier { 0 };
    bool fFreeOnDeletion { true };
    bool fDrawsFirst { false };
};

// The framework's plain frame: a one-pixel black frame round the view's
// adorn extent (TView::GetAdornExtent).
class TFrameAdorner : public TAdorner {
public:
    explicit TFrameAdorner(UInt32 identifier = 0, bool freeOnDeletion = true)
        : TAdorner(identifier, freeOnDeletion)
    {
    }
    TFrameAdorner(const TFrameAdorner&) = default;
    TFrameAdorner* Clone() const override { return new TFrameAdorner(*this); }
    void Draw(TView* view, const CLongRect_AC& area) override;
};
