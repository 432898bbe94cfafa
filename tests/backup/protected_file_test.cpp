/*
 * Seals text under a password into an in-memory store, reads it back through the same or another
 * ProtectedFiles, and checks the status as well as the text. Between calls the tests reach into
 * store.files to look at the stored bytes or to damage them. The statuses keep the cases apart:
 * Unreadable for a wrong password or damage, Empty for zero stored bytes, Missing for no file. A
 * count of key derivations shows when a key is reused.
 */
#include <gtest/gtest.h>

#include "../fakes/memory_file_store.h"
#include "server/protected_file.h"

using sanguo::ProtectedFiles;
using sanguo::testing::MemoryFileStore;
using Status = ProtectedFiles::Status;

namespace {

// Every byte value, CR LF, GBK and a NUL: the reader gets back exactly this.
std::string awkwardText() {
    std::string text = "[sanguo]\r\nplayer=2\r\np1=    \xb2\xdc\xb2\xd9 x\r\n";
    // The NUL is appended by hand: inside the literal it would end the text, since the string is
    // built from a char pointer.
    text.push_back('\0');
    for (int c = 0; c < 256; ++c) text.push_back(static_cast<char>(c));
    return text;
}

}  // namespace

TEST(ProtectedFile, ReadsBackExactlyWhatWasWritten) {
    MemoryFileStore store;
    ProtectedFiles writer(store);
    ASSERT_TRUE(writer.write("f.ini", "rwvb5064", awkwardText()));
    EXPECT_EQ(store.files["f.ini"].find("player"), std::string::npos) << "content must not be in the clear";

    ProtectedFiles reader(store);  // a fresh facility: nothing cached
    ProtectedFiles::Read back = reader.read("f.ini", "rwvb5064");
    EXPECT_EQ(back.status, Status::Ok);
    EXPECT_EQ(back.text, awkwardText());

    // Empty text is still stored as a sealed file, so it reads as Ok, while a file of zero bytes
    // reads as Empty.
    ASSERT_TRUE(writer.write("g.ini", "rwvb5064", ""));
    EXPECT_EQ(reader.read("g.ini", "rwvb5064").status, Status::Ok);
}

TEST(ProtectedFile, WrongPasswordDamageAndForeignFilesAreUnreadable) {
    MemoryFileStore store;
    ProtectedFiles files(store);
    ASSERT_TRUE(files.write("f.ini", "one password", "[sanguo]\r\nplayer=1\r\n"));
    const std::string sealed = store.files["f.ini"];

    EXPECT_EQ(files.read("f.ini", "another password").status, Status::Unreadable);
    EXPECT_EQ(files.read("f.ini", "one password").status, Status::Ok);

    // One flipped bit in the magic, the parameters, the salt, the nonce, the tag or the text.
    for (size_t at : {size_t{0}, size_t{9}, size_t{12}, size_t{20}, size_t{40}, size_t{60}, sealed.size() - 1}) {
        // Starts again from the intact bytes so that a single bit differs; otherwise the flips of
        // earlier rounds would pile up.
        store.files["f.ini"] = sealed;
        store.files["f.ini"][at] ^= 0x01;
        EXPECT_EQ(files.read("f.ini", "one password").status, Status::Unreadable) << "byte " << at;
    }
    store.files["f.ini"] = sealed.substr(0, sealed.size() - 1);
    EXPECT_EQ(files.read("f.ini", "one password").status, Status::Unreadable);
    store.files["f.ini"] = "[sanguo]\r\nplayer=1\r\n";  // a plain INI file
    EXPECT_EQ(files.read("f.ini", "one password").status, Status::Unreadable);

    store.files["f.ini"] = "";
    EXPECT_EQ(files.read("f.ini", "one password").status, Status::Empty);
    EXPECT_EQ(files.read("none.ini", "one password").status, Status::Missing);
}

TEST(ProtectedFile, KeyIsDerivedOncePerPasswordAndSalt) {
    MemoryFileStore store;
    ProtectedFiles files(store);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(files.write("f.ini", "rwvb5064", "text " + std::to_string(i)));
        EXPECT_EQ(files.read("f.ini", "rwvb5064").text, "text " + std::to_string(i));
    }
    // Five writes and five reads share one derivation, so rewriting a file under the same password
    // must keep its salt.
    EXPECT_EQ(files.keyDerivations(), 1);
    // Same text twice still gives different files: every file gets its own nonce.
    EXPECT_NE(files.seal("rwvb5064", "same"), files.seal("rwvb5064", "same"));
    EXPECT_EQ(files.keyDerivations(), 1);
    ASSERT_TRUE(files.write("g.ini", "other", "x"));
    EXPECT_EQ(files.keyDerivations(), 2);
}
