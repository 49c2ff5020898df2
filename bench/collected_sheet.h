// A benchmark fixture: the items of a small type collected into a data set and shown through a data-set
// spreadsheet presenter, on a kernel thread of the fixture's own. Everything is unloaded again when the
// fixture goes.
#pragma once

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class Collected_sheet {
public:
    using Presenter = Data_set_spreadsheet_presenter_with_sensors;

    struct Property {
        const char* name;
        int value_type;
    };
    struct Column {
        const char* caption;
        int width;
        int cell_type;
        const char* source;            // the cell's value
        const char* destination = nullptr; // what an edit runs; null: read-only
    };
    // The value of property p of item i.
    using Value_of = std::function<variant(int i, int p)>;

    Collected_sheet(std::uint32_t type_id, const char* type_name, std::initializer_list<Property> properties,
                    int items, const Value_of& value, std::initializer_list<Column> columns) {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        type = engine.create_type(type_id, type_name);
        std::vector<int> slots;
        for (const Property& p : properties)
            slots.push_back(type->add_property(p.name, p.value_type));
        thread->set_journaling(false);
        for (int i = 0; i < items; ++i) {
            qItem* item = engine.create_item(thread, type);
            for (std::size_t p = 0; p < slots.size(); ++p)
                item->set_property(thread, slots[p], value(i, static_cast<int>(p)));
        }
        auto code =
            build_auto_collector_instructions(type, source_kind_unowned_collection, Source_descriptor());
        collector = new Auto_data_collector();
        collector->set_auto_code(*code);
        collector->set_source_collection(type->GetQAllItemCollection());
        set = new iData_set();
        collector->attach_to_set(set.get());
        collector->collect_data(thread, Collector_context());

        int id = 0;
        for (const Column& c : columns) {
            Column_definition d(++id, vq_string(c.caption), c.width, c.cell_type);
            d.add_expression_set(vq_string(c.source), 0, Presenter::expression_source);
            if (c.destination)
                d.add_expression_set(vq_string(c.destination), 0, Presenter::expression_destination);
            preset.add_column(d);
        }
        sheet = new iData_set_spreadsheet();
        presenter =
            static_cast<Presenter*>(create_data_set_spreadsheet_presenter(thread, sheet.get(), nullptr));
        presenter->bind(set->get_active_set(), &preset, collector.get());
    }

    ~Collected_sheet() {
        sheet->close_sheet();
        sheet = nullptr;
        set = nullptr;
        collector = nullptr;
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }

    Collected_sheet(const Collected_sheet&) = delete;
    Collected_sheet& operator=(const Collected_sheet&) = delete;

    qThread* thread = nullptr;
    qType* type = nullptr;
    ipointer<Auto_data_collector> collector;
    ipointer<iData_set> set;
    Column_preset_definition preset;
    ipointer<iData_set_spreadsheet> sheet;
    Presenter* presenter = nullptr;
};
