#include "forms/CFilterAnalyzer.h"

#include "vqcore/lex_auto.h"
#include "vqcore/variant.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace lex = vqcore::lex;
using kernel::script::Value;
using CAggregateInfo = CFilterAnalyzer::CAggregateInfo;
using CConditionInfo = CFilterAnalyzer::CConditionInfo;
using CNodeInfo = CFilterAnalyzer::CNodeInfo;
using CRelationInfo = CFilterAnalyzer::CRelationInfo;
using CSubFilterInfo = CFilterAnalyzer::CSubFilterInfo;
using CSubFilterOperator = CFilterAnalyzer::CSubFilterOperator;

namespace {

// Built before the program starts and kept to its end.
const vq_string keywords[CFilterAnalyzer::keyword_count] = {
    vq_string("element"), vq_string("self"), vq_string("AND"), vq_string("OR"), vq_string("COUNT"),
    vq_string("AVG"),     vq_string("SUM"),  vq_string("MAX"), vq_string("MIN")};

} // namespace

const vq_string& CFilterAnalyzer::keyword(int which) {
    return keywords[which >= 0 && which < keyword_count ? which : kw_element];
}

// A chain is released link by link: a long chain must not unwind as one deep recursion.
CSubFilterInfo::~CSubFilterInfo() {
    std::unique_ptr<CSubFilterOperator> op = std::move(next);
    while (op) {
        std::unique_ptr<CSubFilterInfo> link = std::move(op->after);
        op.reset();
        if (!link)
            break;
        op = std::move(link->next);
    }
}

class CFilterAnalyzer::Reader {
public:
    Reader(CFilterAnalyzer& owner, const std::string& text) : m_owner(owner), m_text(text) {
        m_lex.set_source(m_text);
    }

    int next() {
        for (;;) {
            const int t = m_lex.lexem_ex(false);
            if (t == lex::line_end || t == lex::white_space || t == lex::no_token || t == lex::comment)
                continue;
            return t;
        }
    }
    std::string text() const { return std::string(m_lex.lexem_string()); }
    bool is_word(int t, int keyword) const { return is_word(t, CFilterAnalyzer::keyword(keyword).c_str()); }
    bool is_word(int t, const char* word) const {
        if (t != lex::identifier)
            return false;
        const std::string_view s = m_lex.lexem_string();
        std::size_t i = 0;
        for (; i < s.size() && word[i] != '\0'; ++i)
            if (std::toupper(static_cast<unsigned char>(s[i])) !=
                std::toupper(static_cast<unsigned char>(word[i])))
                return false;
        return i == s.size() && word[i] == '\0';
    }
    static bool is_value_token(int t) {
        return t == lex::op_minus || t == lex::hex_integer || t == lex::dec_integer ||
               t == lex::float_number || t == lex::string_literal;
    }

    // The chain from `link`, starting at token t; ends at a token that fits nowhere.
    // Deeper groups end the chain: the tree is released recursively through its groups.
    static constexpr int max_group_depth = 256;

    void chain(CSubFilterInfo* link, int t) {
        int depth = 0;
        for (;;) {
            // Groups open downwards through the links' own parent pointers, so no nesting recurses.
            while (t == lex::paren_open) {
                if (++depth > max_group_depth)
                    return;
                link->sub_group = std::make_unique<CSubFilterInfo>();
                link->sub_group->parent = link;
                link = link->sub_group.get();
                t = next();
            }
            if (!condition(link, t))
                return;
            for (;;) {
                if (t == lex::paren_close) {
                    if (link->parent == nullptr)
                        return; // a closing parenthesis without its group
                    link = link->parent;
                    --depth;
                    t = next();
                    continue;
                }
                if (t == lex::kw_and || t == lex::kw_or) {
                    auto op = std::make_unique<CSubFilterOperator>();
                    op->text = CFilterAnalyzer::keyword(t == lex::kw_and ? kw_and : kw_or).c_str();
                    op->before = link;
                    op->after = std::make_unique<CSubFilterInfo>();
                    op->after->previous = op.get();
                    op->after->parent = link->parent;
                    CSubFilterInfo* following = op->after.get();
                    link->next = std::move(op);
                    link = following;
                    t = next();
                    break;
                }
                return;
            }
        }
    }

private:
    // One operand at token t; on return t is the token after it. Null when t starts no operand.
    std::unique_ptr<CNodeInfo> operand(int& t) {
        if (is_word(t, kw_element)) {
            auto node = std::make_unique<CNodeInfo>();
            if (m_owner.m_elementType != nullptr)
                node->type_name = m_owner.m_elementType->GetName();
            t = next();
            if (t == lex::dot)
                t = path(*node);
            return node;
        }
        if (t == lex::identifier) {
            std::string expression = text();
            t = next();
            while (t == lex::dot || t == lex::identifier) {
                expression += t == lex::dot ? std::string(".") : text();
                t = next();
            }
            auto node = std::make_unique<CNodeInfo>();
            evaluate_on_item(expression, *node);
            return node;
        }
        if (is_value_token(t)) {
            auto node = value(t);
            t = next();
            return node;
        }
        return nullptr;
    }

    bool condition(CSubFilterInfo* link, int& t) {
        std::unique_ptr<CNodeInfo> left = operand(t);
        if (!left)
            return false;
        link->condition = std::make_unique<CConditionInfo>();
        CConditionInfo* c = link->condition.get();
        left->owner = c;
        c->left = std::move(left);
        if (t >= lex::op_eq && t <= lex::op_ge) {
            c->operator_text = text();
            t = next();
        }
        std::unique_ptr<CNodeInfo> right = operand(t);
        if (!right)
            return false;
        right->owner = c;
        c->right = std::move(right);
        return true;
    }

    // The steps after "element."; answers the token after the path.
    int path(CNodeInfo& start) {
        CNodeInfo* node = &start;
        for (;;) {
            int t = next();
            if (t != lex::identifier)
                return t;
            const std::string name = text();
            auto relation = std::make_unique<CRelationInfo>();
            CRelationInfo* r = relation.get();
            r->from = node;
            r->name = name;
            node->relation = std::move(relation);
            qType* type = type_named(node->type_name);
            const int no = type != nullptr ? type->get_member_no(name) : -1;
            const qMember* member = no >= 0 ? type->get_member(no) : nullptr;
            if (member == nullptr)
                return next(); // an unknown property: the operand stays incomplete
            r->name = member->name;
            if (member->kind == member_collection) {
                r->kind = CRelationInfo::kind_collection;
                r->aggregate = std::make_unique<CAggregateInfo>();
                if (qType* element = qEngine_resources::instance().get_qtype(member->value_type))
                    r->aggregate->name = element->GetName();
                t = next();
                if (t != lex::dot)
                    return t;
                return aggregate(*r->aggregate);
            }
            if ((member->value_type & variant::type_mask) == variant::vt_item) {
                r->kind = CRelationInfo::kind_reference;
                r->to = std::make_unique<CNodeInfo>();
                // A reference does not name the type it leads to; a step after it stays unresolved.
                t = next();
                if (t != lex::dot)
                    return t;
                node = r->to.get();
                continue;
            }
            r->kind = CRelationInfo::kind_property;
            r->name = name; // as written
            return next();
        }
    }

    int aggregate(CAggregateInfo& a) {
        int t = next();
        struct Word {
            int text;
            int function;
        } const words[] = {{kw_sum, CAggregateInfo::fn_sum},
                           {kw_min, CAggregateInfo::fn_min},
                           {kw_avg, CAggregateInfo::fn_avg},
                           {kw_max, CAggregateInfo::fn_max},
                           {kw_count, CAggregateInfo::fn_count}};
        for (const Word& w : words)
            if (is_word(t, w.text))
                a.function = w.function;
        if (a.function == 0)
            return t == lex::identifier ? next() : t;
        t = next();
        if (t != lex::paren_open)
            return t;
        t = next();
        if (a.function == CAggregateInfo::fn_count) {
            // "(" and the token after it, the closing one.
            a.has_argument = 1;
            return t == lex::paren_close ? next() : t;
        }
        if (!is_word(t, kw_element) || next() != lex::dot || (t = next()) != lex::identifier)
            return t;
        a.has_argument = 1;
        a.name = text();
        t = next();
        return t == lex::paren_close ? next() : t;
    }

    std::unique_ptr<CNodeInfo> value(int t) {
        auto node = std::make_unique<CNodeInfo>();
        bool negative = false;
        if (t == lex::op_minus) {
            negative = true;
            t = next();
        }
        const std::string s = text();
        switch (t) {
        case lex::string_literal:
            if (negative)
                return node;
            node->value = Value::from_text(s); // as written, quotes included
            break;
        case lex::dec_integer: {
            const long long n = std::strtoll(s.c_str(), nullptr, 10);
            const long long v = negative ? -n : n;
            // A whole number beyond 32 bits keeps its value as a number.
            node->value =
                v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()
                    ? Value::from_long(static_cast<std::int32_t>(v))
                    : Value::from_number(static_cast<double>(v));
            break;
        }
        case lex::hex_integer: {
            std::size_t digits =
                s.size() > 2 && (s[1] == 'x' || s[1] == 'X' || s[1] == 'H' || s[1] == 'h') ? 2 : 0;
            const unsigned long long n = std::strtoull(s.c_str() + digits, nullptr, 16);
            const long long v = negative ? -static_cast<long long>(n) : static_cast<long long>(n);
            node->value =
                v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()
                    ? Value::from_long(static_cast<std::int32_t>(v))
                    : Value::from_number(static_cast<double>(v));
            break;
        }
        case lex::float_number: {
            // Held in double precision: 0.1 or a large amount must compare as written.
            const double d = std::strtod(s.c_str(), nullptr);
            node->value = Value::from_number(negative ? -d : d);
            break;
        }
        default:
            return node; // no value
        }
        node->has_value = true;
        return node;
    }

    void evaluate_on_item(const std::string& expression, CNodeInfo& node) {
        qItem* item = m_owner.m_item;
        if (item == nullptr)
            return;
        std::unique_ptr<Qvm_interpreter> local;
        Qvm_interpreter* vm =
            m_owner.m_document != nullptr ? m_owner.m_document->GetBasicInterpreter() : nullptr;
        if (vm == nullptr) {
            local = std::make_unique<Qvm_interpreter>();
            vm = local.get();
        }
        const Value previous = vm->GetSelfRef();
        vm->SetSelfRef(Value::from_object(kernel::binding::item_object(item)));
        Value result;
        // The expression is only names and dots read from the filter.
        if (vm->Evaluate(result, expression, VM_EVALUATE)) {
            node.value = result;
            node.has_value = true;
        }
        vm->SetSelfRef(previous);
    }

    qType* type_named(const std::string& name) const {
        if (name.empty())
            return nullptr;
        if (m_owner.m_document != nullptr)
            if (qType* t = m_owner.m_document->GetEntityType(name))
                return t;
        return qEngine_resources::instance().get_qtype(name);
    }

    CFilterAnalyzer& m_owner;
    std::string m_text;
    Lex_auto m_lex;
};

std::unique_ptr<CSubFilterInfo> CFilterAnalyzer::Analyze(const std::string& text, qItem* item,
                                                         int propertyIndex) {
    m_item = item;
    m_propertyIndex = propertyIndex;
    m_elementType = nullptr;
    qType* type = item != nullptr ? item->get_type() : nullptr;
    const qMember* member = type != nullptr ? type->get_member(propertyIndex) : nullptr;
    if (member != nullptr && member->kind == member_collection)
        m_elementType = qEngine_resources::instance().get_qtype(member->value_type);

    auto root = std::make_unique<CSubFilterInfo>();
    Reader reader(*this, text);
    for (int t = reader.next(); t != lex::end_of_text; t = reader.next())
        reader.chain(root.get(), t);
    return root;
}
