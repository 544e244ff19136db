#include "engine/platform/UserDefault.h"
#include "engine/platform/StoreBackend.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <variant>

#include "ScratchDisk.h"
#include "engine/platform/Log.h"
#include "engine/platform/StoreBackend.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::UserDefault;

namespace {

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs SQL on a file with a plain connection, to build files the store did not write.
void runSql(const fs::path& p, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("velumine-settings-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "settings.db").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::string path_;
};

using Value = std::variant<bool, int32_t, float, double>;

void write(UserDefault& s, const char* key, const Value& v) {
    switch (v.index()) {
        case 0: s.setBoolForKey(key, std::get<bool>(v)); break;
        case 1: s.setIntegerForKey(key, std::get<int32_t>(v)); break;
        case 2: s.setFloatForKey(key, std::get<float>(v)); break;
        default: s.setDoubleForKey(key, std::get<double>(v)); break;
    }
}

// Reads `key` as the type of `like`, with `like` as the default.
Value read(const UserDefault& s, const char* key, const Value& like) {
    switch (like.index()) {
        case 0: return s.getBoolForKey(key, std::get<bool>(like));
        case 1: return s.getIntegerForKey(key, std::get<int32_t>(like));
        case 2: return s.getFloatForKey(key, std::get<float>(like));
        default: return s.getDoubleForKey(key, std::get<double>(like));
    }
}

// Same type and same bits; any NaN equals any NaN, since SQLite keeps NaN without its payload.
bool same(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a)) {
        float g = std::get<float>(b);
        return (std::isnan(*f) && std::isnan(g)) || std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(g);
    }
    if (const double* d = std::get_if<double>(&a)) {
        double e = std::get<double>(b);
        return (std::isnan(*d) && std::isnan(e)) || std::bit_cast<uint64_t>(*d) == std::bit_cast<uint64_t>(e);
    }
    return a == b;
}

std::string show(const Value& v) {
    std::ostringstream out;
    out.precision(17);
    std::visit([&](auto x) { out << +x; }, v);
    return std::to_string(v.index()) + ":" + out.str();
}

// A default per type that no case below writes, so a read that falls back is recognisable.
const Value kSentinels[] = {Value(true), Value(int32_t{-424242}), Value(-4242.5f), Value(-4242.25)};

struct RoundTripCase {
    const char* key;
    Value value;
};

const RoundTripCase kRoundTrips[] = {
    {"tutorial_step1", true},
    {"review_fg", false},
    {"story_scene", int32_t{14}},
    {"now_exp", int32_t{0}},
    {"ossan_create", std::numeric_limits<int32_t>::max()},
    {"neg", std::numeric_limits<int32_t>::min()},
    {"2bai_siki", 59.75f},
    {"f_tenth", 0.1f},
    {"f_negzero", -0.0f},
    {"f_denorm", std::numeric_limits<float>::denorm_min()},
    {"f_max", std::numeric_limits<float>::max()},
    {"f_inf", std::numeric_limits<float>::infinity()},
    {"f_nan", std::numeric_limits<float>::quiet_NaN()},
    {"money", 1234567.891},
    {"d_tenth", 0.1},
    {"d_negzero", -0.0},
    {"d_denorm", std::numeric_limits<double>::denorm_min()},
    {"d_lowest", std::numeric_limits<double>::lowest()},
    {"d_ninf", -std::numeric_limits<double>::infinity()},
    {"d_nan", std::numeric_limits<double>::quiet_NaN()},
    {"d_whole", 7.0},
    // Keys reach SQLite only as bound parameters.
    {"x'); DROP TABLE settings; --", int32_t{99}},
    {"quote\"d%s?1", 2.5},
    {"", int32_t{5}},
};

// Checks every case reads back its value with its own type and the default with every other.
void expectRoundTrips(const UserDefault& s) {
    for (const auto& c : kRoundTrips) {
        SCOPED_TRACE(std::string("key '") + c.key + "' value " + show(c.value));
        for (const Value& sentinel : kSentinels) {
            Value got = read(s, c.key, sentinel);
            Value want = sentinel.index() == c.value.index() ? c.value : sentinel;
            EXPECT_TRUE(same(got, want)) << "read as type " << sentinel.index() << " gave " << show(got);
        }
    }
}

TEST_F(UserDefaultTest, ValuesReadBackBeforeAndAfterReopenAndOtherTypesReadDefault) {
    {
        UserDefault s(path_);
        for (const Value& sentinel : kSentinels) EXPECT_TRUE(same(read(s, "never", sentinel), sentinel));
        for (const auto& c : kRoundTrips) write(s, c.key, c.value);
        expectRoundTrips(s);
        EXPECT_TRUE(s.flush());
        EXPECT_EQ(s.pendingCount(), 0u);
    }
    LogCapture cap;
    UserDefault s(path_);
    expectRoundTrips(s);
    for (const Value& sentinel : kSentinels) EXPECT_TRUE(same(read(s, "never", sentinel), sentinel));
    EXPECT_TRUE(cap.lines().empty()) << cap.lines().front();
}

// A typed key reads its own default and refuses, at compile time, a value of a neighbouring type.
template <class Key, class V>
concept Writable = requires(engine::UserDefault& store, const Key& key, V value) { store.set(key, value); };
static_assert(Writable<engine::SettingKey<float>, float>);
static_assert(!Writable<engine::SettingKey<float>, double>);
static_assert(!Writable<engine::SettingKey<int32_t>, bool>);
static_assert(!Writable<engine::SettingKey<bool>, int32_t>);
static_assert(!Writable<engine::SettingKey<double>, int32_t>);

TEST_F(UserDefaultTest, TypedKeysCarryTheirDefaultAndType) {
    constexpr engine::SettingKey<int32_t> scene{"story_scene", 7};
    constexpr engine::SettingKey<float> left{"2bai_siki", 1.5f};
    UserDefault store(path_);
    EXPECT_EQ(store.get(scene), 7);
    EXPECT_EQ(store.get(left), 1.5f);
    store.set(scene, 3);
    store.set(left, 60.f);
    EXPECT_EQ(store.get(scene), 3);
    EXPECT_EQ(store.getIntegerForKey("story_scene", 0), 3);
    // The same name written with another type reads as the typed key's default.
    store.setDoubleForKey("2bai_siki", 2.0);
    EXPECT_EQ(store.get(left), 1.5f);
}

TEST_F(UserDefaultTest, RewritingWithAnotherTypeReplacesTheKey) {
    {
        UserDefault s(path_);
        s.setIntegerForKey("k", 3);
        s.flush();
        s.setBoolForKey("k", true);
        EXPECT_EQ(s.getIntegerForKey("k", -1), -1);
        EXPECT_TRUE(s.getBoolForKey("k", false));
        s.flush();
    }
    UserDefault s(path_);
    EXPECT_EQ(s.getIntegerForKey("k", -1), -1);
    EXPECT_TRUE(s.getBoolForKey("k", false));
}

TEST_F(UserDefaultTest, OnlyFlushedWritesSurviveClosing) {
    {
        UserDefault s(path_);
        s.setIntegerForKey("a", 1);
        s.setDoubleForKey("money", 10.0);
        EXPECT_EQ(s.pendingCount(), 2u);
        s.flush();
        s.setIntegerForKey("a", 2);
        s.setBoolForKey("review_fg", true);
        EXPECT_EQ(s.getIntegerForKey("a", 0), 2);
    }
    UserDefault s(path_);
    EXPECT_EQ(s.getIntegerForKey("a", 0), 1);
    EXPECT_EQ(s.getDoubleForKey("money", 0.0), 10.0);
    EXPECT_FALSE(s.getBoolForKey("review_fg", false));
    // Rewriting what is already durable leaves nothing to flush.
    s.setIntegerForKey("a", 1);
    EXPECT_EQ(s.pendingCount(), 0u);
}

TEST_F(UserDefaultTest, CreatesMissingFolders) {
    std::string nested = (dir_ / "a" / "b" / "settings.db").string();
    {
        UserDefault s(nested);
        EXPECT_EQ(s.path(), nested);
        s.setFloatForKey("2bai_siki", 30.5f);
        EXPECT_TRUE(s.flush());
    }
    EXPECT_TRUE(fs::is_regular_file(nested));
    UserDefault s(nested);
    EXPECT_EQ(s.getFloatForKey("2bai_siki", 0.f), 30.5f);
}

TEST_F(UserDefaultTest, NullKeyReadsDefaultAndIsNotWritten) {
    LogCapture cap;
    UserDefault s(path_);
    s.setIntegerForKey(nullptr, 4);
    EXPECT_EQ(s.getIntegerForKey(nullptr, 9), 9);
    EXPECT_EQ(s.pendingCount(), 0u);
    EXPECT_TRUE(cap.contains("null key"));
}

TEST_F(UserDefaultTest, UnopenablePathKeepsWorkingInMemory) {
    fs::create_directories(path_);  // a folder where the file should be
    LogCapture cap;
    UserDefault s(path_);
    EXPECT_TRUE(cap.contains(path_));
    s.setIntegerForKey("a", 5);
    EXPECT_EQ(s.getIntegerForKey("a", 0), 5);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.pendingCount(), 1u);
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_FALSE(fs::exists(path_ + ".broken-1"));
}

// ---- files that cannot be written ----

// A store with the player's progress in it, closed as a clean exit closes it or left with its
// log as a killed process leaves it.
void makeProgressStore(const std::string& path, bool killed) {
    if (!killed) {
        UserDefault s(path);
        s.setDoubleForKey("money", 42.0);
        s.setIntegerForKey("story_scene", 1);
        ASSERT_TRUE(s.flush());
        return;
    }
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        UserDefault s(path);
        s.setDoubleForKey("money", 42.0);
        s.setIntegerForKey("story_scene", 1);
        _exit(s.flush() ? 0 : 1);  // no close: the commit stays in the log
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fs::exists(path + "-wal"));
}

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The saved progress reads back, one line says the file cannot be written, changes work in
// memory and stay pending, and the file is neither set aside nor changed.
void expectProgressReadAndKeptInMemory(const std::string& path) {
    const std::vector<std::string> before = filesIn(fs::path(path).parent_path());
    {
        LogCapture cap;
        UserDefault s(path);
        EXPECT_EQ(s.getDoubleForKey("money", 0.0), 42.0);
        EXPECT_EQ(s.getIntegerForKey("story_scene", 0), 1);
        s.setIntegerForKey("story_scene", 2);
        EXPECT_EQ(s.getIntegerForKey("story_scene", 0), 2);
        EXPECT_FALSE(s.flush());
        EXPECT_FALSE(s.flush());
        EXPECT_EQ(s.pendingCount(), 1u);
        ASSERT_EQ(cap.lines().size(), 1u) << cap.lines().back();
        EXPECT_NE(cap.lines()[0].find(path), std::string::npos) << cap.lines()[0];
        EXPECT_NE(cap.lines()[0].find("cannot be written"), std::string::npos) << cap.lines()[0];
    }
    for (const std::string& name : filesIn(fs::path(path).parent_path()))
        EXPECT_EQ(name.find(".broken"), std::string::npos) << name;
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(UserDefaultTest, ReadOnlyFolderStillReadsTheSavedProgress) {
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "left by a killed process" : "closed cleanly");
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        makeProgressStore(path_, killed);
        {
            harness::ReadOnlyFolder readOnly(dir_.string());
            if (!readOnly.ok()) GTEST_SKIP() << "no read-only folder to be had: " << readOnly.why();
            SCOPED_TRACE("read-only through " + readOnly.how());
            expectProgressReadAndKeptInMemory(path_);
        }
        // Writable again: the progress is there as it was.
        UserDefault s(path_);
        EXPECT_EQ(s.getDoubleForKey("money", 0.0), 42.0);
        EXPECT_EQ(s.getIntegerForKey("story_scene", 0), 1);
    }
}

TEST_F(UserDefaultTest, FullDiskAtTheStartStillReadsTheSavedProgress) {
    const std::string dir = (dir_ / "disk").string();
    const std::string path = dir + "/settings.db";
    harness::FullDisk disk(dir);
    SCOPED_TRACE("full through " + disk.how());
    makeProgressStore(path, false);
    disk.fill();
    expectProgressReadAndKeptInMemory(path);
    disk.drain();
    UserDefault s(path);
    EXPECT_EQ(s.getDoubleForKey("money", 0.0), 42.0);
    s.setIntegerForKey("story_scene", 3);
    EXPECT_TRUE(s.flush());
}

// The disk mends while the game runs: the hearts collected meanwhile are all written at the first
// try after it, with no restart, whether the store had a file to read or not.
TEST_F(UserDefaultTest, StoreThatCouldNotWriteSavesEverythingOnceTheDiskWorks) {
    for (bool readOnlyFolder : {true, false}) {
        for (bool hadProgress : {true, false}) {
            SCOPED_TRACE(std::string(readOnlyFolder ? "read-only folder" : "full disk") +
                         (hadProgress ? ", saved progress" : ", no store yet"));
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            const std::string dir = (dir_ / "data").string();
            const std::string path = dir + "/settings.db";
            fs::create_directories(dir);
            std::optional<harness::FullDisk> disk;
            std::optional<harness::ReadOnlyFolder> readOnly;
            if (!readOnlyFolder) disk.emplace(dir);
            if (hadProgress) makeProgressStore(path, false);
            if (readOnlyFolder) {
                readOnly.emplace(dir);
                if (!readOnly->ok()) GTEST_SKIP() << "no read-only folder to be had: " << readOnly->why();
            } else {
                disk->fill();
            }
            const double saved = hadProgress ? 42.0 : 0.0;
            double now = 0.0;
            {
                UserDefault s(engine::makeStoreBackend(path), [&] { return now; });
                EXPECT_TRUE(s.isWriteFailing());
                EXPECT_EQ(s.getDoubleForKey("money", 0.0), saved);
                // A heart a second; the disk mends after the 15th, and the first try after that
                // (no more than kRetrySeconds later) writes.
                int firstSaved = 0;
                for (int heart = 1; heart <= 30; ++heart) {
                    s.setDoubleForKey("money", saved + heart);
                    if (s.flush() && !firstSaved) firstSaved = heart;
                    EXPECT_EQ(s.isWriteFailing(), !firstSaved);
                    now += 1.0;
                    if (heart == 15) {
                        readOnly.reset();
                        if (disk) disk->drain();
                    }
                }
                EXPECT_GT(firstSaved, 15);
                EXPECT_LE(firstSaved, 16 + UserDefault::kRetrySeconds);
                s.setIntegerForKey("story_scene", 9);
                EXPECT_TRUE(s.flush());
                EXPECT_FALSE(s.isWriteFailing());
                EXPECT_EQ(s.pendingCount(), 0u);
            }
            UserDefault reopened(path);
            EXPECT_EQ(reopened.getDoubleForKey("money", 0.0), saved + 30);
            EXPECT_EQ(reopened.getIntegerForKey("story_scene", 0), 9);
            EXPECT_FALSE(reopened.isWriteFailing());
        }
    }
}

// ---- damaged and foreign files ----

constexpr int kFixtureKeys = 300;

void makeStoreWithKeys(const std::string& path) {
    UserDefault s(path);
    for (int i = 0; i < kFixtureKeys; ++i) s.setIntegerForKey(("key_" + std::to_string(i)).c_str(), i);
    ASSERT_TRUE(s.flush());
}

std::string randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(rng());
    return out;
}

struct Damage {
    const char* name;
    std::string (*apply)(const std::string& good);
};

const Damage kDamages[] = {
    {"random bytes", [](const std::string& good) { return randomBytes(good.size(), 1); }},
    {"text", [](const std::string&) { return std::string("money=7\nstory_scene=3\n"); }},
    {"truncated to half", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
    {"truncated inside the header", [](const std::string& good) { return good.substr(0, 50); }},
    {"header kept, pages overwritten",
     [](const std::string& good) { return good.substr(0, 100) + randomBytes(good.size() - 100, 2); }},
    {"first page zeroed",
     [](const std::string& good) { return std::string(4096, '\0') + good.substr(4096); }},
};

// The damaged file is kept byte for byte under the new name, one line names both paths,
// the store starts empty and works normally from then on.
void expectSetAside(const std::string& path, const std::string& damagedBytes, const LogCapture& cap) {
    std::string aside = path + ".broken-1";
    EXPECT_TRUE(readBytes(aside) == damagedBytes) << aside << " does not hold the damaged bytes";
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(aside), std::string::npos) << lines[0];
}

// Removes the set-aside files and their logs, so the next case starts numbering at 1 again.
void removeSetAside(const std::string& path) {
    fs::path p(path);
    for (const auto& entry : fs::directory_iterator(p.parent_path()))
        if (entry.path().filename().string().starts_with(p.filename().string() + ".broken-")) fs::remove(entry.path());
}

void expectFreshWorkingStore(const std::string& path) {
    {
        UserDefault s(path);
        for (int i : {0, 1, kFixtureKeys - 1})
            EXPECT_EQ(s.getIntegerForKey(("key_" + std::to_string(i)).c_str(), -1), -1);
        s.setIntegerForKey("after", 11);
        EXPECT_TRUE(s.flush());
    }
    LogCapture cap;
    UserDefault s(path);
    EXPECT_EQ(s.getIntegerForKey("after", 0), 11);
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_FALSE(fs::exists(path + ".broken-2"));
}

TEST_F(UserDefaultTest, DamagedFileIsSetAsideAndStoreStartsEmpty) {
    makeStoreWithKeys(path_);
    const std::string good = readBytes(path_);
    ASSERT_GT(good.size(), 8192u);
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        std::string bad = d.apply(good);
        writeBytes(path_, bad);
        {
            LogCapture cap;
            UserDefault s(path_);
            EXPECT_EQ(s.getIntegerForKey("key_1", -1), -1);
            expectSetAside(path_, bad, cap);
        }
        expectFreshWorkingStore(path_);
        removeSetAside(path_);
        makeStoreWithKeys(path_);
    }
}

TEST_F(UserDefaultTest, ForeignSchemaIsSetAside) {
    const char* schemas[] = {
        "CREATE TABLE prefs(k TEXT, v TEXT); INSERT INTO prefs VALUES('money', '7');",
        "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT); INSERT INTO settings VALUES('money', '7');",
        // Our table layout, but the file belongs to another program.
        "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
        "PRAGMA application_id=12345; INSERT INTO settings VALUES('money', 3, 7.0);",
    };
    for (const char* sql : schemas) {
        SCOPED_TRACE(sql);
        runSql(path_, sql);
        std::string bytes = readBytes(path_);
        {
            LogCapture cap;
            UserDefault s(path_);
            EXPECT_EQ(s.getDoubleForKey("money", -1.0), -1.0);
            expectSetAside(path_, bytes, cap);
        }
        expectFreshWorkingStore(path_);
        removeSetAside(path_);
        fs::remove(path_);
    }
}

TEST_F(UserDefaultTest, EachDamagedFileGetsItsOwnName) {
    LogCapture cap;
    writeBytes(path_, "first");
    { UserDefault s(path_); }
    writeBytes(path_, "second");
    { UserDefault s(path_); }
    EXPECT_TRUE(cap.contains(path_ + ".broken-2"));
    EXPECT_EQ(readBytes(path_ + ".broken-1"), "first");
    EXPECT_EQ(readBytes(path_ + ".broken-2"), "second");
}

// A write-ahead log left by the damaged file must not be replayed into the new one.
TEST_F(UserDefaultTest, LeftoverLogMovesWithTheDamagedFile) {
    {
        UserDefault s(path_);
        s.setIntegerForKey("old", 1);
        s.flush();
    }
    // A log of a later session holds the changed table page but not the header page, so
    // the damaged header is what SQLite reads.
    std::string wal;
    {
        UserDefault s(path_);
        s.setIntegerForKey("old", 2);
        s.flush();
        wal = readBytes(path_ + "-wal");
        ASSERT_FALSE(wal.empty());
    }
    writeBytes(path_, randomBytes(8192, 3));
    writeBytes(path_ + "-wal", wal);
    {
        LogCapture cap;
        UserDefault s(path_);
        EXPECT_EQ(s.getIntegerForKey("old", -1), -1);
        EXPECT_TRUE(cap.contains(path_ + ".broken-1"));
    }
    EXPECT_TRUE(readBytes(path_ + ".broken-1-wal") == wal);
    EXPECT_FALSE(fs::exists(path_ + "-wal"));
    EXPECT_FALSE(fs::exists(path_ + "-shm"));
    expectFreshWorkingStore(path_);
}

// ---- disk errors ----

// The default VFS wrapped so that writes or syncs fail on demand, as a full or failing disk does.
class FaultyDisk {
public:
    enum Fault { None, Write, Sync };
    static inline std::atomic<Fault> fault{None};
    static inline std::atomic<int> syncs{0};  // successful syncs so far

    FaultyDisk() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "velumine-faulty";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = real_;
        vfs_.xOpen = &open;
        vfs_.pNext = nullptr;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultyDisk() {
        fault = None;
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
    }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* realVfs = static_cast<sqlite3_vfs*>(vfs->pAppData);
        auto* f = reinterpret_cast<File*>(file);
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        int rc = realVfs->xOpen(realVfs, name, f->real, flags, outFlags);
        f->base.pMethods = f->real->pMethods ? &kMethods : nullptr;
        return rc;
    }

    static const sqlite3_io_methods kMethods;
    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
};

const sqlite3_io_methods FaultyDisk::kMethods = {
    3,
    [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
    [](sqlite3_file* f, void* buf, int n, sqlite3_int64 off) { return real(f)->pMethods->xRead(real(f), buf, n, off); },
    [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
        if (fault == Write) return SQLITE_IOERR_WRITE;
        return real(f)->pMethods->xWrite(real(f), buf, n, off);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
    [](sqlite3_file* f, int flags) {
        if (fault == Sync) return SQLITE_IOERR_FSYNC;
        int rc = real(f)->pMethods->xSync(real(f), flags);
        if (rc == SQLITE_OK) ++syncs;
        return rc;
    },
    [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
    [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
    [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
    [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); },
    [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
    [](sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); },
    [](sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
        return real(f)->pMethods->xFetch(real(f), off, n, out);
    },
    [](sqlite3_file* f, sqlite3_int64 off, void* p) { return real(f)->pMethods->xUnfetch(real(f), off, p); },
};

// Durable means synced to the disk before flush returns; one commit means one sync, not
// one per key.
TEST_F(UserDefaultTest, FlushSyncsOnceForAllItsWrites) {
    FaultyDisk disk;
    UserDefault s(path_);
    const char* keys[] = {"a", "b", "c", "d", "e", "f"};
    for (int round = 1; round <= 3; ++round) {
        for (const char* k : keys) s.setIntegerForKey(k, round);
        FaultyDisk::syncs = 0;
        EXPECT_TRUE(s.flush());
        EXPECT_GE(FaultyDisk::syncs, 1);
        EXPECT_LT(FaultyDisk::syncs, 6);
    }
    FaultyDisk::syncs = 0;
    EXPECT_TRUE(s.flush());  // nothing pending
    EXPECT_EQ(FaultyDisk::syncs, 0);
}

// A store in a folder thrown away at the end of the run (a headless run's own) skips the syncs
// and makes no journal, log or index file beside its own, and still keeps what it wrote for as
// long as the folder lives.
TEST_F(UserDefaultTest, StoreThatNeedNotBeDurableWritesWithoutSyncing) {
    FaultyDisk disk;
    auto filesInFolder = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    {
        UserDefault s(engine::makeStoreBackend(path_, false));
        FaultyDisk::syncs = 0;
        for (int round = 1; round <= 3; ++round) {
            s.setIntegerForKey("hearts", round);
            EXPECT_TRUE(s.flush());
        }
        EXPECT_EQ(FaultyDisk::syncs, 0);
        EXPECT_EQ(filesInFolder(), std::vector<std::string>{"settings.db"});
    }
    UserDefault again(path_);
    EXPECT_EQ(again.getIntegerForKey("hearts", 0), 3);
}

struct FaultCase {
    const char* name;
    FaultyDisk::Fault fault;
    // A failed sync may still leave a complete commit in the log, so only a failed write
    // guarantees that no one sees the transaction.
    bool invisibleUntilRetried;
};

const FaultCase kFaults[] = {
    {"write fails", FaultyDisk::Write, true},
    {"sync fails", FaultyDisk::Sync, false},
};

TEST_F(UserDefaultTest, FailedFlushLogsOnceAndWritesEverythingAtTheNextTry) {
    FaultyDisk disk;
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        {
            double now = 1000.0;
            UserDefault s(engine::makeStoreBackend(path_), [&] { return now; });
            s.setIntegerForKey("kept", 1);
            ASSERT_TRUE(s.flush());

            s.setIntegerForKey("a", 7);
            s.setDoubleForKey("money", 2.5);
            s.setIntegerForKey("kept", 2);
            {
                LogCapture cap;
                FaultyDisk::fault = c.fault;
                EXPECT_FALSE(s.flush());
                EXPECT_TRUE(s.isWriteFailing());
                now += UserDefault::kRetrySeconds;
                EXPECT_FALSE(s.flush());  // tried again, still failing, not said again
                ASSERT_EQ(cap.lines().size(), 1u);
                EXPECT_NE(cap.lines()[0].find(path_), std::string::npos) << cap.lines()[0];

                FaultyDisk::fault = FaultyDisk::None;
                now += 1.0;
                EXPECT_FALSE(s.flush());  // the disk would take it, but the next try is not due
                EXPECT_TRUE(s.isWriteFailing());
                EXPECT_EQ(s.pendingCount(), 3u);
                EXPECT_EQ(s.getIntegerForKey("a", 0), 7);
                EXPECT_EQ(s.getIntegerForKey("kept", 0), 2);
                EXPECT_EQ(cap.lines().size(), 1u);
            }

            if (c.invisibleUntilRetried) {
                UserDefault other(path_);
                EXPECT_EQ(other.getIntegerForKey("a", -1), -1);
                EXPECT_EQ(other.getIntegerForKey("kept", 0), 1);
            }
            s.setIntegerForKey("a", 8);  // a write between the failure and the retry
            LogCapture cap;
            now += UserDefault::kRetrySeconds;
            EXPECT_TRUE(s.flush());
            EXPECT_FALSE(s.isWriteFailing());
            EXPECT_EQ(s.pendingCount(), 0u);
            ASSERT_EQ(cap.lines().size(), 1u);  // working again, said once
            EXPECT_NE(cap.lines()[0].find("again"), std::string::npos) << cap.lines()[0];
        }
        LogCapture cap;
        UserDefault s(path_);
        EXPECT_EQ(s.getIntegerForKey("a", 0), 8);
        EXPECT_EQ(s.getDoubleForKey("money", 0.0), 2.5);
        EXPECT_EQ(s.getIntegerForKey("kept", 0), 2);
        EXPECT_TRUE(cap.lines().empty());
    }
}

// ---- the retry policy, on a back end the test controls ----

struct ScriptedMedium {
    engine::StoreBackend::Access access = engine::StoreBackend::Access::readWrite;
    bool writesFail = false;
    std::map<std::string, Value, std::less<>> rows;
    int opens = 0;
    std::vector<size_t> writes;  // rows per write() call, failed or not
};

class ScriptedBackend : public engine::StoreBackend {
public:
    explicit ScriptedBackend(ScriptedMedium& m) : m_(m) {}
    Access open(const std::function<void(std::string_view, const Value&)>& row, std::string& why) override {
        ++m_.opens;
        if (m_.access != Access::none)
            for (const auto& [k, v] : m_.rows) row(k, v);
        if (m_.access != Access::readWrite) why = "scripted";
        return m_.access;
    }
    bool write(std::span<const engine::StoreRow> rows, std::string& why) override {
        m_.writes.push_back(rows.size());
        if (m_.writesFail || m_.access != Access::readWrite) {
            why = "scripted failure";
            return false;
        }
        for (const auto& r : rows) m_.rows[std::string(r.key)] = r.value;
        return true;
    }
    const std::string& where() const override { return where_; }

private:
    ScriptedMedium& m_;
    std::string where_ = "scripted-store";
};

struct RetryCase {
    const char* name;
    void (*breakIt)(ScriptedMedium&);  // before the store opens
    void (*mendIt)(ScriptedMedium&);
    int sceneAtOpen;     // "story_scene" as the store first reads it (stored: 4)
    int sceneAfterMend;  // and after the mend, once another writer has stored 5
};

const RetryCase kRetryCases[] = {
    {"read-only at open",
     [](ScriptedMedium& m) { m.access = engine::StoreBackend::Access::readOnly; },
     [](ScriptedMedium& m) { m.access = engine::StoreBackend::Access::readWrite; }, 4, 5},
    {"nothing readable at open",
     [](ScriptedMedium& m) { m.access = engine::StoreBackend::Access::none; },
     [](ScriptedMedium& m) { m.access = engine::StoreBackend::Access::readWrite; }, 0, 5},
    // An open store does not read again: what it holds in memory is what it last read or wrote.
    {"writes fail", [](ScriptedMedium& m) { m.writesFail = true; }, [](ScriptedMedium& m) { m.writesFail = false; },
     4, 4},
};

// However writing fails, the store tries no more than every kRetrySeconds (flushNow at once),
// says the failure and the mend once each, and the first try that works writes every change
// made meanwhile in one call, with the stored rows kept where nothing in memory replaced them.
TEST(UserDefaultRetry, TriesAgainEveryFewSecondsAndWritesEverythingChangedMeanwhile) {
    for (const RetryCase& c : kRetryCases) {
        SCOPED_TRACE(c.name);
        ScriptedMedium m;
        m.rows = {{"money", Value(3.0)}, {"story_scene", Value(int32_t{4})}};
        c.breakIt(m);
        double now = 50.0;
        LogCapture cap;
        UserDefault s(std::make_unique<ScriptedBackend>(m), [&] { return now; });
        EXPECT_EQ(s.getIntegerForKey("story_scene", 0), c.sceneAtOpen);

        for (int heart = 1; heart <= 30; ++heart) {
            s.setDoubleForKey("money", 3.0 + heart);
            s.setIntegerForKey("now_exp", heart);
            s.flush();
            now += 1.0 / 3;  // a heart every third of a second: ten seconds in all
        }
        EXPECT_TRUE(s.isWriteFailing());
        EXPECT_EQ(s.pendingCount(), 2u);
        const int opensBefore = m.opens;
        const size_t writesBefore = m.writes.size();
        // Ten seconds of flushes make at most three tries (the first failure and two retries).
        EXPECT_LE(opensBefore + static_cast<int>(writesBefore), 4);

        EXPECT_FALSE(s.flushNow());  // not due, but asked for: tried
        EXPECT_EQ(m.opens + m.writes.size(), opensBefore + writesBefore + 1);

        c.mendIt(m);
        m.rows["story_scene"] = Value(int32_t{5});  // another writer, while this one could not
        now += 0.5;
        EXPECT_FALSE(s.flush());  // not due
        now += UserDefault::kRetrySeconds;
        EXPECT_TRUE(s.flush());
        EXPECT_FALSE(s.isWriteFailing());
        EXPECT_EQ(m.writes.back(), 2u);
        EXPECT_TRUE(same(m.rows["money"], Value(33.0)));
        EXPECT_TRUE(same(m.rows["now_exp"], Value(int32_t{30})));
        EXPECT_EQ(s.getDoubleForKey("money", 0.0), 33.0);
        EXPECT_EQ(s.getIntegerForKey("story_scene", 0), c.sceneAfterMend);

        ASSERT_EQ(cap.lines().size(), 2u);
        EXPECT_NE(cap.lines()[0].find("scripted"), std::string::npos) << cap.lines()[0];
        EXPECT_NE(cap.lines()[1].find("again"), std::string::npos) << cap.lines()[1];
    }
}

// A store that fails with nothing pending still tries again, so the notice goes when the disk
// comes back rather than at the player's next change.
TEST(UserDefaultRetry, NothingPendingStillClearsTheFailureWhenTheStoreOpens) {
    ScriptedMedium m;
    m.access = engine::StoreBackend::Access::readOnly;
    double now = 0.0;
    UserDefault s(std::make_unique<ScriptedBackend>(m), [&] { return now; });
    EXPECT_TRUE(s.isWriteFailing());
    EXPECT_TRUE(s.flush());  // nothing to write
    EXPECT_TRUE(s.isWriteFailing());
    m.access = engine::StoreBackend::Access::readWrite;
    now += UserDefault::kRetrySeconds;
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(s.isWriteFailing());
    EXPECT_TRUE(m.writes.empty());
}

// ---- killed processes ----

// Flush number i writes "n" = i and a varying subset of eight typed keys, each to a value
// derived from i, so a half-applied flush shows up as keys older or newer than "n".
constexpr int kKillKeys = 8;
const char* const kKillKeyNames[kKillKeys] = {"b0", "i1", "f2", "d3", "b4", "i5", "f6", "d7"};

bool writtenInFlush(uint32_t i, int key) { return ((i * 2654435761u) >> (key + 7)) & 1; }

Value valueOfFlush(uint32_t i, int key) {
    switch (key % 4) {
        case 0: return Value(bool(i & 1));
        case 1: return Value(int32_t(i * 3 + key));
        case 2: return Value(float(i) * 0.5f + float(key));
        default: return Value(double(i) * 0.25 + key);
    }
}

const Value kKillDefaults[4] = {Value(false), Value(int32_t{-1}), Value(-1.f), Value(-1.0)};

void writeFlush(UserDefault& s, uint32_t i) {
    s.setIntegerForKey("n", static_cast<int32_t>(i));
    for (int k = 0; k < kKillKeys; ++k)
        if (writtenInFlush(i, k)) write(s, kKillKeyNames[k], valueOfFlush(i, k));
}

// True when the store holds exactly the state after flush `flushes` (0: nothing ever written).
bool holdsStateAfter(const UserDefault& s, uint32_t flushes) {
    if (s.getIntegerForKey("n", 0) != static_cast<int32_t>(flushes)) return false;
    for (int k = 0; k < kKillKeys; ++k) {
        Value want = kKillDefaults[k % 4];
        for (uint32_t i = flushes; i >= 1; --i) {
            if (writtenInFlush(i, k)) {
                want = valueOfFlush(i, k);
                break;
            }
        }
        if (!same(read(s, kKillKeyNames[k], kKillDefaults[k % 4]), want)) return false;
    }
    return true;
}

std::string describeState(const UserDefault& s) {
    std::string out = "n=" + std::to_string(s.getIntegerForKey("n", 0));
    for (int k = 0; k < kKillKeys; ++k)
        out += std::string(" ") + kKillKeyNames[k] + "=" + show(read(s, kKillKeyNames[k], kKillDefaults[k % 4]));
    return out;
}

// The child loops writes and flushes, reporting each completed flush over the pipe; it is
// killed at a random point, possibly inside a commit. The reopened store must hold the
// last reported flush, or the one in flight, and nothing else.
TEST_F(UserDefaultTest, KilledProcessLeavesTheLastCompletedFlush) {
    // A killed process loses nothing the kernel already has, so the page cache is as good
    // as the disk here; tmpfs keeps the syncs cheap and the rounds many.
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : dir_;
    fs::path roundDir = base / ("velumine-kill-" + std::to_string(getpid()));
    uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    constexpr int kRounds = 200;
    int killedInFlight = 0;

    for (int round = 0; round < kRounds; ++round) {
        fs::remove_all(roundDir);
        std::string path = (roundDir / "settings.db").string();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            UserDefault s(path);
            for (uint32_t i = 1;; ++i) {
                writeFlush(s, i);
                if (!s.flush()) _exit(3);
                if (::write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
            }
        }
        close(fds[1]);
        // Wait for a random number of flushes (none: killed while opening or in the first
        // flush), then a random fraction of a flush more.
        uint32_t waitFor = rng() % 16, last = 0, got = 0;
        while (last < waitFor && ::read(fds[0], &got, sizeof got) == sizeof got) last = got;
        std::uniform_int_distribution<int> pause(0, 400);
        usleep(pause(rng));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with status " << WEXITSTATUS(status);
        while (::read(fds[0], &got, sizeof got) == sizeof got) last = got;
        close(fds[0]);

        LogCapture cap;
        UserDefault s(path);
        bool atLast = holdsStateAfter(s, last);
        bool atNext = holdsStateAfter(s, last + 1);
        killedInFlight += atNext;
        ASSERT_TRUE(atLast || atNext) << "round " << round << ": last reported flush " << last
                                      << ", store holds " << describeState(s);
        EXPECT_TRUE(cap.lines().empty()) << "round " << round << ": " << cap.lines().front();
    }
    fs::remove_all(roundDir);
    RecordProperty("KilledAfterCommitBeforeReport", killedInFlight);
}

}  // namespace
