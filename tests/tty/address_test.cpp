/*
 * Runs a table of typed addresses through parseServerAddress, with 19820 as the default port, and
 * checks either that the text is refused or which host and port come back. The accepted rows come
 * first and the refused ones after them, and one loop serves both kinds.
 */
#include "platform/server_address.h"

#include <gtest/gtest.h>

namespace sanguo {
namespace {

TEST(ServerAddress, HostPortAndBracketedIpv6WithTheGamePortByDefault) {
    struct Case {
        const char* typed;
        const char* host;  // nullptr: refused
        int port;
    };
    for (const Case& c : {
             // Blanks around the host are dropped and brackets are not part of it. A written port
             // must lie in 1 to 65535, so 65535 passes while 0 and 65536 are refused.
             Case{"192.168.1.20", "192.168.1.20", 19820},
             Case{"  battle.example.org  ", "battle.example.org", 19820},
             Case{"battle.example.org:2000", "battle.example.org", 2000},
             Case{"127.0.0.1:65535", "127.0.0.1", 65535},
             Case{"[::1]:19821", "::1", 19821},
             Case{"[2001:db8::5]", "2001:db8::5", 19820},
             Case{"2001:db8::5", "2001:db8::5", 19820},  // a bare IPv6 literal has no port
             Case{"", nullptr, 0},
             Case{"   ", nullptr, 0},
             Case{"host:", nullptr, 0},
             Case{":19820", nullptr, 0},
             Case{"host:0", nullptr, 0},
             Case{"host:65536", nullptr, 0},
             Case{"host:12a", nullptr, 0},
             Case{"[::1]x", nullptr, 0},
             Case{"[::1", nullptr, 0},
             Case{"[]:80", nullptr, 0},
         }) {
        const auto a = parseServerAddress(c.typed, 19820);
        // A refused row has no result to look into, and its port of 0 is never compared.
        if (!c.host) {
            EXPECT_FALSE(a) << c.typed;
            continue;
        }
        // An assertion, because the next two checks dereference the result; a failure here ends
        // the whole table.
        ASSERT_TRUE(a) << c.typed;
        EXPECT_EQ(a->host, c.host) << c.typed;
        EXPECT_EQ(a->port, c.port) << c.typed;
    }
}

}  // namespace
}  // namespace sanguo
