#include "support/helper_process.h"

#include <QDBusConnectionInterface>

#include "platform/helperbus/helper_names.h"
#include "support/helper_client.h"
#include "support/stand_in_pppd.h"

namespace vemo::test {

HelperProcess::HelperProcess(QString busAddress, QString folder, QString namespaceName)
    : busAddress_(std::move(busAddress)),
      folder_(std::move(folder)),
      namespaceName_(std::move(namespaceName)) {}

HelperProcess::~HelperProcess() {
    stop();
}

bool HelperProcess::start(const QDBusConnection& witness) {
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    const QStringList helperArguments = {"--bus",          busAddress_,
                                         "--machine-hive", folder_ + "/machine.reg",
                                         "--resolver",     "resolvconf:" + folder_ + "/resolv.conf",
                                         "--dial-folder",  folder_,
                                         "--pppd",         standInPppdPath(),
                                         "--ppp-device",   standInPppDevice(folder_)};
    if (namespaceName_.isEmpty())
        process_->start(helperProgram(), helperArguments);
    else
        process_->start(
            QStringLiteral("ip"),
            QStringList{"netns", "exec", namespaceName_, helperProgram()} + helperArguments);
    if (!process_->waitForStarted(kHelperWaitMs)) return false;
    return waitServing([&witness] {
        return witness.interface()->isServiceRegistered(platform::kHelperService).value();
    });
}

void HelperProcess::stop() {
    if (!running()) return;
    process_->terminate();
    if (!process_->waitForFinished(kHelperWaitMs)) process_->kill();
    process_->waitForFinished(kHelperWaitMs);
}

void HelperProcess::kill() {
    if (!running()) return;
    process_->kill();
    process_->waitForFinished(kHelperWaitMs);
}

QString HelperProcess::output() {
    return process_ ? QString::fromUtf8(process_->readAll()) : QString();
}

}  // namespace vemo::test
