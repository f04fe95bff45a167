// Entry of the application-level tests: one off-screen Qt application for every case.

#include "ui/qt_ui_poster.hpp"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    halvenport::ui::install_qt_ui_poster();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
