#include "foundation/FreeScreenArea.h"

#include "framework/Menus.h"
#include "framework/Window.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

FloatingWindowsWorkAreas gWorkAreas = nullptr;

// The work's areas on the screen, controls first; `controls` their number.
std::vector<CLongRect_AC> workAreas(const CLongRect_AC& screen, std::size_t* controls = nullptr)
{
    std::vector<CLongRect_AC> areas;
    FloatingWindowsWork work;
    if (gWorkAreas)
        work = gWorkAreas();
    const auto add = [&](const std::vector<CLongRect_AC>& some) {
        for (const CLongRect_AC& area : some) {
            const CLongRect_AC part = area.Intersect(screen);
            if (!part.IsEmpty())
                areas.push_back(part);
        }
    };
    add(work.controls);
    if (controls)
        *controls = areas.size();
    add(work.views);
    return areas;
}

std::vector<CLongRect_AC> otherFloatingFrames(const TWindow& window, const CLongRect_AC& screen)
{
    std::vector<CLongRect_AC> covered;
    for (TWindow* other : GetWindowList())
        if (other != &window && other->IsFloating() && other->IsShown()) {
            const CLongRect_AC part = other->GetOuterFrame().Intersect(screen);
            if (!part.IsEmpty())
                covered.push_back(part);
        }
    return covered;
}

// The window manager's border and title bar around a floating window: its
// own as last shown, else the widest of the other shown floating windows'.
CLongRect_AC floatingMargins(const TWindow& window)
{
    const auto margins = [](const TWindow& w) {
        const CLongRect_AC inner = w.GetFrame(), outer = w.GetOuterFrame();
        return CLongRect_AC(inner.left - outer.left, inner.top - outer.top, outer.right - inner.right,
                            outer.bottom - inner.bottom);
    };
    CLongRect_AC own = margins(window);
    if (own.left || own.top || own.right || own.bottom)
        return own;
    for (TWindow* other : GetWindowList())
        if (other != &window && other->IsFloating() && other->IsShown()) {
            const CLongRect_AC m = margins(*other);
            own = CLongRect_AC(std::max(own.left, m.left), std::max(own.top, m.top), std::max(own.right, m.right),
                               std::max(own.bottom, m.bottom));
        }
    return own;
}

} // namespace

void setFloatingWindowsWorkAreas(FloatingWindowsWorkAreas source)
{
    gWorkAreas = source;
}

namespace {

// The frame of `window` nearest to its own that overlaps none of `covered`
// (`found` false and its own frame when there is none).
CLongRect_AC frameClearOf(const TWindow& window, const CLongRect_AC& screen, const std::vector<CLongRect_AC>& covered,
                          bool& found)
{
    // Placed by its outer frame, title bar and all, against the others'.
    const CLongRect_AC margins = floatingMargins(window);
    const CLongRect_AC inner = window.GetFrame();
    const CLongRect_AC own(inner.left - margins.left, inner.top - margins.top, inner.right + margins.right,
                           inner.bottom + margins.bottom);
    found = true;
    const auto clear = [&](const CLongRect_AC& frame) {
        return std::none_of(covered.begin(), covered.end(), [&](const CLongRect_AC& part) { return part.Intersects(frame); });
    };
    const auto innerOf = [&](const CLongRect_AC& outer) {
        return CLongRect_AC(outer.left + margins.left, outer.top + margins.top, outer.right - margins.right,
                            outer.bottom - margins.bottom);
    };
    const auto onScreen = [&](const CLongRect_AC& frame) {
        return frame.left >= screen.left && frame.top >= screen.top && frame.right <= screen.right
            && frame.bottom <= screen.bottom;
    };
    // Its own place will do with its title bar below the menu bar (a border
    // past the screen's edge hides nothing).
    if (clear(own) && own.top >= screen.top)
        return inner;
    // A free place touches an edge of the screen or of another window on
    // each axis, or keeps the window's own coordinate there.
    const SInt32 width = own.Width(), height = own.Height();
    std::vector<SInt32> lefts { own.left, screen.left, screen.right - width };
    std::vector<SInt32> tops { own.top, screen.top, screen.bottom - height };
    for (const CLongRect_AC& part : covered) {
        lefts.insert(lefts.end(), { part.right, part.left - width });
        tops.insert(tops.end(), { part.bottom, part.top - height });
    }
    CLongRect_AC best = inner;
    long bestDistance = -1;
    for (SInt32 left : lefts)
        for (SInt32 top : tops) {
            const CLongRect_AC candidate(left, top, left + width, top + height);
            if (!onScreen(candidate) || !clear(candidate))
                continue;
            const long distance = std::labs(long(left) - own.left) + std::labs(long(top) - own.top);
            if (bestDistance < 0 || distance < bestDistance) {
                best = innerOf(candidate);
                bestDistance = distance;
            }
        }
    found = bestDistance >= 0;
    return best;
}

// The frame of `window` clear of the other floating windows and of the work
// areas; too big for the room the work leaves, the last work areas are given
// up first, down to the controls when `keepControls` (the other windows
// never).
CLongRect_AC frameClearOfTheWork(const TWindow& window, bool keepControls, bool& found)
{
    CLongRect_AC screen = window.GetScreenRect();
    screen.top += ApplicationMenuBarInset(screen.left, screen.top);
    const std::vector<CLongRect_AC> others = otherFloatingFrames(window, screen);
    std::size_t controls = 0;
    const std::vector<CLongRect_AC> work = workAreas(screen, &controls);
    const std::size_t least = keepControls ? controls : 0;
    for (std::size_t kept = work.size();; --kept) {
        std::vector<CLongRect_AC> covered = others;
        covered.insert(covered.end(), work.begin(), work.begin() + kept);
        const CLongRect_AC clear = frameClearOf(window, screen, covered, found);
        if (found || kept == least)
            return clear;
    }
}

} // namespace

CLongRect_AC FrameClearOfFloatingWindows(const TWindow& window)
{
    bool found = false;
    return frameClearOfTheWork(window, false, found);
}

void MoveFloatingWindowsClearOf(const TWindow& opened)
{
    const CLongRect_AC frame = opened.GetOuterFrame();
    const auto area = [](const CLongRect_AC& r) { return (long long)r.Width() * r.Height(); };
    for (TWindow* other : GetWindowList())
        if (other != &opened && other->IsFloating() && other->IsShown() && other->GetOuterFrame().Intersects(frame)
            && area(other->GetFrame()) < area(opened.GetFrame()))
            other->SetFrame(FrameClearOfFloatingWindows(*other), true);
}

void MoveFloatingWindowsOffTheWork(const std::vector<const TWindow*>& placed)
{
    for (TWindow* window : GetWindowList()) {
        if (!window->IsFloating() || !window->IsShown()
            || std::find(placed.begin(), placed.end(), window) != placed.end())
            continue;
        const CLongRect_AC frame = window->GetOuterFrame();
        std::vector<CLongRect_AC> covered = otherFloatingFrames(*window, window->GetScreenRect());
        for (const CLongRect_AC& area : workAreas(window->GetScreenRect()))
            covered.push_back(area);
        if (!std::any_of(covered.begin(), covered.end(), [&](const CLongRect_AC& part) { return part.Intersects(frame); }))
            continue;
        bool found = false;
        const CLongRect_AC clear = frameClearOfTheWork(*window, true, found);
        if (found)
            window->SetFrame(clear, true);
    }
}

CLongRect_AC FreeScreenArea(const TWindow& window)
{
    CLongRect_AC screen = window.GetScreenRect();
    screen.top += ApplicationMenuBarInset(screen.left, screen.top);
    if (screen.IsEmpty())
        return screen;

    const std::vector<CLongRect_AC> covered = otherFloatingFrames(window, screen);
    if (covered.empty())
        return screen;

    // The largest free rectangle has each of its edges on an edge of the
    // screen or of a covered part: try every such rectangle (a handful of
    // floating windows gives a few thousand).
    std::vector<SInt32> xs { screen.left, screen.right };
    std::vector<SInt32> ys { screen.top, screen.bottom };
    for (const CLongRect_AC& part : covered) {
        xs.insert(xs.end(), { part.left, part.right });
        ys.insert(ys.end(), { part.top, part.bottom });
    }
    for (std::vector<SInt32>* edges : { &xs, &ys }) {
        std::sort(edges->begin(), edges->end());
        edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
    }
    CLongRect_AC best;
    long long bestArea = 0;
    for (std::size_t l = 0; l < xs.size(); ++l)
        for (std::size_t r = l + 1; r < xs.size(); ++r)
            for (std::size_t t = 0; t < ys.size(); ++t)
                for (std::size_t b = t + 1; b < ys.size(); ++b) {
                    const CLongRect_AC candidate(xs[l], ys[t], xs[r], ys[b]);
                    const long long area = (long long)candidate.Width() * candidate.Height();
                    if (area <= bestArea)
                        continue;
                    const bool free = std::none_of(covered.begin(), covered.end(),
                                                   [&](const CLongRect_AC& part) { return part.Intersects(candidate); });
                    if (free) {
                        best = candidate;
                        bestArea = area;
                    }
                }
    return bestArea > 0 ? best : screen;
}
