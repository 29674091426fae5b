// Merging a school's new student list into its database and saving it: a
// database of 10,000 generated students (20 filled fields, tab, CR lines)
// takes an import file of 10,000 more, half of whose IDs it already holds;
// every duplicate is kept ("keep all", answer 4 at the first), and the list
// is saved to the school's file. The peer in the same run is sqlite3 on the
// same files: a table with a unique ID index holding the database, the import
// file read into a second table and moved over with INSERT OR IGNORE, and
// the table written out as tab text; the same run without the import and the
// move (start-up, the database's own load) is taken off.

#include "Shared Stuff/School Photography/TDataList.h"
#include "Shared Stuff/School Photography/TImportFileWindow.h"
#include "Shared Stuff/School Photography/TImporter.h"
#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/DatabasePrefs.h"

#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "framework/Alerts.h"
#include "system/Bundle.h"

#include "BenchPeers.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr long kStudents = 10000;
const char* const kSchool = "Bench High";

bench::PeerFolder* gFolder = nullptr;

// Answers every alert with "keep all" (the merge's duplicates).
class KeepAllPresenter : public AlertPresenter {
public:
    short ShowAlert(short, const std::string (&)[4], short) override { return 4; }
    void ShowAlertPanel(const std::string&, const std::string&) override { }
};

// Students `first` .. `first + count - 1`, in a shuffled order.
std::string Students(long first, long count, char tag)
{
    std::vector<long> ids;
    for (long i = 0; i < count; ++i)
        ids.push_back(first + i);
    std::reverse(ids.begin() + count / 3, ids.end());
    std::ostringstream out;
    for (long id : ids) {
        out << "S" << id;
        for (int f = 2; f <= 20; ++f)
            out << '\t' << tag << "value " << f << "-" << (id % 997);
        out << '\r';
    }
    return out.str();
}

std::string DatabasePath() { return gFolder->path + "/" + kSchool; }
std::string ImportPath() { return gFolder->path + "/import.txt"; }

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void BM_StudentMerge_Ours(benchmark::State& state)
{
    const std::string base = Students(100000, kStudents, 'a');
    WriteFile(ImportPath(), Students(100000 + kStudents / 2, kStudents, 'b'));
    for (auto _ : state) {
        state.PauseTiming();
        WriteFile(DatabasePath(), base);
        TImportFileWindow window;
        if (!window.MyNewSpecify(CStr255_AC(kSchool)) || !window.GetImporter()->SpecifyImportFile(CStr255_AC("import.txt"))) {
            state.SkipWithError("the files were not read");
            return;
        }
        state.ResumeTiming();
        if (!window.MergeData() || window.GetDataList()->GetSize() != kStudents * 3 / 2) {
            state.SkipWithError("the merge failed");
            return;
        }
    }
}

void BM_StudentMerge_Sqlite3(benchmark::State& state)
{
    std::string columns = "ID TEXT";
    for (int f = 2; f <= 20; ++f)
        columns += ", F" + std::to_string(f) + " TEXT";
    const std::string create = "CREATE TABLE t(" + columns + "); CREATE UNIQUE INDEX t_id ON t(ID); CREATE TABLE s(" + columns + ");";
    const std::string out = gFolder->path + "/sqlite-out.txt";
    // sqlite3 reads CR as part of a line's last field; the files end their
    // lines in CR only, so they are handed over with LF line ends.
    std::string db = Students(100000, kStudents, 'a');
    std::replace(db.begin(), db.end(), '\r', '\n');
    std::string import = Students(100000 + kStudents / 2, kStudents, 'b');
    std::replace(import.begin(), import.end(), '\r', '\n');
    WriteFile(gFolder->path + "/db-lf.txt", db);
    WriteFile(gFolder->path + "/import-lf.txt", import);
    const std::vector<std::string> start { "sqlite3", ":memory:", "-cmd", ".mode tabs", create,
                                           ".import " + gFolder->path + "/db-lf.txt t" };
    std::vector<std::string> work = start;
    work.insert(work.end(), { ".import " + gFolder->path + "/import-lf.txt s", "INSERT OR IGNORE INTO t SELECT * FROM s;",
                              ".output " + out, "SELECT * FROM t;" });
    for (auto _ : state) {
        const double base = bench::RunTimed(start);
        const double total = bench::RunTimed(work);
        if (base < 0 || total < 0) {
            state.SkipWithError("sqlite3 failed or is not installed");
            return;
        }
        state.SetIterationTime(std::max(total - base, 1e-6));
    }
}

BENCHMARK(BM_StudentMerge_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StudentMerge_Sqlite3)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
    RegisterMacAppClasses(); // the progress window
    getMyDatabasePrefs()->delimiter = '\t';
    KeepAllPresenter presenter;
    SetAlertPresenter(&presenter);
    bench::PeerFolder folder("vorl-bench-merge");
    gFolder = &folder;
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(folder.path, &vRefNum, &dirID);
    gSchoolDbFolderFSSpec = FSSpec { vRefNum, dirID, {} };
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetAlertPresenter(nullptr);
    return 0;
}
