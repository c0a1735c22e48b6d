#include "helper/helper_requests.h"

#include <gtest/gtest.h>

#include "platform/helperbus/entry_options.h"

namespace vemo::helper {
namespace {

TEST(HelperRequests, AddressesAndListsAreCheckedToTheirEnds) {
    const struct {
        const char* text;
        bool ipv4, server, dnsList;
    } cases[] = {
        {"10.0.0.1", true, true, true},
        {"255.255.255.255", true, true, true},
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
        EXPECT_EQ(isServerAddress(text), c.server) << c.text;
        EXPECT_EQ(isDnsServerList(text), c.dnsList) << c.text;
    }
}

TEST(HelperRequests, CredentialsAreBoundedAndFreeOfControlCharacters) {
    EXPECT_TRUE(isCredential(QStringLiteral("用户 demo+&=%")));
    EXPECT_TRUE(isCredential(QString(kMaxCredentialLength, QChar(u'x'))));
    EXPECT_FALSE(isCredential(QString(kMaxCredentialLength + 1, QChar(u'x'))));
    EXPECT_FALSE(isCredential(QString()));
    EXPECT_FALSE(isCredential(QStringLiteral("pass\nname x")));
    EXPECT_FALSE(isCredential(QStringLiteral("pass\rword")));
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
        refusal.clear();
        EXPECT_FALSE(platform::entryFromOptions(c.options, &refusal)) << c.what;
        EXPECT_TRUE(refusal.contains(QLatin1String(c.refused)))
            << c.what << ": " << refusal.toStdString();
    }
}

}  // namespace
}  // namespace vemo::helper
