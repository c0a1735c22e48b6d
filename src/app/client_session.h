#pragma once
// What one run of the client owns beside its windows. The start-up (or a test) owns the one
// instance; the main window and the wiring hand each handler the parts it uses.

#include "account/account_session.h"
#include "core/client_context.h"
#include "core/connection_state.h"
#include "lines/line_catalogue.h"

namespace vemo {

struct ClientSession {
    ClientContext context;  // host facilities and the interface language
    AccountSession account;
    ConnectionState connection;
    LineCatalogue lines;
};

}  // namespace vemo
