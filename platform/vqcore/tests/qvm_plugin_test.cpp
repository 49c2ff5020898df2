#include "vqcore/qvm_plugin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct Counting_registration : Qvm_plugin {
    int activate() override { return ++activations; }
    int activations = 0;
};

// Made before main, as every registration object of the program is.
Counting_registration g_static_registration;

const char* const test_plugin = "libvq_runtime_test_plugin.so";

bool in_service(const Qvm_plugin* plugin) {
    for (Qvm_plugin* p = qvm_service.first(); p; p = p->m_pNext)
        if (p == plugin)
            return true;
    return false;
}

TEST(QvmService, StaticRegistrationIsActivatedOnce) {
    EXPECT_TRUE(in_service(&g_static_registration));
    EXPECT_EQ(qvm_service.m_nState2 & 1, 1);
    qvm_service.activate_plugins(0);
    qvm_service.activate_plugins(0);
    EXPECT_EQ(g_static_registration.activations, 1);
    EXPECT_NE(qvm_service.m_nState1, 0);
}

TEST(QvmService, LaterRegistrationsJoinTheNextActivationAndLeaveWhenDestroyed) {
    qvm_service.activate_plugins(0);
    int before = qvm_service.plugin_count();
    {
        Counting_registration late;
        EXPECT_EQ(late.m_nState | late.m_nState2 | late.m_nWord, 0);
        EXPECT_EQ(qvm_service.plugin_count(), before + 1);
        EXPECT_EQ(qvm_service.m_nState2 & 0x11, 0x11); // added after an activation
        qvm_service.add_plugin(&late, 0);              // linked once only
        EXPECT_EQ(qvm_service.plugin_count(), before + 1);
        EXPECT_EQ(qvm_service.activate_plugins(0), 1);
        EXPECT_EQ(late.activations, 1);
        EXPECT_EQ(qvm_service.m_nState2 & 0x10, 0);
    }
    EXPECT_EQ(qvm_service.plugin_count(), before);
    EXPECT_EQ(g_static_registration.activations, 1);
}

TEST(QvmService, PluginLibraryFromTheProgramFolderRegistersItsObjects) {
    int before = qvm_service.plugin_count();
    ASSERT_TRUE(qvm_service.load_plugin_library(test_plugin)) << qvm_service.last_error();
    EXPECT_EQ(qvm_service.plugin_count(), before + 1);

    void* handle = dlopen((Qvm_service::program_folder() + test_plugin).c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto activations = reinterpret_cast<int (*)()>(dlsym(handle, "runtime_test_plugin_activations"));
    ASSERT_NE(activations, nullptr);
    EXPECT_EQ(activations(), 0);
    qvm_service.activate_plugins(0);
    EXPECT_EQ(activations(), 1);
    dlclose(handle); // drops only the reference taken here
}

TEST(QvmService, MissingPluginLibraryIsReported) {
    int before = qvm_service.plugin_count();
    EXPECT_FALSE(qvm_service.load_plugin_library("libno_such_plugin.so"));
    EXPECT_NE(qvm_service.last_error().find("libno_such_plugin.so"), std::string::npos);
    EXPECT_EQ(qvm_service.plugin_count(), before);
}

// A deferred library waits for the first need, which loads and activates it once; a library that cannot
// be loaded is said on stderr at that need and not tried again.
TEST(QvmService, DeferredLibrariesLoadAtTheFirstNeedOnly) {
    const std::string path = Qvm_service::program_folder() + test_plugin;
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr)
        GTEST_SKIP() << "the test library was loaded by a test before this one in the same process";
    EXPECT_FALSE(qvm_service.need_plugins()) << "nothing deferred yet";
    const int before = qvm_service.plugin_count();
    qvm_service.defer_plugin_library("libno_such_plugin.so");
    qvm_service.defer_plugin_library(path);
    qvm_service.defer_plugin_library(path); // once only
    EXPECT_EQ(qvm_service.deferred_plugin_count(), 2);
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(qvm_service.plugin_count(), before);

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(qvm_service.need_plugins());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("libno_such_plugin.so"), std::string::npos);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto activations = reinterpret_cast<int (*)()>(dlsym(handle, "runtime_test_plugin_activations"));
    ASSERT_NE(activations, nullptr);
    EXPECT_EQ(activations(), 1) << "activated with its load";
    EXPECT_EQ(qvm_service.plugin_count(), before + 1);
    EXPECT_EQ(qvm_service.deferred_plugin_count(), 0);
    EXPECT_FALSE(qvm_service.need_plugins());
    EXPECT_EQ(activations(), 1);
    dlclose(handle);
}

} // namespace
