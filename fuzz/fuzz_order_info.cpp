// A customer's files in a sitting folder: the input is a customer ID (its
// first byte gives the ID's length) and the file bytes, which serve as the
// customer info file ("<ID>.info") and as an image's order file
// ("<image>.i"). Both are read as the sitting reads them; the yearbook name
// is looked up through the ID.
#include "FuzzSupport.h"

#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"

#include <filesystem>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::EnsureQtApplication();
    static const std::string folder = vorlfuzz::Home() + "/sitting";
    std::filesystem::create_directories(folder);
    if (size < 1)
        return 0;
    const std::size_t idLength = std::min<std::size_t>(data[0] % 64, size - 1);
    const std::string id(reinterpret_cast<const char*>(data + 1), idLength);
    const uint8_t* bytes = data + 1 + idLength;
    const std::size_t count = size - 1 - idLength;

    const std::string image = folder + "/IMG_0001.JPG";
    vorlfuzz::WriteFile(image, reinterpret_cast<const uint8_t*>("\xFF\xD8\xFF\xD9"), 4);
    vorlfuzz::WriteFile(folder + "/Smith_0001.info", bytes, count);
    vorlfuzz::WriteFile(image + ".i", bytes, count);

    auto record = std::make_unique<tCustOrder>();
    FSSpec info {};
    if (PathToFSSpec(folder + "/Smith_0001.info", &info) == noErr) {
        readCustomerInfo2(info, record.get());
        readCustomerInfo(info, record.get());
    }
    FSSpec imageSpec {};
    if (PathToFSSpec(image, &imageSpec) == noErr) {
        tStudentOrderStruct order[50] {};
        readStudentOrderFile(imageSpec, order);
        (void)getYearbookPhotoFileName(CStr255_AC::FromBytes(id), imageSpec);
        (void)getYearbookPhotoFileName(CStr255_AC("Smith_0001"), imageSpec);
    }
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    return 0;
}
