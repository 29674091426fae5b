// A school's student list: the fuzzed bytes as an import file, checked, read
// whole and previewed (tab or comma delimiter by the first byte), the read
// list sorted by another field; and the same bytes through the two general
// readers of delimited text.
#include "FuzzSupport.h"

#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"
#include "Shared Stuff/School Photography/TImporter.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/DatabasePrefs.h"

#include "base/CList_AC.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "framework/ViewResources.h"

#include <memory>
#include <vector>

namespace {

// Frees a list together with its records, which are deleted first because they are reached through
// the list. Null is accepted, as ReadImportFile may give no list.
void FreeRecords(CList_AC* list)
{
    if (!list)
        return;
    // List positions run from 1 to GetSize() inclusive.
    for (long i = 1; i <= list->GetSize(); ++i)
        delete static_cast<TRecordObject*>(list->At(i));
    delete list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::EnsureQtApplication();
    static const std::string path = [] {
        RegisterViewClass<TProgressWindow>("TProgressWindow"); // the progress window
        return vorlfuzz::Home() + "/students.txt";
    }();
    vorlfuzz::WriteFile(path, data, size);
    FSSpec fileSpec {};
    if (PathToFSSpec(path, &fileSpec) != noErr)
        return 0;
    // The lowest bit of the first byte decides: "A" (0x41) gives a comma, "B" (0x42) a tab, and
    // empty input a tab. The byte also stays in the file as data. The preference is set before the
    // importer opens anything.
    getMyDatabasePrefs()->delimiter = size > 0 && (data[0] & 1) ? ',' : '\t';

    TImporter importer;
    if (importer.OpenDbFileInFolder(fileSpec) && importer.OpenImportFile() == 0) {
        TDataList* list = importer.ReadImportFile(nullptr);
        if (list) {
            list->SetSortField(3);
            list->Sort();
            // Each neighbouring pair must be in order; equal records pass. The loop stops one
            // short of the end because it also reads position i + 1.
            for (long i = 1; i < list->GetSize(); ++i)
                if (list->Compare(list->At(i), list->At(i + 1)) > 0)
                    __builtin_trap();
        }
        FreeRecords(list);
        // Starting at -1 makes a call that leaves the count unset fail the check below.
        short fieldCount = -1;
        TDataList* preview = importer.GetFirstTenRecords(fieldCount);
        // Unlike the full read, the preview must give a list, with at most 10 records and a field
        // count from 0 to 40.
        if (!preview || fieldCount < 0 || fieldCount > 40 || preview->GetSize() > 10)
            __builtin_trap();
        FreeRecords(preview);
    }
    // Done outside the block above, so that an indicator is also stopped when opening the file
    // failed.
    if (gProgressIndicator)
        gProgressIndicator->Stop();

    // The reader is given a writable copy, as the input itself is const.
    std::vector<char> bytes(data, data + size);
    FreeRecords(importer.ReadFieldsFromArrayWithDelimiter2(bytes.data(), static_cast<long>(bytes.size()), '~', ','));
    TFile reply;
    if (reply.Specify(fileSpec) == noErr && reply.OpenFile() == noErr) {
        // The returned count is held to this buffer's 10,240 bytes.
        std::vector<char> buffer(10240);
        const long count = importer.NewReadImportFileWithDelimiter(&reply, '\r', '\t', buffer.data());
        if (count < 0 || count > 10240)
            __builtin_trap();
        importer.CloseImportFile();
    }
    return 0;
}
