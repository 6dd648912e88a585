/*
 * Runs Lua source through the sandbox and checks what scripts can reach, how runaway time and
 * memory end, and how errors and values cross between Lua and C++. A run gives back a status, an
 * error text and a list of values. Several tests then run a second script in the same sandbox, to
 * show that a failure leaves it usable. The module fixture serves require from an in-memory map
 * through the LoadText callback and logs the paths asked for. The closing test covers the JSON
 * conversion of script values with no sandbox involved.
 */
#include "platform/script/LuaSandbox.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace {

using namespace Platform::Script;

TEST(LuaSandbox, OnlyTheFourLibrariesAreThere)
{
    LuaSandbox lua;
    ASSERT_TRUE(lua.IsReady());
    // The script joins the names it finds into its first result, so a failure prints exactly which
    // globals leaked in. The other results are type names; require must be a function although the
    // package library is absent.
    const auto result = lua.RunText(R"(
        local absent = {}
        for _, name in ipairs({"io", "os", "package", "debug", "coroutine", "utf8", "dofile", "loadfile"}) do
            if _G[name] ~= nil then absent[#absent + 1] = name end
        end
        return table.concat(absent, ","), type(string.format), type(table.sort), type(math.floor), type(require)
    )", "libs");
    ASSERT_TRUE(result.Ok()) << result.Error;
    EXPECT_EQ(result.Values.at(0).AsString(), "") << "present but should be absent";
    // Index 0 is the list of names, so the type checks start at 1.
    for (std::size_t i = 1; i < result.Values.size(); ++i) {
        EXPECT_EQ(result.Values[i].AsString(), "function");
    }
}

TEST(LuaSandbox, BinaryChunksAreRefused)
{
    LuaSandbox lua;
    // Four cases: bytecode with no mode, bytecode with mode "b" asked for, and source text with
    // mode "b", which is then called. The "f3 and f3()" form avoids calling nil, so a refusal
    // shows up as a wrong value and not as a script error.
    const auto result = lua.RunText(R"(
        local binary = string.dump(function() return 1 end)
        local f1, e1 = load(binary)
        local f2, e2 = load(binary, "x", "b")
        local f3 = load("return 7", "text", "b")
        return f1 == nil, e1, f2 == nil, f3 and f3()
    )", "dump");
    ASSERT_TRUE(result.Ok()) << result.Error;
    EXPECT_TRUE(result.Values.at(0).AsBoolean());
    EXPECT_NE(result.Values.at(1).AsString().find("binary"), std::string::npos) << result.Values.at(1).AsString();
    EXPECT_TRUE(result.Values.at(2).AsBoolean()) << "an explicit binary mode is overridden";
    EXPECT_EQ(result.Values.at(3).AsInteger(), 7) << "text still loads whatever mode was asked";

    // The length is passed because the text ends in a zero byte, which the constructor from a
    // plain C string would drop.
    const auto direct = lua.RunText(std::string("\x1bLua\x54\x00", 6), "binary");
    EXPECT_EQ(direct.Status, ScriptStatus::SyntaxError) << direct.Error;
}

TEST(LuaSandbox, EndlessLoopsAreStoppedAndTheSandboxGoesOn)
{
    SandboxOptions options;
    // Low enough that each endless loop ends quickly, yet far above what the closing sum of 1000
    // numbers needs.
    options.InstructionLimit = 1'000'000;
    LuaSandbox lua(options);
    // The third loop is a tail call, which reuses its stack frame. It never overflows the stack,
    // so only the instruction count can end it.
    const char* loops[] = {
        "while true do end",
        // Catching the limit's error does not help: the next instruction outside stops again.
        "while true do pcall(function() while true do end end) end",
        "local function f() return f() end return f()",
    };
    // All loops share one sandbox, and the script after them still completes, so a spent budget
    // must not carry over into the next run.
    for (const char* loop : loops) {
        const auto result = lua.RunText(loop, "loop");
        EXPECT_EQ(result.Status, ScriptStatus::InstructionLimit) << loop << "\n" << result.Error;
    }
    const auto after = lua.RunText("local s = 0 for i = 1, 1000 do s = s + i end return s", "after");
    ASSERT_TRUE(after.Ok()) << after.Error;
    // 1000 * 1001 / 2 = 500500.
    EXPECT_EQ(after.Values.at(0).AsInteger(), 500500);
}

TEST(LuaSandbox, MemoryCapGivesAMemoryErrorAndTheSandboxGoesOn)
{
    SandboxOptions options;
    options.MemoryLimitBytes = 4 * 1024 * 1024;
    LuaSandbox lua(options);
    // Two ways to hit the cap: many small allocations, each a distinct string kept alive by the
    // table, and a single request for 1 GiB against a limit of 4 MiB.
    const char* hogs[] = {
        "local t = {} for i = 1, 1e7 do t[i] = ('x'):rep(64) .. i end",
        "return ('x'):rep(1 << 30)",
    };
    for (const char* hog : hogs) {
        const auto result = lua.RunText(hog, "hog");
        EXPECT_EQ(result.Status, ScriptStatus::MemoryError) << hog << "\n" << result.Error;
        EXPECT_LE(lua.MemoryInUse(), options.MemoryLimitBytes);
    }
    // The hogs' tables were locals, so nothing refers to them now and the explicit collection can
    // free them. That is what brings the use below 1 MiB at the end.
    const auto after = lua.RunText("collectgarbage() return #('y'):rep(1000)", "after");
    ASSERT_TRUE(after.Ok()) << after.Error;
    EXPECT_EQ(after.Values.at(0).AsInteger(), 1000);
    EXPECT_LT(lua.MemoryInUse(), 1024u * 1024u);
}

TEST(LuaSandbox, ErrorsCarryTheTraceback)
{
    LuaSandbox lua;
    const auto runtime = lua.RunText("local function inner() error('boom from script') end\ninner()", "cards");
    EXPECT_EQ(runtime.Status, ScriptStatus::RuntimeError);
    EXPECT_NE(runtime.Error.find("cards:1: boom from script"), std::string::npos) << runtime.Error;
    EXPECT_NE(runtime.Error.find("stack traceback:"), std::string::npos) << runtime.Error;
    EXPECT_NE(runtime.Error.find("inner"), std::string::npos) << runtime.Error;

    const auto syntax = lua.RunText("return +", "bad");
    EXPECT_EQ(syntax.Status, ScriptStatus::SyntaxError);
    EXPECT_NE(syntax.Error.find("bad:1:"), std::string::npos) << syntax.Error;

    // A script may raise a value that is not text. The error then names the kind of value, so it
    // is still not empty.
    const auto object = lua.RunText("error({code = 3})", "table");
    EXPECT_EQ(object.Status, ScriptStatus::RuntimeError);
    EXPECT_NE(object.Error.find("table value"), std::string::npos) << object.Error;
}

// Counts its destructions: proof that the native function's frame was unwound.
struct Guard {
    explicit Guard(int& counter) : mCounter(counter) {}
    ~Guard() { ++mCounter; }
    // A reference to the test's counter, which therefore has to outlive each Guard.
    int& mCounter;
};

TEST(LuaSandbox, NativeFunctionRaisingALuaErrorRunsItsDestructors)
{
    LuaSandbox lua;
    int destroyed = 0;
    // There is no return statement because RaiseError does not come back. It has to leave by
    // unwinding the C++ frame: a plain longjmp would skip Guard's destructor and the count below
    // would stay 0.
    lua.RegisterFunction("refuse", [&](NativeCall& call) -> std::vector<ScriptValue> {
        Guard guard(destroyed);
        // Over a hundred characters, too long for a string's inline buffer, so a skipped
        // destructor would leak heap memory that a leak checker can see.
        std::string owned = "a heap text that must be freed " + std::string(100, 'z');
        call.RaiseError("refused: " + call.Args().at(0).AsString());
    });
    lua.RegisterFunction("throws", [&](NativeCall&) -> std::vector<ScriptValue> {
        Guard guard(destroyed);
        throw std::runtime_error("thrown in C++");
    });
    lua.RegisterFunction("add", [](NativeCall& call) {
        return std::vector<ScriptValue>{ScriptValue::Integer(call.Args().at(0).AsInteger() + call.Args().at(1).AsInteger())};
    });

    // pcall turns the raised error into false plus a message, and add then runs in the same
    // script: 40 + 2 = 42 shows that native calls still work after the unwinding.
    const auto caught = lua.RunText("local ok, e = pcall(refuse, 'why') return ok, e, add(40, 2)", "native");
    ASSERT_TRUE(caught.Ok()) << caught.Error;
    EXPECT_FALSE(caught.Values.at(0).AsBoolean());
    EXPECT_NE(caught.Values.at(1).AsString().find("refused: why"), std::string::npos);
    EXPECT_EQ(caught.Values.at(2).AsInteger(), 42);
    EXPECT_EQ(destroyed, 1);

    // With no pcall around it, a C++ exception ends the run as a RuntimeError that carries its
    // what() text. The second Guard takes the count from 1 to 2.
    const auto uncaught = lua.RunText("throws()", "native");
    EXPECT_EQ(uncaught.Status, ScriptStatus::RuntimeError);
    EXPECT_NE(uncaught.Error.find("thrown in C++"), std::string::npos) << uncaught.Error;
    EXPECT_EQ(destroyed, 2);
}

class LuaSandboxModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The module keeps its text in a local table shared by its functions, so what load stores
        // is still there for a later Call. It needs util while its own body runs, which makes
        // loading it a test of require too.
        mAssets["Task/bwtaskmanager"] = R"(
            local util = require("util")
            local data = {}
            local m = {}
            function m.load(text) data.text = text end
            function m.getAllTid() return {101, 102, 103} end
            function m.add(a, b) return util.add(a, b) end
            function m.checkIfTaskToComplete(id, objects)
                local sum = 0
                for _, o in ipairs(objects) do sum = sum + o.amount end
                return sum >= 3, #data.text
            end
            function m.describe() return {zeta = 1, alpha = {x = true}, [2] = "two", [1] = "one"} end
            return m
        )";
        // The global "loads" counts how often this body runs: nil becomes 0 + 1 = 1 the first
        // time, and a second run would make it 2.
        mAssets["Task/lib/util"] = "loads = (loads or 0) + 1 return { add = function(a, b) return a + b end }";
        mAssets["Task/broken"] = "return require('nowhere')";
        SandboxOptions options;
        // Tried in this order, with the module name in place of "?": "util" is looked for at
        // "Task/lib/util" first, then at "Task/util".
        options.ModulePatterns = {"Task/lib/?", "Task/?"};
        options.LoadText = [this](const std::string& path) -> std::optional<std::string> {
            // Logged before the lookup, so misses are recorded as well and a test can check the
            // exact search order.
            mAsked.push_back(path);
            const auto found = mAssets.find(path);
            if (found == mAssets.end()) {
                return std::nullopt;
            }
            return found->second;
        };
        mLua = std::make_unique<LuaSandbox>(options);
    }

    std::map<std::string, std::string> mAssets;
    std::vector<std::string> mAsked;
    // Declared last and so destroyed first, while the map and the log that its LoadText callback
    // uses still exist.
    std::unique_ptr<LuaSandbox> mLua;
};

TEST_F(LuaSandboxModules, RequireFindsBuiltInTextAssetsByThePatterns)
{
    // The second argument is the global name that the module's returned table gets; the calls to
    // "bwtaskmanager.add" depend on it.
    const auto loaded = mLua->RunAsset("Task/bwtaskmanager", "bwtaskmanager");
    ASSERT_TRUE(loaded.Ok()) << loaded.Error;
    // RunAsset takes the asset path as it is, without the patterns. Since util is found by the
    // first pattern, "Task/util" is never asked for.
    EXPECT_EQ(mAsked, (std::vector<std::string>{"Task/bwtaskmanager", "Task/lib/util"}));
    const auto sum = mLua->Call("bwtaskmanager.add", {ScriptValue::Integer(2), ScriptValue::Integer(40)});
    ASSERT_TRUE(sum.Ok()) << sum.Error;
    EXPECT_EQ(sum.Values.at(0).AsInteger(), 42);
    // A second require is served from the cache: the module body ran once.
    ASSERT_TRUE(mLua->RunText("require('util') require('util')", "again").Ok());
    EXPECT_EQ(mLua->GetGlobal("loads").AsInteger(), 1);

    const auto missing = mLua->RunAsset("Task/broken");
    EXPECT_EQ(missing.Status, ScriptStatus::RuntimeError);
    // The message lists each path that was tried, one per pattern, which tells a script author
    // where the module was expected.
    EXPECT_NE(missing.Error.find("module 'nowhere' not found"), std::string::npos) << missing.Error;
    EXPECT_NE(missing.Error.find("no asset 'Task/lib/nowhere'"), std::string::npos) << missing.Error;
    EXPECT_NE(missing.Error.find("no asset 'Task/nowhere'"), std::string::npos) << missing.Error;

    // These are refused for their form, with a message of their own, and not reported as modules
    // that were not found.
    for (const char* bad : {"../secret", "/etc/passwd", "a..b", "", "a b"}) {
        const auto refused = mLua->RunText(std::string("return require('") + bad + "')", "bad");
        EXPECT_EQ(refused.Status, ScriptStatus::RuntimeError) << bad;
        EXPECT_NE(refused.Error.find("bad module name"), std::string::npos) << refused.Error;
    }
    // An absent asset asked for from C++ is NotFound, whereas an absent module required by a
    // script is a RuntimeError.
    EXPECT_EQ(mLua->RunAsset("Task/absent").Status, ScriptStatus::NotFound);
}

TEST_F(LuaSandboxModules, CallPassesTablesFromJsonAndReadsResults)
{
    ASSERT_TRUE(mLua->RunAsset("Task/bwtaskmanager", "bwtaskmanager").Ok());
    ASSERT_TRUE(mLua->Call("bwtaskmanager.load", {ScriptValue::String("{\"tasks\":[]}")}).Ok());
    const auto ids = mLua->Call("bwtaskmanager.getAllTid");
    ASSERT_TRUE(ids.Ok()) << ids.Error;
    EXPECT_EQ(ids.Values.at(0).ToJson(), "[101,102,103]");

    const auto objects = ScriptValue::FromJson(R"([{"name":"win","amount":1},{"name":"play","amount":2}])");
    ASSERT_TRUE(objects.has_value());
    // The amounts 1 + 2 reach the module's threshold of 3, so the first result is true. The second
    // is the length of the text passed to load earlier, 12 characters, which proves that state
    // lasts between calls.
    const auto done = mLua->Call("bwtaskmanager.checkIfTaskToComplete", {ScriptValue::Integer(101), *objects});
    ASSERT_TRUE(done.Ok()) << done.Error;
    EXPECT_TRUE(done.Values.at(0).AsBoolean());
    EXPECT_EQ(done.Values.at(1).AsInteger(), 12);

    // Tables come back in a fixed key order: integers ascending, then strings.
    const auto described = mLua->Call("bwtaskmanager.describe");
    ASSERT_TRUE(described.Ok()) << described.Error;
    // String keys beside the integer ones make this an object, so the integers turn into quoted
    // keys. The ids above, with keys 1 to 3 only, came out as an array.
    EXPECT_EQ(described.Values.at(0).ToJson(), R"({"1":"one","2":"two","alpha":{"x":true},"zeta":1})");

    // A missing last part and a missing first part end the same way; walking through a nil does
    // not become a script error.
    EXPECT_EQ(mLua->Call("bwtaskmanager.nothing").Status, ScriptStatus::NotFound);
    EXPECT_EQ(mLua->Call("nowhere.at.all").Status, ScriptStatus::NotFound);
}

TEST(LuaSandbox, SelfHoldingTableIsAnErrorNotAHang)
{
    LuaSandbox lua;
    // Copying the returned table out would follow t.self for ever. A depth limit ends it, and the
    // run fails although the script itself finished.
    const auto result = lua.RunText("local t = {} t.self = t return t", "cycle");
    EXPECT_EQ(result.Status, ScriptStatus::RuntimeError);
    EXPECT_NE(result.Error.find("nested deeper"), std::string::npos) << result.Error;
}

// A native function that calls back into the sandbox does not hand the script a new budget.
TEST(LuaSandbox, CallingBackInDoesNotRenewTheBudget)
{
    SandboxOptions options;
    options.InstructionLimit = 20'000;
    LuaSandbox lua(options);
    lua.RegisterFunction("again", [&lua](NativeCall&) {
        const auto inner = lua.RunText("return 1", "inner");
        return std::vector<ScriptValue>{ScriptValue::Boolean(inner.Ok())};
    });
    // Each pass starts a nested RunText. If that reset the count, the outer loop would never reach
    // 20,000 instructions and this test would hang.
    const auto result = lua.RunText("while true do again() end", "outer");
    EXPECT_EQ(result.Status, ScriptStatus::InstructionLimit) << result.Error;
    // A new outermost run does get a full budget, and the nested run inside it succeeds.
    const auto after = lua.RunText("return again()", "after");
    ASSERT_TRUE(after.Ok()) << after.Error;
    EXPECT_TRUE(after.Values.at(0).AsBoolean());
}

TEST(ScriptValue, JsonRoundTripKeepsOrderAndKinds)
{
    // "b" stands before "a" on purpose: sorted keys would fail the comparison with the output.
    const std::string text = R"({"b":1,"a":[true,2.5,"x",null],"c":{"n":-7}})";
    const auto value = ScriptValue::FromJson(text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->KeyAt(0).AsString(), "b");
    // Array positions count from 1 as in Lua, so 2 is the 2.5 and not the "x".
    EXPECT_EQ(value->Find("a")->Find(2)->AsNumber(), 2.5);
    EXPECT_EQ(value->Find("c")->Find("n")->GetKind(), ScriptValue::Kind::Integer);
    EXPECT_EQ(value->ToJson(), R"({"b":1,"a":[true,2.5,"x",null],"c":{"n":-7}})");
    EXPECT_FALSE(ScriptValue::FromJson("{\"a\":").has_value());
    // Well-formed JSON, but 500 levels deep: the parser refuses it by depth, not by syntax.
    EXPECT_FALSE(ScriptValue::FromJson(std::string(500, '[') + std::string(500, ']')).has_value());
}

}  // namespace
