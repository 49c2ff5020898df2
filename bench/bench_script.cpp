// The script machine against Lua 5.4 on programs written the same way in both languages: a loop of
// whole-number arithmetic over declared variables and over undeclared ones (globals in both languages),
// a loop that reads and writes an object's member (of a script type's item and of a kernel item, as
// the program's scripts read and write activities), one that calls a list's operation and one that
// divides. The goal is to stay within twice Lua's time.
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_parser.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <malloc.h>

#include <memory>
#include <stdexcept>

using namespace kernel::script;

namespace {

constexpr int loop_count = 100000;

const char* const script_source = R"(
function Arithmetic(n)
  dim s, i
  s = 0
  for i = 1 to n
    s = s + (i mod 7) * 3 - 1
  next
  return s
end function

function Undeclared(n)
  total = 0
  k = 1
  while k <= n
    total = total + (k mod 7) * 3 - 1
    k = k + 1
  wend
  return total
end function

function Members(o, n)
  dim s, i
  s = 0
  for i = 1 to n
    o.Amount = o.Amount + 1
    s = s + o.Amount mod 5
  next
  return s
end function

function MemberCall(l, n)
  dim s, i
  s = 0
  for i = 1 to n
    s = s + l.at(1)
  next
  return s
end function

function Division(n)
  dim s, i
  s = 0
  for i = 1 to n
    s = s + i / 7
  next
  return s
end function
)";

const char* const lua_source = R"(
function Arithmetic(n)
  local s = 0
  for i = 1, n do
    s = s + (i % 7) * 3 - 1
  end
  return s
end

function Undeclared(n)
  total = 0
  k = 1
  while k <= n do
    total = total + (k % 7) * 3 - 1
    k = k + 1
  end
  return total
end

function Members(o, n)
  local s = 0
  for i = 1, n do
    o.Amount = o.Amount + 1
    s = s + o.Amount % 5
  end
  return s
end

function MemberCall(l, n)
  local s = 0
  for i = 1, n do
    s = s + l:at(1)
  end
  return s
end

function Division(n)
  local s = 0
  for i = 1, n do
    s = s + i / 7
  end
  return s
end
)";

struct Script_fixture {
    std::shared_ptr<Script_namespace> ns = std::make_shared<Script_namespace>();
    Script_machine machine{ns};
    Ref<Script_item> item;
    Script_fixture() {
        ns->add_module("Bench", script_source);
        auto type = make_ref<Script_type>("Counter");
        type->add_field("Amount", "long", Value::from_long(0));
        ns->add_type(type);
        item = make_ref<Script_item>(type);
    }
};

// A kernel item with a whole-number property, made on a calling thread of its own that keeps no undo
// journal: its writes cost what those of an item the script has just made cost (they need no undo
// record), as in the program's own loop over a new activity.
struct Kernel_item_fixture {
    qThread* thread = Qarta_server::instance().allocate_qthread("", 2);
    qItem* item = nullptr;
    Kernel_item_fixture() {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        Qarta_server::set_current_calling_thread(thread);
        qType* type = engine.create_type(0x40480E03, "BenchCounter");
        const int amount = type->add_property("Amount", variant::vt_long);
        item = engine.create_item(thread, type);
        item->set_property(thread, amount, variant(0));
        thread->commit_transaction();
        thread->set_journaling(false);
    }
    ~Kernel_item_fixture() {
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }
};

struct Lua_fixture {
    lua_State* L = luaL_newstate();
    Lua_fixture() {
        luaL_openlibs(L);
        if (luaL_dostring(L, lua_source) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
    }
    ~Lua_fixture() { lua_close(L); }
    enum class Arg { none, object, list };
    double call(const char* fn, Arg arg) {
        lua_getglobal(L, fn);
        int args = 1;
        if (arg == Arg::object) {
            lua_newtable(L);
            lua_pushinteger(L, 0);
            lua_setfield(L, -2, "Amount");
            ++args;
        } else if (arg == Arg::list) {
            // A list with an `at` method, as a script's list has.
            if (luaL_dostring(L, "local l = {3}; function l:at(i) return self[i] end; return l") != LUA_OK)
                throw std::runtime_error(lua_tostring(L, -1));
            ++args;
        }
        lua_pushinteger(L, loop_count);
        lua_call(L, args, 1);
        double r = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return r;
    }
};

void BM_Script_Arithmetic(benchmark::State& state) {
    Script_fixture f;
    const Value n = Value::from_long(loop_count);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.machine.call_global("Arithmetic", Args(&n, 1)));
}
BENCHMARK(BM_Script_Arithmetic)->Unit(benchmark::kMillisecond);

void BM_Lua_Arithmetic(benchmark::State& state) {
    Lua_fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.call("Arithmetic", Lua_fixture::Arg::none));
}
BENCHMARK(BM_Lua_Arithmetic)->Unit(benchmark::kMillisecond);

void BM_Script_Undeclared(benchmark::State& state) {
    Script_fixture f;
    const Value n = Value::from_long(loop_count);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.machine.call_global("Undeclared", Args(&n, 1)));
}
BENCHMARK(BM_Script_Undeclared)->Unit(benchmark::kMillisecond);

void BM_Lua_Undeclared(benchmark::State& state) {
    Lua_fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.call("Undeclared", Lua_fixture::Arg::none));
}
BENCHMARK(BM_Lua_Undeclared)->Unit(benchmark::kMillisecond);

void BM_Script_Members(benchmark::State& state) {
    Script_fixture f;
    const Value args[] = {Value::from_object(f.item), Value::from_long(loop_count)};
    for (auto _ : state)
        benchmark::DoNotOptimize(f.machine.call_global("Members", Args(args, 2)));
}
BENCHMARK(BM_Script_Members)->Unit(benchmark::kMillisecond);

void BM_Lua_Members(benchmark::State& state) {
    Lua_fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.call("Members", Lua_fixture::Arg::object));
}
BENCHMARK(BM_Lua_Members)->Unit(benchmark::kMillisecond);

void BM_Script_ItemMembers(benchmark::State& state) {
    Script_fixture f;
    Kernel_item_fixture k;
    const Value args[] = {kernel::binding::item_value(k.item), Value::from_long(loop_count)};
    for (auto _ : state)
        benchmark::DoNotOptimize(f.machine.call_global("Members", Args(args, 2)));
}
BENCHMARK(BM_Script_ItemMembers)->Unit(benchmark::kMillisecond);

void BM_Script_MemberCall(benchmark::State& state) {
    Script_fixture f;
    auto list = make_ref<Script_list>();
    list->push_back(Value::from_long(3));
    const Value args[] = {Value::from_object(list), Value::from_long(loop_count)};
    for (auto _ : state)
        benchmark::DoNotOptimize(f.machine.call_global("MemberCall", Args(args, 2)));
}
BENCHMARK(BM_Script_MemberCall)->Unit(benchmark::kMillisecond);

void BM_Lua_MemberCall(benchmark::State& state) {
    Lua_fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.call("MemberCall", Lua_fixture::Arg::list));
}
BENCHMARK(BM_Lua_MemberCall)->Unit(benchmark::kMillisecond);

void BM_Script_Division(benchmark::State& state) {
    Script_fixture f;
    const Value n = Value::from_long(loop_count);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.machine.call_global("Division", Args(&n, 1)));
}
BENCHMARK(BM_Script_Division)->Unit(benchmark::kMillisecond);

void BM_Lua_Division(benchmark::State& state) {
    Lua_fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.call("Division", Lua_fixture::Arg::none));
}
BENCHMARK(BM_Lua_Division)->Unit(benchmark::kMillisecond);

// Parsing a long module: time per byte, and the memory its tree keeps per byte of text.
void BM_Script_ParseModule(benchmark::State& state) {
    std::string text;
    for (int i = 0; text.size() < (std::size_t{4} << 20); ++i)
        text += "function F" + std::to_string(i) +
                "(a, b)\n  dim s\n  s = a.Amount * 3 + b - Twice(a.Orders.count)\n"
                "  if s > 10 and b <> null then\n    self.Name = \"big \" & s\n  end if\n  return s\nend "
                "function\n";
    std::size_t tree = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto code = parse_script(text, Parse_mode::module);
        tree = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize(code);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["tree_bytes_per_text_byte"] = static_cast<double>(tree) / static_cast<double>(text.size());
}
BENCHMARK(BM_Script_ParseModule)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
