#pragma once
// Desktop for tests: records the addresses the client asked to open, opens nothing.

#include <QStringList>

#include "platform/desktop/desktop.h"

namespace vemo::test {

class RecordingDesktop : public platform::Desktop {
  public:
    bool openUrl(const QString& url) override {
        opened.append(url);
        return true;
    }
    QStringList opened;
};

}  // namespace vemo::test
