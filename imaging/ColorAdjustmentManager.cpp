/*
 * Runs a raw pixel buffer through a chain of up to six Core Image filters and renders the outcome
 * as a new image. The settings dictionary carries both the buffer's dimensions and the colour
 * values. Which filters are needed is worked out first; then each step replaces the current image
 * with its own output, so a later filter works on what the earlier ones made. With all values
 * neutral no filter runs and the pixels are simply rendered. The buffer has to stay valid until
 * the call returns.
 */
#include "imaging/ColorAdjustmentManager.h"

#include "foundation/CocoaContext.h"

#include "imageio/CoreImage.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <cstdint>
#include <string_view>

namespace {

struct Neutral {
    const char* key;
    float value;
};

// The value at which each adjustment changes nothing, which is also the fallback when the
// dictionary has no number for it. The keys must match those CreateColorCorrectionSettings writes.
// A key not listed here reads as 0 and never counts as different, so its filter would never run.
constexpr Neutral kNeutral[] = {
    { "red", 1 }, { "green", 1 }, { "blue", 1 }, { "exposure", 0 }, { "sharpness", 0 },
    { "saturation", 1 }, { "brightness", 0 }, { "contrast", 1 }, { "hue", 0 }, { "gamma", 1 },
};

// The string_view makes == compare the characters; two plain char pointers would be compared by
// address.
float Setting(const PlistValue& settings, const char* key)
{
    for (const Neutral& n : kNeutral)
        if (std::string_view(n.key) == key)
            return float(settings.value(QString::fromLatin1(key)).toReal(n.value));
    return 0;
}

// The exact comparison works because the neutral values 0 and 1 have exact float forms and the
// setting is narrowed to float first: a stored 1.00000001 becomes 1 and counts as neutral.
bool Differs(const PlistValue& settings, const char* key)
{
    for (const Neutral& n : kNeutral)
        if (std::string_view(n.key) == key)
            return Setting(settings, key) != n.value;
    return false;
}

// One step: the named filter reset to its defaults, on the current image,
// with its inputs set; the current image becomes its output. A filter that
// cannot be made leaves the image as it was.
template <typename SetInputs>
void ApplyStep(CIImage& image, const char* name, SetInputs setInputs)
{
    std::unique_ptr<CIFilter> filter = CIFilter::filterWithName(QString::fromLatin1(name));
    if (!filter) {
        NSLog("applyColorCorrection2: no %s filter, step skipped", name);
        return;
    }
    NSLog("applyColorCorrection2: applying %s", name);
    // Defaults come first, since they would otherwise wipe the values set below. They also fill
    // the inputs the callback leaves alone, such as the alpha and bias vectors of the colour
    // matrix.
    filter->setDefaults();
    filter->setValue(image, QString::fromLatin1(kCIInputImageKey));
    setInputs(*filter);
    const CIImage output = filter->outputImage();
    if (output)
        image = output;
}

} // namespace

CGImageRef ColorAdjustmentManager::applyColorCorrection2(const void* bytes, const PlistValue& settings) const
{
    CocoaContext scope;
    const auto width = std::uint32_t(settings.value(QStringLiteral("imageWidth")).toInteger());
    const auto height = std::uint32_t(settings.value(QStringLiteral("imageHeight")).toInteger());
    const auto bitsPerColor = std::uint32_t(settings.value(QStringLiteral("bitsPerColor")).toInteger());
    const std::uint32_t samplesPerPixel = 4;
    // With 8 bits a row of 4000 pixels takes 4 x 4000 x 1 = 16000 bytes. The product is formed in
    // 64 bits because 4 x 2^30 would already wrap to 0 in 32.
    const std::uint64_t bytesPerRow = std::uint64_t(samplesPerPixel) * width * (bitsPerColor / 8);
    const std::uint32_t bitsPerPixel = bitsPerColor * samplesPerPixel;
    NSLog("applyColorCorrection2: %u x %u, %u bits per pixel, %llu bytes per row", width, height, bitsPerPixel,
          static_cast<unsigned long long>(bytesPerRow));
    if (!bytes || width == 0 || height == 0 || bitsPerColor != 8) {
        NSLog("applyColorCorrection2: no pixels of 8 bits per sample to correct");
        return nullptr;
    }

    // One filter takes these three values together, so a single one off neutral is enough to run
    // it, and the other two are then passed at their neutral values.
    const bool colorControls = Differs(settings, "saturation") || Differs(settings, "brightness")
        || Differs(settings, "contrast");
    const bool gamma = Differs(settings, "gamma");
    const bool sharpness = Differs(settings, "sharpness");
    const bool exposure = Differs(settings, "exposure");
    const bool hue = Differs(settings, "hue");
    const bool colorMatrix = Differs(settings, "red") || Differs(settings, "green") || Differs(settings, "blue");

    CIImage image = CIImage::imageWithBitmapData(bytes, size_t(bytesPerRow), width, height, kCGImageAlphaLast);
    if (!image) {
        NSLog("applyColorCorrection2: the pixels cannot be read as an image");
        return nullptr;
    }
    auto number = [&](const char* key) { return CIValue(double(Setting(settings, key))); };
    if (colorControls)
        ApplyStep(image, "CIColorControls", [&](CIFilter& f) {
            f.setValue(number("saturation"), QStringLiteral("inputSaturation"));
            f.setValue(number("brightness"), QStringLiteral("inputBrightness"));
            f.setValue(number("contrast"), QStringLiteral("inputContrast"));
        });
    if (gamma)
        ApplyStep(image, "CIGammaAdjust", [&](CIFilter& f) { f.setValue(number("gamma"), QStringLiteral("inputPower")); });
    if (sharpness)
        ApplyStep(image, "CISharpenLuminance",
                  [&](CIFilter& f) { f.setValue(number("sharpness"), QStringLiteral("inputSharpness")); });
    if (exposure)
        ApplyStep(image, "CIExposureAdjust", [&](CIFilter& f) { f.setValue(number("exposure"), QStringLiteral("inputEV")); });
    if (hue)
        ApplyStep(image, "CIHueAdjust", [&](CIFilter& f) { f.setValue(number("hue"), QStringLiteral("inputAngle")); });
    if (colorMatrix)
        ApplyStep(image, "CIColorMatrix", [&](CIFilter& f) {
            // Each vector holds the weights of the input's R, G, B and A in one output channel.
            // With the gain in the channel's own place and zeros elsewhere, a red of 1.2 gives R x
            // 1.2 and nothing leaks between channels.
            f.setValue(CIVector(Setting(settings, "red"), 0, 0, 0), QStringLiteral("inputRVector"));
            f.setValue(CIVector(0, Setting(settings, "green"), 0, 0), QStringLiteral("inputGVector"));
            f.setValue(CIVector(0, 0, Setting(settings, "blue"), 0), QStringLiteral("inputBVector"));
        });

    std::unique_ptr<CIContext> context = CIContext::context();
    CGImageRef result = context->createCGImage(image, image.extent());
    NSLog("applyColorCorrection2: %s", result ? "rendered" : "could not render the corrected image");
    return result;
}
