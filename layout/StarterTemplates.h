#pragma once
// The starter templates: one template file for every template the factory
// canvases link (FactoryTemplateLinks), so that a new station can print on
// every factory canvas before the operator has designed a template. They are
// written by tools/write_starter_templates (scripts/update-starter-
// templates.sh) into the resources' "Starter Templates" folder, and each one
// missing from the templates folder is installed there at start-up.
//
// A starter template is a page of the size its name gives, at the resolution
// of the first printer type that links it, holding as many image boxes as
// the name's count, tiled in a grid with margins of a quarter inch around
// and between them:
//   - the count: the number before the first "-" ("2-5x7", "1 - 5 x 7",
//     "8-wallets"), before "Up" ("4Up-Proof"), or in brackets ("[4up]",
//     "[20 up …]"); a leading "[model]" tag is passed over; "Blank" has no
//     box; any other name one;
//   - the page: the size in brackets' names is the page ("5 x 6.8 [4up]");
//     otherwise the size after the count is the size of each print ("2-5x7":
//     two 5 x 7 inch prints; "wallets" 2.5 x 3.5 inches), and the page is the
//     grid of prints that is nearest to square in the orientation the name
//     asks for ("[LS]", "Landscape"; "[Prt]", "Portrait"; else as the size
//     is written). A name without a size gets an 8 x 10 inch page.
// A name that sells prints and wallets on one sheet ("1-5 x 7 & 4 W [Prt]",
// "1-7x5 & 4 Wallets") is the 8 x 10 inch sheet of the printers that sell it,
// in the orientation the name asks for (as written: that of the print): the
// prints in a grid on the share of the sheet their area gives (its top half
// on a portrait sheet, its left half on a landscape one), the wallets in a
// grid on the rest, each box in its print's proportions and all of them at
// one scale, centred in their cells, within the same margins.

#include "keyer/KeyCoef.h"

#include "base/Geometry.h"
#include "base/MacTypes.h"

#include <string>
#include <vector>

inline constexpr const char* kStarterTemplatesFolderName = "Starter Templates";
inline constexpr const char* kStarterChromaKeyTemplatesFolderName = "Starter ChromaKey Templates";
inline constexpr long kStarterTemplateMargin = 18; // points
inline constexpr short kStarterChromaKeyTemplateDPI = 300;

struct StarterTemplateLayout {
    float widthInches { 0 };
    float heightInches { 0 };
    long widthPoints { 0 };
    long heightPoints { 0 };
    std::vector<CLongRect_AC> boxes; // whole points, row by row
};

// The page and boxes of the starter template named `name` (MacRoman).
StarterTemplateLayout DescribeStarterTemplate(const std::string& name);

// The layout file of that starter template at `dpi`; the boxes of a keyed
// template (the chroma-key one) key their pictures.
std::vector<unsigned char> WriteStarterTemplate(const std::string& name, short dpi, bool keyed = false);

// Writes every starter template into `folder` (file names in UTF-8) and
// removes files of the folder that are no starter template. The number
// written, or -1 when a file could not be written.
int WriteStarterTemplates(const std::string& folder);

// Copies each starter template of the resources that the templates folder
// (gTemplateFSSpec) lacks into it, as a template file ('tmpl'); a file that
// is there, whatever it holds, is left as it is. Answers how many were
// installed.
int InstallStarterTemplates();

// The name of the starter chroma-key template (MacRoman): the template the
// factory chroma-key preferences name.
std::string StarterChromaKeyTemplateName();

// Writes the starter chroma-key template into `folder` (as WriteStarter-
// Templates does) and removes the folder's other files; false when it could
// not be written.
bool WriteStarterChromaKeyTemplates(const std::string& folder);

// A standard studio green backing, 8 bits a channel.
inline constexpr unsigned char kStudioGreen[3] = { 0, 177, 64 };

// The key a fresh station shows its first pictures with: keyed with the key
// manager's own clicks from a made shot of studio greens (lit, shadowed and
// uneven, with a camera's noise) and of subject colours in front of them,
// so that real green backings key away without a click and the subject
// stays whole.
fixcoef StarterChromaKey();

// Copies the starter chroma-key template of the resources into the chroma-
// key template folder named by the chroma-key preferences' defaultFolder
// (inside gTemplateFSSpec2, made when missing), as a chroma-key template
// ('tmp2'), unless a file of its name is in that folder or loose in
// gTemplateFSSpec2; a file that is there is never replaced. True when it was
// installed. A template installed gets its ".ck" key file beside it holding
// the starter key, and a station that has no default key yet takes the
// starter key as its default, so that a fresh station keys a standard
// studio green on the first show.
bool InstallStarterChromaKeyTemplate();
