#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/directory_file_store.h"

using sanguo::DirectoryFileStore;
using sanguo::FileStore;
namespace fs = std::filesystem;

namespace {

struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string name = (fs::temp_directory_path() / "sanguo-files-XXXXXX").string();
        path = ::mkdtemp(name.data());
    }
    ~TempFolder() { fs::remove_all(path); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST(DirectoryFileStore, WholeFileWritesLeaveOnlyTheFile) {
    TempFolder folder;
    DirectoryFileStore store(folder.path);
    EXPECT_EQ(store.readAll("serverlog.ini").status, FileStore::Read::Status::Missing);
    std::string bytes("a\0b\r\n", 5);
    ASSERT_TRUE(store.writeAll("serverlog.ini", bytes));
    ASSERT_TRUE(store.writeAll("serverlog.ini", bytes + bytes));
    FileStore::Read back = store.readAll("serverlog.ini");
    EXPECT_EQ(back.status, FileStore::Read::Status::Ok);
    EXPECT_EQ(back.bytes, bytes + bytes);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"serverlog.ini"}) << "no temporary file left behind";
    struct stat st {};
    ASSERT_EQ(::stat((folder.path / "serverlog.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the server's own user may read the backup";

    ASSERT_TRUE(store.writeAll("serverlog.ini", ""));
    EXPECT_EQ(fs::file_size(folder.path / "serverlog.ini"), 0u);
    // An absolute path is used as it is.
    EXPECT_EQ(store.readAll((folder.path / "serverlog.ini").string()).status, FileStore::Read::Status::Ok);
}

TEST(DirectoryFileStore, FailedReplaceKeepsTheOldFile) {
    TempFolder folder;
    DirectoryFileStore store(folder.path);
    ASSERT_TRUE(store.writeAll("serverlog.ini", "old"));
    // The rename over the target cannot happen when the target is a folder with content.
    fs::create_directory(folder.path / "busy");
    std::ofstream(folder.path / "busy" / "x") << "x";
    EXPECT_FALSE(store.writeAll("busy", "new"));
    EXPECT_FALSE(store.writeAll("no-such-folder/serverlog.ini", "new"));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"busy", "serverlog.ini"}));
    EXPECT_EQ(store.readAll("serverlog.ini").bytes, "old");
}

TEST(DirectoryFileStore, RenameNeverReplacesAFile) {
    TempFolder folder;
    DirectoryFileStore store(folder.path);
    ASSERT_TRUE(store.writeAll("a", "first"));
    ASSERT_TRUE(store.writeAll("b", "second"));
    EXPECT_FALSE(store.rename("a", "b"));
    EXPECT_EQ(store.readAll("b").bytes, "second");
    EXPECT_TRUE(store.rename("a", "c"));
    EXPECT_FALSE(store.exists("a"));
    EXPECT_EQ(store.readAll("c").bytes, "first");
}
