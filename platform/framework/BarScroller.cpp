#include "framework/BarScroller.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <QEvent>
#include <QObject>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace {

// Lines scrolled by one notch of the wheel (120 units of its angle).
constexpr long kLinesPerNotch = 3;

// Hands the surface's wheel events to a scroller; the scroller deletes it.
class WheelFilter : public QObject {
public:
    WheelFilter(QObject* surface, TBarScroller* scroller) : QObject(surface), fScroller(scroller) { }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPointF at = wheel->globalPosition();
        Point global;
        global.h = SInt16(at.x());
        global.v = SInt16(at.y());
        if (!fScroller->HandleWheel(global, wheel->angleDelta().y(), wheel->pixelDelta().y()))
            return false;
        wheel->accept();
        return true;
    }

private:
    TBarScroller* fScroller;
};

void ReadBarScroller(TView& view, CViewFields& fields)
{
    IDType bar = kNoIdentifier;
    if (fields.TakeIdentifier("scrollBar", bar))
        static_cast<TBarScroller&>(view).SetScrollBarID(bar);
}

} // namespace

TBarScroller::TBarScroller(const TBarScroller& other) : TScroller(other), fBarID(other.fBarID)
{
}

TBarScroller::~TBarScroller()
{
    delete fWheelFilter.data();
    // The bar's events go on up its own chain again.
    if (TScrollBar* bar = GetScrollBar())
        if (bar->GetNextHandler() == this)
            bar->SetNextHandler(bar->GetSuperView());
}

void TBarScroller::SetScrollBarID(IDType identifier)
{
    fBarID = identifier;
    LinkBar();
    AdjustScrollBars();
}

TScrollBar* TBarScroller::GetScrollBar() const
{
    TWindow* window = GetWindow();
    if (!window || fBarID == kNoIdentifier)
        return nullptr;
    return dynamic_cast<TScrollBar*>(window->FindSubView(fBarID));
}

long TBarScroller::ScrolledHeight() const
{
    TView* scrolled = GetScrolledView();
    if (!scrolled)
        return 0;
    // A grid's height is that of its rows (AdjustScrollBars sizes it so).
    if (auto* grid = dynamic_cast<TGridView*>(scrolled)) {
        long rows = 0;
        for (short row = 1; row <= grid->GetNumberOfRows(); ++row)
            rows += grid->GetRowHeight(row);
        return rows;
    }
    return scrolled->GetFrame().Height();
}

long TBarScroller::GetLineHeight() const
{
    if (auto* grid = dynamic_cast<TGridView*>(GetScrolledView()))
        if (grid->GetNumberOfRows() > 0 && grid->GetRowHeight(1) > 0)
            return grid->GetRowHeight(1);
    return 16;
}

void TBarScroller::AdjustScrollBars()
{
    // A grid draws only inside its frame: it is made as tall as its rows
    // (at least the scroller's height), so that every row can show.
    if (auto* grid = dynamic_cast<TGridView*>(GetScrolledView())) {
        const CLongRect_AC frame = grid->GetFrame();
        const long height = std::max(ScrolledHeight(), long(GetFrame().Height()) - long(frame.top));
        if (frame.Height() != height)
            grid->SetFrame(CLongRect_AC(frame.left, frame.top, frame.right, SInt32(frame.top + height)), true);
    }
    TView* scrolled = GetScrolledView();
    const long bottom = scrolled ? long(scrolled->GetFrame().top) + ScrolledHeight() : 0;
    const long limit = std::max(0L, bottom - long(GetFrame().Height()));
    const CLongPoint_AC oldLimit = GetScrollLimit();
    if (oldLimit.v != limit || oldLimit.h != 0)
        SetScrollLimit(CLongPoint_AC(0, SInt32(limit)));
    // A shorter view may leave the position beyond the new limit.
    const CLongPoint_AC scroll = GetScrollTranslation();
    if (scroll.v > limit || scroll.h != 0)
        ScrollTo(0, scroll.v, true); // moves the bar too (ViewStateChanged)
    TScrollBar* bar = GetScrollBar();
    if (!bar)
        return;
    if (bar->GetMinimum() != 0)
        bar->SetMinimum(0, true);
    if (bar->GetMaximum() != limit)
        bar->SetMaximum(limit, true);
    if (bar->GetValue() != GetScrollTranslation().v)
        bar->SetValue(GetScrollTranslation().v, true);
    if (auto* widget = qobject_cast<QScrollBar*>(bar->GetWidget())) {
        const int line = int(GetLineHeight());
        widget->setSingleStep(line);
        widget->setPageStep(std::max(line, int(GetFrame().Height()) - line));
    }
}

void TBarScroller::RevealRect(const CLongRect_AC& rect, bool redraw)
{
    AdjustScrollBars();
    const long height = GetFrame().Height();
    long v = GetScrollTranslation().v;
    if (rect.bottom > v + height)
        v = rect.bottom - height;
    if (rect.top < v)
        v = rect.top;
    ScrollTo(0, v, redraw);
}

void TBarScroller::ScrollBy(long pixels, bool redraw)
{
    AdjustScrollBars();
    ScrollTo(0, GetScrollTranslation().v + pixels, redraw);
}

void TBarScroller::DoPostCreate(TDocument* itsDocument)
{
    TScroller::DoPostCreate(itsDocument);
    LinkBar();
    WatchWheel();
    AdjustScrollBars();
}

void TBarScroller::LinkBar()
{
    if (TScrollBar* bar = GetScrollBar())
        bar->SetNextHandler(this);
}

void TBarScroller::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // The bar's range was set by the last adjustment; its value is the place.
    if (eventNumber == mScrollBarHit && source && source == GetScrollBar())
        ScrollTo(0, static_cast<TScrollBar*>(source)->GetValue(), true);
    TScroller::DoEvent(eventNumber, source, event);
}

void TBarScroller::ViewStateChanged(ViewChange what)
{
    TScroller::ViewStateChanged(what);
    switch (what) {
    case ViewChange::scroll:
        if (TScrollBar* bar = GetScrollBar())
            if (bar->GetValue() != GetScrollTranslation().v) {
                if (bar->GetMaximum() < GetScrollTranslation().v)
                    bar->SetMaximum(GetScrollTranslation().v, true);
                bar->SetValue(GetScrollTranslation().v, true);
            }
        break;
    case ViewChange::window:
        WatchWheel();
        break;
    case ViewChange::frame:
        AdjustScrollBars();
        break;
    default:
        break;
    }
}

void TBarScroller::Draw(const CLongRect_AC& area)
{
    // The scrolled view may have grown or shrunk (rows added, taken away)
    // since the last adjustment; the range follows it before it shows.
    AdjustScrollBars();
    TScroller::Draw(area);
}

void TBarScroller::WatchWheel()
{
    delete fWheelFilter.data();
    fWheelFilter = nullptr;
    TWindow* window = GetWindow();
    QWidget* surface = window ? window->GetSurface() : nullptr;
    if (!surface)
        return;
    auto* filter = new WheelFilter(surface, this);
    surface->installEventFilter(filter);
    fWheelFilter = filter;
}

bool TBarScroller::HandleWheel(Point global, int angleDelta, int pixelDelta)
{
    if (!IsShownInWindow() || !IsEnabledInWindow())
        return false;
    if (!GetExtent().Contains(GlobalToLocal(global)))
        return false;
    long pixels = pixelDelta != 0 ? -long(pixelDelta) : -long(angleDelta) * kLinesPerNotch * GetLineHeight() / 120;
    if (pixels == 0)
        return true;
    ScrollBy(pixels, true);
    return true;
}

void RegisterBarScrollerClasses()
{
    RegisterViewClass<TBarScroller>("TBarScroller");
    RegisterViewFieldReader<TBarScroller>(ReadBarScroller);
}
