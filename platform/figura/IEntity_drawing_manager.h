// A shape manager that draws a data object by a template: told of both when it is made for an entity
// drawing control, then asked to load its shapes.
#pragma once

#include <string>

class qItem;

class IEntity_drawing_manager {
public:
    virtual ~IEntity_drawing_manager();
    virtual void SetProjectTemplate(const std::string& template_name, qItem* data_object, long reserved) = 0;
    virtual void Init(long a, long b) {
        (void)a;
        (void)b;
    }
    virtual void LoadShapes(bool refresh) = 0;
};
