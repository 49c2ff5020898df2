// The small test kernel, with no document, repository or presentation loaded before a test and none
// kept after it: for tests that compile repository sources or open a repository over that kernel.
#pragma once

#include "kernel_fixture.h"

#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/qarta_archive.h"

class Clean_repository_fixture : public Kernel_fixture {
protected:
    void SetUp() override {
        qarta_archive::instance().close_document(nullptr);
        qarta_archive::instance().close_repositories();
        presentation_library.unload_all();
        Kernel_fixture::SetUp();
    }
    void TearDown() override {
        close_repositories();
        Kernel_fixture::TearDown();
    }
    // Lets go of the repositories and presentations a test opened; a derived TearDown that lets go of
    // more calls this, then Kernel_fixture::TearDown.
    static void close_repositories() {
        qarta_archive::instance().close_repositories();
        presentation_library.unload_all();
    }
};
