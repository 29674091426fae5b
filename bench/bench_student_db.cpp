// Importing a school's student list: a tab file of 10,000 and 50,000
// generated students (20 filled fields, a "Unique ID List" header line, LF
// line ends, the students in no particular order) read into an empty record
// list and sorted by field 3 (ties by ID). The peer in the same run is
// SQLite in this process on the same file: the file imported into a table
// of a new in-memory database as the sqlite3 shell's `.import` does it (a
// TEXT column per header name, one prepared INSERT in one transaction), then
// the IDs read out of `SELECT ... ORDER BY` field 3 and the ID. Peak memory
// ("peak_MB", ours only): what the import and the sort add to a process,
// measured in a forked child.

#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"
#include "Shared Stuff/School Photography/TImporter.h"
#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/DatabasePrefs.h"

#include "files/Files.h"
#include "system/Bundle.h"

#include "BenchPeers.h"
#include "SqlitePeer.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

bench::PeerFolder* gFolder = nullptr;
std::map<long, std::string> gFiles;
std::map<std::string, double> gPeakMB;

const char* const kFirstNames[] = { "Ann", "Ben", "Cara", "Dev", "Emil", "Fay", "Gus", "Hana", "Ivo", "Jade" };
const char* const kLastNames[] = { "Adams", "Baker", "Chen", "Diaz", "Evans", "Fox", "Garcia", "Hill", "Ito",
                                   "Jones", "Kim", "Lee", "Moore", "Novak", "Ortiz", "Patel", "Quinn", "Rossi" };

std::string StudentFile(long students)
{
    auto found = gFiles.find(students);
    if (found != gFiles.end())
        return found->second;
    std::vector<long> ids(static_cast<std::size_t>(students));
    for (long i = 0; i < students; ++i)
        ids[static_cast<std::size_t>(i)] = 100000 + i;
    std::mt19937 random(static_cast<unsigned>(students));
    std::shuffle(ids.begin(), ids.end(), random);
    std::ostringstream out;
    out << "Unique ID List";
    for (int f = 2; f <= 20; ++f)
        out << "\tF" << f;
    out << "\n";
    for (long id : ids) {
        out << "S" << id << '\t' << kFirstNames[random() % 10] << '\t' << kLastNames[random() % 18] << '\t'
            << (random() % 12 + 1) << '\t' << "Room " << (random() % 40 + 1);
        for (int f = 6; f <= 20; ++f)
            out << "\tvalue " << f << "-" << (random() % 1000);
        out << "\n";
    }
    const std::string path = gFolder->path + "/students-" + std::to_string(students) + ".txt";
    std::ofstream(path, std::ios::binary) << out.str();
    gFiles[students] = path;
    return path;
}

// One import and sort; false when the file could not be read.
bool ImportAndSort(const std::string& path)
{
    FSSpec fileSpec {};
    if (PathToFSSpec(path, &fileSpec) != noErr)
        return false;
    TImporter importer;
    if (!importer.OpenDbFileInFolder(fileSpec))
        return false;
    TDataList* list = importer.ReadImportFile(nullptr);
    gProgressIndicator->Stop();
    if (!list)
        return false;
    list->SetSortField(3);
    list->Sort();
    benchmark::DoNotOptimize(list->At(1));
    for (long i = 1; i <= list->GetSize(); ++i)
        delete static_cast<TRecordObject*>(list->At(i));
    delete list;
    return true;
}

long StatusKB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::string(key).size());
    return 0;
}

// What one import adds to the resident memory of a process that has done
// nothing else: measured in a child.
double OurPeakMB(const std::string& path)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // A small import first: what every import shares (the progress
        // window, the program's first allocations) stays out of the figure.
        ImportAndSort(StudentFile(100));
        const long before = StatusKB("VmRSS:");
        const bool read = ImportAndSort(path);
        const long added = read ? StatusKB("VmHWM:") - before : 0;
        if (::write(fds[1], &added, sizeof added) != sizeof added)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(fds[1]);
    long added = 0;
    if (::read(fds[0], &added, sizeof added) != sizeof added)
        added = 0;
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return added / 1024.0;
}

void BM_StudentImport_Ours(benchmark::State& state)
{
    const std::string path = StudentFile(state.range(0));
    for (auto _ : state) {
        if (!ImportAndSort(path)) {
            state.SkipWithError("the file was not read");
            return;
        }
    }
    if (gPeakMB[std::to_string(state.range(0))] > 0)
        state.counters["peak_MB"] = gPeakMB[std::to_string(state.range(0))];
}

void BM_StudentImport_Sqlite(benchmark::State& state)
{
    const long students = state.range(0);
    const std::string path = StudentFile(students);
    for (auto _ : state) {
        bench::SqliteDatabase db;
        if (bench::ImportTabFile(db, path, "t", '\n', true) != students) {
            state.SkipWithError("SQLite did not import every student");
            return;
        }
        bench::SqliteStatement sorted(db, "SELECT \"Unique ID List\" FROM t ORDER BY F3, \"Unique ID List\"");
        long listed = 0;
        while (sorted && sqlite3_step(sorted.Handle()) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(sorted.Handle(), 0));
            ++listed;
        }
        if (listed != students) {
            state.SkipWithError("SQLite did not list every student");
            return;
        }
    }
}

BENCHMARK(BM_StudentImport_Ours)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StudentImport_Sqlite)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
    RegisterMacAppClasses(); // the progress window
    getMyDatabasePrefs()->delimiter = '\t';
    bench::PeerFolder folder("vorl-bench-students");
    gFolder = &folder;
    for (long students : { 10000L, 50000L })
        gPeakMB[std::to_string(students)] = OurPeakMB(StudentFile(students));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
