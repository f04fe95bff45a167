/*
 * Covers how the scene graph is chosen. The decision over the three flags is tested as a table;
 * the search for a render node runs on a temporary directory, so the result does not depend on the
 * machine's own devices.
 */
#include "ui/scene_graph.hpp"

#include "test_env.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using halvenport::ui::SceneGraph;
using halvenport::ui::SceneGraphInputs;

// A user's choice wins over both other flags. Without one, either forced software GL or a missing
// GPU is enough to pick software.
TEST(SceneGraphChoice, SoftwareOnlyWhenOpenGlWouldBeSoftwareAndTheUserChoseNothing) {
    const struct {
        SceneGraphInputs inputs;
        SceneGraph expected;
    } cases[] = {
        {{.chosen_by_user = false, .software_gl_forced = false, .gpu_present = true}, SceneGraph::graphics_api},
        {{.chosen_by_user = false, .software_gl_forced = false, .gpu_present = false}, SceneGraph::software},
        {{.chosen_by_user = false, .software_gl_forced = true, .gpu_present = true}, SceneGraph::software},
        {{.chosen_by_user = true, .software_gl_forced = false, .gpu_present = false}, SceneGraph::graphics_api},
        {{.chosen_by_user = true, .software_gl_forced = true, .gpu_present = true}, SceneGraph::graphics_api},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(halvenport::ui::pick_scene_graph(c.inputs), c.expected)
            << "user " << c.inputs.chosen_by_user << " forced " << c.inputs.software_gl_forced << " gpu "
            << c.inputs.gpu_present;
    }
}

TEST(SceneGraphChoice, OnlyARenderNodeCountsAsAGpu) {
    halvenport::test::TempDir dri;
    // A missing directory counts as having no GPU.
    EXPECT_FALSE(halvenport::ui::has_render_node(dri / "missing"));
    EXPECT_FALSE(halvenport::ui::has_render_node(dri.path()));
    // A display controller alone ("card0") renders nothing for us.
    std::ofstream(dri / "card0").put('\0');
    EXPECT_FALSE(halvenport::ui::has_render_node(dri.path()));
    // Both files hold the same single byte, so the name alone makes the difference.
    std::ofstream(dri / "renderD128").put('\0');
    EXPECT_TRUE(halvenport::ui::has_render_node(dri.path()));
}

}  // namespace
