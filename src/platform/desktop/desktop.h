#pragma once
// Desktop layer: hands a web address to the user's browser.

#include <QString>

namespace vemo::platform {

class Desktop {
  public:
    virtual ~Desktop() = default;
    // False when no handler accepted the address.
    virtual bool openUrl(const QString& url) = 0;
};

class SystemDesktop : public Desktop {
  public:
    bool openUrl(const QString& url) override;
};

}  // namespace vemo::platform
