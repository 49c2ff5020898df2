// The filter analyzer: reads the text of a filter over the elements of an item's collection into a
// tree of conditions joined by AND and OR, with parenthesised groups, element paths through the
// element type's properties, aggregates over nested collections (COUNT, AVG, SUM, MAX, MIN), literal
// values, and expressions evaluated at once on the item that owns the collection.
#pragma once

#include "vqcore/vq_string.h"
#include "vqkernel/script_value.h"

#include <memory>
#include <string>

class CVQSuperDoc;
class qItem;
class qType;

class CFilterAnalyzer {
public:
    struct CConditionInfo;
    struct CNodeInfo;
    struct CSubFilterOperator;

    // An aggregate over a collection step: the function bit and, for the arithmetic ones, the property.
    struct CAggregateInfo {
        enum : int { fn_count = 16, fn_avg = 32, fn_sum = 64, fn_max = 128, fn_min = 256 };
        int function = 0;
        int has_argument = 0;
        std::string name; // the element type's name, or the argument property's name
    };

    // One step of a path.
    struct CRelationInfo {
        enum : int { kind_reference = 1, kind_property = 4, kind_collection = 10 };
        CNodeInfo* from = nullptr;
        std::unique_ptr<CNodeInfo> to; // where a reference continues
        std::unique_ptr<CAggregateInfo> aggregate;
        int kind = 0;
        std::string name;
    };

    // An operand: a path from the element, a literal, or an evaluated expression.
    struct CNodeInfo {
        CConditionInfo* owner = nullptr;
        std::unique_ptr<CRelationInfo> relation;
        std::string type_name;
        kernel::script::Value value; // invalid when the operand has none
        bool has_value = false;
    };

    struct CConditionInfo {
        std::unique_ptr<CNodeInfo> left;
        std::string operator_text;
        std::unique_ptr<CNodeInfo> right;
    };

    // One link of a chain.
    struct CSubFilterInfo {
        std::unique_ptr<CConditionInfo> condition;
        std::unique_ptr<CSubFilterInfo> sub_group; // the first link of a parenthesised group
        CSubFilterInfo* parent = nullptr;
        CSubFilterOperator* previous = nullptr;
        std::unique_ptr<CSubFilterOperator> next;
        ~CSubFilterInfo();
    };

    struct CSubFilterOperator {
        CSubFilterInfo* before = nullptr;
        std::unique_ptr<CSubFilterInfo> after;
        std::string text; // "AND" or "OR"
    };

    // The words a filter is read by, made once for the program.
    static const vq_string& keyword(int which);
    enum : int {
        kw_element,
        kw_self,
        kw_and,
        kw_or,
        kw_count,
        kw_avg,
        kw_sum,
        kw_max,
        kw_min,
        keyword_count
    };

    explicit CFilterAnalyzer(CVQSuperDoc* document = nullptr) : m_document(document) {}

    // The tree of the text over the elements of the item's collection property `propertyIndex` (its
    // member number). The caller owns the tree. Malformed text gives an incomplete tree, never a failure.
    std::unique_ptr<CSubFilterInfo> Analyze(const std::string& text, qItem* item, int propertyIndex);

    // The element type of the last analysis (null when the property is no collection).
    qType* GetElementType() const noexcept { return m_elementType; }

private:
    class Reader;
    CVQSuperDoc* m_document;
    qItem* m_item = nullptr;
    int m_propertyIndex = -1;
    qType* m_elementType = nullptr;
};
