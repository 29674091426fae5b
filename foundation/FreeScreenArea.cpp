#include "foundation/FreeScreenArea.h"

#include "framework/Menus.h"
#include "framework/Window.h"

#include <algorithm>
#include <vector>

CLongRect_AC FreeScreenArea(const TWindow& window)
{
    CLongRect_AC screen = window.GetScreenRect();
    screen.top += ApplicationMenuBarInset(screen.left, screen.top);
    if (screen.IsEmpty())
        return screen;

    std::vector<CLongRect_AC> covered;
    for (TWindow* other : GetWindowList())
        if (other != &window && other->IsFloating() && other->IsShown()) {
            const CLongRect_AC part = other->GetFrame().Intersect(screen);
            if (!part.IsEmpty())
                covered.push_back(part);
        }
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
