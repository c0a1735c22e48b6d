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
    QString remoteaddr;
};

struct ScriptReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";
};

struct Identity {
    QString hostport;  // where this service listens, written into the discovery answer
    QString version = QStringLiteral("8.1");
    QString updateMode;
};

class Scripts {
  public:
    Scripts(const ServiceSettings& service, const DemoData& data, AccountBook* accounts,
            Identity identity);

    ScriptReply handle(const ScriptRequest& request) const;

    // The line list document as vpnlist answers it.
    QByteArray linelist(Lang lang) const;
    // The netcheck answer for a client at peer.
    QByteArray discoveryanswer(const QString& peer) const;

  private:
    ScriptReply script(const QString& base, Lang lang, const ScriptRequest& request) const;
    ScriptReply usercheck(const ScriptRequest& request, Lang lang) const;
    ScriptReply vpnlist(const ScriptRequest& request, Lang lang) const;
    ScriptReply ipcheck(const ScriptRequest& request) const;
    ScriptReply statuscheck(const ScriptRequest& request) const;
    ScriptReply datecheck(const ScriptRequest& request, Lang lang) const;
    ScriptReply ipshow(const ScriptRequest& request) const;
    ScriptReply registration(const ScriptRequest& request) const;
    ScriptReply passwordchange(const ScriptRequest& request) const;
    QByteArray dialanswer(const DemoLine& line) const;
    ScriptReply page(const QString& name) const;

    const ServiceSettings& m_service;
    const DemoData& m_data;
    AccountBook* m_accounts;
    Identity m_identity;
};

}  // namespace vemo::demo
