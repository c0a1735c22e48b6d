#include "app/settings_wiring.h"

#include "app/accessibility.h"
#include "app/client_session.h"
#include "app/hostnet_wiring.h"
#include "app/main_window.h"
#include "app/qt_translations.h"
#include "settings/settings_dialog.h"
#include "vpn/vpn_engine.h"

namespace vemo {

void wireSettings(MainWindow& frm, HostNetHandlers& hostNetwork, VpnEngine& engine,
                  Preferences& preferences) {
    const SettingsDialog::Layers layers{&frm.session().context, &hostNetwork.dns,
                                        &engine.hotkey(),       &preferences,
                                        &frm.session().account, &frm.session().connection};
    // Creating the dialog is what loads the preferences; the hidden instance has no other use.
    frm.hooks.createSettingsDialog = [&frm, layers] { SettingsDialog loaded(layers, &frm); };
    frm.hooks.showSettingsDialog = [&frm, layers] {
        SettingsDialog dialog(layers, &frm);
        makeAccessible(dialog, frm.session().context.ui.language);
        dialog.exec();
    };
    // The language restored before the window existed applies now; each later choice comes
    // through the hook.
    auto* qtTexts = new QtTranslations(&frm);
    qtTexts->choose(frm.session().context.ui.language);
    frm.hooks.languageChanged = [qtTexts](Language language) { qtTexts->choose(language); };
}

}  // namespace vemo
