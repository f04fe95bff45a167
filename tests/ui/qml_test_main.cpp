// Entry of the QML component tests: one GUI application for every case.

#include "binding_loop_watch.hpp"
#include "qml_harness.hpp"

#include "ui/style.hpp"

#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(HalvenportPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_OverlayPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_LauncherPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_StorePlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_ProfilePlugin)

int main(int argc, char** argv) {
    halvenport::ui::testing::use_offscreen_software_rendering();
    QGuiApplication app(argc, argv);
    halvenport::ui::apply_app_style();
    testing::InitGoogleTest(&argc, argv);
    halvenport::ui::testing::watch_binding_loops();
    // Appended last, so its end of a test comes before the printer's and the failure shows with it.
    testing::UnitTest::GetInstance()->listeners().Append(new halvenport::ui::testing::BindingLoopListener);
    return RUN_ALL_TESTS();
}
