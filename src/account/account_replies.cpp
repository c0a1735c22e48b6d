#include "account/account_replies.h"

#include "core/held_text.h"

namespace vemo {

ValidityReply parsevalidityreply(const QString& reply) {
    const auto pieces = split5(reply, ":");
    return {pieces[0], pieces[1]};
}

QString parsecurrentaddress(const QString& reply) {
    return split5(reply, ":")[1];
}

}  // namespace vemo
