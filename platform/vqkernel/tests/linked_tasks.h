// A project whose tasks are joined by links, for the tests of link rows: a "Project" type whose
// "Tasks" are the fixture's activities and whose "Links" hold "Link" items with a "Predecessor" and a
// "Successor", one project item with a task of each name given, and the collector that shows the tasks
// by name with their links as rows under them.
#pragma once

#include "vqkernel/dataset/collector.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

#include <initializer_list>
#include <vector>

struct Linked_tasks {
    static constexpr std::uint32_t link_code = 0x40400223, project_code = 0x40400222;

    Linked_tasks(qThread* on, std::uint32_t task_code, int name_property,
                 std::initializer_list<const char*> names)
        : thread(on) {
        auto& engine = qEngine_resources::instance();
        link = engine.create_type(link_code, "Link");
        link->add_property("Predecessor", variant::vt_item);
        link->add_property("Successor", variant::vt_item);
        project = engine.create_type(project_code, "Project");
        project->add_collection("Tasks", task_code);
        project->add_collection("Links", link_code);
        owner = engine.create_item(thread, project);
        for (const char* text : names) {
            qItem* t = owner->get_collection("Tasks")->CreateNewElement(thread);
            t->set_property(thread, name_property, variant(text));
            tasks.push_back(t);
        }
    }
    qItem* add_link(qItem* from, qItem* to) {
        qItem* l = owner->get_collection("Links")->CreateNewElement(thread);
        l->SetProperty(thread, "Predecessor", variant(from));
        l->SetProperty(thread, "Successor", variant(to));
        links.push_back(l);
        return l;
    }
    // Sets `collector` to collect the project's tasks (of type `task_type`) sorted by name, each
    // with its links' rows.
    void set_up(Auto_data_collector& collector, qType* task_type) const {
        Auto_collector_instructions code(source_kind_owned_collection);
        code.sort_keys() = {{"self.Name", Collector_sort_direction::ascending}};
        collector.set_auto_code(code);
        collector.set_source_type(task_type);
        collector.set_source_collection(owner->get_collection("Tasks"));
        collector.set_link_rows("Links");
    }

    qThread* thread;
    qType* link = nullptr;
    qType* project = nullptr;
    qItem* owner = nullptr;
    std::vector<qItem*> tasks;
    std::vector<qItem*> links; // in the order made
};
