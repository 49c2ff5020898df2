#include "kernel_fixture.h"

#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/sensors.h"

#include <fstream>
#include <sstream>

namespace {

iSensor_class templates_row_class(nullptr, 2, 0, "TemplatesTestRow",
                                  {{1, nullptr, 0x8, nullptr}, {2, nullptr, 0x8, nullptr}});

class Templates : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        std::ifstream in(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs");
        std::stringstream system;
        system << in.rdbuf();
        const char* text = R"(
item SensorTemplate 1
  Id = 917504001
  Name = "ActivityList"
end
item TemplateField 1 in SensorTemplate:1.Fields
  Key = "ItemText"
  Expression = "self.Name"
end
item TemplateField 2 in SensorTemplate:1.Fields
  Key = "7451"
  Expression = "self.Duration > 3"
end
item TemplateField 3 in SensorTemplate:1.Fields
  Key = "2"
  Expression = "self.Duration * 2"
end
item TemplateField 4 in SensorTemplate:1.Fields
  Key = "99"
  Expression = "1"
end
item SensorTemplate 2
  Name = "Empty"
end
)";
        std::vector<std::string> errors;
        ASSERT_TRUE(
            kernel::repository::compile({{"10_system.qvrs", system.str()}, {"t.qvrs", text}}, 9, errors))
            << (errors.empty() ? "" : errors.front());
    }
    const CTemplatesContainer& templates = qEngine_resources::instance().get_templates();
};

} // namespace

TEST_F(Templates, FieldsAreFoundByTemplateNumberOrNameAndByFieldNameOrNumber) {
    EXPECT_TRUE(templates.is_template(917504001));
    EXPECT_TRUE(templates.is_template("activitylist"));
    EXPECT_FALSE(templates.is_template(5));
    EXPECT_FALSE(templates.is_template(""));
    EXPECT_FALSE(templates.is_template(0)) << "a template without a number is not template 0";

    struct Case {
        const char* what;
        std::string found;
        const char* expected;
    } const cases[] = {
        {"a named field of a numbered template", templates.GetTemplateField(917504001, "ItemText"),
         "self.Name"},
        {"field names regardless of case", templates.GetTemplateField("ActivityList", "itemtext"),
         "self.Name"},
        {"a numbered field", templates.GetTemplateField(917504001, 7451), "self.Duration > 3"},
        {"a field the template lacks", templates.GetTemplateField(917504001, "ItemIcon"), ""},
        {"a template without fields", templates.GetTemplateField("Empty", "ItemText"), ""},
        {"no such template", templates.GetTemplateField(42, "ItemText"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, c.expected) << c.what;
}

TEST_F(Templates, SensorsTakeTheExpressionsOfTheFieldsTheirClassKnows) {
    CFitClient row;
    row.sensor_set_sensor_class(&templates_row_class);
    row.SensorSetExpression(1, "self.Name");
    // Only field "2" names a sensor of the row: "99" is unknown to its class, the others are named.
    EXPECT_EQ(templates.SetSensorsExpression("ActivityList", row), 1);
    EXPECT_EQ(row.SensorGetExpression(2), "self.Duration * 2");
    EXPECT_EQ(row.SensorGetExpression(1), "self.Name") << "a sensor the template does not name keeps its own";

    qItem* a = new_activity("Dig", 4);
    thread->commit_transaction();
    CFitServer server;
    server.SetServerItem(a);
    row.link(&server, 0, 0);
    EXPECT_EQ(row.SensorGetValue(2).ToLong(), 8);
    EXPECT_EQ(templates.SetSensorsExpression(42, row), 0);
    row.link(nullptr, 0, 0);
    server.SetServerItem(nullptr);
    row.sensor_set_sensor_class(nullptr);
}

TEST_F(Templates, AFieldChangedAfterATemplateWasAppliedIsTakenByTheNextClient) {
    // The fields are kept between clients while no item changes: a change of a field's expression, or
    // of the template's name, must reach the next client all the same.
    CFitClient first, second, third;
    for (CFitClient* c : {&first, &second, &third})
        c->sensor_set_sensor_class(&templates_row_class);
    ASSERT_EQ(templates.SetSensorsExpression("ActivityList", first), 1);
    ASSERT_EQ(first.SensorGetExpression(2), "self.Duration * 2");

    qCollection* fields = nullptr;
    qItem* tmpl = nullptr;
    qCollection* all = qEngine_resources::instance().get_qtype("SensorTemplate")->GetQAllItemCollection();
    for (int i = 0; all != nullptr && i < all->GetElementsNo() && tmpl == nullptr; ++i) {
        variant id;
        if (all->GetAt(i)->GetProperty(nullptr, "Id", id) && !id.IsEmpty() && id.ToLong() == 917504001)
            tmpl = all->GetAt(i);
    }
    ASSERT_NE(tmpl, nullptr);
    fields = tmpl->get_collection("Fields");
    ASSERT_NE(fields, nullptr);
    for (int i = 0; i < fields->GetElementsNo(); ++i) {
        variant key;
        if (fields->GetAt(i)->GetProperty(nullptr, "Key", key) && key.ToString().str() == "2")
            ASSERT_TRUE(fields->GetAt(i)->SetProperty(thread, "Expression", variant("self.Duration * 3")));
    }
    thread->commit_transaction();
    EXPECT_EQ(templates.SetSensorsExpression("ActivityList", second), 1);
    EXPECT_EQ(second.SensorGetExpression(2), "self.Duration * 3") << "the changed field, not the kept one";
    EXPECT_EQ(templates.SetSensorsExpression(917504001, second), 1);
    EXPECT_EQ(second.SensorGetExpression(2), "self.Duration * 3") << "by number as by name";

    ASSERT_TRUE(tmpl->SetProperty(thread, "Name", variant("Renamed")));
    thread->commit_transaction();
    EXPECT_EQ(templates.SetSensorsExpression("ActivityList", third), 0) << "the old name names nothing now";
    EXPECT_EQ(templates.SetSensorsExpression("renamed", third), 1);
    for (CFitClient* c : {&first, &second, &third})
        c->sensor_set_sensor_class(nullptr);
}
