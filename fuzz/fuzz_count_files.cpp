// Count files of the print-server folder. The first input byte chooses the
// file (bit 0: today's totals dictionary of this application, enciphered;
// else its cumulative binary count file) and what is counted; the rest is
// the file. It is read as the statistics read it, counted into (read, added
// to and written back) and read again.
#include "FuzzSupport.h"

#include "orders/PrintCountFiles.h"
#include "orders/printCountInfoObject.h"
#include "printers/PrintServerPrefs.h"

#include "files/Files.h"
#include "files/TFile.h"
#include "foundation/FileIdentity.h"

#include <QDateTime>

#include <filesystem>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::EnsureQtApplication();
    static const std::string folder = vorlfuzz::Home() + "/spooler";
    static const bool made = [] {
        std::filesystem::create_directories(folder);
        FSSpec item {};
        if (PathToFSSpec(folder, &item) == noErr) {
            tPrintServerPrefs* prefs = getMyPrintServerPrefs();
            prefs->spoolerVRefNum = item.vRefNum;
            prefs->spoolerDirID = SInt32(GetFolderDirID(item));
        }
        return true;
    }();
    (void)made;
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const short kind = short(data[1] % 16);
    const short printer = short((mode >> 1) % 12);
    const short canvas = short(mode >> 5);
    data += 2;
    size -= 2;

    std::string path;
    if (mode & 1) {
        const QString today = QDateTime::currentDateTime().date().toString("yyyy-MM-dd");
        path = printCountInfoObject::dayFilePath(today, QStringLiteral("Vorl-X ")).toStdString();
    } else if (std::unique_ptr<TFile> file { getPrintCountFile(false, false) }) {
        FSSpec fileSpec {};
        file->GetFileSpec(fileSpec);
        FSSpecToPath(fileSpec, path);
    }
    if (path.empty())
        return 0;
    vorlfuzz::WriteFile(path, data, size);

    auto record = std::make_unique<tPrintQuantityInfo>();
    getPrintCount(record.get(), false, false);
    if (mode & 1) {
        if (auto day = printCountInfoObject::initWithWhich(true)) {
            (void)day->getRegularPrintCount();
            (void)day->getUSBFlashCount();
            (void)day->createCanvasDictionary().ToXml();
        }
        addToPrintCount(1, kind, printer, canvas, false, true);
    } else {
        addToPrintCount(2, kind, printer, canvas, false, false);
    }
    getPrintCount(record.get(), false, false);
    // Unreadable files are moved aside under new names: the folder is
    // emptied for the next input.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    return 0;
}
