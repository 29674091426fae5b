#pragma once
// Answers the settings password's windows (view resource 1293) through the
// modal responder: each window in turn gets the queued text typed into its
// password view (kDeleteKey presses the delete key) and is dismissed with
// OK or Cancel; with nothing queued, Cancel. Records the prompt and the
// bullets each window showed.

#include "framework/View.h"

#include <string>
#include <utility>
#include <vector>

class TWindow;

namespace vorltest {

constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kCancel = MakeOSType("cncl");
constexpr char kDeleteKey = '\x7F'; // stands for the delete key below

class PasswordTyper {
public:
    struct Shown {
        std::string clue;
        std::string bullets;
    };

    PasswordTyper();
    ~PasswordTyper();
    PasswordTyper(const PasswordTyper&) = delete;
    PasswordTyper& operator=(const PasswordTyper&) = delete;

    PasswordTyper& Type(const std::string& text, IDType button = kOK)
    {
        fAnswers.push_back({ text, button });
        return *this;
    }
    const std::vector<Shown>& Windows() const { return fShown; }
    // Answers one password window (for a responder that answers other
    // windows as well).
    IDType Answer(TWindow* window);

private:

    std::vector<std::pair<std::string, IDType>> fAnswers;
    std::size_t fNext { 0 };
    std::vector<Shown> fShown;
};

} // namespace vorltest
