// The Kodak camera library's raw half on Kodak test pictures (a DNG whose
// make is Kodak, named ".dcr"; a real DCR from the shared fixtures when one
// is there): which files open, sizes, development against LibRaw's own,
// bands, exposure, white balance, sampling and saved attributes.

#include "KodakTestPicture.h"

#include "devices/kodak/KodakRawImage.h"
#include "files/AppleDouble.h"
#include "files/ResourceFork.h"
#include "files/Sidecar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <libraw/libraw.h>
#include <thread>

namespace {

using kodaktest::Picture;
using kodaktest::WriteKodakDNG;

// Both sides divide by four, so the test DNG has no odd rows or columns left over down to the
// quarter size (40 x 50).
constexpr int kWidth = 160, kHeight = 200;

// The pictures every development check runs on: the test DNG, and the real
// DCR files of the shared fixtures when there are any.
std::vector<std::string> TestPictures()
{
    // The test DNG goes in first, so the list is never empty and each test that loops over it has
    // at least one picture to check.
    std::vector<std::string> pictures { WriteKodakDNG("kodak", kWidth, kHeight) };
    const std::filesystem::path folder = std::filesystem::path(VORL_SHARED_FIXTURES_DIR) / "dcr";
    std::error_code ec;
    // With the error_code a missing folder gives an empty range instead of an exception, so the
    // tests still run without the shared fixtures.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".dcr" || entry.path().extension() == ".DCR")
            pictures.push_back(entry.path().string());
    // A size of 1 means the loop above added nothing to the test DNG.
    if (pictures.size() == 1)
        std::cout << "[   NOTE   ] no DCR in ../shared/fixtures/dcr: the real-DCR rows are skipped\n";
    return pictures;
}

// Undoes the sRGB curve and scales to 0..1, so that ratios between samples are ratios of light.
// For example 32768 is about 0.5 encoded and comes back as about 0.214.
double Linear(UInt16 v)
{
    const double s = v / 65535.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

TEST(KodakRaw, OnlyKodakRawPicturesOpen)
{
    const std::string root = vorltest::TestRoot();
    // A JPEG under a .dcr name: the extension alone must not make a file open.
    vorltest::WriteFileBytes(root + "/photo.dcr", imagefixtures::MakeJPEG(64, 48));
    // A readable DNG that was not written by the Kodak helper. It must be refused like the JPEG,
    // so being a raw file is not enough either.
    vorltest::WriteFileBytes(root + "/canon.dcr", imagefixtures::MakeDNG(64, 48, root + "/canon.scratch"));
    // The second row spells the make differently and must open too, so a comparison with one exact
    // make string would fail here.
    const struct {
        std::string path;
        KPDCError expected;
    } cases[] = {
        { WriteKodakDNG("kodak", 64, 48), 0 },
        { WriteKodakDNG("eastman", 64, 48, { "EASTMAN KODAK COMPANY", "DCS Pro 14nx", {}, 65535 }), 0 },
        { root + "/photo.dcr", 507 },
        { root + "/canon.dcr", 507 },
    };
    for (const auto& c : cases) {
        Picture picture(c.path, fsRdPerm);
        EXPECT_EQ(picture.allocResult, c.expected) << c.path;
        // The image reference has to agree with the error: set on success, still null after a
        // refusal.
        EXPECT_EQ(picture.image != nullptr, c.expected == 0) << c.path;
    }
}

TEST(KodakRaw, SizesAndDevelopmentMatchLibRaw)
{
    for (const std::string& path : TestPictures()) {
        SCOPED_TRACE(path);
        Picture picture(path);
        ASSERT_EQ(picture.allocResult, 0);
        // A second, independent decode of the same file serves as the reference. Its settings
        // below have to describe the same development as the library's, or the sample comparison
        // means nothing.
        LibRaw raw;
        ASSERT_EQ(raw.open_file(path.c_str()), LIBRAW_SUCCESS);
        int width = 0, height = 0;
        picture.Size(0, width, height);
        // Compared before the half-size processing runs, because LibRaw changes these size fields
        // when it develops at half size.
        EXPECT_EQ(width, raw.imgdata.sizes.width);
        EXPECT_EQ(height, raw.imgdata.sizes.height);

        // LibRaw's own half-size develop with the same settings.
        raw.imgdata.params.half_size = 1;
        // Sixteen bits per sample is what allows the result's bytes to be read as UInt16 further
        // down.
        raw.imgdata.params.output_bps = 16;
        // Colour space 1 is sRGB in LibRaw.
        raw.imgdata.params.output_color = 1;
        raw.imgdata.params.use_camera_wb = 1;
        // Without this LibRaw stretches the brightness from the picture's histogram, and the
        // samples could no longer be compared one by one.
        raw.imgdata.params.no_auto_bright = 1;
        // Keeps LibRaw from turning the picture by its orientation tag, which could swap width and
        // height.
        raw.imgdata.params.user_flip = 0;
        // Power 1/2.4 with a linear toe of slope 12.92 is the sRGB curve, the one that Linear
        // undoes.
        raw.imgdata.params.gamm[0] = 1 / 2.4;
        raw.imgdata.params.gamm[1] = 12.92;
        ASSERT_EQ(raw.unpack(), LIBRAW_SUCCESS);
        ASSERT_EQ(raw.dcraw_process(), LIBRAW_SUCCESS);
        int status = 0;
        // LibRaw allocates this buffer and dcraw_clear_mem has to release it. After the null check
        // only EXPECTs follow, so a mismatch does not leave the loop before the release.
        libraw_processed_image_t* expected = raw.dcraw_make_mem_image(&status);
        ASSERT_NE(expected, nullptr);
        int halfWidth = 0, halfHeight = 0;
        picture.Size(1, halfWidth, halfHeight);
        EXPECT_EQ(halfWidth, expected->width);
        EXPECT_EQ(halfHeight, expected->height);
        const std::vector<UInt16> half = picture.Develop(1);
        const auto* want = reinterpret_cast<const UInt16*>(expected->data);
        int worst = 0;
        // Stops at the shorter of the two buffers, so a wrong size shows up as a failed size check
        // above and not as a read past the end.
        for (std::size_t i = 0; i < half.size() && i < std::size_t(expected->width) * expected->height * 3; ++i)
            worst = std::max(worst, std::abs(int(half[i]) - int(want[i])));
        // One step in 65535 is allowed for rounding; a larger difference in any single sample
        // fails.
        EXPECT_LE(worst, 1);
        LibRaw::dcraw_clear_mem(expected);

        int quarterWidth = 0, quarterHeight = 0;
        picture.Size(2, quarterWidth, quarterHeight);
        // The division drops an odd last column or row: a half size 81 wide gives a quarter size
        // 40 wide. Each quarter-size pixel therefore has a full 2 x 2 cell under it.
        EXPECT_EQ(quarterWidth, halfWidth / 2);
        EXPECT_EQ(quarterHeight, halfHeight / 2);
        // Every quarter-size sample is the rounded mean of its 2 x 2 half-size
        // cell, also after a development at another balance in between.
        for (const UInt16 red : { UInt16(200), UInt16(260), UInt16(200) }) {
            // The balance goes as-shot, changed, as-shot. A quarter size built from half-size
            // samples kept from the balance before would differ from the half size developed just
            // after this call.
            ASSERT_EQ(picture.Set<UInt16>(kKPDCWhiteBalanceID, kKPDCTypeUInt16, { red, 200, 200 }), 0);
            const std::vector<UInt16> halfNow = picture.Develop(1);
            const std::vector<UInt16> quarter = picture.Develop(2);
            ASSERT_EQ(quarter.size(), std::size_t(quarterWidth) * quarterHeight * 3);
            std::size_t differing = 0;
            for (int y = 0; y < quarterHeight; ++y)
                for (int x = 0; x < quarterWidth; ++x)
                    for (int c = 0; c < 3; ++c) {
                        // Index of channel c in the upper left pixel of the cell. With a half size
                        // 80 wide, x = 3, y = 2 and c = 1 give (4 * 80 + 6) * 3 + 1 = 979.
                        const std::size_t cell = (std::size_t(2 * y) * halfWidth + std::size_t(2 * x)) * 3 + c;
                        // The same channel one row further down; adding 3 to either index steps to
                        // the pixel on its right.
                        const std::size_t below = cell + std::size_t(halfWidth) * 3;
                        // Adding 2 before the division rounds to nearest with halves going up: a
                        // sum of 10 gives 12 / 4 = 3, where plain division would give 2.
                        const unsigned mean
                            = (unsigned(halfNow[cell]) + halfNow[cell + 3] + halfNow[below] + halfNow[below + 3] + 2) / 4;
                        // The comparison adds 0 or 1, so a broken picture reports one total
                        // instead of a message for each sample.
                        differing += quarter[(std::size_t(y) * quarterWidth + x) * 3 + c] != mean;
                    }
            EXPECT_EQ(differing, 0u) << "red balance " << red;
        }
        // The loop ended with red back at 200, so the samples must equal the first development
        // exactly, not just within the tolerance used against LibRaw.
        EXPECT_EQ(picture.Develop(1), half) << "the as-shot balance again";
    }
}

TEST(KodakRaw, BandsGiveTheSameBufferAsOneCall)
{
    for (const std::string& path : TestPictures()) {
        SCOPED_TRACE(path);
        Picture picture(path);
        ASSERT_EQ(picture.allocResult, 0);
        // This first development is the reference for both checks below; nothing is set before it.
        const std::vector<UInt16> whole = picture.Develop(0);
        EXPECT_EQ(picture.Develop(0, 64), whole);
        // A changed attribute drops the kept development.
        ASSERT_EQ(picture.Set<float>(1800, 10, { 0.5f }), 0);
        // If the samples kept from the calls above were served again after the exposure change,
        // this buffer would still equal the first one.
        EXPECT_NE(picture.Develop(0, 64), whole);
    }
}

// Three planes of their own (each sample two bytes apart from the next of
// its plane) get the samples an interleaved buffer gets, at every
// resolution, whole and in bands.
TEST(KodakRaw, SeparatePlanesGetTheInterleavedSamples)
{
    Picture picture(WriteKodakDNG("planes", kWidth, kHeight));
    ASSERT_EQ(picture.allocResult, 0);
    for (int resolution = 0; resolution <= 2; ++resolution) {
        SCOPED_TRACE(resolution);
        // The interleaved development at the same resolution is the reference for both band
        // heights.
        const std::vector<UInt16> interleaved = picture.Develop(resolution);
        int width = 0, height = 0;
        picture.Size(resolution, width, height);
        const std::size_t plane = std::size_t(width) * height;
        // One band of the full height, then bands of 7 rows. Seven does not divide 200, 100 or 50,
        // so at each resolution the last band is a short one.
        for (const int band : { height, 7 }) {
            // Made anew for each band height and filled with zeros, so samples from the run before
            // cannot hide a band that was not written.
            std::vector<UInt16> planes(plane * 3, 0);
            for (int top = 0; top < height; top += band) {
                // Cuts the last band at the picture's edge: with 200 rows and bands of 7 the last
                // one starts at 196 and has 4 rows.
                const int bottom = std::min(height, top + band);
                KPDCPixelLayout layout {};
                layout.planes = 3;
                layout.bitsPerSample = 16;
                // The step from one sample to the next of the same plane. The planes are separate,
                // so it is one 16-bit sample and not the six bytes of an interleaved pixel.
                layout.pixelBytes = 2;
                layout.rowBytes = width * 2;
                // The layout describes the band alone; the plane pointers below already point at
                // the band's first row.
                layout.rows = bottom - top;
                layout.columns = width;
                // The offsets count samples, not bytes. At 40 x 50 a plane has 2000 samples, so
                // plane 1 of the band starting at row 7 begins at 2000 + 7 * 40 = 2280.
                for (int c = 0; c < 3; ++c)
                    layout.plane[c] = planes.data() + c * plane + std::size_t(top) * width;
                // The order is top, left, bottom, right, with bottom and right just past the last
                // row and column.
                KPDCRect rect { top, 0, bottom, width };
                ASSERT_EQ(picture.procs.KPDCGetImageRectangle(picture.image, resolution, &rect, &layout, nullptr,
                              nullptr),
                    0);
            }
            // Weaves the planes back into RGB triples, so that a single vector comparison covers
            // the samples and their order.
            std::vector<UInt16> asInterleaved(plane * 3);
            for (std::size_t i = 0; i < plane; ++i)
                for (int c = 0; c < 3; ++c)
                    asInterleaved[i * 3 + c] = planes[c * plane + i];
            EXPECT_EQ(asInterleaved, interleaved) << "bands of " << band;
        }
    }
}

TEST(KodakRaw, ExposureOneStopDoublesLinearValues)
{
    for (const std::string& path : TestPictures()) {
        SCOPED_TRACE(path);
        Picture picture(path);
        ASSERT_EQ(picture.allocResult, 0);
        const std::vector<UInt16> plain = picture.Develop(1);
        // Attribute 1800 is the exposure in stops, passed as a float with type 10; 1.0 should
        // double the light.
        ASSERT_EQ(picture.Set<float>(1800, 10, { 1.0f }), 0);
        const std::vector<UInt16> brighter = picture.Develop(1);
        int compared = 0;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const double before = Linear(plain[i]);
            // Only mid tones are compared. Up to 0.4 the doubled value stays at 0.8 or less, clear
            // of clipping at 1.0, and very dark samples would make the ratio too coarse.
            if (before < 0.05 || before > 0.4)
                continue;
            // The ratio may be off by two percent, between 1.96 and 2.04.
            EXPECT_NEAR(Linear(brighter[i]) / before, 2.0, 0.04) << i;
            ++compared;
        }
        // Guards against passing with nothing compared, as when no sample falls into the mid
        // tones.
        EXPECT_GT(compared, 100);
        // Two and a half stops are outside the accepted range and must be refused.
        EXPECT_NE(picture.Set<float>(1800, 10, { 2.5f }), 0);
        // The value would be fine, but type 2 is the tag used with SInt32 values; the type has to
        // match the attribute.
        EXPECT_NE(picture.Set<float>(1800, 2, { 1.0f }), 0);
    }
}

TEST(KodakRaw, FactoryWhiteBalanceDevelopsAsShot)
{
    for (const std::string& path : TestPictures()) {
        SCOPED_TRACE(path);
        Picture picture(path);
        ASSERT_EQ(picture.allocResult, 0);
        // The balance in use starts at 200 for all three channels. These equal gains stand for the
        // as-shot balance, whatever light the picture was taken in.
        EXPECT_EQ(picture.Get<UInt16>(300), (std::vector<UInt16> { 200, 200, 200 }));
        const std::vector<UInt16> asShot = picture.Develop(1);
        // Twice the red and half the blue of the factory balance, a change large enough that the
        // samples must move.
        ASSERT_EQ(picture.Set<UInt16>(300, 3, { 400, 200, 100 }), 0);
        const std::vector<UInt16> warmer = picture.Develop(1);
        EXPECT_NE(warmer, asShot);
        ASSERT_EQ(picture.Set<UInt16>(300, 3, { 200, 200, 200 }), 0);
        // Going back must give identical samples, so no trace of the other balance may remain in
        // what the library keeps.
        EXPECT_EQ(picture.Develop(1), asShot);
        // Presets, automatic and Kelvin answer three gains each.
        for (UInt16 id : { 301, 302, 303, 305, 306, 304 })
            EXPECT_EQ(picture.Get<UInt16>(id).size(), 3u) << id;
        EXPECT_EQ(picture.Get<SInt32>(320), (std::vector<SInt32> { 0, 1, 2, 3 }));
        // Tungsten light needs more blue than daylight.
        const auto daylight = picture.Get<UInt16>(305), tungsten = picture.Get<UInt16>(301);
        // Blue is divided by red, because the two presets may differ in overall scale and only the
        // ratio between the channels describes the light.
        EXPECT_GT(double(tungsten[2]) / tungsten[0], double(daylight[2]) / daylight[0]);
        // A Kelvin temperature sets the balance in use.
        EXPECT_EQ(picture.Get<UInt16>(322), (std::vector<UInt16> { 4000, 5500, 8000 }));
        // The middle value is the temperature. Setting it also rewrites attribute 300, which the
        // next check reads.
        ASSERT_EQ(picture.Set<UInt16>(321, 3, { 1, 3000, 1 }), 0);
        EXPECT_NE(picture.Get<UInt16>(300), (std::vector<UInt16> { 200, 200, 200 }));
        EXPECT_NE(picture.Set<UInt16>(321, 3, { 1, 9000, 1 }), 0);
        // Fixed answers the development relies on.
        EXPECT_EQ(picture.Get<SInt32>(1922), (std::vector<SInt32> { 0 }));
        EXPECT_EQ(picture.Set<UInt8>(1950, 1, { 1 }), 0);
        EXPECT_EQ(picture.Set<SInt32>(1953, 2, { 1 }), 0);
        EXPECT_EQ(picture.Get<SInt32>(1954), (std::vector<SInt32> { 1 }));
        // Unlike the attributes above, 401 refuses this value, and with paramErr.
        EXPECT_EQ(picture.Set<UInt16>(401, 3, { 10 }), paramErr);
        // No profile has been set on this picture, so the answer is empty.
        EXPECT_EQ(picture.Get<UInt8>(1903), std::vector<UInt8> {});
        UInt32 count = 1;
        UInt16 value = 0;
        // An attribute number the library does not know answers 400, not paramErr.
        EXPECT_EQ(picture.procs.KPDCGetAttributeValue(picture.image, 9999, &count, &value), 400);
    }
}

// A picture of flat colour (camera values 8000, 16000, 6000), one corner at
// the white level, another at the black level.
std::string SyntheticPicture()
{
    // The tests below depend on this geometry: a white square in the top left 8 x 8 pixels, a
    // black one in the bottom right 8 x 8 of the 64 x 48 picture, and the flat colour elsewhere.
    imagefixtures::DNGOptions options;
    options.pixel = [](int x, int y, std::uint16_t rgb[3]) {
        // The channels are unequal on purpose, so that the area has a cast which a sampled balance
        // can remove.
        rgb[0] = 8000, rgb[1] = 16000, rgb[2] = 6000;
        if (x < 8 && y < 8)
            rgb[0] = rgb[1] = rgb[2] = 65535;
        if (x >= 56 && y >= 40)
            rgb[0] = rgb[1] = rgb[2] = 0;
    };
    return WriteKodakDNG("synthetic", 64, 48, options);
}

TEST(KodakRaw, SampleBalanceMakesAGreyAreaNeutral)
{
    Picture picture(SyntheticPicture());
    ASSERT_EQ(picture.allocResult, 0);
    // A development before the sample changes nothing of it.
    ASSERT_FALSE(picture.Develop(0).empty());
    // Rows and columns 16 to 31, which lie in the flat colour and touch neither corner.
    const KPDCRect grey { 16, 16, 32, 32 };
    UInt16 balance[3] = {};
    // Passes the room in the balance array; the call answers the number of gains through the same
    // variable.
    UInt32 count = 3;
    ASSERT_EQ(picture.procs.KPDCSampleBalance(picture.image, 0, &grey, balance, &count), 0);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(picture.Set<UInt16>(300, 3, { balance[0], balance[1], balance[2] }), 0);
    const std::vector<UInt16> rgb = picture.Develop(0);
    // Checks the inner rows and columns 20 to 27, four pixels inside the sampled area on each
    // side.
    for (int y = 20; y < 28; ++y)
        for (int x = 20; x < 28; ++x) {
            const UInt16* p = &rgb[(std::size_t(y) * 64 + x) * 3];
            // Neutral means that red, and blue below, lie within one percent of green.
            EXPECT_NEAR(p[0], p[1], p[1] * 0.01) << x << "," << y;
            EXPECT_NEAR(p[2], p[1], p[1] * 0.01) << x << "," << y;
        }
    // Each area only overlaps its corner. Rows and columns 4 to 11 reach the white square up to 7
    // and answer 514; rows 36 to 43 with columns 50 to 59 reach the black one from row 40 and
    // column 56 and answer 515.
    const struct {
        KPDCRect rect;
        KPDCError expected;
    } edges[] = { { { 4, 4, 12, 12 }, 514 }, { { 36, 50, 44, 60 }, 515 } };
    for (const auto& e : edges) {
        // Set again for each call, because the call can change it.
        count = 3;
        EXPECT_EQ(picture.procs.KPDCSampleBalance(picture.image, 0, &e.rect, balance, &count), e.expected);
    }
}

TEST(KodakRaw, SavedAttributesComeBackAndTheFileStaysAsItWas)
{
    const std::string path = WriteKodakDNG("saved", 64, 48);
    const std::vector<unsigned char> original = vorltest::ReadFileBytes(path);
    std::vector<UInt8> metaData(142);
    // The values wrap at 256 (index 36 gives 253, index 37 gives 4), but none repeats within the
    // 142 bytes, so a shifted or truncated copy cannot pass.
    for (std::size_t i = 0; i < metaData.size(); ++i)
        metaData[i] = UInt8(i * 7 + 1);
    const std::vector<UInt8> profile = imagefixtures::SmallICCProfile();
    {
        // The inner scope lets the picture go before the file is opened again, so the values read
        // later have to come from what was saved.
        Picture picture(path);
        ASSERT_EQ(picture.allocResult, 0);
        ASSERT_EQ(picture.Set<UInt16>(304, 3, { 210, 200, 190 }), 0);
        ASSERT_EQ(picture.Set<UInt16>(321, 3, { 2, 4500, 2 }), 0);
        // Has to follow the setting of 321, because a Kelvin temperature replaces the balance in
        // use and would overwrite these gains.
        ASSERT_EQ(picture.Set<UInt16>(300, 3, { 250, 200, 150 }), 0);
        ASSERT_EQ(picture.Set<SInt16>(331, 9, { -20, 0, 40 }), 0);
        ASSERT_EQ(picture.Set<float>(1800, 10, { -0.5f }), 0);
        ASSERT_EQ(picture.Set<SInt32>(1810, 2, { 30 }), 0);
        ASSERT_EQ(picture.Set<SInt32>(1820, 2, { 40 }), 0);
        ASSERT_EQ(picture.Set<SInt32>(1822, 2, { 2 }), 0);
        ASSERT_EQ(picture.Set<UInt16>(1841, 3, { 3 }), 0);
        ASSERT_EQ(picture.Set<SInt32>(1847, 2, { 12 }), 0);
        // The type tag covers more than the element type: a single SInt32 goes with 2 above, these
        // three with 8. In the same way one float uses 10 and three floats use 19.
        ASSERT_EQ(picture.Set<SInt32>(1860, 8, { 10, 50, 3 }), 0);
        ASSERT_EQ(picture.Set<UInt8>(1901, 5, metaData), 0);
        ASSERT_EQ(picture.Set<UInt8>(1903, 5, profile), 0);
        ASSERT_EQ(picture.Set<SInt32>(1954, 2, { 0 }), 0);
        ASSERT_EQ(picture.Set<UInt8>(1960, 1, { 1 }), 0);
        ASSERT_EQ(picture.Set<float>(1957, 19, { -1.0f, 0.5f, 1.5f }), 0);
        ASSERT_EQ(picture.procs.KPDCSavePersistentAttributes(picture.image), 0);
    }
    // Saving must leave the picture file's own bytes alone.
    EXPECT_EQ(vorltest::ReadFileBytes(path), original);
    Picture reopened(path);
    ASSERT_EQ(reopened.allocResult, 0);
    EXPECT_EQ(reopened.Get<UInt16>(304), (std::vector<UInt16> { 210, 200, 190 }));
    EXPECT_EQ(reopened.Get<UInt16>(321), (std::vector<UInt16> { 2, 4500, 2 }));
    EXPECT_EQ(reopened.Get<UInt16>(300), (std::vector<UInt16> { 250, 200, 150 }));
    EXPECT_EQ(reopened.Get<SInt16>(331), (std::vector<SInt16> { -20, 0, 40 }));
    // The floats used here are exact in binary, so they can be compared for equality after the
    // round trip.
    EXPECT_EQ(reopened.Get<float>(1800), (std::vector<float> { -0.5f }));
    EXPECT_EQ(reopened.Get<SInt32>(1810), (std::vector<SInt32> { 30 }));
    EXPECT_EQ(reopened.Get<SInt32>(1820), (std::vector<SInt32> { 40 }));
    EXPECT_EQ(reopened.Get<SInt32>(1822), (std::vector<SInt32> { 2 }));
    EXPECT_EQ(reopened.Get<UInt16>(1841), (std::vector<UInt16> { 3 }));
    EXPECT_EQ(reopened.Get<SInt32>(1847), (std::vector<SInt32> { 12 }));
    EXPECT_EQ(reopened.Get<SInt32>(1860), (std::vector<SInt32> { 10, 50, 3 }));
    EXPECT_EQ(reopened.Get<UInt8>(1901), metaData);
    EXPECT_EQ(reopened.Get<UInt8>(1903), profile);
    // A fresh picture answers 1 here, so the 0 can only come from the saved list.
    EXPECT_EQ(reopened.Get<SInt32>(1954), (std::vector<SInt32> { 0 }));
    EXPECT_EQ(reopened.Get<UInt8>(1960), (std::vector<UInt8> { 1 }));
    EXPECT_EQ(reopened.Get<float>(1957), (std::vector<float> { -1.0f, 0.5f, 1.5f }));
    // The settings develop: the saved picture is not the factory one.
    Picture fresh(WriteKodakDNG("fresh", 64, 48));
    EXPECT_NE(reopened.Develop(1), fresh.Develop(1));
}

// A picture let go before it was developed serves its file's next open; a
// file rewritten meanwhile, or a picture developed before it went, is read
// and developed afresh.
TEST(KodakRaw, AReopenedPictureIsTheFileAsItIsNow)
{
    const std::string path = WriteKodakDNG("reopened", 64, 48);
    // The reference comes from a file of its own name with no saved settings, and the temporary
    // picture is gone by the end of the statement.
    const std::vector<UInt16> asFresh = Picture(WriteKodakDNG("reference", 64, 48)).Develop(1);
    {
        Picture picture(path);
        ASSERT_EQ(picture.allocResult, 0);
        ASSERT_EQ(picture.Set<UInt16>(kKPDCWhiteBalanceID, 3, { 250, 200, 150 }), 0);
        // Saved but never developed, so the picture let go at the end of this scope is one that
        // the next open may take up.
        ASSERT_EQ(picture.procs.KPDCSavePersistentAttributes(picture.image), 0);
    }
    {
        Picture again(path);
        ASSERT_EQ(again.allocResult, 0);
        EXPECT_EQ(again.Get<UInt16>(kKPDCWhiteBalanceID), (std::vector<UInt16> { 250, 200, 150 }));
        EXPECT_NE(again.Develop(1), asFresh);
        ASSERT_EQ(again.Set<UInt16>(kKPDCWhiteBalanceID, 3, { 200, 200, 200 }), 0);
        EXPECT_EQ(again.Develop(1), asFresh); // settings changed but not saved
    }
    {
        Picture developedBefore(path);
        ASSERT_EQ(developedBefore.allocResult, 0);
        // The change to 200 in the scope before was not saved, so the saved gains must be back.
        EXPECT_EQ(developedBefore.Get<UInt16>(kKPDCWhiteBalanceID), (std::vector<UInt16> { 250, 200, 150 }));
    }

    const std::string other = WriteKodakDNG("other", 80, 60);
    // Replaces the file under the old name with one of another size, so a picture kept from the
    // old file would show at once in the width and height.
    std::filesystem::rename(other, path);
    Picture rewritten(path);
    ASSERT_EQ(rewritten.allocResult, 0);
    EXPECT_EQ(rewritten.Get<UInt16>(kKPDCWidthRes0ID), (std::vector<UInt16> { 80 }));
    EXPECT_EQ(rewritten.Get<UInt16>(kKPDCHeightRes0ID), (std::vector<UInt16> { 60 }));

    // Let go and opened again through the same library, the file changed in
    // place past its first megabyte meanwhile: the whole file is compared,
    // so the picture is read afresh.
    const std::string large = WriteKodakDNG("large", 1024, 768);
    std::vector<unsigned char> bytes = vorltest::ReadFileBytes(large);
    // Three quarters into the file. The check that follows makes sure this lies past the first
    // megabyte, so comparing only the beginning would miss the change.
    const std::size_t at = bytes.size() - bytes.size() / 4;
    ASSERT_GT(at, std::size_t(1) << 20);
    // The XOR flips bits in each byte, so each of the 4096 bytes is certain to differ from the
    // original.
    for (std::size_t i = at; i < at + 4096; ++i)
        bytes[i] ^= 0x3C;
    const std::string copy = vorltest::TestRoot() + "/changed.dcr";
    vorltest::WriteFileBytes(copy, bytes);
    // The changed bytes are developed from a separate file first, to have a reference that does
    // not depend on the reopening tested below.
    const std::vector<UInt16> asChanged = Picture(copy).Develop(1);
    Picture holder(large);
    ASSERT_EQ(holder.allocResult, 0);
    holder.procs.KPDCFreeRef(holder.image); // undeveloped: kept for the next open
    holder.image = nullptr;
    {
        // Opening for reading and writing does not truncate, so the file keeps its length. The
        // scope closes the stream, which flushes the bytes before the next open.
        std::fstream file(large, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(std::streamoff(at));
        file.write(reinterpret_cast<const char*>(bytes.data() + at), 4096);
    }
    // Uses the same library and the same file reference as before, so only the file's bytes have
    // changed.
    ASSERT_EQ(holder.procs.KPDCAllocImage(holder.library, holder.io, &holder.image), 0);
    EXPECT_EQ(holder.Develop(1), asChanged);
}

// A picture let go undeveloped serves the open of its file moved to another
// name meanwhile (a copy flushed, then moved into place) as the picture of
// that name: it develops with that file's settings, not the old name's, and
// saves them beside it.
TEST(KodakRaw, APictureLetGoServesItsFileMovedToAnotherName)
{
    const std::string path = WriteKodakDNG("moving", 64, 48);
    const std::vector<UInt16> asFresh = Picture(WriteKodakDNG("unmoved", 64, 48)).Develop(1);
    const std::string moved = vorltest::TestRoot() + "/moved.dcr";
    {
        Picture picture(path);
        ASSERT_EQ(picture.allocResult, 0);
        ASSERT_EQ(picture.Set<UInt16>(kKPDCWhiteBalanceID, 3, { 250, 200, 150 }), 0);
        ASSERT_EQ(picture.procs.KPDCSavePersistentAttributes(picture.image), 0);
        picture.procs.KPDCFreeRef(picture.image); // undeveloped: kept for the next open
        picture.image = nullptr;
        // The file reference goes before the file it was made from is closed; the library itself
        // stays open for the moved file.
        picture.procs.KPDCFreeRef(picture.io);
        picture.io = nullptr;
        FSClose(picture.refNum);
        std::filesystem::rename(path, moved); // the file alone: its sidecar stays
        // The moved file through the same library.
        ASSERT_EQ(OpenDataForkAtPath(moved, fsRdWrPerm, &picture.refNum), noErr);
        ASSERT_EQ(picture.procs.KPDCAllocIORefFromFileHandleRef(picture.library, picture.refNum, &picture.io), 0);
        ASSERT_EQ(picture.procs.KPDCAllocImage(picture.library, picture.io, &picture.image), 0);
        // The sidecar with 250, 200, 150 stayed at the old name, so the moved file has no saved
        // settings and must start from the factory balance.
        EXPECT_EQ(picture.Get<UInt16>(kKPDCWhiteBalanceID), (std::vector<UInt16> { 200, 200, 200 }));
        EXPECT_EQ(picture.Develop(1), asFresh);
        ASSERT_EQ(picture.Set<UInt16>(kKPDCWhiteBalanceID, 3, { 150, 200, 250 }), 0);
        ASSERT_EQ(picture.procs.KPDCSavePersistentAttributes(picture.image), 0);
    }
    EXPECT_EQ(Picture(moved).Get<UInt16>(kKPDCWhiteBalanceID), (std::vector<UInt16> { 150, 200, 250 }));
    // The rename left the old name free, which copy_file needs because it refuses an existing
    // target by default.
    std::filesystem::copy_file(moved, path);
    // The old name's sidecar still holds its first settings, so saving under the new name did not
    // write over it.
    EXPECT_EQ(Picture(path).Get<UInt16>(kKPDCWhiteBalanceID), (std::vector<UInt16> { 250, 200, 150 }));
}

// A picture read from a file that nobody had open for writing is noted with
// the file's stamp and serves the file's next open without the file being
// compared, as long as the stamp is the same. A file written since (its time
// of last write moves) or read while a writer had it open (not stamped: its
// bytes are compared, even when the writer set the time back) is read and
// developed afresh.
TEST(KodakRaw, APictureLetGoIsTakenUpOnlyForTheBytesItWasReadFrom)
{
    enum class Change { None, WrittenSince, WrittenByAWriterOpenAtTheRead };
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        { "unchanged", Change::None },
        { "written since", Change::WrittenSince },
        { "written by a writer open at the read, its time set back", Change::WrittenByAWriterOpenAtTheRead },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteKodakDNG("stamped", 64, 48);
        std::vector<unsigned char> bytes = vorltest::ReadFileBytes(path);
        const std::vector<UInt16> asRead = Picture(WriteKodakDNG("stampedcopy", 64, 48)).Develop(1);
        const std::size_t at = bytes.size() - bytes.size() / 4;
        for (std::size_t i = at; i < at + 512; ++i)
            bytes[i] ^= 0x3C;
        const std::string changedCopy = vorltest::TestRoot() + "/stampedchanged.dcr";
        vorltest::WriteFileBytes(changedCopy, bytes);
        const std::vector<UInt16> asChanged = Picture(changedCopy).Develop(1);
        // If the changed bytes did not show at this size, the comparison at the end could not tell
        // a kept picture from one read afresh.
        ASSERT_NE(asChanged, asRead);

        // The file last written an hour ago: a write now moves its time
        // whatever the clock's grain.
        const struct timespec hourAgo[2] = { { ::time(nullptr) - 3600, 0 }, { ::time(nullptr) - 3600, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), hourAgo, 0), 0);
        // Opened before the picture, so that the writer is already there while the file is read;
        // -1 where the case has no writer.
        const int writer = c.change == Change::WrittenByAWriterOpenAtTheRead ? ::open(path.c_str(), O_RDWR) : -1;
        // Opened read-only, so the picture itself does not count as someone who has the file open
        // for writing.
        Picture picture(path, fsRdPerm);
        ASSERT_EQ(picture.allocResult, 0);
        picture.procs.KPDCFreeRef(picture.image); // undeveloped: kept for the next open
        picture.image = nullptr;
        if (c.change == Change::WrittenSince) {
            const int fd = ::open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            // Writes the same number of bytes in place, so the length stays and only the content
            // and the modification time change.
            ASSERT_EQ(::pwrite(fd, bytes.data() + at, 512, off_t(at)), 512);
            ::close(fd);
        } else if (c.change == Change::WrittenByAWriterOpenAtTheRead) {
            ASSERT_GE(writer, 0);
            ASSERT_EQ(::pwrite(writer, bytes.data() + at, 512, off_t(at)), 512);
            // Sets the time back to what it was at the read. The time alone then shows no change,
            // and only comparing the bytes can reveal the write.
            ASSERT_EQ(::futimens(writer, hourAgo), 0);
            ::close(writer);
        }
        ASSERT_EQ(picture.procs.KPDCAllocImage(picture.library, picture.io, &picture.image), 0);
        // Only the unchanged file may give the first samples; both kinds of write must give those
        // of the changed copy.
        EXPECT_EQ(picture.Develop(1), c.change == Change::None ? asRead : asChanged);
    }
}

// The picture's sidecar and its resource fork, which holds the saved list
// alone ('KPDC' 128, its first and only entry).
void ReadSavedList(const std::string& path, AppleDouble& sidecar, ResourceFork& fork)
{
    // A failed ASSERT leaves only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    ASSERT_EQ(ReadSidecarOf(path, sidecar), noErr);
    const std::vector<unsigned char>* forkBytes = sidecar.GetEntry(AppleDouble::kResourceForkID);
    ASSERT_NE(forkBytes, nullptr);
    ASSERT_EQ(ResourceFork::Parse(*forkBytes, fork), noErr);
    // Checked before the first entry is used, here and in the callers.
    ASSERT_EQ(fork.entries.size(), 1u);
    EXPECT_EQ(fork.entries[0].type, kKodakAttributesResType);
    EXPECT_EQ(fork.entries[0].id, 128);
}

TEST(KodakRaw, DamagedSavedAttributesAreIgnoredAndLogged)
{
    const std::string path = WriteKodakDNG("damaged", 64, 48);
    {
        Picture picture(path);
        ASSERT_EQ(picture.Set<SInt32>(1810, 2, { 30 }), 0);
        ASSERT_EQ(picture.procs.KPDCSavePersistentAttributes(picture.image), 0);
    }
    // Cut the saved list short: its last attribute's bytes are missing.
    AppleDouble sidecar;
    ResourceFork fork;
    ASSERT_NO_FATAL_FAILURE(ReadSavedList(path, sidecar, fork));
    // Takes one byte off the four-byte value of attribute 1810, the only one that was saved.
    fork.entries[0].data.pop_back();
    std::vector<unsigned char> image;
    // The fork is built again around the shortened list, so fork and sidecar still parse and only
    // the list inside is damaged.
    ASSERT_EQ(fork.Serialize(image), noErr);
    sidecar.SetEntry(AppleDouble::kResourceForkID, image);
    ASSERT_EQ(WriteSidecarOf(path, sidecar), noErr);

    // Has to exist before the picture is opened, because the message is written while the saved
    // list is read.
    vorltest::StderrCapture log;
    Picture reopened(path);
    ASSERT_EQ(reopened.allocResult, 0);
    // The damaged list must not supply the saved 30; the attribute answers its default.
    EXPECT_EQ(reopened.Get<SInt32>(1810), (std::vector<SInt32> { 0 }));
    EXPECT_NE(log.Text().find("damaged"), std::string::npos) << log.Text();
}

TEST(KodakRaw, SavedListHasItsExactBytes)
{
    const std::string path = WriteKodakDNG("bytes", 64, 48);
    {
        Picture picture(path);
        ASSERT_EQ(picture.Set<SInt32>(1810, 2, { 30 }), 0);
        ASSERT_EQ(picture.Set<UInt16>(1841, 3, { 2 }), 0);
        ASSERT_EQ(picture.procs.KPDCSavePersistentAttributes(picture.image), 0);
    }
    AppleDouble sidecar;
    ResourceFork fork;
    ASSERT_NO_FATAL_FAILURE(ReadSavedList(path, sidecar, fork));
    // Numbers are little-endian. After the first four bytes each attribute has its number, type,
    // count, size in bytes and value: 1207 is 0x0712 = 1810, type 2, one value of 4 bytes, 0x1e =
    // 30; 3107 is 0x0731 = 1841, type 3, one value of 2 bytes, 2.
    EXPECT_EQ(vorltest::ToHex(fork.entries[0].data),
        vorltest::ToHex(vorltest::FromHex("0100 0200"
                                          "1207 0200 01000000 04000000 1e000000"
                                          "3107 0300 01000000 02000000 0200")));
}

TEST(KodakRaw, FileReferencesReadWriteAndPosition)
{
    const std::string path = vorltest::TestRoot() + "/bytes.bin";
    vorltest::WriteFileBytes(path, { 'I', 'I', '*', 0, 1, 2, 3, 4 });
    Picture file(path);
    // The file is no picture, but its file reference works all the same, and the rest of the test
    // uses only that.
    EXPECT_EQ(file.allocResult, 507);
    unsigned char header[4] = {};
    // The failed attempt to open a picture may have moved the position, so it is set before the
    // first read.
    ASSERT_EQ(file.procs.KPDCSetPosition(file.io, 0), 0);
    ASSERT_EQ(file.procs.KPDCRead(file.io, 4, header), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 3), "II*");
    UInt32 position = 0;
    ASSERT_EQ(file.procs.KPDCGetPosition(file.io, &position), 0);
    EXPECT_EQ(position, 4u);
    const unsigned char written[2] = { 9, 8 };
    // Written at position 4, where the read ended, which leaves the position at 6 with two bytes
    // to go. The read of four that follows therefore cannot be satisfied.
    ASSERT_EQ(file.procs.KPDCWrite(file.io, 2, written), 0);
    unsigned char rest[4] = {};
    // Fewer bytes than asked is an error.
    EXPECT_NE(file.procs.KPDCRead(file.io, 4, rest), 0);
    EXPECT_EQ(vorltest::ReadFileBytes(path), (std::vector<unsigned char> { 'I', 'I', '*', 0, 9, 8, 3, 4 }));
    // A freed reference is refused, not followed.
    KPDCRef io = file.io;
    ASSERT_EQ(file.procs.KPDCFreeRef(io), 0);
    file.io = nullptr;
    EXPECT_EQ(file.procs.KPDCRead(io, 1, rest), paramErr);
    EXPECT_EQ(file.procs.KPDCFreeRef(io), paramErr);
}

TEST(KodakRaw, OnePictureServesSeveralThreads)
{
    Picture picture(WriteKodakDNG("shared", 64, 48));
    ASSERT_EQ(picture.allocResult, 0);
    // Developed before the threads start, as the reference for the state they must leave behind.
    const std::vector<UInt16> expected = picture.Develop(1);
    std::atomic<int> failures { 0 };
    auto developer = [&] {
        for (int i = 0; i < 10; ++i) {
            // The half size of the 64 x 48 picture is 32 x 24. Each call has a buffer of its own,
            // so the threads share only the picture.
            std::vector<UInt16> rgb(32 * 24 * 3);
            KPDCRect rect { 0, 0, 24, 32 };
            const KPDCPixelLayout layout = kodaktest::InterleavedLayout(rgb.data(), 32, 24);
            // Only the error is checked here: the sharpness changes meanwhile, so the samples of
            // one call have no fixed expected value.
            if (picture.procs.KPDCGetImageRectangle(picture.image, 1, &rect, &layout, nullptr, nullptr) != 0)
                ++failures;
        }
    };
    auto setter = [&] {
        for (int i = 0; i < 10; ++i) {
            // Odd rounds set 20 and even rounds 0, so the sharpness keeps changing under the
            // developing threads.
            const SInt32 sharpness = i % 2 ? 20 : 0;
            UInt16 automatic[3];
            UInt32 count = 3;
            if (picture.procs.KPDCSetAttributeValue(picture.image, 1810, 2, 1, &sharpness) != 0
                || picture.procs.KPDCGetAttributeValue(picture.image, 306, &count, automatic) != 0)
                ++failures;
        }
    };
    std::thread a(developer), b(developer), c(setter);
    // All three threads use this function's locals by reference, so they must have ended before
    // the picture is checked or destroyed.
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failures.load(), 0);
    // The setter's last round (i = 9) leaves the sharpness at 20; it has to go back to 0 before
    // the samples can match the reference.
    ASSERT_EQ(picture.Set<SInt32>(1810, 2, { 0 }), 0);
    EXPECT_EQ(picture.Develop(1), expected);
}

} // namespace
