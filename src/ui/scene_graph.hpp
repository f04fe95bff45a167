#pragma once

#include <filesystem>
#include <string_view>

namespace halvenport::ui {

// What the windows draw with. Without a GPU, OpenGL falls back to Mesa's software rasteriser, which
// maps its LLVM compiler (about 60 MiB) and keeps its own frame buffers and a thread per core; Qt
// Quick's own software renderer draws our flat windows with a fraction of that.
enum class SceneGraph { graphics_api, software };

struct SceneGraphInputs {
    bool chosen_by_user = false;      // QT_QUICK_BACKEND or QSG_RHI_BACKEND is set: theirs wins
    bool software_gl_forced = false;  // LIBGL_ALWAYS_SOFTWARE asks Mesa for its rasteriser
    bool gpu_present = true;          // the kernel offers a DRM render node
};

SceneGraph pick_scene_graph(const SceneGraphInputs& inputs);

// True when `dri_dir` (normally /dev/dri) holds a render node ("renderD128", ...).
bool has_render_node(const std::filesystem::path& dri_dir);

// Reads the environment and /dev/dri and selects the renderer; call before the first window exists.
void apply_scene_graph();

}  // namespace halvenport::ui
