#include "platform/tcp_listener.h"

#include <gtest/gtest.h>

namespace sanguo {
namespace {

TEST(ConnectionName, IsTheIpv4TextAColonAndThePort) {
    struct Case {
        const char* address;
        quint16 port;
        const char* name;
    };
    for (const Case& c : {
             Case{"192.168.1.20", 50123, "192.168.1.20:50123"},
             Case{"::ffff:10.0.0.7", 19820, "10.0.0.7:19820"},  // IPv4 reaching a dual-stack listener
             Case{"127.0.0.1", 1, "127.0.0.1:1"},
             Case{"::1", 40000, "[::1]:40000"},
             Case{"2001:db8::5", 65535, "[2001:db8::5]:65535"},
         }) {
        EXPECT_EQ(connectionName(QHostAddress(QString::fromLatin1(c.address)), c.port), c.name) << c.address;
    }
}

}  // namespace
}  // namespace sanguo
