// Looking students up by ID, as the database texts of a rendered page do:
// 10,000 IDs (half of them present, in no particular order, some in lower
// case) in a list of 50,000 students held in a non-ID order. Ours rebuilds
// its ID index at the first look-up after a change of the list. The peer in
// the same run is SQLite in this process on a table of the same students in
// an in-memory database: each round makes the table's case-blind ID index
// and answers the same 10,000 look-ups with one prepared SELECT, the index
// dropped between rounds (not timed).

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"

#include "SqlitePeer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long kStudents = 50000;
constexpr long kLookups = 10000;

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

void BM_StudentLookup_Sqlite(benchmark::State& state)
{
    const Students& data = Data();
    bench::SqliteDatabase db;
    // The students of Data(), with the same three fields.
    bool filled = db.Exec("CREATE TABLE t (id TEXT, f2 TEXT, f3 TEXT)") && db.Exec("BEGIN");
    {
        bench::SqliteStatement row(db, "INSERT INTO t VALUES (?1, ?2, ?3)");
        filled = filled && row;
        for (long i = 0; filled && i < kStudents; ++i) {
            const std::string fields[] = { StudentID(i), "First" + std::to_string(i % 97),
                                           "Last" + std::to_string(i % 1009) };
            for (int f = 0; f < 3; ++f)
                sqlite3_bind_text(row.Handle(), f + 1, fields[f].data(), int(fields[f].size()), SQLITE_STATIC);
            filled = sqlite3_step(row.Handle()) == SQLITE_DONE;
            sqlite3_reset(row.Handle());
        }
    }
    if (!filled || !db.Exec("COMMIT")) {
        state.SkipWithError("SQLite did not take the students");
        return;
    }
    long found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool dropped = db.Exec("DROP INDEX IF EXISTS t_id");
        state.ResumeTiming();
        if (!dropped || !db.Exec("CREATE INDEX t_id ON t (id COLLATE NOCASE)")) {
            state.SkipWithError("SQLite did not index the students");
            return;
        }
        bench::SqliteStatement lookup(db, "SELECT f2 FROM t WHERE id = ?1 COLLATE NOCASE");
        if (!lookup) {
            state.SkipWithError("SQLite did not prepare the look-up");
            return;
        }
        found = 0;
        for (const std::string& key : data.keys) {
            sqlite3_bind_text(lookup.Handle(), 1, key.data(), int(key.size()), SQLITE_STATIC);
            if (sqlite3_step(lookup.Handle()) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(lookup.Handle(), 0));
                ++found;
            }
            sqlite3_reset(lookup.Handle());
        }
    }
    state.counters["found"] = double(found);
}

BENCHMARK(BM_StudentLookup_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StudentLookup_Sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
