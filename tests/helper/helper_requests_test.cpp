/*
 * Checks the rules that text from a request must pass before it is used: addresses, DNS server
 * lists, credentials and the options of a phonebook entry. The address checks run through tables
 * in which one text is given to several functions, each with its own expected verdict, against one
 * fixed connected network. The entry test reads options into an entry, turns the entry back into
 * options, then feeds in maps that must be refused with the faulty option named. Everything is
 * called directly, with no bus or helper process.
 */
#include "helper/helper_requests.h"

#include <gtest/gtest.h>

#include "net/iphelper.h"
#include "platform/helperbus/entry_options.h"

namespace vemo::helper {
namespace {

// The host's one network in these tables: 10.1.2.3/24.
std::vector<platform::AddrRow> oneNetwork() {
    platform::AddrRow row;
    row.addr = ipv4FromText(QStringLiteral("10.1.2.3"));
    row.mask = ipv4FromText(QStringLiteral("255.255.255.0"));
    return {row};
}

TEST(HelperRequests, AddressesAndListsAreCheckedToTheirEnds) {
    const struct {
        const char* text;
        bool ipv4, server, dnsList;
    } cases[] = {
        {"10.0.0.1", true, true, true},
        {"255.255.255.255", true, false, false},
        {"256.0.0.1", false, false, false},
        {"010.0.0.1", false, false, false},
        {"10.0.0.1\n", false, false, false},
        {"\n10.0.0.1", false, false, false},
        {"10.0.0.1 ", false, false, false},
        {"vpn.example.com", false, true, false},
        {"-oProxyCommand=x", false, false, false},
        {"a b", false, false, false},
        {"", false, false, true},  // no list: the adapters keep their own servers
        {"8.8.8.8,8.8.4.4", false, false, true},
        {"8.8.8.8,", false, false, false},
        {"8.8.8.8,,8.8.4.4", false, false, false},
        {"1.1.1.1,2.2.2.2,3.3.3.3,4.4.4.4", false, false, true},
        {"1.1.1.1,2.2.2.2,3.3.3.3,4.4.4.4,5.5.5.5", false, false, false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(isIpv4Address(text), c.ipv4) << c.text;
        EXPECT_EQ(isServerAddress(text, oneNetwork()), c.server) << c.text;
        EXPECT_EQ(isDnsServerList(text, oneNetwork()), c.dnsList) << c.text;
    }
}

// A server, relay or DNS server is one host: an address that stands for a network, for every
// host or for none would lead its host route (and that route's deletion) to far more.
TEST(HelperRequests, AnAddressStandingForMoreThanOneHostIsRefused) {
    const struct {
        const char* text;
        bool server, dnsList;
    } cases[] = {
        {"0.0.0.0", false, false},
        {"255.255.255.255", false, false},
        {"224.0.0.1", false, false},
        {"239.255.255.250", false, false},
        {"10.1.2.0", false, false},    // the connected network's address
        {"10.1.2.255", false, false},  // and its broadcast address
        {"10.1.2.1", true, true},
        {"10.1.3.0", true, true},  // a network the host is not connected to
        {"223.255.255.254", true, true},
        {"127.0.0.1", true, true},  // a line or resolver on this machine: no host route
        {"8.8.8.8,0.0.0.0", false, false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(isServerAddress(text, oneNetwork()), c.server) << c.text;
        EXPECT_EQ(isDnsServerList(text, oneNetwork()), c.dnsList) << c.text;
    }
}

TEST(HelperRequests, CredentialsAreBoundedAndFreeOfControlCharacters) {
    EXPECT_TRUE(isCredential(QStringLiteral("用户 demo+&=%")));
    // The limit itself is still accepted; one character more is refused.
    EXPECT_TRUE(isCredential(QString(kMaxCredentialLength, QChar(u'x'))));
    EXPECT_FALSE(isCredential(QString(kMaxCredentialLength + 1, QChar(u'x'))));
    EXPECT_FALSE(isCredential(QString()));
    EXPECT_FALSE(isCredential(QStringLiteral("pass\nname x")));
    EXPECT_FALSE(isCredential(QStringLiteral("pass\rword")));
    // U+202E, the right-to-left override, is a format character in Unicode, not a control
    // character, so a test for control characters alone would let it through.
    EXPECT_FALSE(isCredential(QString::fromUtf16(u"pass\u202Eword")));
}

TEST(HelperRequests, AnEntryIsReadFromItsFixedOptionsOnly) {
    QString refusal;
    const auto entry = platform::entryFromOptions({{"serverAddress", "vpn.example.com"},
                                                   {"protocol", "l2tp"},
                                                   {"encryption", "require128"},
                                                   {"allowMsChap2", true},
                                                   {"deviceName", "WAN Miniport (L2TP)"}},
                                                  &refusal);
    ASSERT_TRUE(entry) << refusal.toStdString();
    EXPECT_EQ(entry->protocol, platform::TunnelProtocol::L2tp);
    EXPECT_EQ(entry->encryption, platform::EncryptionType::Require128Bit);
    EXPECT_TRUE(entry->allowMsChap2);
    EXPECT_FALSE(entry->allowPap) << "an option left out keeps the default";
    EXPECT_EQ(entry->serverAddress, "vpn.example.com");

    // Reading must accept what optionsOfEntry writes: a protocol or encryption spelled differently
    // on the two sides would fail here.
    const auto back = platform::entryFromOptions(platform::optionsOfEntry(*entry), &refusal);
    ASSERT_TRUE(back);
    EXPECT_EQ(platform::optionsOfEntry(*back), platform::optionsOfEntry(*entry))
        << "options describe the entry whole";

    const struct {
        const char* what;
        QVariantMap options;
        const char* refused;
    } hostile[] = {
        {"unknown option", {{"serverAddress", "10.0.0.1"}, {"plugin", "evil.so"}}, "plugin"},
        {"address with an option",
         {{"serverAddress", "10.0.0.1\nplugin evil.so"}},
         "serverAddress"},
        {"protocol outside the set",
         {{"serverAddress", "10.0.0.1"}, {"protocol", "ssh"}},
         "protocol"},
        {"flag of the wrong type",
         {{"serverAddress", "10.0.0.1"}, {"allowPap", "yes"}},
         "allowPap"},
        {"device name with a line break",
         {{"serverAddress", "10.0.0.1"}, {"deviceName", "a\nb"}},
         "deviceName"},
        {"no server", {{"protocol", "pptp"}}, "serverAddress"},
    };
    for (const auto& c : hostile) {
        // The string is shared by all rows; clearing it keeps an earlier row's text from passing
        // as this row's refusal.
        refusal.clear();
        EXPECT_FALSE(platform::entryFromOptions(c.options, &refusal)) << c.what;
        EXPECT_TRUE(refusal.contains(QLatin1String(c.refused)))
            << c.what << ": " << refusal.toStdString();
    }
}

}  // namespace
}  // namespace vemo::helper
