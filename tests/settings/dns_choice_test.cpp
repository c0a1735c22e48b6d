// The DNS choices through the DNS manager: the lists each choice sets on the local and the
// tunnel's adapter, the local servers put back only after the client changed them, and typed
// lists that are not addresses changing nothing.
#include "settings/dns_choice.h"

#include <gtest/gtest.h>

#include "support/qt_print.h"
#include "support/settings_fixture.h"

namespace vemo::test {
namespace {

TEST(CustomServerList, OnlyCommaSeparatedDottedAddressesAreAList) {
    const struct {
        const char* text;
        const char* list;  // nullptr: not a list
    } cases[] = {
        {"202.96.128.86,202.96.134.33", "202.96.128.86,202.96.134.33"},
        {" 8.8.8.8 , 1.1.1.1 ", "8.8.8.8,1.1.1.1"},
        {"9.9.9.9", "9.9.9.9"},
        {"1.2.3.4,5.6.7.8,9.9.9.9", "1.2.3.4,5.6.7.8,9.9.9.9"},
        {"1.2.3.4,,5.6.7.8", nullptr},
        {"1.2.3.4,", nullptr},
        {"1.2.3.4;5.6.7.8", nullptr},
        {"1.2.3.4 5.6.7.8", nullptr},
        {"1.2.3.4，5.6.7.8", nullptr},  // a full-width comma
        {"256.1.1.1", nullptr},
        {"1.2.3", nullptr},
        {"dns.example", nullptr},
        {"8.8.8.8\nnameserver 6.6.6.6", nullptr},
        {"::1", nullptr},
    };
    for (const auto& c : cases) {
        // Decoding as UTF-8 makes the full-width comma arrive as one character, as it would when
        // typed.
        const std::optional<QString> list = customServerList(QString::fromUtf8(c.text));
        if (c.list)
            EXPECT_EQ(list, QString::fromUtf8(c.list)) << c.text;
        else
            EXPECT_EQ(list, std::nullopt) << c.text;
    }
}

TEST(ApplyDnsChoice, EachChoiceSetsItsListOnTheLocalThenTheTunnelAdapter) {
    const struct {
        DnsChoice choice;
        const char* typed;
        const char* servers;  // nullptr: nothing written
    } cases[] = {
        {DnsChoice::Keep, "", nullptr},
        {DnsChoice::DnsPod, "", "119.29.29.29,182.254.116.116"},
        {DnsChoice::Ali, "", "223.5.5.5,223.6.6.6"},
        {DnsChoice::OpenDns, "", "208.67.222.222,208.67.220.220"},
        {DnsChoice::Secure, "", "114.114.114.119,114.114.115.119"},
        {DnsChoice::Custom, "202.96.128.86, 202.96.134.33", "202.96.128.86,202.96.134.33"},
    };
    for (const auto& c : cases) {
        // A new sandbox for each case, because the writes add up and the state stays changed after
        // a choice.
        SettingsSandbox box;
        EXPECT_EQ(applyDnsChoice(&box.dns, c.choice, c.typed), DnsOutcome::Done);
        if (c.servers) {
            const QString servers = QString::fromUtf8(c.servers);
            // The list compares order as well as content: eth0 is written first, then ppp0, both
            // with the same servers. For the Custom case the typed blank after the comma is gone,
            // so the cleaned list is written and not the raw text.
            EXPECT_EQ(box.interfaceKeys->writes,
                      (QStringList{"eth0=" + servers, "ppp0=" + servers}));
            // This state is what later allows RecoverLocal to write; Keep leaves it at Local.
            EXPECT_EQ(box.dns.state(), DnsServersState::ClientSet);
        } else {
            EXPECT_TRUE(box.interfaceKeys->writes.isEmpty());
            EXPECT_EQ(box.dns.state(), DnsServersState::Local);
        }
    }
}

TEST(ApplyDnsChoice, ATypedListThatIsNotAddressesOrBlankChangesNothing) {
    for (const char* typed : {"", "   ", "8.8.8.8;rm -rf /", "1.2.3.4,"}) {
        SettingsSandbox box;
        const DnsOutcome outcome = applyDnsChoice(&box.dns, DnsChoice::Custom, typed);
        EXPECT_EQ(outcome, QString(typed).trimmed().isEmpty() ? DnsOutcome::CustomEmpty
                                                              : DnsOutcome::CustomNotAddresses)
            << typed;
        EXPECT_TRUE(box.interfaceKeys->writes.isEmpty()) << typed;
        EXPECT_EQ(box.dns.state(), DnsServersState::Local) << typed;
    }
}

TEST(ApplyDnsChoice, TheLocalServersComeBackOnlyAfterTheClientChangedThem) {
    const struct {
        DnsServersState state;
        LocalServersSource source;
        QStringList writes;
    } cases[] = {
        {DnsServersState::Local, LocalServersSource::Adapter, {}},
        {DnsServersState::NotRead, LocalServersSource::Kept, {}},
        // the adapter's automatic servers
        {DnsServersState::ClientSet, LocalServersSource::Adapter, {"eth0="}},
        {DnsServersState::ClientSet, LocalServersSource::Kept, {"eth0=192.168.7.1"}},
        {DnsServersState::ClientSet, LocalServersSource::None, {}},
    };
    for (const auto& c : cases) {
        SettingsSandbox box;
        box.dns.setState(c.state);
        // The same address is recorded in every case, so a difference in the writes comes from the
        // state and the source.
        box.dns.recordLocalServers("192.168.7.1", c.source);
        applyDnsChoice(&box.dns, DnsChoice::RecoverLocal, {});
        EXPECT_EQ(box.interfaceKeys->writes, c.writes)
            << static_cast<int>(c.state) << "/" << static_cast<int>(c.source);
        EXPECT_EQ(box.dns.state(), c.state) << "a restore leaves the state as it was";
    }
}

TEST(ApplyDnsChoice, WithoutADnsManagerNothingHappens) {
    SettingsSandbox box;
    EXPECT_EQ(applyDnsChoice(nullptr, DnsChoice::Ali, {}), DnsOutcome::Done);
    // The typed text is judged even without a manager: blank text still gives CustomEmpty, where a
    // preset choice reports Done.
    EXPECT_EQ(applyDnsChoice(nullptr, DnsChoice::Custom, ""), DnsOutcome::CustomEmpty);
    EXPECT_TRUE(box.interfaceKeys->writes.isEmpty());
}

}  // namespace
}  // namespace vemo::test
