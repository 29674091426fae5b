/*
 * Plays the operator for modal password windows. While the object lives, the modal responder hands
 * each window to Answer, which notes the prompt, types the next queued text through the view's own
 * key handling, notes the bullets and returns the button.
 */
#include "support/PasswordTyper.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Window.h"
#include "prefs/SettingsPassword.h"

#include <gtest/gtest.h>

namespace vorltest {

PasswordTyper::PasswordTyper()
{
    SetModalResponder([this](TWindow* window) { return Answer(window); });
}

PasswordTyper::~PasswordTyper()
{
    SetModalResponder(nullptr);
}

IDType PasswordTyper::Answer(TWindow* window)
{
    // A window past the end of the queue is still recorded, with its prompt but empty bullets.
    Shown shown;
    if (auto* clue = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("clue")))) {
        CStr255_AC text;
        clue->GetText(text);
        shown.clue = text.ToUtf8();
    }
    auto* view = dynamic_cast<TPasswordView*>(window->FindSubView(MakeOSType("view")));
    EXPECT_NE(view, nullptr);
    if (fNext >= fAnswers.size() || !view) {
        fShown.push_back(shown);
        return kCancel;
    }
    const auto& [text, button] = fAnswers[fNext++];
    for (char c : text) {
        EventRecord record;
        record.what = keyDown;
        // Delete goes out as 0x3308, key code 0x33 above character 8. The cast keeps a byte such
        // as 0xE9 from being sign-extended.
        record.message = c == kDeleteKey ? (UInt32(0x33) << 8) | 8 : UInt32(static_cast<unsigned char>(c));
        TToolboxEvent event(record);
        view->DoKeyEvent(&event);
    }
    if (auto* bullets = dynamic_cast<TStaticText*>(view->FindSubView(MakeOSType("text")))) {
        CStr255_AC shownText;
        bullets->GetText(shownText);
        shown.bullets = shownText.ToUtf8();
    }
    fShown.push_back(shown);
    return button;
}

} // namespace vorltest
