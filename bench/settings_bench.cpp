// A settings write of six mixed keys plus flush, against the bare SQLite transaction of the
// same six writes on the same schema, pragmas and prepared statements, both on temp files.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/UserDefault.h"

namespace fs = std::filesystem;

namespace {

// Temp folder for one benchmark; SETTINGS_BENCH_DIR picks another disk (e.g. /dev/shm).
struct TempStore {
    fs::path dir;
    std::string path;
    explicit TempStore(const char* name) {
        const char* base = std::getenv("SETTINGS_BENCH_DIR");
        dir = fs::path(base ? base : fs::temp_directory_path().string()) /
              ("velumine-bench-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "settings.db").string();
    }
    ~TempStore() { fs::remove_all(dir); }
};


// The same six writes as one bare transaction on the store's own file format, with the pragmas
// and prepared statements the store uses.
class BareStore {
public:
    explicit BareStore(const std::string& path) {
        { engine::UserDefault create(path); }  // the store's own schema and header
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_prepare_v3(db_, "BEGIN IMMEDIATE", -1, SQLITE_PREPARE_PERSISTENT, &begin_, nullptr);
        sqlite3_prepare_v3(db_, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &commit_, nullptr);
        sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO settings(key, type, value) VALUES(?1, ?2, ?3)", -1,
                           SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    }
    ~BareStore() {
        for (sqlite3_stmt* s : {begin_, commit_, upsert_}) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    // False when the commit failed.
    bool write(int32_t i) {
        sqlite3_step(begin_);
        sqlite3_reset(begin_);
        put("ossan_create", 1, 1700000000 + i);
        put("money", 3, i * 1.5);
        put("now_exp", 1, i);
        put("bo2bai", 0, i & 1);
        put("2bai_siki", 2, 60.f - static_cast<float>(i % 60));
        put("story_scene", 1, i % 15);
        const bool ok = sqlite3_step(commit_) == SQLITE_DONE;
        sqlite3_reset(commit_);
        return ok;
    }

private:
    template <typename T>
    void put(const char* key, int type, T value) {
        sqlite3_bind_text(upsert_, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, type);
        if constexpr (std::is_floating_point_v<T>)
            sqlite3_bind_double(upsert_, 3, value);
        else
            sqlite3_bind_int(upsert_, 3, value);
        sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt *begin_ = nullptr, *commit_ = nullptr, *upsert_ = nullptr;
};

// The store's six writes and flush.
bool storeWrite(engine::UserDefault& s, int32_t i) {
    s.setIntegerForKey("ossan_create", 1700000000 + i);
    s.setDoubleForKey("money", i * 1.5);
    s.setIntegerForKey("now_exp", i);
    s.setBoolForKey("bo2bai", i & 1);
    s.setFloatForKey("2bai_siki", 60.f - static_cast<float>(i % 60));
    s.setIntegerForKey("story_scene", i % 15);
    return s.flush();
}

void BM_BareSqliteTransaction(benchmark::State& state) {
    TempStore tmp("bare");
    BareStore bare(tmp.path);
    int32_t i = 0;
    for (auto _ : state)
        if (!bare.write(++i)) state.SkipWithError("commit failed");
}
BENCHMARK(BM_BareSqliteTransaction);

void BM_UserDefaultFlush(benchmark::State& state) {
    TempStore tmp("store");
    engine::UserDefault s(tmp.path);
    int32_t i = 0;
    for (auto _ : state)
        if (!storeWrite(s, ++i)) state.SkipWithError("flush failed");
}
BENCHMARK(BM_UserDefaultFlush);

// Both in turns on files of their own in the same folder, so the disk's moods hit them alike.
// "ratio" is the store's time over the bare transaction's (wall time: the commit waits on the disk).
void BM_FlushRatio(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    TempStore storeDir("ratio-store"), bareDir("ratio-bare");
    engine::UserDefault store(storeDir.path);
    BareStore bare(bareDir.path);
    double storeSeconds = 0, bareSeconds = 0;
    int32_t i = 0;
    for (auto _ : state) {
        ++i;
        auto t0 = clock::now();
        bool ok = storeWrite(store, i);
        auto t1 = clock::now();
        ok = bare.write(i) && ok;
        auto t2 = clock::now();
        if (!ok) {
            state.SkipWithError("a commit failed");
            return;
        }
        storeSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["store_us"] = storeSeconds / n * 1e6;
    state.counters["bare_us"] = bareSeconds / n * 1e6;
    state.counters["ratio"] = bareSeconds > 0 ? storeSeconds / bareSeconds : 0;
}
BENCHMARK(BM_FlushRatio)->UseRealTime();

}  // namespace
