/*
 * Chooses at startup between Qt's usual graphics API and its software renderer. Two environment
 * checks and a scan of the device directory fill a plain struct, a function without side effects
 * decides from it, and only a software verdict changes Qt's setting.
 */
#include "ui/scene_graph.hpp"

#include "base/logging.hpp"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdlib>
#include <string>
#include <system_error>

namespace halvenport::ui {

namespace {

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Mesa reads the variable as a boolean: "0" and "false" leave the hardware driver on.
bool env_true(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return false;
    const std::string_view text(value);
    return text != "0" && text != "false" && text != "FALSE" && text != "no";
}

}  // namespace

// The order sets the precedence: a user's choice wins even with no GPU present, and forced
// software GL wins over a GPU that is there.
SceneGraph pick_scene_graph(const SceneGraphInputs& inputs) {
    if (inputs.chosen_by_user) return SceneGraph::graphics_api;
    if (inputs.software_gl_forced || !inputs.gpu_present) return SceneGraph::software;
    return SceneGraph::graphics_api;
}

bool has_render_node(const std::filesystem::path& dri_dir) {
    std::error_code error;
    // The error_code overloads keep this from throwing: a missing or unreadable directory ends the
    // loop and counts as no render node.
    for (std::filesystem::directory_iterator it(dri_dir, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

void apply_scene_graph() {
    const SceneGraphInputs inputs{
        .chosen_by_user = env_set("QT_QUICK_BACKEND") || env_set("QSG_RHI_BACKEND"),
        .software_gl_forced = env_true("LIBGL_ALWAYS_SOFTWARE"),
        .gpu_present = has_render_node("/dev/dri"),
    };
    if (pick_scene_graph(inputs) != SceneGraph::software) return;
    // Qt Quick takes the API when it sets up a window's scene graph, so a later call would not
    // change that window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    const base::Logger log("halvenport::ui");
    log.info("No GPU for OpenGL: windows use Qt Quick's software renderer");
}

}  // namespace halvenport::ui
