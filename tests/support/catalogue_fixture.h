// The catalogue's widgets as the main window holds them, over a sandboxed machine hive, scripted
// prompts and the shipped service settings.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <memory>
#include <optional>

#include "account/account_session.h"
#include "core/client_context.h"
#include "core/service_settings.h"
#include "lines/catalogue.h"
#include "lines/line_catalogue.h"
#include "lines/line_record.h"
#include "lines/line_store.h"
#include "lines/line_tree_model.h"
#include "lines/line_tree_view.h"
#include "platform/registry/hive_registry.h"
#include "support/scripted_prompts.h"

namespace vemo::test {

// Gives each test a new set of widgets with a LineTreeView and a Catalogue working on them. The
// widgets and actions are children of window, so the raw pointers to them are valid from SetUp
// until TearDown. Tests reach everything through the protected members, while the registry, its
// folder and the settings stay private behind context and saveChoice.
class CatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        registry_ = std::make_unique<platform::HiveRegistry>(dir_.filePath("user.reg"),
                                                             dir_.filePath("machine.reg"));
        QString error;
        service_ =
            loadServiceSettings(QStringLiteral(VEMO_SOURCE_DIR "/config/service.ini"), &error);
        // A failed ASSERT leaves SetUp early. GoogleTest then skips the test body but still runs
        // TearDown, where resetting a null window does nothing.
        ASSERT_TRUE(service_) << error.toStdString();
        // The context gets plain pointers into this fixture, so registry_ and service_ must stay
        // in place for as long as the catalogue may use them.
        context.env.registry = registry_.get();
        context.env.prompts = &prompts;
        context.env.service = &*service_;

        window = std::make_unique<QWidget>();
        areaCombo = new QComboBox(window.get());
        lineCombo = new QComboBox(window.get());
        // As the main window builds it: the area's lines arrive as one list.
        lineCombo->setModel(new QStringListModel(lineCombo));
        lineNameEdit = new QLineEdit(window.get());
        lineSearchButton = new QPushButton(window.get());
        lineTree = new QTreeView(window.get());
        lineLabel = new QLabel(window.get());
        refreshLinesAction = new QAction(window.get());
        lineSpeedTestAction = new QAction(window.get());
        lineConnectAction = new QAction(window.get());
        copyLineNameAction = new QAction(window.get());
        lineTree->resize(375, 342);
        // Built before the catalogue, which takes the finished tree as an argument.
        tree = new LineTreeView(context.ui,
                                {lineTree, lineCombo, lineLabel, lineSpeedTestAction,
                                 lineConnectAction, copyLineNameAction},
                                new LineTreeModel);
        // These commands only count, so a test can check that a connect or a single test was asked
        // for without one being carried out.
        tree->commands.connect = [this] { ++connects; };
        tree->commands.singleTest = [this] { ++singleTests; };
        catalogue = new Catalogue(context, account, lines,
                                  {window.get(), areaCombo, lineCombo, lineNameEdit,
                                   lineSearchButton, refreshLinesAction},
                                  tree, window.get());
    }

    // Members are destroyed in reverse order of declaration, which would take registry_ and
    // service_ before window. Resetting the window here lets its children go while the objects
    // behind context.env still exist.
    void TearDown() override { window.reset(); }

    // Writes the saved area and line to the machine hive, read as UTF-8. A null argument leaves
    // that value untouched: saveChoice("A", nullptr) writes only AREACombobox2. It needs the
    // registry_ made in SetUp.
    void saveChoice(const char* area, const char* line) {
        const QString key = QStringLiteral("SOFTWARE\\vemosoftclient");
        registry_->openKey(platform::RegRoot::LocalMachine, key, true);
        if (area)
            registry_->writeValue(platform::RegRoot::LocalMachine, key, "AREACombobox2",
                                  platform::RegValue::string(QString::fromUtf8(area)));
        if (line)
            registry_->writeValue(platform::RegRoot::LocalMachine, key, "IPCombobox2",
                                  platform::RegValue::string(QString::fromUtf8(line)));
    }

    // Keeps the combo's order and any duplicates, so a comparison checks both.
    static QStringList items(const QComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        return out;
    }

    // Taken from the model's records in the order records() yields them, not from what the tree
    // widget displays.
    QStringList treeNames() const {
        QStringList out;
        for (const auto& record : tree->model()->records()) out << record->name;
        return out;
    }

    ScriptedPrompts prompts;
    ClientContext context;
    AccountSession account;  // the session a refresh asks for
    LineCatalogue lines;
    std::unique_ptr<QWidget> window;
    QComboBox* areaCombo = nullptr;
    QComboBox* lineCombo = nullptr;
    QLineEdit* lineNameEdit = nullptr;
    QPushButton* lineSearchButton = nullptr;
    QTreeView* lineTree = nullptr;
    QLabel* lineLabel = nullptr;
    QAction* refreshLinesAction = nullptr;
    QAction* lineSpeedTestAction = nullptr;
    QAction* lineConnectAction = nullptr;
    QAction* copyLineNameAction = nullptr;
    LineTreeView* tree = nullptr;
    Catalogue* catalogue = nullptr;
    int connects = 0;
    int singleTests = 0;

  private:
    // Declared before registry_, so the temporary folder outlives the registry whose files lie in
    // it.
    QTemporaryDir dir_;
    std::unique_ptr<platform::HiveRegistry> registry_;
    std::optional<ServiceSettings> service_;
};

}  // namespace vemo::test
