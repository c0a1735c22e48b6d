#pragma once
// One demo service for a whole test suite; each test starts with a clean session state that
// points every server at it, and with its behaviours and recorded requests cleared.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <memory>
#include <optional>

#include "account/account_session.h"
#include "account/exchanges.h"
#include "core/client_context.h"
#include "core/connection_state.h"
#include "core/service_settings.h"
#include "support/demo_service.h"

namespace vemo::test {

inline const QString kScripts = QStringLiteral("/sysadmin/useradmin/");

class ProtocolTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_demo = std::make_unique<DemoService>();
        QString error;
        if (!s_demo->start({"--record-requests"}, &error)) s_startError = error;
    }
    static void TearDownTestSuite() { s_demo.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_startError.isEmpty()) << s_startError.toStdString();
        QString error;
        m_settings = loadServiceSettings(DemoService::serviceConfigPath(), &error);
        ASSERT_TRUE(m_settings) << error.toStdString();
        const QString demo = s_demo->hostPort();
        m_settings->discovery = demo;
        m_settings->fallback = demo;
        m_settings->registration = demo;
        m_settings->banner = demo;
        context.env.service = &*m_settings;
        account.hosts.main = demo;
        account.hosts.backup = demo;
        account.addressQueryHost = demo;
        ASSERT_TRUE(s_demo->clear());
    }
    DemoService& demo() { return *s_demo; }
    const ServiceSettings& settings() const { return *m_settings; }
    // The credential and validity checks as the client makes them: on the session's hosts, in
    // the context's language.
    UsercheckResult checkUser(const QString& user, const QString& pass) const {
        return userCheck(account.hosts, user, pass, context.ui.language);
    }
    DatecheckResult checkDate(const QString& user, const QString& pass) const {
        return dateCheck(account.hosts, user, pass, context.ui.language);
    }

    // The only request the demo received, or a failure.
    RecordedRequest onlyRequest() {
        const auto all = demo().requests();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? RecordedRequest{} : all.front();
    }

    std::optional<ServiceSettings> m_settings;
    ClientContext context;
    AccountSession account;  // signed in to the demo service
    ConnectionState connection;

  private:
    inline static std::unique_ptr<DemoService> s_demo;
    inline static QString s_startError;
};

}  // namespace vemo::test
