#pragma once
// Colour profiles made by the tests themselves (with Little CMS): RGB
// matrix-and-curve profiles of any class, with or without a description.

#include <cstdint>
#include <string>
#include <vector>

namespace vorltest {

struct TestProfileOptions {
    std::uint32_t profileClass { 0x6D6E7472 }; // 'mntr'
    double gamma { 2.2 };
    bool widePrimaries { false }; // Adobe RGB (1998) primaries instead of sRGB's
    const char* description { "Test RGB Profile" }; // nullptr: no description tag
};

std::vector<unsigned char> MakeRGBProfile(const TestProfileOptions& options);

// Writes `bytes` as <folder>/<name>, making the folder; answers the path.
std::string WriteProfileFile(const std::string& folder, const std::string& name, const std::vector<unsigned char>& bytes);

// The user's profile folder of this test ($XDG_DATA_HOME/color/icc), made.
std::string UserProfileFolder();

} // namespace vorltest
