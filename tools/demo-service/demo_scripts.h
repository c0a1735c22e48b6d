#pragma once
// The account scripts and web pages of the demo service: what each path answers, given the
// request bytes. Bad requests get a plain 400 reply.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/service_settings.h"
#include "demo_accounts.h"
#include "demo_data.h"

namespace vemo::demo {

struct ScriptRequest {
    QByteArray method;
    QByteArray path;
    QByteArray query;  // after "?", as received
    QByteArray body;
    QString remoteAddress;
};

struct ScriptReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";
};

struct Identity {
    QString hostPort;  // where this service listens, written into the discovery answer
    QString version = QStringLiteral("8.1");
    QString updateMode;
};

class Scripts {
  public:
    Scripts(const ServiceSettings& service, const DemoData& data, AccountBook* accounts,
            Identity identity);

    ScriptReply handle(const ScriptRequest& request) const;

    // The line list document as vpnlist answers it.
    QByteArray lineList(Lang lang) const;
    // The netcheck answer for a client at peer.
    QByteArray discoveryAnswer(const QString& peer) const;

  private:
    ScriptReply script(const QString& base, Lang lang, const ScriptRequest& request) const;
    ScriptReply userCheck(const ScriptRequest& request, Lang lang) const;
    ScriptReply vpnList(const ScriptRequest& request, Lang lang) const;
    ScriptReply ipCheck(const ScriptRequest& request) const;
    ScriptReply statusCheck(const ScriptRequest& request) const;
    ScriptReply dateCheck(const ScriptRequest& request, Lang lang) const;
    ScriptReply ipShow(const ScriptRequest& request) const;
    ScriptReply registration(const ScriptRequest& request) const;
    ScriptReply passwordChange(const ScriptRequest& request) const;
    QByteArray dialAnswer(const DemoLine& line) const;
    ScriptReply page(const QString& name) const;

    const ServiceSettings& m_service;
    const DemoData& m_data;
    AccountBook* m_accounts;
    Identity m_identity;
};

}  // namespace vemo::demo
