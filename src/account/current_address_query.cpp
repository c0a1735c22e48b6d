/*
 * Finds out the user's public address some time after a connection comes up and shows it in a
 * label. A start passes through three stages: begin arms the delay timer, query runs the blocking
 * exchange on a worker thread, and show takes the result back on the UI thread. The mark taken at
 * the start travels along, so that show can tell whether the answer still belongs to the present
 * connection. All members are touched on the UI thread alone; the worker gets copies.
 */
#include "account/current_address_query.h"

#include <QLabel>
#include <QThread>
#include <memory>

#include "account/account_check_texts.h"
#include "account/exchanges.h"
#include "core/client_context.h"
#include "core/connection_state.h"
#include "core/readable_colour.h"
#include "platform/clock/clock.h"

namespace vemo {

namespace {

constexpr int kIssuedCredentialsDelayMs = 9000;
constexpr int kOwnCredentialsDelayMs = 1000;

}  // namespace

CurrentAddressQuery::CurrentAddressQuery(const ClientContext& context,
                                         const AccountSession& session,
                                         const ConnectionState& connection,
                                         QLabel* localAddressLabel, QObject* parent)
    : QObject(parent),
      context_(context),
      session_(session),
      connection_(connection),
      label_(localAddressLabel),
      delay_(context.env.clock->createTimer(this, QStringLiteral("ipshowthread"),
                                            kIssuedCredentialsDelayMs)) {
    // The address comes from the service: never read as rich text.
    if (label_) label_->setTextFormat(Qt::PlainText);
    // The timer is switched off before the query, so one start leads to one query.
    connect(delay_, &platform::Timer::timeout, this, [this] {
        delay_->setEnabled(false);
        query();
    });
}

CurrentAddressQuery::~CurrentAddressQuery() {
    if (!worker_) return;
    // Destroying a QThread that still runs aborts the program, hence the wait. A finished signal
    // still queued for this object is dropped with it, so the worker has to be deleted here.
    worker_->wait();
    delete worker_;
}

bool CurrentAddressQuery::running() const {
    // True from the start of the delay, not just during the exchange.
    return delay_->enabled() || worker_;
}

void CurrentAddressQuery::start() {
    const Mark mark{connection_.handle, connection_.id};
    // Just one start is remembered: a third start during the same query overwrites the mark of the
    // second.
    if (worker_) {
        startAgain_ = true;
        pendingMark_ = mark;
        return;
    }
    begin(mark);
}

void CurrentAddressQuery::begin(const Mark& mark) {
    // A start made while the delay is still running also lands here and replaces the mark, so the
    // earlier start gets no query of its own.
    mark_ = mark;
    delay_->setEnabled(false);
    delay_->setInterval(connection_.ownCredentials ? kOwnCredentialsDelayMs
                                                   : kIssuedCredentialsDelayMs);
    delay_->setEnabled(true);
}

void CurrentAddressQuery::query() {
    // Copied on the UI thread, because the session may change while the worker runs. The shared
    // result keeps the worker's target alive, and it is read after the thread has finished.
    const QString host = session_.addressQueryHost;
    const QString user = session_.userName;
    const Mark mark = mark_;
    auto result = std::make_shared<IpshowResult>();
    worker_ = QThread::create([host, user, result] { *result = ipShow(host, user); });
    connect(worker_, &QThread::finished, this, [this, result, mark] {
        worker_->deleteLater();
        worker_ = nullptr;
        show(*result, mark);
        if (startAgain_) {
            startAgain_ = false;
            begin(pendingMark_);
        }
    });
    worker_->start();
}

void CurrentAddressQuery::show(const IpshowResult& result, const Mark& mark) {
    // Kept for every outcome, even when the answer itself is discarded below.
    secstr_ = result.secStr;
    // A failed query leaves the earlier address and label standing, whereas Unknown clears both.
    if (result.reply == IpshowReply::Failed) return;
    // A reply about a connection that has ended since tells nothing about the one now.
    if (!connection_.connected || connection_.handle != mark.handle ||
        connection_.id != mark.connectionId)
        return;
    if (result.reply == IpshowReply::Unknown) {
        currentAddress_.clear();
        if (label_) label_->clear();
        return;
    }
    currentAddress_ = result.address;
    if (!label_) return;
    // Blue as designed on a light window; lighter blue where the palette is dark.
    keepTextColour(label_, Qt::blue);
    label_->setText(currentAddressText(context_.ui.language, currentAddress_));
}

}  // namespace vemo
