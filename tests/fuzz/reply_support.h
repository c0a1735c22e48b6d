#pragma once
// The service settings the reply targets decode with: config/service.ini, as the client and the
// demo service read it.

#include <cstdlib>

#include "core/service_settings.h"
#include "fuzz_check.h"

namespace vemo::fuzz {

inline const ServiceSettings& serviceSettings() {
    static const ServiceSettings settings = [] {
        QString error;
        auto loaded =
            loadServiceSettings(QStringLiteral(VEMO_SOURCE_DIR "/config/service.ini"), &error);
        if (!loaded) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::abort();
        }
        return *loaded;
    }();
    return settings;
}

}  // namespace vemo::fuzz
