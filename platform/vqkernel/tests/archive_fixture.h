// A kernel for the tests over the program's archive, which every test starts with no document, no
// repository and no start-up flags.
#pragma once

#include "kernel_fixture.h"

#include "vqkernel/qarta_archive.h"

class Closed_archive_fixture : public Kernel_fixture {
protected:
    void SetUp() override {
        archive.close_document(nullptr);
        archive.close_repositories();
        archive.m_nStartupFlags = 0;
        Kernel_fixture::SetUp();
    }

    qarta_archive& archive = qarta_archive::instance();
};
