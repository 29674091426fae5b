/*
 * Checks the translation between the texts a camera driver uses for its settings and the numeric
 * codes of the Canon SDK, in both directions. One table turns texts into codes; the other tests go
 * back from a code to the text a camera offers, and gather the codes of a list of choices into a
 * descriptor. A text or code without a counterpart gives an empty optional or is left out of the
 * list.
 */
#include "devices/canon/CanonPropertyCodes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

TEST(CanonPropertyCodes, TranslateLibgphotoTextsToCodesByValue)
{
    struct Case {
        std::uint32_t property;
        const char* text;
        std::optional<std::int32_t> code;
    };
    // Different spellings of one value share a code. Exposure compensation counts 8 to a stop,
    // with 3 for a third, 4 for a half and 5 for two thirds, and keeps the low byte of a negative:
    // -2/3 is -5, so 0xFB; +1 1/3 is 8 + 3, so 0x0B. Rounded and cut decimals find the same
    // fraction: -0.7 and -0.6 both give 0xFB.
    const Case cases[] = {
        { kEdsPropID_Av, "2.8", 0x20 },
        { kEdsPropID_Av, "f/2.8", 0x20 },
        { kEdsPropID_Av, "f/5.6", 0x30 },
        { kEdsPropID_Av, "f/3.3", std::nullopt },
        { kEdsPropID_Tv, "1/125", 0x70 },
        { kEdsPropID_Tv, "30", 0x10 },
        { kEdsPropID_Tv, "0.5", 0x40 },
        { kEdsPropID_Tv, "bulb", 0x0C },
        { kEdsPropID_Tv, "Bulb", 0x0C },
        { kEdsPropID_Tv, "1/7", std::nullopt },
        { kEdsPropID_ISOSpeed, "100", 0x48 },
        { kEdsPropID_ISOSpeed, "Auto", 0 },
        { kEdsPropID_ISOSpeed, "3", std::nullopt },
        { kEdsPropID_ExposureCompensation, "-1", 0xF8 },
        { kEdsPropID_ExposureCompensation, "-1.0", 0xF8 },
        { kEdsPropID_ExposureCompensation, "-0.6", 0xFB },
        { kEdsPropID_ExposureCompensation, "-0.7", 0xFB },
        { kEdsPropID_ExposureCompensation, "-2/3", 0xFB },
        { kEdsPropID_ExposureCompensation, "0.3", 0x03 },
        { kEdsPropID_ExposureCompensation, "+1/3", 0x03 },
        { kEdsPropID_ExposureCompensation, "0.5", 0x04 },
        { kEdsPropID_ExposureCompensation, "+1/2", 0x04 },
        { kEdsPropID_ExposureCompensation, "0", 0x00 },
        { kEdsPropID_ExposureCompensation, "+1 1/3", 0x0B },
        { kEdsPropID_ExposureCompensation, "-3", 0xE8 },
        { kEdsPropID_ExposureCompensation, "4", std::nullopt },
        { kEdsPropID_ExposureCompensation, "a lot", std::nullopt },
        { kEdsPropID_WhiteBalance, "Shadow", 8 },
        { kEdsPropID_WhiteBalance, "Flash", 5 },
        { kEdsPropID_WhiteBalance, "Daylight", 1 },
        { kEdsPropID_WhiteBalance, "Unknown value 0x0017", std::nullopt },
        { kEdsPropID_ImageQuality, "Large Fine JPEG", 0x00130F0F },
        { kEdsPropID_ImageQuality, "Medium Fine JPEG", 0x01130F0F },
        { kEdsPropID_ImageQuality, "RAW", 0x00640F0F },
        { kEdsPropID_ImageQuality, "RAW + Large Fine JPEG", 0x00640013 },
        { kEdsPropID_ImageQuality, "cRAW", std::nullopt },
        { 0x101, "RAW", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanonCodeForText(c.property, c.text), c.code) << std::hex << c.property << " \"" << c.text << "\"";
}

TEST(CanonPropertyCodes, ACodeIsWrittenAsTheChoiceThatCarriesIt)
{
    const std::vector<std::string> apertures { "f/2.8", "f/4", "f/5.6" };
    EXPECT_EQ(CanonChoiceForCode(kEdsPropID_Av, apertures, 0x28), "f/4");
    // 0x38 is none of the three apertures offered, so there is no text to write.
    EXPECT_EQ(CanonChoiceForCode(kEdsPropID_Av, apertures, 0x38), std::nullopt);
    EXPECT_EQ(CanonSettingNameForProperty(kEdsPropID_Av), "aperture");
    EXPECT_EQ(CanonSettingNameForProperty(kEdsPropID_Tv), "shutterspeed");
    EXPECT_EQ(CanonSettingNameForProperty(0x101), "");
}

TEST(CanonPropertyCodes, ADescriptorHoldsTheCodesOfTheChoicesAndAtMost128)
{
    EdsPropertyDesc descriptor;
    // The codes keep the order of the choices: f/4 stays ahead of f/2.8.
    CanonDescriptorFromChoices(kEdsPropID_Av, { "f/4", "f/2.8", "f/3.3", "f/5.6" }, descriptor);
    ASSERT_EQ(descriptor.numElements, 3); // f/3.3 has no code
    EXPECT_EQ(descriptor.propDesc[0], 0x28);
    EXPECT_EQ(descriptor.propDesc[1], 0x20);
    EXPECT_EQ(descriptor.propDesc[2], 0x30);

    std::vector<std::string> many;
    for (int i = 0; i < 140; ++i)
        many.push_back(i % 2 ? "1/125" : "1/250");
    CanonDescriptorFromChoices(kEdsPropID_Tv, many, descriptor);
    ASSERT_EQ(descriptor.numElements, 128);
    // Entry 127 is the last one kept; odd entries are 1/125, so it holds 0x70. Repeated choices
    // are not merged.
    EXPECT_EQ(descriptor.propDesc[127], 0x70);
}
