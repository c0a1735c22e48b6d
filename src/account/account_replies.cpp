/*
 * Cuts colon-separated replies by position; text without a colon leaves the second piece empty.
 */
#include "account/account_replies.h"

#include "core/held_text.h"

namespace vemo {

ValidityReply parseValidityReply(const QString& reply) {
    const auto pieces = splitFive(reply, ":");
    return {pieces[0], pieces[1]};
}

QString parseCurrentAddress(const QString& reply) {
    return splitFive(reply, ":")[1];
}

}  // namespace vemo
