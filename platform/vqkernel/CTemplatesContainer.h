// Templates of sensor expressions kept in the repositories: a template, found by its number or its
// name, holds fields, each an expression under a key. A key that is a number is a sensor id (or a field
// number the program asks for); a named key is a field the program reads by name ("ItemText").
//
//   item SensorTemplate 1
//     Id = 917504001
//     Name = "ActivityList"
//   end
//   item TemplateField 1 in SensorTemplate:1.Fields
//     Key = "ItemText"
//     Expression = "self.Name"
//   end
//
// The container reads the kernel's items afresh on each request for a field, so templates loaded or
// changed with a repository or a project are seen at once; a template's numbered fields, which every bar
// of a chart asks for, are kept between requests while no item changes.
#pragma once

#include <string>
#include <string_view>

class CFitClient;
class qItem;

class CTemplatesContainer {
public:
    static constexpr const char* template_type = "SensorTemplate";
    static constexpr const char* field_type = "TemplateField";

    bool is_template(long key) const;
    bool is_template(std::string_view name) const;

    // The field's expression; empty when the template or the field is missing. Field keys compare
    // without regard to case.
    std::string GetTemplateField(long key, std::string_view field) const;
    std::string GetTemplateField(long key, long field) const;
    std::string GetTemplateField(std::string_view name, std::string_view field) const;

    // Gives the client's sensors the expressions of the template's numbered fields whose ids the client's
    // sensor class knows; other fields are left alone. Answers how many sensors were set.
    int SetSensorsExpression(long key, CFitClient& client) const;
    int SetSensorsExpression(std::string_view name, CFitClient& client) const;

private:
    static qItem* find(long key);
    static qItem* find(std::string_view name);
    static std::string field_of(qItem* tmpl, std::string_view field);
};
