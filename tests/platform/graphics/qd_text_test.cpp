// The font registry and text drawing and measuring.

#include "graphics/Fonts.h"
#include "qd_world.h"

#include "support/TestEnvironment.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace qdtest;

namespace {

// Exercises the font registry by looking names and numbers up in both directions, then checks text
// drawing against its own measurements. Names cross the calls as Pascal strings, a length byte
// followed by the characters, and the helpers here convert them. Numbers given to families outside
// the classic set are kept in a file under the test's home folder, so resetting the registry in
// memory stands for a restart and the next lookup has to rely on that file. The drawing tests set
// font and size before measuring, since widths depend on both.
std::string Name(short number)
{
    Str255 name;
    GetFontName(number, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

short Number(const std::string& name)
{
    Str255 pascal;
    // The length has to fit in one byte, so names may be at most 255 characters long.
    pascal[0] = UInt8(name.size());
    std::memcpy(pascal + 1, name.data(), name.size());
    // An unknown name gives 0, so starting from -1 tells that answer apart from a call that wrote
    // nothing.
    short number = -1;
    GetFNum(pascal, &number);
    return number;
}

std::string RegistryFile()
{
    return vorltest::TestHome() + "/.local/share/VORL-X/fonts.json";
}

const unsigned char* P(const char* pascal)
{
    // The caller writes the length as the literal's first byte, and it must match the text that
    // follows.
    return reinterpret_cast<const unsigned char*>(pascal);
}

} // namespace

TEST(QDFonts, ClassicNumbersKeepTheirNames)
{
    vorltest::EnsureQtApplication();
    const std::vector<std::pair<short, const char*>> classic = {
        { 2, "New York" }, { 3, "Geneva" }, { 4, "Monaco" }, { 20, "Times" },
        { 21, "Helvetica" }, { 22, "Courier" }, { 23, "Symbol" },
    };
    for (const auto& [number, name] : classic) {
        EXPECT_EQ(Name(number), name);
        EXPECT_EQ(Number(name), number);
        EXPECT_FALSE(QDFontFamilyForNumber(number).empty());
    }
    EXPECT_EQ(Number("helvetica"), 21) << "names compare without regard to case";
    // The two directions fail differently: an unknown name gives number 0, an unknown number gives
    // an empty name.
    EXPECT_EQ(Number("No Such Font Family"), 0);
    EXPECT_EQ(Name(31000), "");
}

TEST(QDFonts, OtherFamiliesKeepTheirNumbersAcrossARestart)
{
    vorltest::EnsureQtApplication();
    const std::vector<QDFontEntry> installed = QDInstalledFonts();
    ASSERT_GE(installed.size(), 2u) << "the DejaVu fonts are installed";
    const short sans = Number("DejaVu Sans");
    const short serif = Number("DejaVu Serif");
    // Families outside the classic list are numbered from 1024 up, clear of the classic numbers.
    EXPECT_GE(sans, 1024);
    EXPECT_GE(serif, 1024);
    EXPECT_NE(sans, serif);
    EXPECT_EQ(QDFontFamilyForNumber(sans), "DejaVu Sans");

    struct stat st {};
    ASSERT_EQ(::stat(RegistryFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // A new process asks in the other order and gets the same numbers.
    QDResetFontRegistryForTesting();
    // If numbers were handed out anew in the order of asking, the two families could trade numbers
    // here.
    EXPECT_EQ(Number("DejaVu Serif"), serif);
    EXPECT_EQ(Number("DejaVu Sans"), sans);
    EXPECT_EQ(Name(sans), "DejaVu Sans");
}

TEST(QDFonts, DamagedRegistryIsSetAsideNotOverwritten)
{
    vorltest::EnsureQtApplication();
    const short before = Number("DejaVu Sans Mono");
    ASSERT_GE(before, 1024);
    // The registry must be forgotten before the file is damaged, or the next lookup could answer
    // from memory and never read it.
    QDResetFontRegistryForTesting();
    { std::ofstream(RegistryFile()) << "{ not json"; }
    // Capturing has to begin before the lookup, which is what reads the damaged file and logs the
    // message.
    vorltest::StderrCapture log;
    EXPECT_GE(Number("DejaVu Sans Mono"), 1024);
    EXPECT_NE(log.Text().find("set aside"), std::string::npos);
    bool asideFound = false;
    for (const auto& e : std::filesystem::directory_iterator(vorltest::TestHome() + "/.local/share/VORL-X"))
        asideFound = asideFound || e.path().filename().string().rfind("fonts.json.corrupt-", 0) == 0;
    EXPECT_TRUE(asideFound);
}

TEST(QDText, DrawsAtThePenAndAdvancesByItsWidth)
{
    vorltest::EnsureQtApplication();
    World world(120, 30, 0x00FFFFFF);
    Focus focus(world.Port());
    TextFont(kFontIDGeneva);
    TextSize(16);
    const short width = StringWidth(P("\x05Hello"));
    EXPECT_GT(width, 20);
    // Starting at offset 1 and taking 5 characters picks out "Hello", so both calls measure the
    // same text.
    EXPECT_EQ(TextWidth("xHellox", 1, 5), width);
    // The literal is split because e is a hex digit: written as one piece, the escape would
    // swallow it and give the wrong length byte. One pixel of slack allows for rounding when the
    // widths are added.
    EXPECT_EQ(CharWidth('H') + StringWidth(P("\x04" "ello")) >= width - 1, true);
    FontInfo info;
    GetFontInfo(&info);
    EXPECT_GT(info.ascent, 8);
    EXPECT_GT(info.descent, 0);

    MoveTo(10, 20);
    DrawString(P("\x05Hello"));
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 10 + width);
    EXPECT_EQ(pen.v, 20);
    // Ink lies right of the pen's start and above the base line (no descender).
    int left = 1000, right = -1, bottom = -1;
    for (int v = 0; v < 30; ++v)
        for (int h = 0; h < 120; ++h)
            if ((world.Get(h, v) & 0xFFFFFF) != 0xFFFFFF) {
                left = std::min(left, h);
                right = std::max(right, h);
                bottom = std::max(bottom, v);
            }
    EXPECT_GE(left, 10);
    // If nothing was drawn, left is still 1000 and fails here. The few pixels allowed cover the
    // blank space before the H.
    EXPECT_LE(left, 13);
    EXPECT_LE(right, 10 + width);
    EXPECT_LE(bottom, 20);

    // Condensed text is narrower; xor text drawn twice leaves no trace.
    TextFace(condense);
    EXPECT_LT(StringWidth(P("\x05Hello")), width);
    TextFace(normal);
    const std::vector<std::uint8_t> before = world.Bytes();
    TextMode(srcXor);
    MoveTo(40, 25);
    DrawString(P("\x03Xor"));
    // Without this check the last comparison would also pass if the text were never drawn.
    EXPECT_NE(world.Bytes(), before);
    // Drawing moved the pen on, so it has to go back for the second copy to land on the first.
    MoveTo(40, 25);
    DrawString(P("\x03Xor"));
    EXPECT_EQ(world.Bytes(), before);
}

TEST(QDText, TruncStringShortensToTheWidth)
{
    vorltest::EnsureQtApplication();
    World world(10, 10);
    Focus focus(world.Port());
    TextSize(12);
    Str255 s;
    const char* text = "/Volumes/Studio/Sittings/2024/Grade 5/Smith, Anna/IMG_0001.JPG";
    s[0] = UInt8(std::strlen(text));
    std::memcpy(s + 1, text, s[0]);
    const short full = StringWidth(s);
    // With 5 to spare the string is left whole, which is why the next call can use it without a
    // refill.
    EXPECT_EQ(TruncString(short(full + 5), s, truncEnd), smNotTruncated);
    EXPECT_EQ(TruncString(100, s, truncEnd), smTruncated);
    EXPECT_LE(StringWidth(s), 100);
    // The length byte is also the index of the last character. In Mac Roman the ellipsis is the
    // single byte 0xC9.
    EXPECT_EQ(s[s[0]], 0xC9) << "ends with the ellipsis";
    EXPECT_EQ(std::memcmp(s + 1, "/Vol", 4), 0);

    // The first truncation shortened the string in place, so the full text is put back.
    s[0] = UInt8(std::strlen(text));
    std::memcpy(s + 1, text, s[0]);
    EXPECT_EQ(TruncString(120, s, truncMiddle), smTruncated);
    EXPECT_LE(StringWidth(s), 120);
    // Points at the last three characters: for a length of 20 they are bytes 18 to 20. Cutting in
    // the middle keeps the end of the path.
    EXPECT_EQ(std::memcmp(s + s[0] - 2, "JPG", 3), 0);
    // A width of 1 is too small for any shortened text, so the call reports an error and leaves
    // the string empty.
    EXPECT_EQ(TruncString(1, s, truncEnd), smTruncErr);
    EXPECT_EQ(s[0], 0);
}
