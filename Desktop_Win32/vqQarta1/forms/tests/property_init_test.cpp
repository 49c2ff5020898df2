// A control made on a property of the form's item runs, once and without an item, the operation the
// item's type registers to prepare that property; other data, no document or a failing operation
// leave the control as it is made.
#include "forms_fixture.h"

#include "forms/CDynControlsBuilder.h"

#include "figura/CZadIvoruDoc.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/ui_storage.h"

#include <string>
#include <vector>

namespace {

using formstest::Planning_forms;

// The probe's Note registers Prepare (event 6); its Other registers an operation that fails.
constexpr const char* probe_source = R"(
type 0x4048F0A1 InitProbe
  property Note text
  property Other text
  property Plain text
  operation Prepare = prepared = prepared + 1
  operation Broken = no_such_routine(1)
  event 6 Note = Prepare
  event 6 Other = Broken
end
)";

class Property_init : public Planning_forms {
protected:
    std::vector<kernel::repository::Source> extra_sources() override {
        return {{"probe.qvrs", probe_source}};
    }
    void SetUp() override {
        Planning_forms::SetUp();
        builder.SetHostWindow(make_host_wnd());
        builder.SetOwnerServer(&server);
    }
    void TearDown() override {
        builder.DestroyControls();
        Planning_forms::TearDown();
    }
    long prepared() {
        const kernel::script::Value v = doc.GetBasicInterpreter()->GetValue("prepared");
        return v.is_nullish() ? 0 : kernel::script::to_long(v);
    }
    CFitServer server;
    CDynControlsBuilder builder;
    CZadIvoruDoc doc;
};

TEST_F(Property_init, TheOperationTheTypeRegistersForThePropertyRunsOncePerControl) {
    doc.GetBasicInterpreter()->SetValue(kernel::script::Value::from_long(0), "prepared");
    const struct {
        const char* control;
        long runs;
    } cases[] = {
        {"control edit 1 at 0 0 80 20 data \"self.Note\"", 1},
        {"control texteditor 1 at 0 0 80 60 data \"Note\"", 1},
        {"control datecombo 1 at 0 0 80 20 data \"self.Note\"", 1},
        {"control edit 1 at 0 0 80 20 data \"self.Plain\"", 0},
        {"control edit 1 at 0 0 80 20 data \"self.Note & self.Plain\"", 0},
        {"control edit 1 at 0 0 80 20 data \"self.Other\"", 0}, // its operation fails, quietly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        builder.DestroyControls();
        builder.SetDocument(&doc);
        const long before = prepared();
        CDialogDef def;
        std::vector<std::string> errors;
        ASSERT_TRUE(kernel::ui_source::parse_dialog(
            {"dialog 1 \"T\" type InitProbe", std::string("  ") + c.control}, 1, def, errors))
            << (errors.empty() ? "" : errors.front());
        ASSERT_TRUE(builder.Build(def));
        EXPECT_EQ(builder.GetControlCount(), 1);
        EXPECT_EQ(prepared() - before, c.runs);
    }
    // Without a document there is no interpreter to run it on.
    builder.DestroyControls();
    builder.SetDocument(nullptr);
    const long before = prepared();
    CDialogDef def;
    std::vector<std::string> errors;
    ASSERT_TRUE(kernel::ui_source::parse_dialog(
        {"dialog 1 \"T\" type InitProbe", "  control edit 1 at 0 0 80 20 data \"self.Note\""}, 1, def,
        errors));
    ASSERT_TRUE(builder.Build(def));
    EXPECT_EQ(prepared(), before);
}

} // namespace
