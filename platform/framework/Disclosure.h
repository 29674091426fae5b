#pragma once
// Folding part of a window away behind a disclosure triangle, as the Mac's
// disclosure behaviour does.
//
// TDisclosureTriangle is a check box drawn as a triangle with its text
// beside it: on (pointing down) while the part it names is shown. A click by
// the operator turns it, tells the window's disclosure behaviour of that
// triangle, and sends event 4 like a check box.
//
// TDisclosureBehavior (a behaviour of the window) knows the view it folds
// and its triangle by their identifiers. Folding hides the view and makes
// the window shorter by the view's height, moving the views below it up;
// unfolding puts everything back.

#include "framework/Behavior.h"
#include "framework/Controls.h"

class TDisclosureTriangle : public TCheckBox {
public:
    TDisclosureTriangle() = default;
    TDisclosureTriangle(const TDisclosureTriangle&) = default;
    TDisclosureTriangle* Clone() const override { return new TDisclosureTriangle(*this); }

protected:
    QWidget* MakeWidget(QWidget* surface) override;
    void UpdateWidget() override;
};

class TDisclosureBehavior : public TBehavior {
public:
    // `disclosed` is whether the window, as built, shows the folded view.
    TDisclosureBehavior(IDType foldedView, IDType triangle, bool disclosed, IDType identifier);
    TDisclosureBehavior(const TDisclosureBehavior&) = default;
    TDisclosureBehavior* Clone() const override { return new TDisclosureBehavior(*this); }

    IDType GetFoldedViewID() const { return fFoldedView; }
    IDType GetTriangleID() const { return fTriangle; }
    bool IsDisclosed() const { return fDisclosed; }
    // Shows or folds the view (nothing when it already is so); the triangle
    // follows.
    void SetDisclosed(bool disclosed);

    // The behaviour of the window `view` sits in that `triangle` belongs
    // to, or null.
    static TDisclosureBehavior* Of(const TView* triangle);

private:
    IDType fFoldedView;
    IDType fTriangle;
    bool fDisclosed;
};

void RegisterDisclosureClasses();
