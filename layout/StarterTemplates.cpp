#include "layout/StarterTemplates.h"
#include "base/CLocaleText.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/ChromaKeySettings.h"
#include "chromakey/ShellKeyMgr.h"
#include "imaging/Offscreen.h"
#include "sittings/ImageProperties.h"
#include "foundation/AppFolders.h"
#include "foundation/FolderCreation.h"
#include "foundation/FileDialogs.h"
#include "layout/LayoutFile.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutView.h"
#include "printers/canvases/FactoryCanvases.h"
#include "sittings/ImageRenaming.h"

#include "base/AtomicFile.h"
#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/CStr255_AC.h"
#include "base/FixMath.h"
#include "base/MacRoman.h"
#include "files/Catalog.h"
#include "files/FinderInfo.h"
#include "files/Files.h"
#include "graphics/QDOffscreen.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <set>

namespace {

namespace fs = std::filesystem;

enum class Orientation { kAsWritten, kPortrait, kLandscape };

struct Inches {
    double width { 0 };
    double height { 0 };
};

constexpr Inches kDefaultPage { 8, 10 };
constexpr Inches kWallet { 2.5, 3.5 };

std::optional<Inches> firstSize(const std::string& text)
{
    static const std::regex size(R"((\d+(?:\.\d+)?)\s*[xX]\s*(\d+(?:\.\d+)?))");
    std::smatch match;
    if (!std::regex_search(text, match, size))
        return std::nullopt;
    Inches inches {};
    if (!ParseCNumber(match[1].str(), inches.width) || !ParseCNumber(match[2].str(), inches.height))
        return std::nullopt;
    return inches;
}

Orientation orientationOf(const std::string& name)
{
    static const std::regex landscape(R"((\bLS\b)|landscape)", std::regex::icase);
    static const std::regex portrait(R"((\bPrt\b)|portrait)", std::regex::icase);
    if (std::regex_search(name, landscape))
        return Orientation::kLandscape;
    if (std::regex_search(name, portrait))
        return Orientation::kPortrait;
    return Orientation::kAsWritten;
}

bool isLandscape(const Inches& size) { return size.width > size.height; }

// Turns the size to the orientation; as written, it stays.
Inches oriented(Inches size, Orientation orientation)
{
    if ((orientation == Orientation::kPortrait && isLandscape(size))
        || (orientation == Orientation::kLandscape && size.height > size.width))
        std::swap(size.width, size.height);
    return size;
}

// The grid of `count` cells nearest to square: the smaller side the largest
// divisor not above the square root.
void gridOf(int count, int& smaller, int& larger)
{
    smaller = 1;
    for (int d = 1; d * d <= count; ++d)
        if (count % d == 0)
            smaller = d;
    larger = count > 0 ? count / smaller : 0;
}

double squareness(const Inches& size)
{
    return std::max(size.width, size.height) / std::min(size.width, size.height);
}

// The page of `count` prints of `print` in a grid, in the orientation asked
// for (as written: that of the print as written, a square print portrait):
// of the grids and print turns that give that orientation, the one nearest
// to square.
Inches pageOfPrints(int count, Inches print, Orientation orientation)
{
    if (orientation == Orientation::kAsWritten)
        orientation = isLandscape(print) ? Orientation::kLandscape : Orientation::kPortrait;
    int smaller = 1;
    int larger = 1;
    gridOf(count, smaller, larger);
    std::optional<Inches> best;
    for (const Inches cell : { print, Inches { print.height, print.width } })
        for (const auto& [columns, rows] : { std::pair { smaller, larger }, std::pair { larger, smaller } }) {
            const Inches page { columns * cell.width, rows * cell.height };
            const bool landscape = isLandscape(page);
            if (landscape != (orientation == Orientation::kLandscape))
                continue;
            if (!best || squareness(page) < squareness(*best))
                best = page;
        }
    return best ? *best : oriented(print, orientation);
}

long points(double inches) { return std::lround(inches * 72.0); }

// The page that takes a print and its wallets: the 8 x 10 inch sheet of the
// printers whose lists sell them.
constexpr Inches kCompositePage { 8, 10 };

// A rectangle in points.
struct Area {
    double left { 0 }, top { 0 }, width { 0 }, height { 0 };
};

// `count` prints of `print` in a grid inside `area`, with the margin between
// them: of the grids and print turns, the one that shows the prints largest.
// The scale the prints get (1: their own size).
struct GridFit {
    int columns { 1 }, rows { 1 };
    Inches cell {};
    double scale { 0 };
};

GridFit fitGrid(const Area& area, int count, Inches print)
{
    int smaller = 1;
    int larger = 1;
    gridOf(count, smaller, larger);
    const double m = double(kStarterTemplateMargin);
    GridFit best;
    for (const Inches cell : { print, Inches { print.height, print.width } })
        for (const auto& [columns, rows] : { std::pair { smaller, larger }, std::pair { larger, smaller } }) {
            const double across = (area.width - m * (columns - 1)) / columns / (cell.width * 72.0);
            const double down = (area.height - m * (rows - 1)) / rows / (cell.height * 72.0);
            const double scale = std::min(across, down);
            if (scale > best.scale)
                best = { columns, rows, cell, scale };
        }
    return best;
}

// The boxes of the grid `fit` at `scale`, each centred in its share of the
// area, row by row.
void placeGrid(const Area& area, const GridFit& fit, double scale, std::vector<CLongRect_AC>& boxes)
{
    const double m = double(kStarterTemplateMargin);
    const double cellWidth = (area.width - m * (fit.columns - 1)) / fit.columns;
    const double cellHeight = (area.height - m * (fit.rows - 1)) / fit.rows;
    const double width = fit.cell.width * 72.0 * scale;
    const double height = fit.cell.height * 72.0 * scale;
    for (int row = 0; row < fit.rows; ++row)
        for (int column = 0; column < fit.columns; ++column) {
            const double left = area.left + column * (cellWidth + m) + (cellWidth - width) / 2;
            const double top = area.top + row * (cellHeight + m) + (cellHeight - height) / 2;
            boxes.emplace_back(SInt32(std::lround(left)), SInt32(std::lround(top)), SInt32(std::lround(left + width)),
                               SInt32(std::lround(top + height)));
        }
}

// A name that sells prints of one size and wallets on one sheet ("1-5 x 7 &
// 4 W", "1-5x7 & 4-Wallets", "1-7x5 + 4 wallets"): the sheet, the prints
// on the part of it their share of the area gives (the top on a portrait
// sheet, the left on a landscape one) and the wallets in the rest, all at
// one scale so that they keep their sizes to each other.
std::optional<StarterTemplateLayout> describeComposite(const std::string& untagged, Orientation orientation)
{
    static const std::regex composite(R"(^(\d+)\s*-\s*(.*?)\s*[&+]\s*(\d+)\s*-?\s*(?:w|wallets?)\b.*$)",
                                      std::regex::icase);
    std::smatch match;
    if (!std::regex_match(untagged, match, composite))
        return std::nullopt;
    const std::optional<Inches> print = firstSize(match[2].str());
    if (!print)
        return std::nullopt;
    const int prints = std::clamp(std::stoi(match[1].str()), 1, 100);
    const int wallets = std::clamp(std::stoi(match[3].str()), 1, 100);
    if (orientation == Orientation::kAsWritten)
        orientation = isLandscape(*print) ? Orientation::kLandscape : Orientation::kPortrait;
    const Inches page = oriented(kCompositePage, orientation);

    StarterTemplateLayout layout;
    layout.widthInches = float(page.width);
    layout.heightInches = float(page.height);
    layout.widthPoints = points(page.width);
    layout.heightPoints = points(page.height);
    const double m = double(kStarterTemplateMargin);
    const Area inside { m, m, double(layout.widthPoints) - 2 * m, double(layout.heightPoints) - 2 * m };
    const double printsArea = prints * print->width * print->height;
    const double share = printsArea / (printsArea + wallets * kWallet.width * kWallet.height);
    Area first = inside;
    Area rest = inside;
    if (isLandscape(page)) {
        first.width = (inside.width - m) * share;
        rest.left = first.left + first.width + m;
        rest.width = inside.width - m - first.width;
    } else {
        first.height = (inside.height - m) * share;
        rest.top = first.top + first.height + m;
        rest.height = inside.height - m - first.height;
    }
    const GridFit printsFit = fitGrid(first, prints, *print);
    const GridFit walletsFit = fitGrid(rest, wallets, kWallet);
    const double scale = std::min(printsFit.scale, walletsFit.scale);
    placeGrid(first, printsFit, scale, layout.boxes);
    placeGrid(rest, walletsFit, scale, layout.boxes);
    return layout;
}

} // namespace

StarterTemplateLayout DescribeStarterTemplate(const std::string& name)
{
    static const std::regex tag(R"(^\s*\[[^\]]*\]\s*)");
    static const std::regex leading(R"(^(\d+)\s*-\s*(.*)$)");
    static const std::regex leadingUp(R"(^(\d+)\s*up)", std::regex::icase);
    static const std::regex bracketUp(R"(\[\s*(\d+)\s*up)", std::regex::icase);
    static const std::regex blank(R"(^\s*blank\b)", std::regex::icase);
    static const std::regex wallet(R"(wallet)", std::regex::icase);

    const std::string untagged = std::regex_replace(name, tag, "", std::regex_constants::format_first_only);
    const Orientation orientation = orientationOf(name);
    if (std::optional<StarterTemplateLayout> layout = describeComposite(untagged, orientation))
        return *layout;
    int count = 1;
    std::optional<Inches> print;
    std::optional<Inches> page;
    std::smatch match;
    if (std::regex_match(untagged, match, leading)) {
        count = std::stoi(match[1].str());
        const std::string rest = match[2].str();
        print = firstSize(rest);
        if (!print && std::regex_search(rest, wallet))
            print = kWallet;
    } else if (std::regex_search(untagged, match, leadingUp)) {
        count = std::stoi(match[1].str());
    } else if (std::regex_search(untagged, match, bracketUp)) {
        count = std::stoi(match[1].str());
        page = firstSize(untagged.substr(0, std::size_t(match.position(0))));
    } else if (std::regex_search(untagged, blank)) {
        count = 0;
    } else {
        print = firstSize(untagged);
    }
    count = std::clamp(count, 0, 100);

    Inches pageSize = kDefaultPage;
    if (page) {
        pageSize = *page;
    } else if (print && count > 1) {
        pageSize = pageOfPrints(count, *print, orientation);
    } else if (print) {
        pageSize = *print;
    }
    pageSize = oriented(pageSize, orientation);

    StarterTemplateLayout layout;
    layout.widthInches = float(pageSize.width);
    layout.heightInches = float(pageSize.height);
    layout.widthPoints = points(pageSize.width);
    layout.heightPoints = points(pageSize.height);
    if (count == 0)
        return layout;
    int smaller = 1;
    int larger = 1;
    gridOf(count, smaller, larger);
    const bool landscape = isLandscape(pageSize);
    const int columns = landscape ? larger : smaller;
    const int rows = landscape ? smaller : larger;
    const double m = double(kStarterTemplateMargin);
    const double boxWidth = (double(layout.widthPoints) - m * (columns + 1)) / columns;
    const double boxHeight = (double(layout.heightPoints) - m * (rows + 1)) / rows;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const double left = m + column * (boxWidth + m);
            const double top = m + row * (boxHeight + m);
            layout.boxes.emplace_back(SInt32(std::lround(left)), SInt32(std::lround(top)),
                                      SInt32(std::lround(left + boxWidth)), SInt32(std::lround(top + boxHeight)));
        }
    return layout;
}

std::vector<unsigned char> WriteStarterTemplate(const std::string& name, short dpi, bool keyed)
{
    const StarterTemplateLayout layout = DescribeStarterTemplate(name);
    CList_AC objects;
    std::vector<std::unique_ptr<TImageObject>> owned;
    for (const CLongRect_AC& box : layout.boxes) {
        owned.emplace_back(TImageObject::New(CLongRect_AC(X2Fix(box.left), X2Fix(box.top), X2Fix(box.right),
                                                          X2Fix(box.bottom))));
        owned.back()->fDoComposite = keyed;
        objects.InsertLast(owned.back().get());
    }
    LayoutFileHeader header;
    header.version = kNewLayoutVersion;
    header.pageHeight = SInt32(layout.heightPoints);
    header.pageWidth = SInt32(layout.widthPoints);
    header.widthInches = layout.widthInches;
    header.heightInches = layout.heightInches;
    header.resolution = dpi;
    CBufferStream_AC stream;
    WriteLayoutFile(&stream, header, objects);
    const auto* bytes = reinterpret_cast<const unsigned char*>(stream.GetBuffer());
    return std::vector<unsigned char>(bytes, bytes + stream.GetSize());
}

int WriteStarterTemplates(const std::string& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    std::set<std::string> written;
    for (const tFactoryTemplateLink& link : FactoryTemplateLinks()) {
        const std::string fileName = MacRomanToUtf8(link.name);
        const std::vector<unsigned char> bytes = WriteStarterTemplate(link.name, link.dpi);
        int failure = 0;
        if (!WriteFileAtomically(folder + "/" + fileName, bytes.data(), bytes.size(), 0644, &failure)) {
            NSLog("starter template %s not written (errno %d)", fileName.c_str(), failure);
            return -1;
        }
        written.insert(fileName);
    }
    std::vector<fs::path> stale;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (!written.count(entry.path().filename().string()))
            stale.push_back(entry.path());
    for (const fs::path& path : stale)
        fs::remove_all(path, error);
    return int(written.size());
}

namespace {

// Copies the shipped file `source` into the folder (vRefNum, dirID) at
// `folderPath` as `fileName` with the Finder type `type`, only when no item
// of that name is there: an operator's file is never replaced. True when it
// was installed.
bool installShippedFile(const fs::path& source, short vRefNum, long dirID, const std::string& folderPath,
                        const std::string& fileName, OSType type, const char* caller)
{
    FSSpec target {};
    const OSErr looked
        = FSMakeFSSpec(vRefNum, SInt32(dirID), CStr255_AC(Utf8ToMacRoman(fileName).c_str()), &target);
    if (looked != fnfErr)
        return false; // there, or not to be made
    std::string path;
    if (FSSpecToPath(target, path) != noErr && path.empty())
        return false;
    std::ifstream in(source, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Written beside the folder's files and given its name only if that is
    // still free.
    AtomicFileReplacement file(path);
    if (!file.ok() || !file.Write(bytes.data(), bytes.size())
        || !file.Commit(0644, [](const std::string& from, const std::string& to) {
               return RenameNoReplace(from, to);
           })) {
        if (file.error() != EEXIST)
            NSLog("%s: %s not installed (errno %d)", caller, fileName.c_str(), file.error());
        return false;
    }
    DropCatalogSnapshot(folderPath);
    FInfo info {};
    info.fdType = type;
    info.fdCreator = kVorlCreator;
    if (const OSErr typed = FSpSetFInfo(&target, &info); typed != noErr)
        NSLog("%s: %s has no layout type (%d)", caller, fileName.c_str(), int(typed));
    return true;
}

} // namespace

int InstallStarterTemplates()
{
    const std::string shipped = GetBundleResourcesPath() + "/" + kStarterTemplatesFolderName;
    std::string templates;
    const FSSpec templatesFolder { gTemplateFSSpec.vRefNum, gTemplateFSSpec.parID, { 0 } };
    if (FSSpecToPath(templatesFolder, templates) != noErr || !fs::is_directory(templates)) {
        NSLog("InstallStarterTemplates: the templates folder is not there; no starter template installed");
        return 0;
    }
    std::error_code error;
    int installed = 0;
    for (const auto& entry : fs::directory_iterator(shipped, error)) {
        const std::string fileName = entry.path().filename().string();
        if (fileName.empty() || fileName[0] == '.' || !entry.is_regular_file(error))
            continue;
        if (installShippedFile(entry.path(), gTemplateFSSpec.vRefNum, gTemplateFSSpec.parID, templates, fileName,
                               kTemplateLayoutType, "InstallStarterTemplates"))
            ++installed;
    }
    if (installed > 0)
        NSLog("InstallStarterTemplates: %d starter template(s) installed into %s", installed, templates.c_str());
    return installed;
}

std::string StarterChromaKeyTemplateName()
{
    tNewOneUpPrefStruct factory {};
    setMyNewOneUpPrefToFactoryDefaults(&factory);
    return std::string(CStr255_AC(factory.templateFile).Bytes());
}

bool WriteStarterChromaKeyTemplates(const std::string& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string name = StarterChromaKeyTemplateName();
    const std::string fileName = MacRomanToUtf8(name);
    const std::vector<unsigned char> bytes = WriteStarterTemplate(name, kStarterChromaKeyTemplateDPI, true);
    int failure = 0;
    if (!WriteFileAtomically(folder + "/" + fileName, bytes.data(), bytes.size(), 0644, &failure)) {
        NSLog("starter chroma-key template %s not written (errno %d)", fileName.c_str(), failure);
        return false;
    }
    std::vector<fs::path> stale;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string() != fileName)
            stale.push_back(entry.path());
    for (const fs::path& path : stale)
        fs::remove_all(path, error);
    return true;
}

namespace {

// What green backings look like on a studio's camera, and what stands in
// front of them. The starter key is keyed from a picture of patches of
// these colours, as the operator would key a first test shot: a click on
// the backing selects it, clean-background clicks over every backing patch
// take in the cloth lit and shadowed (its corners darker than its middle,
// the subject's shadow, its folds) with the camera's noise, and clean-
// foreground clicks over the subject patches keep skin, hair, white and
// dark clothing and green-ish garments whole.
constexpr unsigned char kStarterBackingCentre[3] = { 30, 190, 60 };
constexpr unsigned char kStarterBackings[][3] = {
    { 58, 210, 65 },  // bright green cloth
    { 88, 194, 12 },  // yellowish green paint
    { kStudioGreen[0], kStudioGreen[1], kStudioGreen[2] }, // the standard chroma green
    { 20, 140, 90 },  // darker, bluer cloth
    { 40, 170, 60 },  // a muted studio green
    { 60, 185, 110 }, // a bluish green
    { 100, 215, 55 }, // a bright yellowish green
};
constexpr double kStarterBackingLight[] = { 0.6, 0.7, 0.8, 0.9, 1.0, 1.1 };
constexpr unsigned char kStarterSubjects[][3] = {
    { 240, 200, 175 }, { 210, 160, 130 }, { 160, 110, 80 }, { 100, 66, 50 },             // skin
    { 30, 25, 22 }, { 90, 60, 40 }, { 200, 165, 110 }, { 150, 70, 40 },                  // hair
    { 245, 245, 245 }, { 128, 128, 128 }, { 20, 20, 24 },                                // white, grey, black
    { 200, 40, 40 }, { 40, 60, 160 }, { 230, 200, 40 }, { 120, 40, 140 }, { 220, 120, 30 }, // clothing
    { 20, 110, 130 }, { 110, 110, 50 },                                                  // teal, olive
};
constexpr double kStarterSubjectLight[] = { 0.55, 0.7, 0.85, 1.0 };
constexpr double kStarterNoise = 4.0; // the camera's noise, levels of deviation
constexpr int kStarterPatch = 10;     // pixels a side

// A fixed sequence of normally distributed values (deviation 1).
class StarterNoise {
public:
    double Next()
    {
        const double u = Unit(), v = Unit();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
    }

private:
    double Unit()
    {
        fSeed = fSeed * 1664525u + 1013904223u;
        return ((fSeed >> 8) + 0.5) / double(1u << 24);
    }
    std::uint32_t fSeed { 20261218u };
};

} // namespace

fixcoef StarterChromaKey()
{
    // One row of patches for the backing's centre colour, one for each
    // backing over its lighting, one for each subject colour over its.
    // Between any two of the backings lie the greens of a cloth that is
    // neither: each pair's halfway mix gets a row of its own.
    constexpr int kBackingColours = int(std::size(kStarterBackings));
    constexpr int kBackingRows = kBackingColours + kBackingColours * (kBackingColours - 1) / 2;
    unsigned char mixed[kBackingRows][3] {};
    {
        int row = 0;
        for (int a = 0; a < kBackingColours; ++a)
            std::memcpy(mixed[row++], kStarterBackings[a], 3);
        for (int a = 0; a < kBackingColours; ++a)
            for (int b = a + 1; b < kBackingColours; ++b, ++row)
                for (int c = 0; c < 3; ++c)
                    mixed[row][c] = static_cast<unsigned char>((kStarterBackings[a][c] + kStarterBackings[b][c] + 1) / 2);
    }
    constexpr int kSubjectRows = int(std::size(kStarterSubjects));
    constexpr int kColumns = int(std::max(std::size(kStarterBackingLight), std::size(kStarterSubjectLight)));
    constexpr short kWidth = kColumns * kStarterPatch;
    constexpr short kHeight = (1 + kBackingRows + kSubjectRows) * kStarterPatch;
    Rect bounds { 0, 0, kHeight, kWidth };
    GWorldPtr shot = myNewGWorld(&bounds);
    GWorldPtr behind = myNewGWorld(&bounds);
    fixcoef key {};
    if (shot && behind) {
        StarterNoise noise;
        PixMapHandle pixels = GetGWorldPixMap(shot);
        auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pixels));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int row = y / kStarterPatch, column = x / kStarterPatch;
                const unsigned char* colour = kStarterBackingCentre;
                double light = 1.0;
                bool grain = false;
                if (row >= 1 && row <= kBackingRows && column < int(std::size(kStarterBackingLight))) {
                    colour = mixed[row - 1];
                    light = kStarterBackingLight[column];
                    grain = true;
                } else if (row > kBackingRows && column < int(std::size(kStarterSubjectLight))) {
                    colour = kStarterSubjects[row - 1 - kBackingRows];
                    light = kStarterSubjectLight[column];
                    grain = true;
                }
                unsigned char* p = base + std::ptrdiff_t(y) * GetPixRowBytes(pixels) + std::ptrdiff_t(x) * 4;
                p[0] = 0xFF;
                for (int c = 0; c < 3; ++c) {
                    const double value = colour[c] * light + (grain ? noise.Next() * kStarterNoise : 0.0);
                    p[1 + c] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0) + 0.5);
                }
            }
        PixMapHandle behindPixels = GetGWorldPixMap(behind);
        auto* behindBase = reinterpret_cast<unsigned char*>(GetPixBaseAddr(behindPixels));
        for (int y = 0; y < kHeight; ++y)
            std::memset(behindBase + std::ptrdiff_t(y) * GetPixRowBytes(behindPixels), 0xFF, std::size_t(kWidth) * 4);
        TShellKeyMgr2 manager;
        manager.SetFGGWorldPtr(shot);
        manager.SetBGGWorldPtr(behind);
        if (manager.Initialize() == 0) {
            // No key held at start-up changes what the clicks do.
            constexpr UInt16 kNoModifiers = 0;
            manager.SetOperationMode(0); // select the backing
            manager.Reshape(kStarterPatch / 2, kStarterPatch / 2, true, kNoModifiers);
            manager.SetOperationMode(1); // clean background
            for (int x = 0; x < int(std::size(kStarterBackingLight)) * kStarterPatch; ++x)
                for (int y = kStarterPatch; y < (1 + kBackingRows) * kStarterPatch; ++y)
                    manager.Reshape(short(x), short(y), true, kNoModifiers);
            manager.SetOperationMode(2); // clean foreground
            for (int x = 0; x < int(std::size(kStarterSubjectLight)) * kStarterPatch; ++x)
                for (int y = (1 + kBackingRows) * kStarterPatch; y < kHeight; ++y)
                    manager.Reshape(short(x), short(y), true, kNoModifiers);
        }
        key = *manager.GetParameters();
    }
    myDisposeGWorld(shot, false);
    myDisposeGWorld(behind, false);
    return key;
}

namespace {

// The ".ck" key file of the starter template just installed as `templateFile`,
// and the station's default key when it has none.
void InstallStarterKey(const FSSpec& templateFile)
{
    const fixcoef key = StarterChromaKey();
    FSSpec keyFile = templateFile;
    const std::size_t length = templateFile.name[0];
    if (length + 3 <= 63) {
        std::memcpy(keyFile.name + 1 + length, ".ck", 3);
        keyFile.name[0] = UInt8(length + 3);
        auto record = std::make_unique<tCKImageProperties>();
        record->coefficients = key;
        tCKImageKeySettings& settings = record->keySettings;
        std::memcpy(settings.templateName, templateFile.name, length + 1);
        settings.firstJunkMask.shape = MakeOSType("oval");
        settings.secondJunkMask.shape = MakeOSType("oval");
        settings.exclusionMask.shape = MakeOSType("rect");
        saveCKPropertiesToTemplateFile(keyFile, record.get());
    }
    fixcoef stored {};
    if (!getDefaultChromaKeySettings(&stored)) {
        setDefaultChromaKeySettings(&key, true);
        NSLog("InstallStarterChromaKeyTemplate: the station's default key is the starter key for a studio green");
    }
}

} // namespace

bool InstallStarterChromaKeyTemplate()
{
    const std::string fileName = MacRomanToUtf8(StarterChromaKeyTemplateName());
    const fs::path shipped
        = fs::path(GetBundleResourcesPath()) / kStarterChromaKeyTemplatesFolderName / fileName;
    std::error_code error;
    if (!fs::is_regular_file(shipped, error)) {
        NSLog("InstallStarterChromaKeyTemplate: %s does not ship", fileName.c_str());
        return false;
    }
    const FSSpec root { gTemplateFSSpec2.vRefNum, gTemplateFSSpec2.parID, { 0 } };
    std::string rootPath;
    if (FSSpecToPath(root, rootPath) != noErr || !fs::is_directory(rootPath, error)) {
        NSLog("InstallStarterChromaKeyTemplate: the chroma-key templates folder is not there");
        return false;
    }
    // A template of that name loose in the templates folder is the
    // operator's: nothing is installed beside it.
    FSSpec loose {};
    if (FSMakeFSSpec(root.vRefNum, root.parID, CStr255_AC(Utf8ToMacRoman(fileName).c_str()), &loose) != fnfErr)
        return false;
    const CStr255_AC folderName(getMyNewOneUpPrefs()->defaultFolder);
    if (!IsUsableItemName(folderName)) {
        NSLog("InstallStarterChromaKeyTemplate: the default chroma-key folder has no usable name");
        return false;
    }
    FSSpec folder {};
    createNewFolder(CStr31_AC(folderName), root.vRefNum, root.parID, &folder);
    std::string folderPath;
    if (folder.parID == kUnsetDirID
        || FSSpecToPath(FSSpec { folder.vRefNum, folder.parID, { 0 } }, folderPath) != noErr)
        return false; // createNewFolder told the operator why
    const bool installed = installShippedFile(shipped, folder.vRefNum, folder.parID, folderPath, fileName,
                                              kChromaKeyLayoutType, "InstallStarterChromaKeyTemplate");
    if (installed) {
        NSLog("InstallStarterChromaKeyTemplate: %s installed into %s", fileName.c_str(), folderPath.c_str());
        FSSpec templateFile {};
        if (FSMakeFSSpec(folder.vRefNum, folder.parID, CStr255_AC(Utf8ToMacRoman(fileName).c_str()), &templateFile)
            == noErr)
            InstallStarterKey(templateFile);
    }
    return installed;
}
