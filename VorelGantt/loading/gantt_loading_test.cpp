// The plug-in as the program meets it: a module the program does not link, whose creators appear
// only when its registration objects are activated, each kind and name once.
#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/grid_item.h"
#include "vqcore/qvm_plugin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string output_of(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return out;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()))
        out += buffer.data();
    return out;
}

} // namespace

TEST(GanttModule, TheProgramDoesNotLinkIt) {
    const std::string program = Qvm_service::program_folder() + "vqQARTA1";
    if (!std::filesystem::exists(program) || output_of("command -v readelf").empty())
        GTEST_SKIP() << "needs the program and readelf";
    const std::string needed = output_of("readelf -d '" + program + "'");
    ASSERT_NE(needed.find("NEEDED"), std::string::npos);
    EXPECT_EQ(needed.find("VorelGantt"), std::string::npos) << needed;
}

TEST(GanttModule, ItsCreatorsAppearOnlyAtActivation) {
    Grid_item_creators& grid_items = Grid_item_creators::instance();
    EXPECT_FALSE(qvm_service.load_plugin_library("libNoSuchPlugin.so"));
    EXPECT_NE(qvm_service.last_error().find("libNoSuchPlugin.so"), std::string::npos);

    ASSERT_TRUE(qvm_service.load_plugin_library("libVorelGantt.so")) << qvm_service.last_error();
    EXPECT_FALSE(IsDOManagerCreatorRegistered("VorelGanttShapeManager")) << "nothing before activation";
    EXPECT_FALSE(IsDrawObjectCreatorRegistered(8000));
    EXPECT_EQ(grid_items.find(5), nullptr);

    qvm_service.activate_plugins(0);
    EXPECT_TRUE(IsDOManagerCreatorRegistered("VorelGanttShapeManager"));
    EXPECT_FALSE(IsDOManagerCreatorRegistered("vorelganttshapemanager")) << "names are exact";
    ASSERT_EQ(grid_items.get_count(), 4);
    const long kinds[] = {5, 7, 13, 40};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(grid_items.get_at(i).kind, kinds[i]);
    // Kind 40 makes the Gantt page's item, and keeps one it is given.
    std::unique_ptr<CVQGridItem> page(grid_items.find(40)(nullptr, nullptr));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsExactly("CGanttGridItem"));
    EXPECT_EQ(grid_items.find(40)(nullptr, page.get()), page.get());
    EXPECT_EQ(grid_items.find(6), nullptr);
    // Without a document the grid items keep the cell they have.
    EXPECT_EQ(grid_items.find(7)(nullptr, nullptr), nullptr);

    std::unique_ptr<CShapeManager> manager = CreateRegisteredDOManeger("VorelGanttShapeManager", nullptr);
    ASSERT_NE(manager, nullptr);
    for (const long kind : {8000L, 62L}) {
        std::unique_ptr<CShape> shape = CreateRegisteredDrawObject(kind, manager.get());
        ASSERT_NE(shape, nullptr) << kind;
        EXPECT_EQ(shape->GetShapeManager(), manager.get());
    }
    // A second load and activation registers nothing twice.
    ASSERT_TRUE(qvm_service.load_plugin_library("libVorelGantt.so"));
    qvm_service.activate_plugins(0);
    EXPECT_EQ(grid_items.get_count(), 4);
}

// What the module offers by name: its application object and the four chart sensor ids, numbered.
TEST(GanttModule, ItExportsItsApplicationAndChartSensorIds) {
    ASSERT_TRUE(qvm_service.load_plugin_library("libVorelGantt.so")) << qvm_service.last_error();
    const std::string path = Qvm_service::program_folder() + "libVorelGantt.so";
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr) << path;
    EXPECT_NE(::dlsym(module, "theApp"), nullptr);
    const struct {
        const char* name;
        long id;
    } ids[] = {{"EGS_LOG_START_X_1", 10300},
               {"EGS_LOG_START_Y_1", 10301},
               {"EGS_LOG_SIZE_X_1", 10302},
               {"EGS_LOG_SIZE_Y_1", 10303}};
    for (const auto& id : ids) {
        const auto* cell = static_cast<const long*>(::dlsym(module, id.name));
        ASSERT_NE(cell, nullptr) << id.name;
        EXPECT_EQ(*cell, id.id) << id.name;
    }
    ::dlclose(module);
}

// The program hands the module over at start-up without loading it: the first chart that asks for one
// of its creators loads and activates it, and a name the platform knows itself loads nothing.
TEST(GanttModule, ADeferredModuleLoadsAtTheFirstNeedOfItsCreators) {
    const std::string path = Qvm_service::program_folder() + "libVorelGantt.so";
    if (::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr)
        GTEST_SKIP() << "the module was loaded by a test before this one in the same process";
    qvm_service.defer_plugin_library(path);
    EXPECT_EQ(qvm_service.deferred_plugin_count(), 1);
    // The platform's own time-location manager is there without the module.
    EXPECT_TRUE(IsDOManagerCreatorRegistered(time_location_manager_name));
    EXPECT_EQ(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "loaded before it was needed";

    std::unique_ptr<CShapeManager> manager = CreateRegisteredDOManeger("VorelGanttShapeManager", nullptr);
    ASSERT_NE(manager, nullptr) << "the first need loads the module";
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    ::dlclose(module);
    EXPECT_EQ(qvm_service.deferred_plugin_count(), 0);
    // Everything it registers came with that one load: the Gantt page's grid item too.
    ASSERT_NE(Grid_item_creators::instance().find(40), nullptr);
    EXPECT_FALSE(qvm_service.need_plugins()) << "nothing is left to load";
    EXPECT_EQ(Grid_item_creators::instance().find_for_making(6), nullptr) << "an unknown kind stays unknown";
}
