// Writes Code 128 labels for trying a real barcode scanner on a station: one
// PNG per ID, with the ID printed under its bars. Print them, open a school
// sitting's preview window and scan them; each should start the sitting (or
// be refused) as the scanner tests expect. Not run by CI.
//
//   barcode_labels FOLDER [ID ...]     (without IDs: the scanner tests' IDs)

#include <zint.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [ID ...]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::string> ids(argv + 2, argv + argc);
    if (ids.empty())
        ids = { "123", "34", "12", "ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQRSTUVW", "1234567", "AB#1",
            "http://host/acct/ISB601" };

    int failures = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        zint_symbol* symbol = ZBarcode_Create();
        if (!symbol) {
            std::fprintf(stderr, "out of memory\n");
            return 1;
        }
        symbol->symbology = BARCODE_CODE128;
        symbol->scale = 2;
        std::snprintf(symbol->outfile, sizeof symbol->outfile, "%s/label_%02zu.png", folder.c_str(), i + 1);
        const std::string& id = ids[i];
        const int error = ZBarcode_Encode_and_Print(symbol,
            reinterpret_cast<const unsigned char*>(id.data()), static_cast<int>(id.size()), 0);
        if (error >= ZINT_ERROR) {
            std::fprintf(stderr, "%s: %s\n", id.c_str(), symbol->errtxt);
            ++failures;
        } else {
            std::printf("%s: %s\n", symbol->outfile, id.c_str());
        }
        ZBarcode_Delete(symbol);
    }
    return failures == 0 ? 0 : 1;
}
