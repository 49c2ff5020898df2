// A planning project of one activity, "Dig", that is the calling thread's document, with the system
// object installed in the thread's machine: what scripts of a project's own see.
#pragma once

#include "document_test_support.h"
#include "script_types/System_object.h"

#include "vqkernel/script_machine.h"

#include <gtest/gtest.h>

class System_object_project : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_doc = new_planning_project({"Dig"});
        m_pThread->m_pDocument = m_doc;
        ASSERT_TRUE(script_types::install_system_object(kernel::script::Script_machine::current().ns()));
    }
    CRureVevDoc* m_doc = nullptr;
};
