#pragma once
// Canon's camera settings are codes (the SDK's property values); libgphoto2
// gives the same settings as texts ("f/2.8", "1/125", "-2/3", "Shadow").
// These functions translate a text into the code of the same value, so a
// camera's list of choices becomes a list of codes, and a code to be written
// back into the choice that carries it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The property ids whose values are translated.
constexpr std::uint32_t kEdsPropID_ImageQuality = 0x100;
constexpr std::uint32_t kEdsPropID_WhiteBalance = 0x106;
constexpr std::uint32_t kEdsPropID_ISOSpeed = 0x402;
constexpr std::uint32_t kEdsPropID_Av = 0x405;
constexpr std::uint32_t kEdsPropID_Tv = 0x406;
constexpr std::uint32_t kEdsPropID_ExposureCompensation = 0x407;

// libgphoto2's setting for a property ("aperture", "shutterspeed", "iso",
// "exposurecompensation", "whitebalance", "imageformat"); empty for others.
std::string CanonSettingNameForProperty(std::uint32_t propertyID);

// The code of one of libgphoto2's texts for the property; none for a text
// without a code.
std::optional<std::int32_t> CanonCodeForText(std::uint32_t propertyID, const std::string& text);

// The choice among `choices` whose code is `code`; none when no choice has it.
std::optional<std::string> CanonChoiceForCode(std::uint32_t propertyID, const std::vector<std::string>& choices,
                                              std::int32_t code);

// The allowed values of a property: a count and at most 128 codes, in the
// camera's order.
constexpr int kEdsPropertyDescCodes = 128;
struct EdsPropertyDesc {
    std::int32_t numElements = 0;
    std::int32_t propDesc[kEdsPropertyDescCodes] = {};
};

// The descriptor of a camera's choices: each choice's code in order; a
// choice without a code is left out, and codes beyond the 128 a descriptor
// holds are cut off (both logged).
void CanonDescriptorFromChoices(std::uint32_t propertyID, const std::vector<std::string>& choices,
                                EdsPropertyDesc& descriptor);
