// Entry of the QML component tests: one GUI application for every case.

#include "qml_harness.hpp"

#include "ui/style.hpp"

#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(HalvenportPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_OverlayPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_MenusPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_StorePlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_ProfilePlugin)

int main(int argc, char** argv) {
    halvenport::ui::testing::use_offscreen_software_rendering();
    QGuiApplication app(argc, argv);
    halvenport::ui::apply_app_style();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
