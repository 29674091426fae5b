#pragma once
// Answers the colour picker (GetColor) in tests: picks the queued colour,
// or cancels, and records the prompt, the place and the starting colour it
// was shown with.

#include "base/MacTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace vorltest {

class ColorPickerResponder {
public:
    struct Shown {
        std::string prompt; // UTF-8
        Point where { 0, 0 };
        RGBColor start { 0, 0, 0 };
    };

    // Picks `answer` when given, cancels otherwise.
    explicit ColorPickerResponder(std::optional<RGBColor> answer);
    ~ColorPickerResponder();
    ColorPickerResponder(const ColorPickerResponder&) = delete;
    ColorPickerResponder& operator=(const ColorPickerResponder&) = delete;

    const std::vector<Shown>& Pickers() const { return fShown; }

private:
    std::optional<RGBColor> fAnswer;
    std::vector<Shown> fShown;
};

} // namespace vorltest
