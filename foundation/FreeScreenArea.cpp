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
// (`found` false and its own frame when there is none); of those, one that
// covers the least of `givenUp` (what it may lie over for want of room,
// what matters most first): the least of the first, then of the next.
CLongRect_AC frameClearOf(const TWindow& window, const CLongRect_AC& screen, const std::vector<CLongRect_AC>& covered,
                          bool& found, const std::vector<CLongRect_AC>& givenUp = {})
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
    const auto coveredOfGivenUp = [&](const CLongRect_AC& frame) {
        std::vector<long long> cover;
        for (const CLongRect_AC& part : givenUp) {
            const CLongRect_AC common = part.Intersect(frame);
            cover.push_back(common.IsEmpty() ? 0 : (long long)common.Width() * common.Height());
        }
        return cover;
    };
    const std::vector<long long> none(givenUp.size(), 0);
    // Its own place will do on the screen, its title bar below the menu bar
    // and its border inside the screen's edges.
    if (clear(own) && onScreen(own) && coveredOfGivenUp(own) == none)
        return inner;
    // A free place touches an edge of the screen or of another window on
    // each axis, or keeps the window's own coordinate there.
    const SInt32 width = own.Width(), height = own.Height();
    std::vector<SInt32> lefts { own.left, screen.left, screen.right - width };
    std::vector<SInt32> tops { own.top, screen.top, screen.bottom - height };
    std::vector<CLongRect_AC> edges = covered;
    edges.insert(edges.end(), givenUp.begin(), givenUp.end());
    for (const CLongRect_AC& part : edges) {
        lefts.insert(lefts.end(), { part.right, part.left - width });
        tops.insert(tops.end(), { part.bottom, part.top - height });
    }
    CLongRect_AC best = inner;
    long bestDistance = -1;
    std::vector<long long> bestCover;
    for (SInt32 left : lefts)
        for (SInt32 top : tops) {
            const CLongRect_AC candidate(left, top, left + width, top + height);
            if (!onScreen(candidate) || !clear(candidate))
                continue;
            const long distance = std::labs(long(left) - own.left) + std::labs(long(top) - own.top);
            const std::vector<long long> cover = coveredOfGivenUp(candidate);
            if (bestDistance < 0 || cover < bestCover || (cover == bestCover && distance < bestDistance)) {
                best = innerOf(candidate);
                bestDistance = distance;
                bestCover = cover;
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
        const std::vector<CLongRect_AC> givenUp(work.begin() + kept, work.end());
        const CLongRect_AC clear = frameClearOf(window, screen, covered, found, givenUp);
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
    // The work's anchored windows keep their places.
    std::vector<const TWindow*> anchored;
    if (gWorkAreas)
        anchored = gWorkAreas().anchored;
    for (TWindow* other : GetWindowList())
        if (other != &opened && other->IsFloating() && other->IsShown() && other->GetOuterFrame().Intersects(frame)
            && area(other->GetFrame()) < area(opened.GetFrame())
            && std::find(anchored.begin(), anchored.end(), other) == anchored.end())
            other->SetFrame(FrameClearOfFloatingWindows(*other), true);
}

namespace {

// How badly `window` lies: over nothing (0), over the work's views only (1),
// over another of the windows that move (2), over one of those that keep
// their places (`kept`) or over the work's controls (3).
int overlap(const TWindow& window, const std::vector<const TWindow*>& kept)
{
    const CLongRect_AC frame = window.GetOuterFrame();
    const CLongRect_AC screen = window.GetScreenRect();
    std::size_t controls = 0;
    const std::vector<CLongRect_AC> work = workAreas(screen, &controls);
    const auto over = [&](auto first, auto last) {
        return std::any_of(first, last, [&](const CLongRect_AC& part) { return part.Intersects(frame); });
    };
    int worst = over(work.begin() + controls, work.end()) ? 1 : 0;
    if (over(work.begin(), work.begin() + controls))
        return 3;
    for (TWindow* other : GetWindowList())
        if (other != &window && other->IsFloating() && other->IsShown()
            && other->GetOuterFrame().Intersect(screen).Intersects(frame)) {
            if (std::find(kept.begin(), kept.end(), other) != kept.end())
                return 3;
            worst = 2;
        }
    return worst;
}

// How badly `movable` lie: the worst overlap of one of them, then how many
// lie that badly.
std::pair<int, int> worstOverlap(const std::vector<TWindow*>& movable, const std::vector<const TWindow*>& kept)
{
    std::pair<int, int> worst { 0, 0 };
    for (const TWindow* window : movable) {
        const int one = overlap(*window, kept);
        if (one > worst.first)
            worst = { one, 1 };
        else if (one == worst.first && one > 0)
            ++worst.second;
    }
    return worst;
}

// Frames for all of `order` at once, in that order, clear of the first
// `keep` work areas, of the other floating windows and of each other: each
// nearest to its own place in the room the ones before it leave. False (and
// `failed` the one) when one of them finds no such frame; with
// `overSmaller`, such a one lies clear of the other windows and the work's
// controls only (over those placed before it) and fails only when that
// fails too.
bool framesInOrder(const std::vector<TWindow*>& order, std::size_t keep, bool overSmaller,
                   std::vector<std::pair<TWindow*, CLongRect_AC>>& frames, TWindow*& failed)
{
    frames.clear();
    failed = nullptr;
    std::vector<CLongRect_AC> placedOuter;
    for (TWindow* window : order) {
        CLongRect_AC screen = window->GetScreenRect();
        screen.top += ApplicationMenuBarInset(screen.left, screen.top);
        std::vector<CLongRect_AC> others;
        for (TWindow* other : GetWindowList())
            if (other->IsFloating() && other->IsShown()
                && std::find(order.begin(), order.end(), other) == order.end()) {
                const CLongRect_AC part = other->GetOuterFrame().Intersect(screen);
                if (!part.IsEmpty())
                    others.push_back(part);
            }
        std::size_t controls = 0;
        const std::vector<CLongRect_AC> work = workAreas(screen, &controls);
        const auto split = work.begin() + std::min(keep, work.size());
        std::vector<CLongRect_AC> covered = others;
        covered.insert(covered.end(), placedOuter.begin(), placedOuter.end());
        covered.insert(covered.end(), work.begin(), split);
        bool found = false;
        CLongRect_AC inner = frameClearOf(*window, screen, covered, found, std::vector<CLongRect_AC>(split, work.end()));
        if (!found && overSmaller) {
            // Over the larger ones placed before it, the first (the largest)
            // least, and the work's views.
            covered = others;
            covered.insert(covered.end(), work.begin(), work.begin() + controls);
            std::vector<CLongRect_AC> givenUp = placedOuter;
            givenUp.insert(givenUp.end(), work.begin() + controls, work.end());
            inner = frameClearOf(*window, screen, covered, found, givenUp);
        }
        if (!found) {
            failed = window;
            return false;
        }
        frames.emplace_back(window, inner);
        const CLongRect_AC margins = floatingMargins(*window);
        placedOuter.emplace_back(inner.left - margins.left, inner.top - margins.top, inner.right + margins.right,
                                 inner.bottom + margins.bottom);
    }
    return true;
}

// Frames for all of `movable` at once (framesInOrder), the largest placed
// first; when one finds no room in what the ones before it leave, it goes
// first and they are placed again (the checkout keeping the side it opened
// on may leave a smaller window no room that it would leave on the other).
bool framesTogether(const std::vector<TWindow*>& movable, std::size_t keep, bool overSmaller,
                    std::vector<std::pair<TWindow*, CLongRect_AC>>& frames)
{
    std::vector<TWindow*> order = movable;
    const auto area = [](const TWindow* w) { return (long long)w->GetFrame().Width() * w->GetFrame().Height(); };
    std::stable_sort(order.begin(), order.end(), [&](const TWindow* a, const TWindow* b) { return area(a) > area(b); });
    for (std::size_t tries = 0; tries < order.size(); ++tries) {
        TWindow* failed = nullptr;
        if (framesInOrder(order, keep, overSmaller, frames, failed))
            return true;
        const auto at = std::find(order.begin(), order.end(), failed);
        if (at == order.begin() || at == order.end())
            return false;
        std::rotate(order.begin(), at, at + 1);
    }
    return false;
}

} // namespace

void MoveFloatingWindowsOffTheWork(const std::vector<const TWindow*>& placed)
{
    std::vector<const TWindow*> kept = placed;
    if (gWorkAreas) {
        const FloatingWindowsWork work = gWorkAreas();
        kept.insert(kept.end(), work.anchored.begin(), work.anchored.end());
    }
    std::vector<TWindow*> movable;
    for (TWindow* window : GetWindowList())
        if (window->IsFloating() && window->IsShown() && std::find(kept.begin(), kept.end(), window) == kept.end())
            movable.push_back(window);
    // One at a time first: a window that lies well stays where it is.
    for (TWindow* window : movable) {
        if (overlap(*window, kept) == 0)
            continue;
        bool found = false;
        const CLongRect_AC clear = frameClearOfTheWork(*window, true, found);
        if (found)
            window->SetFrame(clear, true);
    }
    // One that found no room beside the others may find it when they move
    // too (the package buttons to the other side of the page, say, to leave
    // the checkout the side it opened on): all of them are placed again
    // together when that keeps them off the whole work; else with the last
    // work areas given up one by one down to the controls (each lying over
    // as little as it can of them); when one is still over the windows that
    // keep their places or the controls, the smaller ones may lie over the
    // larger ones instead. A placing that leaves things no better (the worst
    // overlap, then how many lie so) is undone.
    const std::pair<int, int> before = worstOverlap(movable, kept);
    if (before.first == 0)
        return;
    std::size_t controls = 0;
    const std::size_t areas = workAreas(movable.front()->GetScreenRect(), &controls).size();
    std::vector<std::pair<TWindow*, CLongRect_AC>> frames;
    bool placedTogether = false;
    for (std::size_t keep = areas; !placedTogether; --keep) {
        placedTogether = framesTogether(movable, keep, false, frames);
        if (placedTogether || keep <= controls)
            break;
    }
    if (!placedTogether && before.first == 3)
        placedTogether = framesTogether(movable, controls, true, frames);
    if (!placedTogether)
        return;
    std::vector<std::pair<TWindow*, CLongRect_AC>> was;
    for (const auto& [window, frame] : frames) {
        was.emplace_back(window, window->GetFrame());
        window->SetFrame(frame, true);
    }
    if (worstOverlap(movable, kept) >= before)
        for (const auto& [window, frame] : was)
            window->SetFrame(frame, true);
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
