// Server addresses and entry names from outside, checked before they reach a file or command.
#include <gtest/gtest.h>

#include "platform/dialer/outside_input.h"

namespace vemo {
namespace {

TEST(ServerAddressCheck, AcceptsHostNamesAndDottedIpv4Only) {
    for (const char* good :
         {"10.0.0.1", "255.255.255.255", "vpn.example.test", "a-b.c9.test.", "localhost"})
        EXPECT_TRUE(platform::isHostNameOrIpv4(good)) << good;
    for (const char* bad :
         {"", "1.2.3.4; reboot", "1.2.3.4 --nolaunchpppd", "$(id)", "`id`", "a\nplugin x",
          "host name", "-oProxy", "a..b", "-a.test", "a-.test", "256.1.1.1", "1.2.3", "1.2.3.4/24",
          "\"q\"", "::1", "\xe4\xb8\xad.test"})
        EXPECT_FALSE(platform::isHostNameOrIpv4(QString::fromUtf8(bad))) << bad;
}

TEST(EntryNameCheck, OnlyPlainFileNames) {
    EXPECT_TRUE(platform::isEntryName("1215114233"));
    for (const char* bad : {"", ".hidden", "../x", "a/b", "a b", "-x", "a\nb"})
        EXPECT_FALSE(platform::isEntryName(bad)) << bad;
}

}  // namespace
}  // namespace vemo
