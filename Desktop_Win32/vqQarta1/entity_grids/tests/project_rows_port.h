// A windowed tree port whose one level is a project's activities, twelve rows held at a time: the
// set-up the super port's scrolling is seen through.
#pragma once

#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/qItem.h"

#include <vector>

inline void show_activities_of(CSuperDocPort& port, qItem* project, qCollection* activities) {
    port.SetRootItem(project, false);
    port.SetChildrenRule([project, activities](qItem* item) {
        std::vector<qItem*> rows;
        if (item == project)
            for (int i = 0; i < activities->GetElementsNo(); ++i)
                rows.push_back(activities->GetAt(i));
        return rows;
    });
    port.SetWindowRows(12);
}
