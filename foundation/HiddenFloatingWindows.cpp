// A preview hides the floating windows while it shows and brings them back
// afterwards. The list holds the windows themselves, and any of them may be
// closed while the preview is open; a freed window must then neither be
// shown nor touched. Each entry therefore also keeps a guarded pointer to
// the window's surface: a window still exists when it is in the window list
// and that surface is still its own (a new window made at the address of a
// freed one has a surface of its own).

#include "foundation/HiddenFloatingWindows.h"

#include "framework/Window.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

struct THiddenFloatingWindows::Entry {
    TWindow* window;
    QPointer<QWidget> surface;
};

namespace {

bool StillExists(TWindow* window, const QPointer<QWidget>& surface)
{
    if (!surface)
        return false;
    const std::vector<TWindow*> list = GetWindowList();
    if (std::find(list.begin(), list.end(), window) == list.end())
        return false;
    return window->GetSurface() == surface.data();
}

} // namespace

THiddenFloatingWindows::THiddenFloatingWindows() = default;
THiddenFloatingWindows::~THiddenFloatingWindows() = default;

void THiddenFloatingWindows::HideFloatingWindows(const TWindow* except,
                                                 const std::function<bool(TWindow*)>& keepShown)
{
    std::vector<TWindow*> collected;
    for (TWindow* window : GetWindowList()) {
        if (window == except || !window->IsFloating() || !window->IsVisible())
            continue;
        if (keepShown && keepShown(window))
            continue;
        collected.push_back(window);
    }
    for (TWindow* window : collected) {
        // A shown window has its surface already.
        fWindows.push_back({ window, QPointer<QWidget>(window->GetSurface()) });
        window->Show(false, true);
    }
}

void THiddenFloatingWindows::ShowAgain()
{
    std::vector<Entry> windows;
    windows.swap(fWindows);
    for (const Entry& entry : windows) {
        if (StillExists(entry.window, entry.surface))
            entry.window->Show(true, true);
    }
}

std::vector<TWindow*> THiddenFloatingWindows::GetWindows() const
{
    std::vector<TWindow*> windows;
    for (const Entry& entry : fWindows) {
        if (StillExists(entry.window, entry.surface))
            windows.push_back(entry.window);
    }
    return windows;
}
