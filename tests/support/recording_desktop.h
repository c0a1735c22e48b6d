#pragma once
// Desktop for tests: records the addresses the client asked to open, opens nothing, and answers
// like a desktop with a browser or, with accepts false, like one without.

#include <QStringList>

#include "platform/desktop/desktop.h"

namespace vemo::test {

class RecordingDesktop : public platform::Desktop {
  public:
    bool openUrl(const QString& url) override {
        opened.append(url);
        return accepts;
    }
    QStringList opened;  // every address asked for, taken or not
    bool accepts = true;
};

}  // namespace vemo::test
