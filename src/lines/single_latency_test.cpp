/*
 * Runs a series of echo requests from the UI thread without freezing it: each request blocks a
 * worker thread while a nested event loop serves the window. That loop can deliver a second start
 * or even the deletion of this object in the middle of a series. So running_ and restart_ turn a
 * second start into a restart, and a QPointer is checked after each wait before members are used
 * again.
 */
#include "lines/single_latency_test.h"

#include <QEventLoop>
#include <QListWidget>
#include <QMetaObject>
#include <future>
#include <thread>

#include "core/client_context.h"
#include "core/comm.h"
#include "core/held_text.h"
#include "core/localization.h"
#include "platform/prompts/prompts.h"

namespace vemo {

namespace {

bool isCountedAsListed(platform::EchoStatus status) {
    // Replies, error replies and timeouts are listed with their time; a request that could not
    // be made at all ends the series.
    return status == platform::EchoStatus::Reply || status == platform::EchoStatus::ErrorReply ||
           status == platform::EchoStatus::Timeout;
}

}  // namespace

QString icmpReplyLine(const QString& name, std::int64_t roundTripMs) {
    if (roundTripMs >= SingleLatencyTest::receiveTimeoutMs) {
        return QStringLiteral("Request timed out.");
    }
    // The number follows the marker in both cases: 0 gives "<1" and then "0", 23 gives "=" and
    // then "23".
    const QString marker = roundTripMs == 0 ? QStringLiteral("<1") : QStringLiteral("=");
    return QStringLiteral("%1:  time%2%3 ms").arg(name, marker).arg(roundTripMs);
}

SingleLatencyTest::SingleLatencyTest(const ClientContext& context, SingleLatencyView& view,
                                     platform::Icmp& icmp, QObject* parent)
    : QObject(parent), context_(context), view_(view), icmp_(icmp) {}

SingleLatencyTest::~SingleLatencyTest() {
    // Deleted from inside a series (the window closing while a request waits): the request
    // must be done with the ICMP layer, which may go with us.
    if (inFlight_.valid()) inFlight_.wait();
    // The dialog is a child of the main window and may already have been deleted with it; the
    // QPointer is then null and this does nothing.
    delete dialog_;
}

void SingleLatencyTest::createDialog() {
    if (dialog_) return;
    dialog_ = new SpeedTestDialog(context_.ui, view_.mainWindow());
    connect(dialog_, &SpeedTestDialog::retryRequested, this, &SingleLatencyTest::startSingleTest);
}

void SingleLatencyTest::startSingleTest() {
    if (running_) {
        restart_ = true;
        return;
    }
    const QPointer<SingleLatencyTest> alive(this);
    running_ = true;
    // A start during a wait only sets restart_, which ends the running series and brings another
    // turn here. alive is tested first because restart_ is gone once the object is.
    do {
        restart_ = false;
        runSeries();
    } while (alive && restart_);
    if (!alive) return;
    running_ = false;
    emit seriesFinished();
}

void SingleLatencyTest::runSeries() {
    const QString line = view_.lineText();
    if (line.contains(QStringLiteral("选择服务器"), Qt::CaseInsensitive) ||
        line.trimmed().isEmpty()) {
        view_.focusLineCombo();
        return;
    }
    const QString value = view_.lineValue(line);
    if (value.isEmpty()) {
        warn(context_.ui.text(QStringLiteral("Error occurred, please close the program to run"),
                              QStringLiteral("发生错误，请关闭程序再重新运行")));
    }
    const QString address =
        decodeAddress(splitFive(value, QStringLiteral(","))[0], context_.env.service);

    createDialog();
    dialog_->replyList->clear();
    if (QWidget* main = view_.mainWindow()) dialog_->move(main->pos() + QPoint(300, 20));
    dialog_->show();

    const QPointer<SingleLatencyTest> alive(this);
    view_.setCesuEnabled(false);
    for (int i = 0; i < echoCount; ++i) {
        // packetSize counts the 8-byte ICMP header, so the payload asked for is 32 - 8 = 24 bytes.
        const platform::EchoResult result =
            echoWhileServing({address, packetSize - 8, receiveTimeoutMs, 64});
        if (!alive) return;
        // A result that arrives after a restart was asked for is dropped, so it does not land in
        // the list the retry has just cleared.
        if (restart_ || !isCountedAsListed(result.status)) break;
        showEchoReply(result);
    }
    view_.setCesuEnabled(true);
}

void SingleLatencyTest::showEchoReply(const platform::EchoResult& result) {
    const QString text = view_.lineText();
    if (text.isEmpty()) {
        warn(context_.ui.text(QStringLiteral("The error occurred, please retry"),
                              QStringLiteral("发生错误，请关闭程序再重新运行")));
    }
    const QString name = splitFive(text, QStringLiteral(","))[0];
    createDialog();
    dialog_->replyList->addItem(icmpReplyLine(name, result.elapsedMs()));
}

platform::EchoResult SingleLatencyTest::echoWhileServing(const platform::EchoRequest& request) {
    // The request waits on its own thread while this one goes on serving the window. Only
    // the ICMP layer is used there: the destructor waits until it is done with it.
    platform::Icmp& icmp = icmp_;
    platform::EchoResult result;
    QEventLoop loop;
    std::promise<void> finished;
    // Stored before the thread starts, so that a destructor run from the nested loop finds a
    // future to wait on.
    inFlight_ = finished.get_future().share();
    std::thread worker([&icmp, &request, &result, &loop, &finished] {
        result = icmp.echo(request);
        finished.set_value();
        // Queued, so the quit is handled only once the loop runs: a reply that comes before exec()
        // would otherwise be lost and leave the loop waiting.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The worker holds references to these locals, so it must have ended before result is read and
    // the frame goes away.
    worker.join();
    return result;
}

void SingleLatencyTest::warn(const QString& text) {
    if (platform::Prompts* prompts = context_.env.prompts) {
        prompts->message(view_.mainWindow(), platform::PromptIcon::Warning, context_.ui.title,
                         text);
    }
}

}  // namespace vemo
