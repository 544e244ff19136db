#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "ScratchDisk.h"
#include "engine/platform/FileUtils.h"

using namespace engine;

namespace {

// tests/fixtures/core/files:
//   both.txt in first/ and second/     both-root.txt in first/ and at the root
//   only-second.txt in second/         root-only.txt at the root
//   ok.mp3 in second/ and in res/ (as "res/ok.mp3")
class FileUtilsTest : public harness::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root = harness::fixturesDir() + "/core/files";
        useContent(root, {"first", "second"});
    }
    FileUtils& files() { return *FileUtils::getInstance(); }
    std::string root;
};

TEST_F(FileUtilsTest, ARelativeRootIsTakenAgainstTheCurrentFolderOnce) {
    std::error_code ec;
    const auto here = std::filesystem::current_path(ec);
    std::filesystem::current_path(harness::fixturesDir() + "/core", ec);
    ASSERT_FALSE(ec);
    useContent("files", {"first", "second"});
    EXPECT_EQ(files().getStringFromFile("both.txt"), "first");
    EXPECT_EQ(files().getStringFromFile("root-only.txt"), "at the root");
    EXPECT_EQ(files().getContentRoot(), root);
    std::filesystem::current_path(here, ec);
}

TEST_F(FileUtilsTest, ANameIsLookedUpInTheSearchFoldersInOrderThenAtTheRoot) {
    struct Case {
        const char* name;
        const char* content;  // "" when missing
    };
    const Case cases[] = {
        {"both.txt", "first"},             // the first folder wins
        {"only-second.txt", "only in second"},
        {"both-root.txt", "first copy"},   // a search folder before the root
        {"root-only.txt", "at the root"},  // the root as the last resort
        {"res/ok.mp3", "ok sound"},        // a name with its folder, found under the root
        {"ok.mp3", "second's res"},
        {"first/both.txt", "first"},
        {"second/both.txt", "second"},
        {"missing.txt", ""},
        {"res/missing.mp3", ""},
        {"first", ""},  // a folder is not a file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files().getStringFromFile(c.name), c.content);
        EXPECT_EQ(files().isFileExist(c.name), *c.content != '\0');
    }
}

TEST_F(FileUtilsTest, TheOrderOfTheSearchFoldersDecides) {
    useContent(root, {"second", "first"});
    EXPECT_EQ(files().getStringFromFile("both.txt"), "second");
    EXPECT_EQ(files().fullPathForFilename("both.txt"), root + "/second/both.txt");
    useContent(root, {});
    EXPECT_EQ(files().getStringFromFile("both-root.txt"), "root copy");
    EXPECT_EQ(files().getStringFromFile("both.txt"), "");
    // An absolute search folder is used as it is, not under the root.
    useContent("/nonexistent-root", {root + "/second"});
    EXPECT_EQ(files().getStringFromFile("both.txt"), "second");
}

TEST_F(FileUtilsTest, AbsoluteNamesAreTakenAsTheyAre) {
    EXPECT_EQ(files().getStringFromFile(root + "/second/both.txt"), "second");
    EXPECT_EQ(files().fullPathForFilename(root + "/nope.txt"), "");
}

TEST_F(FileUtilsTest, AMissingFileReadsEmptyWithALogLineNamingIt) {
    logs().take();
    EXPECT_EQ(files().getStringFromFile("res/not-here.mp3"), "");
    EXPECT_TRUE(logs().contains("res/not-here.mp3"));
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(files().getDataFromFile("also-missing.bin", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(logs().contains("also-missing.bin"));
    EXPECT_EQ(files().fullPathForFilename(""), "");
}

TEST_F(FileUtilsTest, WholeFilesReadBackByteForByte) {
    std::string data("a\0b\r\n\xff\xfe end", 11);
    std::string path = dataDir() + "bytes.bin";
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, data));
    EXPECT_EQ(files().getStringFromFile(path), data);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(files().getDataFromFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), data);
    // Writing again replaces the whole file and leaves no temporary behind.
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "short"));
    EXPECT_EQ(files().getStringFromFile(path), "short");
    EXPECT_FALSE(files().isFileExist(path + ".tmp"));
    EXPECT_FALSE(FileUtils::writeFileAtomically(dataDir() + "no/such/folder/x.bin", "x"));
}

// Reads take the size from the file but go on to its real end: files whose size says nothing
// (the kernel's) and large ones come back whole; a folder reads as missing.
TEST_F(FileUtilsTest, ReadsGoToTheRealEndOfTheFile) {
    const std::string status = files().getStringFromFile("/proc/self/status");
    EXPECT_NE(status.find("VmRSS"), std::string::npos) << "a file whose size reads as 0";
    std::string big(3 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 4096);
    const std::string path = dataDir() + "big.bin";
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, big));
    EXPECT_EQ(files().getStringFromFile(path), big);
    logs().take();
    std::vector<uint8_t> bytes{1};
    EXPECT_FALSE(files().getDataFromFile(root + "/first", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(logs().contains("first"));
}

// Where a name was found is kept, but never trusted blindly: a file gone from there is found
// where it is now, a missing one is looked for again, and new folders mean a new lookup.
TEST_F(FileUtilsTest, AFoundPathIsKeptOnlyWhileTheFileIsThere) {
    namespace fs = std::filesystem;
    const std::string dir = dataDir() + "content";
    fs::create_directories(dir + "/a");
    fs::create_directories(dir + "/b");
    useContent(dir, {"a", "b"});
    std::ofstream(dir + "/a/moving.txt") << "in a";
    std::ofstream(dir + "/b/moving.txt") << "in b";
    std::vector<uint8_t> bytes;
    struct Read {
        const char* how;
        std::function<std::string()> read;
    };
    const Read reads[] = {
        {"string", [&] { return files().getStringFromFile("moving.txt"); }},
        {"data", [&] { return files().getDataFromFile("moving.txt", bytes) ? std::string(bytes.begin(), bytes.end()) : ""; }},
        {"path", [&] { return files().fullPathForFilename("moving.txt"); }},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.how);
        std::ofstream(dir + "/a/moving.txt") << "in a";
        useContent(dir, {"a", "b"});
        const std::string first = r.read();
        EXPECT_TRUE(first == "in a" || first == dir + "/a/moving.txt") << first;
        fs::remove(dir + "/a/moving.txt");
        const std::string then = r.read();
        EXPECT_TRUE(then == "in b" || then == dir + "/b/moving.txt") << then;
        EXPECT_TRUE(files().isFileExist("moving.txt"));
    }
    // Replaced by a folder where it was found: looked up afresh too.
    std::ofstream(dir + "/a/moving.txt") << "in a";
    useContent(dir, {"a", "b"});
    EXPECT_EQ(files().getStringFromFile("moving.txt"), "in a");
    fs::remove(dir + "/a/moving.txt");
    fs::create_directory(dir + "/a/moving.txt");
    EXPECT_EQ(files().getStringFromFile("moving.txt"), "in b");
    fs::remove(dir + "/a/moving.txt");

    // Missing, then added: found at once.
    logs().take();
    EXPECT_EQ(files().getStringFromFile("later.txt"), "");
    EXPECT_TRUE(logs().contains("\"later.txt\" not found"));
    std::ofstream(dir + "/b/later.txt") << "added";
    EXPECT_EQ(files().getStringFromFile("later.txt"), "added");
    // Gone everywhere: missing again, with the same line.
    fs::remove(dir + "/b/later.txt");
    logs().take();
    EXPECT_EQ(files().getStringFromFile("later.txt"), "");
    EXPECT_FALSE(files().isFileExist("later.txt"));
    EXPECT_TRUE(logs().contains("\"later.txt\" not found"));

    // A copy added to an earlier folder counts once the folders are set again.
    EXPECT_EQ(files().getStringFromFile("moving.txt"), "in b");
    std::ofstream(dir + "/a/moving.txt") << "in a";
    useContent(dir, {"a", "b"});
    EXPECT_EQ(files().getStringFromFile("moving.txt"), "in a");
    useContent(dir, {"b", "a"});
    EXPECT_EQ(files().getStringFromFile("moving.txt"), "in b");
}

// An empty file is there and reads as empty; a file read to exactly the size it had reads whole.
TEST_F(FileUtilsTest, EmptyAndExactlySizedFilesReadWhole) {
    const std::string dir = dataDir();
    ASSERT_TRUE(FileUtils::writeFileAtomically(dir + "empty.bin", ""));
    std::vector<uint8_t> bytes{1, 2};
    EXPECT_TRUE(files().getDataFromFile(dir + "empty.bin", bytes));
    EXPECT_TRUE(bytes.empty());
    for (std::size_t size : {std::size_t(1), std::size_t(4095), std::size_t(4096), std::size_t(65537)}) {
        SCOPED_TRACE(size);
        const std::string data(size, 'x');
        ASSERT_TRUE(FileUtils::writeFileAtomically(dir + "sized.bin", data));
        EXPECT_EQ(files().getStringFromFile(dir + "sized.bin"), data);
    }
}

// A stamp tells a file rewritten or replaced from the one stamped before; one just written is
// not settled (a rewrite in the same clock tick could keep every number), one long unchanged is.
TEST_F(FileUtilsTest, StampsTellRewrittenFilesApart) {
    const std::string path = dataDir() + "stamped.txt";
    EXPECT_FALSE(FileUtils::stampOf(path).exists());
    EXPECT_FALSE(FileUtils::stampOf(root + "/first").exists()) << "a folder";
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "one"));
    const FileStamp first = FileUtils::stampOf(path);
    ASSERT_TRUE(first.exists());
    EXPECT_EQ(first.size, 3);
    EXPECT_FALSE(first.settled);
    EXPECT_TRUE(FileUtils::stampOf(path).sameFile(first));
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "two"));  // same size, another file
    EXPECT_FALSE(FileUtils::stampOf(path).sameFile(first));
    EXPECT_TRUE(FileUtils::stampOf(root + "/root-only.txt").settled) << "a fixture of the source tree";
}

// Only nothing or a regular file is replaced: a rename over anything else would destroy what is
// not ours (a device node, a folder, a pipe, or a link and what it points to).
TEST_F(FileUtilsTest, AtomicWriteReplacesOnlyARegularFile) {
    namespace fs = std::filesystem;
    const std::string dir = dataDir();
    fs::create_directory(dir + "folder");
    ASSERT_EQ(mkfifo((dir + "pipe").c_str(), 0644), 0);
    std::ofstream(dir + "target") << "pointed at";
    fs::create_symlink(dir + "target", dir + "link");
    std::vector<std::string> special = {"folder", "pipe", "link"};
    // A device node where the test may make one (root).
    if (mknod((dir + "device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) special.push_back("device");
    for (const std::string& name : special) {
        SCOPED_TRACE(name);
        const fs::file_status before = fs::symlink_status(dir + name);
        EXPECT_FALSE(FileUtils::writeFileAtomically(dir + name, "picture"));
        EXPECT_TRUE(logs().contains(dir + name));
        EXPECT_EQ(fs::symlink_status(dir + name).type(), before.type());
    }
    EXPECT_EQ(files().getStringFromFile(dir + "target"), "pointed at");
    EXPECT_TRUE(FileUtils::writeFileAtomically(dir + "plain", "one"));
    EXPECT_TRUE(FileUtils::writeFileAtomically(dir + "plain", "two"));
    EXPECT_EQ(files().getStringFromFile(dir + "plain"), "two");
    // Nothing but what was there and the new file: no temporary left behind.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) entries += !e.path().filename().string().starts_with("settings.db");
    EXPECT_EQ(entries, special.size() + 2);
}

// A write that cannot finish (a full disk) leaves the old file whole and no temporary behind.
TEST_F(FileUtilsTest, AtomicWriteOnAFullDiskKeepsTheOldFile) {
    namespace fs = std::filesystem;
    const std::string dir = dataDir() + "full";
    harness::FullDisk disk(dir);
    SCOPED_TRACE("full through " + disk.how());
    const std::string path = dir + "/keep.bin";
    const std::string old(3000, 'o');
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, old));
    disk.fill();
    EXPECT_FALSE(FileUtils::writeFileAtomically(path, std::string(20000, 'n')));
    EXPECT_TRUE(logs().contains(path));
    disk.drain();
    EXPECT_EQ(files().getStringFromFile(path), old);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.path().filename() == "keep.bin" || e.path().filename() == ".filler") << e.path();
}

TEST_F(FileUtilsTest, TheWritableFolderEndsInASlashAndIsCreated) {
    std::string dir = dataDir() + "nested/deeper";
    files().setWritablePath(dir);
    EXPECT_EQ(files().getWritablePath(), dir + "/");
    std::ofstream probe(files().getWritablePath() + "probe.txt");
    EXPECT_TRUE(probe.good());
}

}  // namespace
