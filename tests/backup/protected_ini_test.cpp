/*
 * Checks INI reading and writing first on plain strings, then through password-sealed files in an
 * in-memory store. The string tests run tables of cases through iniRead, IniSection and iniWrite,
 * which fix the rules for matching, trimming and placing lines. The file tests go through
 * readProtectedIni and writeProtectedIni and look at the store to see what was really kept. Their
 * steps build on each other, because each call works on the file the previous one left.
 */
#include <gtest/gtest.h>

#include "../fakes/memory_file_store.h"
#include "server/protected_ini.h"

using namespace sanguo;
using sanguo::testing::MemoryFileStore;

namespace {

struct ReadCase {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    const char* expected;  // "<default>" when the default comes back
};

const std::vector<ReadCase>& readCases() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<ReadCase> cases = {
        {"plain", "[sanguo]\r\nplayer=3\r\n", "sanguo", "player", "3"},
        {"header in capitals", "[SANGUO]\r\nplayer=3\r\n", "sanguo", "player", "3"},
        {"section asked in mixed case", "[sanguo]\r\nplayer=3\r\n", "SanGuo", "player", "3"},
        {"header line not trimmed", " [sanguo]\r\nplayer=3\r\n", "sanguo", "player", "<default>"},
        {"no such section", "[other]\r\nplayer=3\r\n", "sanguo", "player", "<default>"},
        {"key found after trimming", "[sanguo]\r\n  player  =3\r\n", "sanguo", "player", "3"},
        {"key case-sensitive", "[sanguo]\r\nPlayer=3\r\n", "sanguo", "player", "<default>"},
        {"key asked with a space", "[sanguo]\r\nplayer=3\r\n", "sanguo", "player ", "<default>"},
        {"value keeps its spaces", "[sanguo]\r\nz1=     1 10  500 \r\n", "sanguo", "z1", "     1 10  500 "},
        {"empty value", "[sanguo]\r\nplayer=\r\n", "sanguo", "player", ""},
        {"two '=' skipped", "[sanguo]\r\np1=ab=cd\r\np1=ok\r\n", "sanguo", "p1", "ok"},
        {"only line with two '=' skipped", "[sanguo]\r\np1=        ab  a=b\r\n", "sanguo", "p1", "<default>"},
        {"line without '=' skipped", "[sanguo]\r\nplayer\r\nplayer=4\r\n", "sanguo", "player", "4"},
        {"first of two lines", "[sanguo]\r\nplayer=1\r\nplayer=2\r\n", "sanguo", "player", "1"},
        {"next header ends section", "[sanguo]\r\na=1\r\n  [other]  \r\nplayer=3\r\n", "sanguo", "player", "<default>"},
        {"only first section read", "[sanguo]\r\na=1\r\n[x]\r\n[sanguo]\r\nplayer=3\r\n", "sanguo", "player", "<default>"},
        {"key before the section", "player=9\r\n[sanguo]\r\nplayer=3\r\n", "sanguo", "player", "3"},
        {"last line without CR LF", "[sanguo]\r\nplayer=3", "sanguo", "player", "3"},
        {"GBK trail byte not upper-cased", "[\x81\x61]\r\nk=v\r\n", "\x81\x41", "k", "<default>"},
        {"GBK section found", "[\xb2\xdc]\r\nk=v\r\n", "\xb2\xdc", "k", "v"},
    };
    return cases;
}

}  // namespace

TEST(ProtectedIni, ReadRules) {
    for (const ReadCase& c : readCases()) {
        // The marker keeps a missing key apart from a key with an empty value: "player=" must give
        // "", while a missing key gives DEF. Wrapping it in std::string compares the characters;
        // two char pointers would compare addresses.
        std::string expected = std::string(c.expected) == "<default>" ? "DEF" : c.expected;
        EXPECT_EQ(iniRead(c.text, c.section, c.key, "DEF"), expected) << c.what;
        // The one-pass index used by the restore answers exactly the same.
        EXPECT_EQ(IniSection(c.text, c.section).value(c.key, "DEF"), expected) << c.what << " (index)";
    }
}

// A write touches one line and leaves the others as they were. A matching line is replaced where
// it stands and loses the spaces round its key, so " player =1" becomes "player=7". A new key goes
// at the end of its own section, before the next header, and a last line without CR LF gets one
// before a new section is added.
TEST(ProtectedIni, WriteRules) {
    struct WriteCase {
        const char* what;
        std::string before;
        const char* key;
        const char* value;
        std::string after;
    };
    const std::vector<WriteCase> cases = {
        {"new file", "", "player", "1", "[sanguo]\r\nplayer=1\r\n"},
        {"replaces its line in place", "[sanguo]\r\na=1\r\n player =1\r\nb=2\r\n", "player", "7",
         "[sanguo]\r\na=1\r\nplayer=7\r\nb=2\r\n"},
        {"replaces a line without '='", "[SANGUO]\r\nplayer\r\n", "player", "7", "[SANGUO]\r\nplayer=7\r\n"},
        {"adds at the end of the section", "[sanguo]\r\na=1\r\n[x]\r\nplayer=1\r\n", "player", "2",
         "[sanguo]\r\na=1\r\nplayer=2\r\n[x]\r\nplayer=1\r\n"},
        {"adds the section at the end", "[x]\r\na=1", "player", "2", "[x]\r\na=1\r\n[sanguo]\r\nplayer=2\r\n"},
        {"value written as given", "[sanguo]\r\n", "z1", "     1", "[sanguo]\r\nz1=     1\r\n"},
    };
    for (const WriteCase& c : cases) {
        // iniWrite edits its argument in place, so each case works on a copy of the constant
        // table.
        std::string text = c.before;
        EXPECT_TRUE(iniWrite(text, "sanguo", c.key, c.value)) << c.what;
        EXPECT_EQ(text, c.after) << c.what;
    }
}

TEST(ProtectedIni, RefusalsLeaveTheFileAlone) {
    MemoryFileStore store;
    ProtectedFiles files(store);
    struct Args {
        const char *path, *section, *key, *value;
    };
    // Each row spoils one argument: a blank path, section or value, an empty key, or a line break
    // in the key or value. A value such as "a\r\nb=c" would otherwise add a second line, b=c, to
    // the file.
    for (Args a : {Args{"", "sanguo", "k", "v"}, Args{"  ", "sanguo", "k", "v"}, Args{"f", " ", "k", "v"},
                   Args{"f", "sanguo", "", "v"}, Args{"f", "sanguo", "k", "   "}, Args{"f", "sanguo", "k", "a\r\nb=c"},
                   Args{"f", "sanguo", "k\n", "v"}}) {
        EXPECT_FALSE(writeProtectedIni(files, a.path, "pw", a.section, a.key, a.value))
            << a.path << "|" << a.section << "|" << a.key << "|" << a.value;
    }
    // Refusal comes before anything is stored, so not even an empty file appears.
    EXPECT_TRUE(store.files.empty());
}

TEST(ProtectedIni, ThroughTheProtectedFile) {
    MemoryFileStore store;
    ProtectedFiles files(store);
    EXPECT_EQ(readProtectedIni(files, "f.ini", "pw", "sanguo", "player", "DEF"), "") << "no file: empty, not the default";
    ASSERT_TRUE(writeProtectedIni(files, "f.ini", "pw", "sanguo", "player", "2"));
    ASSERT_TRUE(writeProtectedIni(files, "f.ini", "pw", "SANGUO", "p1", "  x"));
    // The section was asked for as SANGUO for p1, yet both keys share one section. This second
    // write of player replaces the first line, so player stays ahead of p1 in the text below.
    ASSERT_TRUE(writeProtectedIni(files, "f.ini", "pw", "sanguo", "player", "3"));
    EXPECT_EQ(files.read("f.ini", "pw").text, "[sanguo]\r\nplayer=3\r\np1=  x\r\n");
    EXPECT_EQ(readProtectedIni(files, "f.ini", "pw", "Sanguo", "p1", "DEF"), "  x");
    // The file opens but lacks the key, so the default comes back; a file that is missing or
    // cannot be opened gives an empty text instead. Callers can tell the two apart by the default
    // they pass.
    EXPECT_EQ(readProtectedIni(files, "f.ini", "pw", "sanguo", "p2", "DEF"), "DEF");

    // Another password cannot open the file: read gives an empty text, write refuses and changes nothing.
    const std::string sealed = store.files["f.ini"];
    EXPECT_EQ(readProtectedIni(files, "f.ini", "other", "sanguo", "player", "DEF"), "");
    // A write that cannot open the existing content must fail, or it would replace the other keys
    // with a new file.
    EXPECT_FALSE(writeProtectedIni(files, "f.ini", "other", "sanguo", "player", "9"));
    EXPECT_EQ(store.files["f.ini"], sealed);

    // An emptied file opens: the default comes back and a write starts it afresh.
    store.files["f.ini"] = "";
    EXPECT_EQ(readProtectedIni(files, "f.ini", "pw", "sanguo", "player", "DEF"), "DEF");
    EXPECT_TRUE(writeProtectedIni(files, "f.ini", "pw", "sanguo", "player", "1"));
    EXPECT_EQ(readProtectedIni(files, "f.ini", "pw", "sanguo", "player", "DEF"), "1");
}
