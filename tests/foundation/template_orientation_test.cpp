// Templates kept in a landscape and a portrait version: the name of the
// version an orientation wants, and the file found for it in the folder.

#include "foundation/TemplateOrientation.h"

#include "FileTestSupport.h"
#include "support/ProcessLocale.h"

#include <gtest/gtest.h>

using namespace filetest;

TEST(TemplateOrientation, TheNameOfEachVersionTestsTheSuffixesIgnoringCase)
{
    const struct {
        const char* name;
        short orientation;
        const char* expected; // empty: the name already fits
    } cases[] = {
        { "Card", 1, "Card_LANDSCAPE" },
        { "Card", 2, "Card_PORTRAIT" },
        { "Card_PORTRAIT", 1, "Card_LANDSCAPE" },
        { "Card_Portrait", 1, "Card_LANDSCAPE" },       // not "Card_Portrait_LANDSCAPE"
        { "Card_LANDSCAPE", 2, "Card_PORTRAIT" },
        { "Card_Landscape_v2", 2, "Card_PORTRAIT" },    // cut where the other suffix starts
        { "Card_LANDSCAPE", 1, "" },
        { "Card_landscape", 1, "" },
        { "Card_portrait", 2, "" },
        { "Card", 0, "" },                             // neither orientation
        { "Card", 3, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemplateNameForOrientation(c.name, c.orientation), c.expected) << c.name << " " << c.orientation;
}

TEST(TemplateOrientation, TheVersionIsFoundByItsExactNameFirstThenIgnoringCase)
{
    const std::string folder = Scratch("Orientation");
    Touch(folder + "/Card");
    Touch(folder + "/Card_Landscape"); // as the operator saved it
    FSSpec file = ItemSpec(folder, "Card");
    ASSERT_TRUE(FindTemplateForOrientation(&file, kLandscapeOrientation, false));
    EXPECT_EQ(Name(file.name), "Card_Landscape");
    EXPECT_EQ(SInt32(file.parID), DirIDOf(folder));

    // Both spellings there: the exact one.
    Touch(folder + "/Card_LANDSCAPE");
    file = ItemSpec(folder, "Card_Portrait");
    ASSERT_TRUE(FindTemplateForOrientation(&file, kLandscapeOrientation, false));
    EXPECT_EQ(Name(file.name), "Card_LANDSCAPE");

    // No portrait version: the file stays as it was.
    file = ItemSpec(folder, "Card");
    EXPECT_FALSE(FindTemplateForOrientation(&file, kPortraitOrientation, false));
    EXPECT_EQ(Name(file.name), "Card");
    // A name that fits already looks for nothing.
    file = ItemSpec(folder, "Card_LANDSCAPE");
    EXPECT_FALSE(FindTemplateForOrientation(&file, kLandscapeOrientation, false));
    EXPECT_EQ(Name(file.name), "Card_LANDSCAPE");
}

// The suffixes are found with the ASCII case rules whatever the locale: in a
// Turkish one "Sunset_Portrait" is upper-cased "SUNSET_PORTRAIT" too (not
// "SUNSET_PORTRAiT"), so its landscape version is found.
TEST(TemplateOrientation, TheVersionIsFoundInEveryLocale)
{
    const std::string folder = Scratch("OrientationLocales");
    Touch(folder + "/Sunset_Portrait");
    Touch(folder + "/Sunset_LANDSCAPE");
    for (const char* locale : vorltest::kStationLocales) {
        vorltest::ProcessLocale scope(locale);
        ASSERT_TRUE(scope.IsSet()) << locale << " is not installed (scripts/deps.sh generates it)";
        EXPECT_EQ(TemplateNameForOrientation("Sunset_Portrait", kLandscapeOrientation), "Sunset_LANDSCAPE") << locale;
        EXPECT_EQ(TemplateNameForOrientation("Sunset_portrait", kPortraitOrientation), "") << locale;
        FSSpec file = ItemSpec(folder, "Sunset_Portrait");
        ASSERT_TRUE(FindTemplateForOrientation(&file, kLandscapeOrientation, false)) << locale;
        EXPECT_EQ(Name(file.name), "Sunset_LANDSCAPE") << locale;
        file = ItemSpec(folder, "Sunset_LANDSCAPE");
        ASSERT_TRUE(FindTemplateForOrientation(&file, kPortraitOrientation, false)) << locale;
        EXPECT_EQ(Name(file.name), "Sunset_Portrait") << locale;
    }
}
