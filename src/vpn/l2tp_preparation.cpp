/*
 * Makes sure the registry says that L2TP goes without IPsec before such a dial continues. A
 * missing parameters key ends the connect, a value already set lets it through at once, and
 * otherwise the value is written, the user told and the service waits run before the dial goes on.
 */
#include "vpn/l2tp_preparation.h"

#include "core/client_context.h"
#include "core/localization.h"
#include "platform/clock/clock.h"
#include "platform/dialer/rasman_view.h"
#include "platform/hostinfo/service_host_search.h"
#include "platform/prompts/prompts.h"
#include "platform/registry/registry.h"
#include "vpn/connection_context.h"
#include "vpn/connection_looks.h"
#include "vpn/connection_texts.h"
#include "vpn/connection_view.h"
#include "vpn/disconnect_procedure.h"

namespace vemo {

namespace {

const QString kParametersKey = QString::fromLatin1(platform::kRasManParametersKey);
constexpr int kServiceCount = 6;  // AudioSrv, CryptSvc, RasMan, Dhcp, lanmanworkstation, netman
constexpr quint32 kServiceWaitMs = 1000;
constexpr quint32 kSettleWaitMs = 10000;

// A missing value counts as not prohibited. Text is accepted as well as a number: " 1 " is trimmed
// and read as 1, while text that is no number reads as 0 and so does not count.
bool ipsecProhibited(platform::Registry& registry) {
    const std::optional<platform::RegValue> value = registry.readValue(
        platform::RegRoot::LocalMachine, kParametersKey, QStringLiteral("ProhibitIpSec"));
    if (!value) return false;
    if (value->type == platform::RegValue::Type::Dword) return value->dword == 1;
    return value->text.trimmed().toInt() == 1;
}

void setProhibitIpsec(platform::Registry& registry) {
    // Opened with true so that the key is created; if that fails, nothing is written and the
    // caller is not told.
    if (!registry.openKey(platform::RegRoot::LocalMachine, kParametersKey, true)) return;
    registry.writeValue(platform::RegRoot::LocalMachine, kParametersKey,
                        QStringLiteral("ProhibitIPSec"), platform::RegValue::number(1));
}

}  // namespace

bool prepareL2tp(ConnectionContext& context, DisconnectProcedure& disconnect) {
    platform::Registry* registry = context.env().registry;
    // Opened with false, since a missing key is the very sign that L2TP is not available here;
    // creating it would hide that.
    if (!registry || !registry->openKey(platform::RegRoot::LocalMachine, kParametersKey, false)) {
        context.view->tell(platform::PromptIcon::Warning,
                           l2tpUnsupportedMessage(context.language()));
        disconnect.disconnect();
        return false;
    }
    // The usual way out after the first use: no message and no waiting.
    if (ipsecProhibited(*registry)) return true;
    registry->writeValue(platform::RegRoot::LocalMachine, kParametersKey,
                         QStringLiteral("ProhibitIpSec"), platform::RegValue::number(1));
    context.view->tell(platform::PromptIcon::Information, l2tpFirstUseMessage(context.language()));
    showRedStatus(context, l2tpPreparationText(context.language()));
    restartVpnServices(context);
    return true;
}

void restartVpnServices(const ConnectionContext& context) {
    // Written here as well, so that this function does its whole work when called without
    // prepareL2tp().
    if (context.env().registry) setProhibitIpsec(*context.env().registry);
    if (!platform::findNetworkServiceHost(context.procFolder)) return;
    // Linux runs no such service host, so this is reached only on a host that imitates one.
    // The client never ends or starts processes of its own accord, so only the waits the
    // services would need remain.
    platform::Clock& clock = *context.env().clock;
    // Together with the settling time after it, this holds the caller for 6 x 1000 + 10000 = 16000
    // ms.
    for (int i = 0; i < kServiceCount; ++i) clock.wait(kServiceWaitMs);
    clock.wait(kSettleWaitMs);
}

}  // namespace vemo
