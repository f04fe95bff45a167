// Entry of the QML component tests: one GUI application for every case.

#include "binding_loop_watch.hpp"
#include "qml_harness.hpp"

#include "launcher/qml_plugins.hpp"
#include "ui/style.hpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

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
