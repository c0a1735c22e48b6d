#include "account/account_replies.h"

#include "core/strings.h"

namespace vemo {

ValidityReply parsevalidityreply(const QString& reply) {
    const auto pieces = split5(reply, ":");
    return {pieces[0], pieces[1]};
}

QString parsecurrentaddress(const QString& reply) {
    return split5(reply, ":")[1];
}

}  // namespace vemo
