#pragma once
// Helpers of the group panels' tests: the texts and items shown, posed
// windows answered by a script, and the rows unlocked.

#include "prefs/PreferencePanel.h"

#include "framework/Controls.h"
#include "framework/Window.h"
#include "support/PreferencePanelWindow.h"

#include <functional>
#include <string>
#include <vector>

namespace paneltest {

inline constexpr IDType kOK = MakeOSType("ok  ");
inline constexpr IDType kCancel = MakeOSType("canc");

// The text of an edit field or a titled control (static text, button).
inline std::string TextOf(const TView* root, const char (&id)[5])
{
    CStr255_AC text;
    if (auto* edit = dynamic_cast<TEditText*>(root->FindSubView(MakeOSType(id))))
        edit->GetText(text);
    else if (auto* label = dynamic_cast<TTitledControl*>(root->FindSubView(MakeOSType(id))))
        label->GetText(text);
    return text.ToUtf8();
}

// The current item of a popup of the panel; -1 without the popup.
inline short ItemOf(const vorltest::PreferencePanelWindow& w, const char (&id)[5])
{
    auto* popup = w.Find<TPopup>(id);
    return popup ? popup->GetCurrentItem() : -1;
}

// Enabled and not dimmed.
inline bool IsUsable(const TView* view)
{
    auto* control = dynamic_cast<const TControl*>(view);
    return view && view->IsViewEnabled() && !(control && control->IsDimmed());
}

// While it lives, PoseModally runs `script` on the posed window and answers
// what it returns; the identifiers of the windows posed are kept.
struct ModalScript {
    explicit ModalScript(std::function<IDType(TWindow*)> script)
    {
        SetModalResponder([this, script](TWindow* window) {
            posed.push_back(window->GetIdentifier());
            return script(window);
        });
    }
    ~ModalScript() { SetModalResponder(nullptr); }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;
    std::vector<IDType> posed;
};

// Rows locked by other tests would show the panels disabled.
inline void UnlockAllRows()
{
    ClearPreferenceLocks();
}

} // namespace paneltest
