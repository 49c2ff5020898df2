// A control of a run-time form whose rows are a collection of the item its page shows, found by the
// control's data expression ("self.Activities"): the entity grid control and the spreadsheet control.
// The page's "GetGrid" answers with its collection.
#pragma once

#include <string>

class qCollection;
class qItem;

class Collection_rows_control {
public:
    virtual ~Collection_rows_control() = default;
    virtual qCollection* GetBoundCollection() const = 0;

    // The collection member of `owner` that a data expression "self.<Collection>" names; null, with
    // the reason, when there is no item or the expression names no collection of it.
    static qCollection* FindCollection(qItem* owner, const std::string& expression, std::string* error);
    // The collection's name in such an expression (empty for any other expression).
    static std::string CollectionName(const std::string& expression);
};
