#pragma once
// The floating windows a preview hides while it shows, to be shown again
// when it ends. A window that is closed (freed) in the meantime leaves the
// list: it is never shown again nor touched.

#include "base/MacTypes.h"

#include <functional>
#include <memory>
#include <vector>

class TWindow;

class THiddenFloatingWindows {
public:
    THiddenFloatingWindows();
    ~THiddenFloatingWindows(); // forgets the windows without showing them
    THiddenFloatingWindows(const THiddenFloatingWindows&) = delete;
    THiddenFloatingWindows& operator=(const THiddenFloatingWindows&) = delete;

    // Collects every visible floating window of the window list, front to
    // back, except `except` and those `keepShown` answers true for (null:
    // none kept), and hides them (redrawn).
    void HideFloatingWindows(const TWindow* except, const std::function<bool(TWindow*)>& keepShown = nullptr);
    // Shows every collected window that still exists again (redrawn) and
    // empties the list.
    void ShowAgain();
    // The collected windows that still exist, front to back.
    std::vector<TWindow*> GetWindows() const;

private:
    struct Entry;
    std::vector<Entry> fWindows;
};
