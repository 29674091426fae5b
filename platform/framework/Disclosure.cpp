/*
 * Draws the disclosure triangle as a Qt tool button and folds or unfolds the view that belongs to
 * it. A click sets the triangle's state, then has the window's behaviour move the views and resize
 * the window, and sends the control event last. SetDisclosed can also be called from code, and it
 * sets the triangle itself.
 */
#include "framework/Disclosure.h"

#include "base/MacRoman.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <QToolButton>

namespace {

QString ToQString(const CStr255_AC& text) { return QString::fromStdString(MacRomanToUtf8(std::string(text.Bytes()))); }

} // namespace

// ---- TDisclosureTriangle ------------------------------------------------------------------

QWidget* TDisclosureTriangle::MakeWidget(QWidget* surface)
{
    auto* triangle = new QToolButton(surface);
    triangle->setCheckable(true);
    triangle->setAutoRaise(true);
    triangle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    triangle->setFocusPolicy(Qt::NoFocus); // as a button's
    // Qt emits clicked for a press but not for setChecked, so UpdateWidget can set the button
    // without coming back here. The lambda holds `this`, so the view must outlive the button's
    // clicks.
    QObject::connect(triangle, &QToolButton::clicked, [this](bool checked) {
        SetState(checked, true);
        if (TDisclosureBehavior* behavior = TDisclosureBehavior::Of(this))
            behavior->SetDisclosed(checked);
        // Sent last, so that handlers see the window already in its new layout.
        SendControlEvent(mCheckBoxHit);
    });
    return triangle;
}

void TDisclosureTriangle::UpdateWidget()
{
    if (auto* triangle = qobject_cast<QToolButton*>(GetWidget())) {
        triangle->setText(ToQString(fText));
        triangle->setChecked(IsOn());
        triangle->setArrowType(IsOn() ? Qt::DownArrow : Qt::RightArrow);
    }
}

// ---- TDisclosureBehavior ------------------------------------------------------------------

TDisclosureBehavior::TDisclosureBehavior(IDType foldedView, IDType triangle, bool disclosed, IDType identifier)
    : TBehavior(identifier)
    , fFoldedView(foldedView)
    , fTriangle(triangle)
    , fDisclosed(disclosed)
{
}

TDisclosureBehavior* TDisclosureBehavior::Of(const TView* triangle)
{
    TWindow* window = triangle ? triangle->GetWindow() : nullptr;
    if (!window)
        return nullptr;
    for (TBehavior* behavior : window->GetBehaviors())
        if (auto* disclosure = dynamic_cast<TDisclosureBehavior*>(behavior))
            if (disclosure->fTriangle == triangle->GetIdentifier()
                && window->FindSubView(disclosure->fTriangle) == triangle)
                return disclosure;
    return nullptr;
}

void TDisclosureBehavior::SetDisclosed(bool disclosed)
{
    auto* window = dynamic_cast<TWindow*>(GetOwner());
    TView* folded = window ? window->FindSubView(fFoldedView) : nullptr;
    // Done before the early return below, so the triangle is set even when the folded view is
    // missing or already in the wanted state.
    if (auto* triangle = window ? dynamic_cast<TCheckBox*>(window->FindSubView(fTriangle)) : nullptr)
        triangle->SetState(disclosed, true);
    if (!folded || disclosed == fDisclosed)
        return;
    fDisclosed = disclosed;

    // The views below the folded one (in its superview) move by its height,
    // and the window grows or shrinks by as much.
    const CLongRect_AC frame = folded->GetFrame();
    const long height = frame.bottom - frame.top;
    const long delta = disclosed ? height : -height;
    if (TView* superView = folded->GetSuperView())
        for (TView* view : superView->GetSubViews())
            if (view != folded && view->GetFrame().top >= (disclosed ? frame.top : frame.bottom))
                view->Locate(view->GetFrame().left, view->GetFrame().top + delta, true);
    folded->Show(disclosed, true);
    const CLongRect_AC windowFrame = window->GetFrame();
    window->Resize(windowFrame.right - windowFrame.left, windowFrame.bottom - windowFrame.top + delta, true);
    window->ForceRedraw();
}

void RegisterDisclosureClasses()
{
    RegisterViewClass<TDisclosureTriangle>("TDisclosureTriangle");
}
