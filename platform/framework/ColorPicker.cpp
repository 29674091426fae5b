#include "framework/ColorPicker.h"

#include "base/MacRoman.h"

#include <QApplication>
#include <QColorDialog>

#include <string>

namespace {

ColorPickerResponder& Responder()
{
    static ColorPickerResponder responder;
    return responder;
}

UInt16 To16(int channel) { return UInt16(channel * 257); }

} // namespace

void SetColorPickerResponder(ColorPickerResponder responder)
{
    Responder() = std::move(responder);
}

bool GetColor(Point where, ConstStr255Param prompt, const RGBColor* inColor, RGBColor* outColor)
{
    if (!inColor || !outColor)
        return false;
    const std::string text = prompt ? MacRomanToUtf8(std::string(reinterpret_cast<const char*>(prompt + 1), prompt[0]))
                                    : std::string();
    if (Responder()) {
        RGBColor picked = *inColor;
        if (!Responder()(text, where, *inColor, picked))
            return false;
        *outColor = picked;
        return true;
    }
    if (!QApplication::instance())
        return false;
    QColorDialog dialog(QColor(inColor->red >> 8, inColor->green >> 8, inColor->blue >> 8));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Above every window, as an alert: the settings windows that ask for a
    // colour float, and the preferences window is posed above the floating
    // ones; beneath them the picker could not be reached.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setWindowTitle(QString::fromStdString(text));
    if (where.h > 0 || where.v > 0)
        dialog.move(where.h, where.v);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QColor chosen = dialog.selectedColor();
    *outColor = RGBColor { To16(chosen.red()), To16(chosen.green()), To16(chosen.blue()) };
    return true;
}
