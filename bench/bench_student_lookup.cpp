// Looking students up by ID, as the database texts of a rendered page do:
// 10,000 IDs (half of them present, in no particular order, some in lower
// case) in a list of 50,000 students held in a non-ID order. The peer in the
// same run is sqlite3 on an indexed table of the same students answering the
// same 10,000 look-ups from a script, its start-up (a process answering
// `SELECT 1` on the same database) taken off.

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"

#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long kStudents = 50000;
constexpr long kLookups = 10000;

bench::PeerFolder* gFolder = nullptr;

std::string StudentID(long i) { return "S" + std::to_string(100000 + i); }

struct Students {
    TDataList list;
    std::vector<TRecordObject*> records;
    std::vector<std::string> keys;

    Students()
    {
        for (long i = 0; i < kStudents; ++i) {
            auto* record = new TRecordObject;
            record->Set(1, CStr255_AC::FromBytes(StudentID(i)));
            record->Set(2, CStr255_AC::FromBytes("First" + std::to_string(i % 97)));
            record->Set(3, CStr255_AC::FromBytes("Last" + std::to_string(i % 1009)));
            records.push_back(record);
        }
        list.SetSortField(3);
        list.InsertRecords(records);
        std::mt19937 random(7);
        std::uniform_int_distribution<long> pick(0, kStudents - 1);
        for (long k = 0; k < kLookups; ++k) {
            std::string key = k % 2 ? "X" + std::to_string(pick(random)) : StudentID(pick(random));
            if (k % 4 == 0)
                std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            keys.push_back(key);
        }
    }
    ~Students()
    {
        for (TRecordObject* record : records)
            delete record;
    }
};

Students& Data()
{
    static Students students;
    return students;
}

void BM_StudentLookup_Ours(benchmark::State& state)
{
    Students& data = Data();
    std::vector<CStr255_AC> keys;
    for (const std::string& key : data.keys)
        keys.push_back(CStr255_AC::FromBytes(key));
    long found = 0;
    for (auto _ : state) {
        // A change of the list first (not timed): the ID index is rebuilt
        // by the first look-up, inside the timed run.
        state.PauseTiming();
        data.list.Sort();
        state.ResumeTiming();
        found = 0;
        for (const CStr255_AC& key : keys)
            if (const TRecordObject* record = data.list.FindRecordWithID(key)) {
                benchmark::DoNotOptimize(record->Get(2));
                ++found;
            }
    }
    state.counters["found"] = double(found);
}

void BM_StudentLookup_Sqlite3(benchmark::State& state)
{
    const std::string database = gFolder->path + "/students.db";
    const std::string create = gFolder->path + "/create.sql";
    const std::string lookups = gFolder->path + "/lookups.sql";
    {
        std::ofstream out(create);
        out << "BEGIN;\nCREATE TABLE t (id TEXT, f2 TEXT, f3 TEXT);\n";
        for (long i = 0; i < kStudents; ++i)
            out << "INSERT INTO t VALUES ('" << StudentID(i) << "','First" << i % 97 << "','Last" << i % 1009 << "');\n";
        out << "CREATE INDEX t_id ON t (id COLLATE NOCASE);\nCOMMIT;\n";
        std::ofstream script(lookups);
        for (const std::string& key : Data().keys)
            script << "SELECT f2 FROM t WHERE id = '" << key << "' COLLATE NOCASE;\n";
    }
    if (bench::RunTimed({ "sqlite3", database, ".read " + create }) < 0) {
        state.SkipWithError("sqlite3 failed or is not installed");
        return;
    }
    bench::TimePeerAgainstBaseline(state, { "sqlite3", database, ".read " + lookups }, { "sqlite3", database, "SELECT 1" });
}

BENCHMARK(BM_StudentLookup_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StudentLookup_Sqlite3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    bench::PeerFolder folder("vorl-bench-lookups");
    gFolder = &folder;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
