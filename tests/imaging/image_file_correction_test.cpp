// The colour-corrected getters of CImageFile: neutral values give the held
// image itself (unless Option is held for the first getter), other values
// correct it through the manager or through the filter object.

#include "imaging/ImageFile.h"

#include "imaging/ColorCorrectionValues.h"

#include "ImageFileTestSupport.h"

#include "framework/Events.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace imagefiletest;

// Checks the two colour-corrected getters of CImageFile on a 40 x 30 PNG that each test writes for
// itself. A test sets the global correction values, opens the file by way of Reader and judges the
// result by image pointer, by text captured from stderr and by pixel bytes. The correction values
// and the injected modifiers outlive a test, so they are put back at its end.
struct Reader {
    FSRef ref;
    explicit Reader(const std::string& name)
        : ref(RefFor(name))
    {
    }
};

std::string WritePNG()
{
    WriteImage("picture.png", imagefixtures::MakePNG(40, 30, imagefixtures::PNGKind::kRGB));
    return "picture.png";
}

const unsigned char* Bytes(CGImageRef image)
{
    return static_cast<const unsigned char*>(CGDataProviderGetBytePtr(CGImageGetDataProvider(image)));
}

TEST(ImageFileCorrection, NeutralValuesGiveTheHeldImageUnlessOptionIsHeld)
{
    ResetColorCorrectionValues();
    Reader file(WritePNG());
    for (bool old : { false, true }) {
        CImageFile reader(&file.ref);
        CGImageRef held = reader.GetCurrentCGImage();
        ASSERT_NE(held, nullptr);
        // Capture starts after the plain getter has run, so the text searched below comes from the
        // corrected getter.
        vorltest::StderrCapture capture;
        CGImageRef got = old ? reader.GetCurrentCGImageWithColorCorrectionOld() : reader.GetCurrentCGImageWithColorCorrection();
        // The same object is expected, not an equal copy. Each getter still hands out its own
        // reference, hence two releases.
        EXPECT_EQ(got, held) << old;
        EXPECT_EQ(capture.Text().find("applyColorCorrection2"), std::string::npos);
        EXPECT_EQ(capture.Text().find("ImageFilter"), std::string::npos);
        CGImageRelease(got);
        CGImageRelease(held);
    }

    // Option held: the first getter corrects anyway (through the manager);
    // the second does not.
    InjectModifiers(optionKey);
    {
        CImageFile reader(&file.ref);
        CGImageRef held = reader.GetCurrentCGImage();
        vorltest::StderrCapture capture;
        CGImageRef got = reader.GetCurrentCGImageWithColorCorrection();
        EXPECT_NE(got, held);
        EXPECT_NE(capture.Text().find("Succesfully got CFDataRef"), std::string::npos);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(CGImageGetWidth(got), 40u);
        CGImageRelease(got);
        CGImageRelease(held);
        // A fresh reader, because a correcting getter can replace the image its reader holds, as
        // the next test shows.
        CImageFile other(&file.ref);
        CGImageRef heldOther = other.GetCurrentCGImage();
        CGImageRef gotOther = other.GetCurrentCGImageWithColorCorrectionOld();
        EXPECT_EQ(gotOther, heldOther);
        CGImageRelease(gotOther);
        CGImageRelease(heldOther);
    }
    ClearInjectedModifiers();
}

TEST(ImageFileCorrection, RedGainThroughBothGetters)
{
    Reader file(WritePNG());
    ResetColorCorrectionValues();
    myRedness = 1.2;
    for (bool old : { false, true }) {
        // A new reader for each getter: reusing one would apply the gain to an already corrected
        // image, 1.2 x 1.2 = 1.44.
        CImageFile reader(&file.ref);
        vorltest::StderrCapture capture;
        CGImageRef got = old ? reader.GetCurrentCGImageWithColorCorrectionOld() : reader.GetCurrentCGImageWithColorCorrection();
        ASSERT_NE(got, nullptr);
        EXPECT_NE(capture.Text().find(old ? "ImageFilter: rendered" : "applying CIColorMatrix"), std::string::npos);
        // The held image is now the corrected one.
        CGImageRef held = reader.GetCurrentCGImage();
        EXPECT_EQ(held, got);
        // Red 1.2 times the decoded red (alpha 255), green unchanged.
        const unsigned char* out = Bytes(got);
        for (size_t x : { size_t(0), size_t(20), size_t(39) }) {
            unsigned char rgb[3];
            imagefixtures::PatternRGB(int(x), 10, 40, 30, rgb);
            // Row 10, four bytes a pixel with red first. The stride comes from the image because
            // rows may be padded.
            const unsigned char* o = out + 10 * CGImageGetBytesPerRow(got) + x * 4;
            // The gain is cut off at 255: a red of 230 would give 276 and is expected as 255.
            EXPECT_NEAR(o[0], std::min(255.0, 1.2 * rgb[0]), 2) << old << " " << x;
            EXPECT_NEAR(o[1], rgb[1], 1) << old << " " << x;
        }
        CGImageRelease(held);
        CGImageRelease(got);
    }
    ResetColorCorrectionValues();
}

} // namespace
