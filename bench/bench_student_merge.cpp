// Merging a school's new student list into its database and saving it: a
// database of 10,000 generated students (20 filled fields, tab, CR lines)
// takes an import file of 10,000 more, half of whose IDs it already holds;
// every duplicate is kept ("keep all", answer 4 at the first), and the list
// is saved to the school's file. The peer in the same run is SQLite in this
// process on the same files: an in-memory table with a unique ID index
// holding the database (loaded before the timing, as ours loads the school
// before its merge), the import file read into a second table as the sqlite3
// shell's `.import` does it and moved over with INSERT OR IGNORE, and the
// table written out as tab text with CR line ends.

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
#include "SqlitePeer.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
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
    using AlertPresenter::ShowAlertPanel;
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

// Writes every row of `table` to `path` as tab text with CR line ends;
// answers the rows written, -1 when the file or the query failed.
long WriteTable(const bench::SqliteDatabase& db, const std::string& table, const std::string& path)
{
    bench::SqliteStatement all(db, "SELECT * FROM " + bench::SqlName(table));
    std::FILE* out = all ? std::fopen(path.c_str(), "wb") : nullptr;
    if (!out)
        return -1;
    sqlite3_stmt* row = all.Handle();
    const int columns = sqlite3_column_count(row);
    long rows = 0;
    int stepped;
    while ((stepped = sqlite3_step(row)) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            if (i)
                std::fputc('\t', out);
            const unsigned char* text = sqlite3_column_text(row, i);
            std::fwrite(text, 1, std::size_t(sqlite3_column_bytes(row, i)), out);
        }
        std::fputc('\r', out);
        ++rows;
    }
    const bool closed = std::fclose(out) == 0;
    return stepped == SQLITE_DONE && closed ? rows : -1;
}

void BM_StudentMerge_Sqlite(benchmark::State& state)
{
    std::string columns = "ID TEXT";
    for (int f = 2; f <= 20; ++f)
        columns += ", F" + std::to_string(f) + " TEXT";
    const std::string create = "CREATE TABLE t(" + columns + "); CREATE UNIQUE INDEX t_id ON t(ID); CREATE TABLE s(" + columns + ");";
    // A copy of the school's file of its own: ours saves over the school's.
    const std::string database = gFolder->path + "/sqlite-database.txt";
    const std::string out = gFolder->path + "/sqlite-out.txt";
    WriteFile(database, Students(100000, kStudents, 'a'));
    WriteFile(ImportPath(), Students(100000 + kStudents / 2, kStudents, 'b'));
    for (auto _ : state) {
        state.PauseTiming();
        bench::SqliteDatabase db;
        const bool loaded = db.Exec(create) && bench::ImportTabFile(db, database, "t", '\r', false) == kStudents;
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError("SQLite did not load the database");
            return;
        }
        if (bench::ImportTabFile(db, ImportPath(), "s", '\r', false) != kStudents
            || !db.Exec("INSERT OR IGNORE INTO t SELECT * FROM s")) {
            state.SkipWithError("SQLite did not merge the import file");
            return;
        }
        if (WriteTable(db, "t", out) != kStudents * 3 / 2) {
            state.SkipWithError("SQLite did not write the merged list");
            return;
        }
        // The database is closed at the end of the round, inside the
        // timing, as ours drops its window's list there.
    }
}

BENCHMARK(BM_StudentMerge_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StudentMerge_Sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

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
