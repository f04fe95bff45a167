// The system information window opened from the main window: the report arrives from the blocking
// pool (also into a hidden window), the buttons are inert while it is collected, "Copiar" leaves
// exactly the report on the clipboard and the save reports where the file went.

#include "system/system_info_controller.hpp"

#include "desktop_fixture.hpp"
#include "library_fixture.hpp"
#include "qml_harness.hpp"
#include "ui/bind.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace halvenport::test {
namespace {

using halvenport::system::SystemInfoController;
using halvenport::system::SystemInfoWindowState;

// Wires a real controller to the main window's signal for opening the report. The controller's
// folder opener is replaced by one that just records the path, so a test can check which folder
// would be shown.
class SystemInfoWindow : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function only. Without this check
        // the controller would be built on members that were never set up.
        if (HasFatalFailure()) return;
        controller = std::make_shared<SystemInfoController>(
            &engine, runtime, context.config, [this](const std::string& folder) { opened.push_back(folder); });
        win().on_open_system_info().set_handler(halvenport::ui::bind(controller, &SystemInfoController::open));
    }

    // Goes through the main window's signal instead of calling the controller, so the binding made
    // in SetUp is exercised too. The window exists on return, but its report may still be loading.
    SystemInfoWindowState& open() {
        win().open_system_info();
        SystemInfoWindowState* window = controller->window();
        EXPECT_NE(window, nullptr);
        return *window;
    }
    QQuickItem* item(SystemInfoWindowState& window, const char* name) {
        return halvenport::ui::testing::find(window.window()->contentItem(), QString::fromLatin1(name));
    }
    // Sends a mouse event to the middle of the item, so a disabled button gets the chance to
    // ignore it, and processes events before returning so that the effects can be checked at once.
    // The assertion leaves only this helper; the calling test goes on.
    void click(SystemInfoWindowState& window, const char* name) {
        QQuickItem* target = item(window, name);
        ASSERT_NE(target, nullptr) << name;
        const QPoint at = halvenport::ui::testing::centre_of(target);
        QTest::mouseClick(window.window(), Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<SystemInfoController> controller;
    // The folders the window opened.
    std::vector<std::string> opened;
    DesktopHome home;
    // A member rather than a line in SetUp, so the variable is already set when the controller is
    // created.
    ScopedEnv logs{"HALVENPORT_LOGS_DIR", (root_dir / "logs").c_str()};
};

TEST_F(SystemInfoWindow, EveryOpeningCollectsAFreshReportIntoTheSameWindow) {
    SystemInfoWindowState& window = open();
    EXPECT_TRUE(window.loading());
    EXPECT_TRUE(window.window()->isVisible());
    ASSERT_TRUE(wait_for([&] { return !window.loading(); }));

    const auto rows = window.rows().rows();
    std::vector<std::string> headers;
    for (const auto& row : rows)
        if (row.is_header) headers.push_back(row.label.toStdString());
    // The rows carry the titles in capitals, while the text form checked below keeps their normal
    // case.
    EXPECT_EQ(headers, (std::vector<std::string>{"HALVENPORT", "SISTEMA OPERACIONAL", "HARDWARE", "ARMAZENAMENTO"}));
    // Row 0 is a header, so the first entry is row 1; the size is asserted before indexing.
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows[1].label, "Versão");
    EXPECT_EQ(rows[1].value, "v0.3.19");
    EXPECT_FALSE(rows[1].is_header);
    const std::string text = window.report_text().toStdString();
    EXPECT_TRUE(text.starts_with("== Halvenport ==\nVersão: v0.3.19\n")) << text;
    EXPECT_NE(text.find("== Sistema operacional ==\n"), std::string::npos) << "the text keeps the title as written";
    EXPECT_TRUE(text.ends_with("\n\n"));
    EXPECT_NE(text.find("Biblioteca Padrão: " + library().string() + " — "), std::string::npos) << text;

    // Hidden while the next report is collected: it still arrives, and the next opening reuses the window.
    window.set_status_text("antes");
    // Must clear the status set above as soon as collecting starts, not when the report arrives,
    // so an old message never stands beside a new report.
    window.refresh_report();
    EXPECT_TRUE(window.loading());
    EXPECT_EQ(window.status_text(), "");
    // Closing hides the window without destroying it, which is why the reference stays usable
    // below.
    window.close_window();
    EXPECT_FALSE(window.window()->isVisible());
    ASSERT_TRUE(wait_for([&] { return !window.loading(); }));
    // The row count is compared and not the contents, since the free disk space can change between
    // two reports.
    EXPECT_EQ(window.rows().rows().size(), rows.size());
    EXPECT_EQ(&open(), &window);
    EXPECT_TRUE(window.window()->isVisible());
}

TEST_F(SystemInfoWindow, ButtonsAreInertWhileLoadingAndCopyLeavesExactlyTheReport) {
    SystemInfoWindowState& window = open();
    ASSERT_TRUE(wait_for([&] { return !window.loading(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));

    int refreshes = 0;
    int saves = 0;
    // Counters take the place of the controller's handlers, so a click starts no real collection
    // or save, and the loading flag and report text stay as the test sets them.
    window.on_refresh_report().set_handler([&] { ++refreshes; });
    window.on_save_report().set_handler([&] { ++saves; });
    window.set_loading(true);
    window.set_report_text("== A ==\nx: 1\n\n");
    // A marker: a copy made while loading would overwrite it with the report text set above.
    QGuiApplication::clipboard()->setText("earlier");
    for (const char* button : {"refreshButton", "saveButton", "copyButton"}) click(window, button);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "earlier");
    EXPECT_NE(item(window, "loadingNotice"), nullptr);

    window.set_loading(false);
    click(window, "refreshButton");
    click(window, "saveButton");
    // Copying has no counter; its effect shows in the clipboard and in the status text.
    click(window, "copyButton");
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "== A ==\nx: 1\n\n");
    EXPECT_EQ(window.status_text(), "Copiado para a área de transferência.");
}

TEST_F(SystemInfoWindow, SavingReportsWhereTheFileWent) {
    SystemInfoWindowState& window = open();
    ASSERT_TRUE(wait_for([&] { return !window.loading(); }));
    window.save_report();
    const fs::path file = root / "logs" / "informacoes-do-sistema.txt";
    // The save finishes later, and the status text is its signal. This works because no status has
    // been set since the window opened; an older one would end the wait at once.
    ASSERT_TRUE(wait_for([&] { return !window.status_text().isEmpty(); }));
    EXPECT_EQ(window.status_text().toStdString(), "Salvo em " + file.string());
    EXPECT_EQ(read_text(file), window.report_text().toStdString());
    // Comparing the whole list also shows that the folder was opened exactly once, and that it was
    // the folder and not the file.
    EXPECT_EQ(opened, std::vector<std::string>{(root / "logs").string()}) << "the saved report's folder opens";
}

}  // namespace
}  // namespace halvenport::test
