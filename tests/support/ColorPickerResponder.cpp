/*
 * Stands in for the colour picker while the object lives, giving every request the same answer.
 */
#include "support/ColorPickerResponder.h"

#include "framework/ColorPicker.h"

namespace vorltest {

ColorPickerResponder::ColorPickerResponder(std::optional<RGBColor> answer)
    : fAnswer(answer)
{
    SetColorPickerResponder([this](const std::string& prompt, Point where, const RGBColor& in, RGBColor& out) {
        fShown.push_back(Shown { prompt, where, in });
        if (!fAnswer)
            return false;
        out = *fAnswer;
        return true;
    });
}

ColorPickerResponder::~ColorPickerResponder()
{
    // The installed lambda holds `this`, so it must go with the object.
    SetColorPickerResponder(nullptr);
}

} // namespace vorltest
