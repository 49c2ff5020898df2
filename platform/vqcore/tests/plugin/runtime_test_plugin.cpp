// A plug-in library for the tests of the plug-in service: loading it runs its registration object.
#include "vqcore/qvm_plugin.h"

namespace {

int g_activations = 0;

struct Test_registration : Qvm_plugin {
    int activate() override { return ++g_activations; }
};

Test_registration g_registration;

} // namespace

extern "C" __attribute__((visibility("default"))) int runtime_test_plugin_activations() {
    return g_activations;
}
