/*
 * Runs Lua text under a memory cap and an instruction budget and copies values between Lua and
 * ScriptValue. Work on the state goes in as a lambda to Protected, which calls it through RunBody
 * under lua_pcall and turns a failure into a status and a message. PushValue and ReadValue make
 * deep copies at that border, so a ScriptValue holds no reference into the state. Allocate and
 * CountHook are called by Lua itself and keep their counters in Impl. Options must be in place
 * before Open, because the allocator reads the cap from the first allocation on, and Close must
 * run while Impl is still whole.
 */
#include "platform/script/LuaSandbox.h"

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>

namespace Platform::Script {

namespace {

// The count hook fires every HOOK_STEP instructions; past the limit it fires on every one, so a
// script that catches the limit's error with pcall is stopped again at its very next instruction.
constexpr int HOOK_STEP = 1000;
// Bounds the recursion of PushValue and ReadValue. The outermost table has depth 0, so 100 tables
// inside one another pass and the 101st raises a Lua error.
constexpr int MAX_VALUE_DEPTH = 100;
// Registry key of the table that SafeRequire keeps finished modules in. Scripts have no debug
// library here, so they do not reach the registry by name.
constexpr const char* LOADED_KEY = "palace.sandbox.loaded";

}  // namespace

// Lua keeps this object's address twice, as the allocator's user pointer and in the state's extra
// space, so an Impl must not move while its state is open. The unique_ptr in LuaSandbox gives it a
// fixed place on the heap.
struct LuaSandbox::Impl {
    SandboxOptions Options;
    lua_State* L = nullptr;
    // Bytes as Lua asked for them, without the C allocator's own overhead. Allocate is the one
    // place that changes it.
    std::size_t Used = 0;
    std::uint64_t Count = 0;
    // Stays set until the next ResetBudget, so Protected can still tell why a run ended after the
    // error has passed through script code.
    bool LimitHit = false;
    int Depth = 0;  // protected runs in progress: a native function may call back into the sandbox
    std::deque<NativeFunction> Natives;  // stable addresses for the closures' upvalues

    // The extra space in front of a lua_State holds the Impl pointer that Open writes there. Lua
    // copies that space into new threads, so this works from whichever thread a callback is given.
    static Impl* Of(lua_State* L) { return *static_cast<Impl**>(lua_getextraspace(L)); }

    // Lua's single entry for allocating, resizing and freeing. With 1000 bytes in use, growing a
    // block from 100 to 160 bytes is checked as 1000 + 60 against the cap and leaves Used at 1060.
    static void* Allocate(void* user, void* block, std::size_t oldSize, std::size_t newSize)
    {
        auto* self = static_cast<Impl*>(user);
        // For a new block Lua passes a type code in oldSize instead of a size, so it must count as
        // 0 or Used would drift.
        const std::size_t old = block != nullptr ? oldSize : 0;
        if (newSize == 0) {
            std::free(block);
            // The clamp keeps the unsigned counter from wrapping below zero.
            self->Used -= std::min(self->Used, old);
            return nullptr;
        }
        // Shrinking never fails; growing fails at the cap, which Lua reports as a memory error
        // (after an emergency collection has had its chance).
        if (newSize > old && self->Used + (newSize - old) > self->Options.MemoryLimitBytes) {
            return nullptr;
        }
        void* grown = std::realloc(block, newSize);
        // A failed realloc leaves the old block valid and still owned by Lua, so Used must stay as
        // it was.
        if (grown == nullptr) {
            return nullptr;
        }
        self->Used = self->Used - old + newSize;
        return grown;
    }

    // Adds up instructions in whole steps, so a limit is noticed at the first step beyond it: with
    // a limit of 200,000,000 the call that brings Count to exactly that returns, and the one at
    // 200,001,000 raises the error. Once LimitHit is set, counting stops and each further call
    // raises again.
    static void CountHook(lua_State* L, lua_Debug*)
    {
        Impl* self = Of(L);
        if (!self->LimitHit) {
            self->Count += HOOK_STEP;
            if (self->Count <= self->Options.InstructionLimit) {
                return;
            }
            self->LimitHit = true;
            lua_sethook(L, &Impl::CountHook, LUA_MASKCOUNT, 1);
        }
        luaL_error(L, "instruction limit of %I reached", static_cast<lua_Integer>(self->Options.InstructionLimit));
    }

    // The hook has to be installed anew, not just the counters cleared, because after a hit it is
    // still set to fire on each instruction.
    void ResetBudget()
    {
        Count = 0;
        LimitHit = false;
        lua_sethook(L, &Impl::CountHook, LUA_MASKCOUNT, HOOK_STEP);
    }

    static int Panic(lua_State* L)
    {
        // Only reached by a fault in this file: every use of the state runs in protected mode.
        const char* message = lua_tostring(L, -1);
        std::fprintf(stderr, "Lua sandbox: unprotected error: %s\n", message != nullptr ? message : "?");
        std::abort();
    }

    // Runs at the point of the error, before the stack unwinds, which is why the traceback can
    // still show the failing calls. Error objects that are not strings or numbers are described by
    // their __tostring if that yields a string, otherwise by their type name. Level 1 leaves this
    // handler out of the trace.
    static int MessageHandler(lua_State* L)
    {
        const char* message = lua_tostring(L, 1);
        if (message == nullptr) {
            if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
                message = lua_tostring(L, -1);
            } else {
                message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
            }
        }
        luaL_traceback(L, L, message, 1);
        return 1;
    }

    // ---- values ----

    static void PushValue(lua_State* L, const ScriptValue& value, int depth)
    {
        // One level holds at most its table, a key and a value at once. The check is repeated per
        // level because Lua does not grow its stack by itself for C code.
        luaL_checkstack(L, 4, "value nested too deep");
        switch (value.GetKind()) {
        case ScriptValue::Kind::Nil: lua_pushnil(L); return;
        case ScriptValue::Kind::Boolean: lua_pushboolean(L, value.AsBoolean()); return;
        case ScriptValue::Kind::Integer: lua_pushinteger(L, static_cast<lua_Integer>(value.AsInteger())); return;
        case ScriptValue::Kind::Number: lua_pushnumber(L, value.AsNumber()); return;
        case ScriptValue::Kind::String: lua_pushlstring(L, value.AsString().data(), value.AsString().size()); return;
        case ScriptValue::Kind::Table:
            if (depth >= MAX_VALUE_DEPTH) {
                luaL_error(L, "value nested deeper than %d levels", MAX_VALUE_DEPTH);
            }
            // The size is just a hint for preallocation, capped at 1,048,576 so that the cast to
            // int cannot overflow; a larger table still grows as entries arrive.
            lua_createtable(L, 0, static_cast<int>(std::min<std::size_t>(value.Size(), 1 << 20)));
            for (std::size_t i = 0; i < value.Size(); ++i) {
                const ScriptValue& key = value.KeyAt(i);
                // Comparing the number with itself finds NaN. lua_rawset raises an error for a nil
                // or NaN key, so such entries are dropped here instead of failing the whole value.
                if (key.IsNil() || key.IsTable() || (key.GetKind() == ScriptValue::Kind::Number && key.AsNumber() != key.AsNumber())) {
                    continue;  // not a valid Lua key
                }
                PushValue(L, key, depth + 1);
                PushValue(L, value.ValueAt(i), depth + 1);
                // Pops key and value and leaves the table on top for the next entry. A Nil value
                // stores nothing, so that key is absent on the Lua side.
                lua_rawset(L, -3);
            }
            return;
        }
    }

    static int KeyRank(const ScriptValue& key)
    {
        switch (key.GetKind()) {
        case ScriptValue::Kind::Integer: return 0;
        case ScriptValue::Kind::Number: return 1;
        case ScriptValue::Kind::String: return 2;
        default: return 3;
        }
    }

    // Reads the value at `index`; tables are copied with their keys in a fixed order (integer
    // keys ascending, then other numbers, then strings, then booleans), whatever Lua's hash order.
    static ScriptValue ReadValue(lua_State* L, int index, int depth)
    {
        // The pushes below would shift what a negative index refers to, so it is made absolute
        // first.
        index = lua_absindex(L, index);
        switch (lua_type(L, index)) {
        case LUA_TBOOLEAN: return ScriptValue::Boolean(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER:
            if (lua_isinteger(L, index)) {
                return ScriptValue::Integer(static_cast<std::int64_t>(lua_tointeger(L, index)));
            }
            return ScriptValue::Number(static_cast<double>(lua_tonumber(L, index)));
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return ScriptValue::String(std::string(text, length));
        }
        case LUA_TTABLE: {
            // A table that contains itself has no natural end to the copy; this limit is what
            // stops it.
            if (depth >= MAX_VALUE_DEPTH) {
                luaL_error(L, "table nested deeper than %d levels (or holding itself)", MAX_VALUE_DEPTH);
            }
            luaL_checkstack(L, 4, "table nested too deep");
            std::vector<std::pair<ScriptValue, ScriptValue>> entries;
            lua_pushnil(L);
            while (lua_next(L, index) != 0) {
                const int keyType = lua_type(L, -2);
                // Keys of other types, such as tables or functions, are skipped with their values.
                // A value of such a type under an accepted key is kept as an entry holding Nil, so
                // {f = print} still yields the key "f".
                if (keyType == LUA_TNUMBER || keyType == LUA_TSTRING || keyType == LUA_TBOOLEAN) {
                    // The key is read without lua_tolstring's conversion, which would confuse lua_next.
                    ScriptValue key = ReadValue(L, -2, depth + 1);
                    entries.emplace_back(std::move(key), ReadValue(L, -1, depth + 1));
                }
                // Removes the value but leaves the key, which lua_next needs to find the following
                // entry.
                lua_pop(L, 1);
            }
            // For example, the keys "x", 1.5, 2 and true come out as 2, 1.5, "x", true. Lua stores
            // a float key with an integral value as an integer, so 2.0 sorts among the integers,
            // and NaN cannot be a key, so the number comparison is a proper order.
            std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
                const int ra = KeyRank(a.first);
                const int rb = KeyRank(b.first);
                if (ra != rb) {
                    return ra < rb;
                }
                switch (ra) {
                case 0: return a.first.AsInteger() < b.first.AsInteger();
                case 1: return a.first.AsNumber() < b.first.AsNumber();
                case 2: return a.first.AsString() < b.first.AsString();
                default: return !a.first.AsBoolean() && b.first.AsBoolean();
                }
            });
            ScriptValue table = ScriptValue::Table();
            for (auto& [key, value] : entries) {
                table.Set(std::move(key), std::move(value));
            }
            return table;
        }
        default:
            return ScriptValue();
        }
    }

    // ---- the replaced and added globals ----

    // load(chunk [, name [, mode [, env]]]) with the mode always "t".
    static int SafeLoad(lua_State* L)
    {
        // With one argument the stack is padded to three, chunk, nil, nil, and the third slot then
        // becomes "t". A fourth argument stays in place. Padding to four would hand the chunk a
        // nil environment, and its access to globals would fail.
        const int given = lua_gettop(L);
        // Passing env explicitly (even as nil) means something else than leaving it out.
        lua_settop(L, std::max(given, 3));
        lua_pushliteral(L, "t");
        lua_replace(L, 3);
        // The original load lives in the upvalue set by Open. It is moved below the arguments, so
        // the call consumes the entire stack and what remains afterwards is exactly its results.
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
        return lua_gettop(L);
    }

    // Joins the arguments with tabs and adds no newline. luaL_tolstring honours __tostring and
    // pushes its text, which has to be popped so that the argument indexes stay right.
    static int SafePrint(lua_State* L)
    {
        Impl* self = Of(L);
        const int count = lua_gettop(L);
        std::string line;
        for (int i = 1; i <= count; ++i) {
            std::size_t length = 0;
            const char* text = luaL_tolstring(L, i, &length);
            if (i > 1) {
                line += '\t';
            }
            line.append(text, length);
            lua_pop(L, 1);
        }
        if (self->Options.Print) {
            try {
                self->Options.Print(line);
            } catch (const std::exception&) {
                // A failing log sink must not fail the script.
            }
        }
        return 0;
    }

    // Accepts parts of letters, digits, '_' and '-' joined by single '.' or '/'. "lib.util"
    // passes; "lib..util", "/lib" and "lib." do not, so a name cannot bring a parent step into the
    // path that SafeRequire builds.
    static bool IsModuleName(std::string_view name)
    {
        if (name.empty() || name.size() > 200) {
            return false;
        }
        std::size_t partLength = 0;
        for (const char c : name) {
            const bool separator = c == '.' || c == '/';
            if (separator) {
                if (partLength == 0) {
                    return false;  // empty part: "..", a leading or doubled separator
                }
                partLength = 0;
            } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') {
                ++partLength;
            } else {
                return false;
            }
        }
        return partLength > 0;
    }

    // Returns a stored module if there is one, otherwise runs the first asset found along the
    // patterns. With the pattern "Task/?" the name "lib.util" leads to "Task/lib/util".
    static int SafeRequire(lua_State* L)
    {
        Impl* self = Of(L);
        std::size_t nameLength = 0;
        const char* rawName = luaL_checklstring(L, 1, &nameLength);
        // Built with the length, so a zero byte inside the name reaches IsModuleName and is
        // refused instead of cutting the name short.
        const std::string name(rawName, nameLength);
        if (!IsModuleName(name)) {
            return luaL_error(L, "bad module name '%s'", name.c_str());
        }
        lua_getfield(L, LUA_REGISTRYINDEX, LOADED_KEY);
        const int loaded = lua_gettop(L);
        lua_getfield(L, loaded, name.c_str());
        if (!lua_isnil(L, -1)) {
            return 1;
        }
        lua_pop(L, 1);
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '.', '/');
        std::string tried;
        for (const std::string& pattern : self->Options.ModulePatterns) {
            std::string path;
            for (const char c : pattern) {
                if (c == '?') {
                    path += relative;
                } else {
                    path += c;
                }
            }
            std::optional<std::string> text;
            if (self->Options.LoadText) {
                try {
                    text = self->Options.LoadText(path);
                } catch (const std::exception&) {
                    text.reset();
                }
            }
            // A lookup that threw counts as a missing asset: the path is noted for the final
            // message and the next pattern is tried.
            if (!text) {
                tried += "\n\tno asset '" + path + "'";
                continue;
            }
            // The leading '=' makes Lua show the path as it is in messages, without wrapping it as
            // a string chunk.
            const std::string chunkName = "=" + path;
            // A chunk that exists but does not compile ends the search here. LoadStatus is not
            // set, so the entry call reports RuntimeError, not SyntaxError, unless the script
            // catches the error.
            if (luaL_loadbufferx(L, text->data(), text->size(), chunkName.c_str(), "t") != LUA_OK) {
                return lua_error(L);
            }
            lua_pushstring(L, name.c_str());
            lua_pushstring(L, path.c_str());
            lua_call(L, 2, 1);
            // A module that returns nothing is stored as true; a stored nil would look like "not
            // loaded" and run the chunk again at the next require.
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                lua_pushboolean(L, 1);
            }
            lua_pushvalue(L, -1);
            // Stored after the chunk has returned, so a module that raises an error leaves no
            // entry and is run again when next required.
            lua_setfield(L, loaded, name.c_str());
            return 1;
        }
        return luaL_error(L, "module '%s' not found:%s", name.c_str(), tried.c_str());
    }

    // Entry point of the registered functions. The upvalue points to the NativeFunction in
    // Natives; the script's arguments are copied out, and the results are pushed in order and
    // returned by count.
    static int NativeTrampoline(lua_State* L)
    {
        auto* function = static_cast<NativeFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
        // The failure is noted here and raised after the inner block, so the arguments, the
        // results and the exception object are gone before luaL_error leaves the function. An
        // error from RaiseError is not a std::exception in the C++ build of Lua, so it passes the
        // handler and goes straight to Lua.
        bool failed = false;
        std::string failure;
        {
            std::vector<ScriptValue> args;
            const int count = lua_gettop(L);
            for (int i = 1; i <= count; ++i) {
                args.push_back(ReadValue(L, i, 0));
            }
            NativeCall call(L, std::move(args));
            std::vector<ScriptValue> results;
            try {
                results = (*function)(call);
            } catch (const std::exception& error) {
                failed = true;
                failure = error.what();
            }
            if (!failed) {
                luaL_checkstack(L, static_cast<int>(std::min<std::size_t>(results.size(), 10000)) + 1, "too many results");
                for (const ScriptValue& result : results) {
                    PushValue(L, result, 0);
                }
                return static_cast<int>(results.size());
            }
        }
        return luaL_error(L, "%s", failure.c_str());
    }

    // ---- protected runs ----

    struct Context {
        // Body goes in and the other fields come out. The object sits on Protected's stack and is
        // handed to RunBody as a light userdata, so it is valid just for that run.
        std::function<void(lua_State*, Context&)> Body;
        ScriptResult Result;
        int LoadStatus = LUA_OK;
        bool NotFound = false;
    };

    static int RunBody(lua_State* L)
    {
        auto* context = static_cast<Context*>(lua_touserdata(L, 1));
        // The body starts with an empty stack, and RunChunk relies on this when it takes its
        // results from index 1.
        lua_settop(L, 0);
        context->Body(L, *context);
        return 0;
    }

    // A run may start inside another on the same state, so the stack height is saved in base and
    // restored at the end, which also drops the handler and the error message. After a failure the
    // values gathered so far are cleared.
    ScriptResult Protected(std::function<void(lua_State*, Context&)> body)
    {
        if (L == nullptr) {
            return ScriptResult{ScriptStatus::MemoryError, "the interpreter could not be made", {}};
        }
        Context context;
        context.Body = std::move(body);
        const int base = lua_gettop(L);
        lua_pushcfunction(L, &Impl::MessageHandler);
        lua_pushcfunction(L, &Impl::RunBody);
        lua_pushlightuserdata(L, &context);
        // Only the outermost run gets a fresh budget, so a script cannot renew its own by calling
        // a native function that calls back in.
        if (Depth == 0) {
            ResetBudget();
        }
        ++Depth;
        const int status = lua_pcall(L, 1, 0, base + 1);
        --Depth;
        if (status != LUA_OK) {
            const char* message = lua_tostring(L, -1);
            context.Result.Error = message != nullptr ? message : "(no message)";
            context.Result.Values.clear();
            // The limit is tested first because lua_pcall reports it as an ordinary runtime error.
            // LoadStatus and NotFound are needed for the same reason: the bodies raise those
            // failures through Lua, and the return code alone would not tell them apart.
            if (LimitHit) {
                context.Result.Status = ScriptStatus::InstructionLimit;
            } else if (status == LUA_ERRMEM || context.LoadStatus == LUA_ERRMEM) {
                context.Result.Status = ScriptStatus::MemoryError;
            } else if (context.LoadStatus == LUA_ERRSYNTAX) {
                context.Result.Status = ScriptStatus::SyntaxError;
            } else if (context.NotFound) {
                context.Result.Status = ScriptStatus::NotFound;
            } else {
                context.Result.Status = ScriptStatus::RuntimeError;
            }
        }
        lua_settop(L, base);
        return std::move(context.Result);
    }

    // Runs the function on top of the stack (above `base`) and reads its results.
    static void CallAndRead(lua_State* L, int functionIndex, int argCount, Context& context)
    {
        // The call replaces the function and its arguments by the results, so the first result
        // lands at functionIndex. With no results the top is one below it and the loop does not
        // run.
        lua_call(L, argCount, LUA_MULTRET);
        const int top = lua_gettop(L);
        for (int i = functionIndex; i <= top; ++i) {
            context.Result.Values.push_back(ReadValue(L, i, 0));
        }
    }

    ScriptResult RunChunk(std::string text, std::string chunkName, std::string storeAs)
    {
        return Protected([&](lua_State* L, Context& context) {
            const std::string name = "=" + chunkName;
            const int status = luaL_loadbufferx(L, text.data(), text.size(), name.c_str(), "t");
            if (status != LUA_OK) {
                // Noted before raising, since Protected needs it to report a chunk that does not
                // compile as SyntaxError.
                context.LoadStatus = status;
                lua_error(L);
            }
            lua_call(L, 0, LUA_MULTRET);
            const int results = lua_gettop(L);
            // The global gets the live Lua value, functions included, while the returned Values
            // are copies in which functions become Nil. A chunk without results sets the global to
            // nil, which clears an earlier value. lua_setglobal pops what was pushed, so the
            // results still occupy 1 to `results`.
            if (!storeAs.empty()) {
                if (results > 0) {
                    lua_pushvalue(L, 1);
                } else {
                    lua_pushnil(L);
                }
                lua_setglobal(L, storeAs.c_str());
            }
            for (int i = 1; i <= results; ++i) {
                context.Result.Values.push_back(ReadValue(L, i, 0));
            }
        });
    }

    // The Impl pointer goes into the extra space before the first protected run, because the count
    // hook set by that run finds its Impl there. If setting up the libraries fails, for instance
    // at the memory cap, the state is closed again and L is null, which later runs report as
    // MemoryError.
    bool Open()
    {
        L = lua_newstate(&Impl::Allocate, this);
        if (L == nullptr) {
            return false;
        }
        *static_cast<Impl**>(lua_getextraspace(L)) = this;
        lua_atpanic(L, &Impl::Panic);
        const ScriptResult opened = Protected([](lua_State* L, Context&) {
            luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
            luaL_requiref(L, LUA_TABLIBNAME, luaopen_table, 1);
            luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
            luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);
            lua_settop(L, 0);
            // No file access, text chunks only.
            lua_pushnil(L);
            lua_setglobal(L, "dofile");
            lua_pushnil(L);
            lua_setglobal(L, "loadfile");
            lua_getglobal(L, "load");
            // The original function moves into the closure's upvalue, and the global name then
            // leads to SafeLoad.
            lua_pushcclosure(L, &Impl::SafeLoad, 1);
            lua_setglobal(L, "load");
            lua_pushcfunction(L, &Impl::SafePrint);
            lua_setglobal(L, "print");
            // Starts empty and is separate from the table luaL_requiref fills, so
            // require("string") searches the assets and does not return the built-in library.
            lua_newtable(L);
            lua_setfield(L, LUA_REGISTRYINDEX, LOADED_KEY);
            lua_pushcfunction(L, &Impl::SafeRequire);
            lua_setglobal(L, "require");
        });
        if (!opened.Ok()) {
            Close();
            return false;
        }
        return true;
    }

    void Close()
    {
        if (L != nullptr) {
            // Finalizers run while the state closes; they get a fresh budget, no more.
            ResetBudget();
            lua_close(L);
            // Makes a second Close do nothing and lets IsReady and Protected see that there is no
            // state.
            L = nullptr;
        }
    }
};

const char* ScriptStatusName(ScriptStatus status)
{
    switch (status) {
    case ScriptStatus::Ok: return "Ok";
    case ScriptStatus::SyntaxError: return "SyntaxError";
    case ScriptStatus::RuntimeError: return "RuntimeError";
    case ScriptStatus::MemoryError: return "MemoryError";
    case ScriptStatus::InstructionLimit: return "InstructionLimit";
    case ScriptStatus::NotFound: return "NotFound";
    }
    return "Unknown";
}

// The "%s" format keeps percent signs in the message from being read as format directives.
void NativeCall::RaiseError(const std::string& message)
{
    luaL_error(static_cast<lua_State*>(mState), "%s", message.c_str());
    std::abort();  // not reached: luaL_error does not return
}

LuaSandbox::LuaSandbox(SandboxOptions options) : mImpl(std::make_unique<Impl>())
{
    mImpl->Options = std::move(options);
    mImpl->Open();
}

// Closing comes before Impl's members are destroyed, since lua_close still frees through Allocate
// and its finalizers may call functions held in Natives.
LuaSandbox::~LuaSandbox() { mImpl->Close(); }

bool LuaSandbox::IsReady() const { return mImpl->L != nullptr; }

ScriptResult LuaSandbox::RunText(std::string_view code, std::string_view chunkName, std::string_view storeResultAs)
{
    return mImpl->RunChunk(std::string(code), std::string(chunkName), std::string(storeResultAs));
}

// A missing lookup, an exception from it and an empty answer all give NotFound without entering
// Lua. The path also serves as the chunk name, so tracebacks show it.
ScriptResult LuaSandbox::RunAsset(const std::string& path, std::string_view storeResultAs)
{
    std::optional<std::string> text;
    if (mImpl->Options.LoadText) {
        try {
            text = mImpl->Options.LoadText(path);
        } catch (const std::exception&) {
            text.reset();
        }
    }
    if (!text) {
        return ScriptResult{ScriptStatus::NotFound, "no script asset '" + path + "'", {}};
    }
    return mImpl->RunChunk(std::move(*text), path, std::string(storeResultAs));
}

ScriptResult LuaSandbox::Call(std::string_view functionPath, const std::vector<ScriptValue>& args)
{
    const std::string path(functionPath);
    return mImpl->Protected([&](lua_State* L, Impl::Context& context) {
        std::size_t start = 0;
        bool first = true;
        // Keeps one value on the stack and replaces it part by part. For "bwtaskmanager.getAllTid"
        // the first dot is at 13, so the global is fetched and start becomes 14; no further dot is
        // found, the rest is looked up as a field, and start becomes 24, past the length of 23.
        while (start <= path.size()) {
            const std::size_t dot = std::min(path.find('.', start), path.size());
            const std::string part = path.substr(start, dot - start);
            if (first) {
                lua_getglobal(L, part.c_str());
                first = false;
            } else if (lua_istable(L, -1)) {
                lua_getfield(L, -1, part.c_str());
                lua_remove(L, -2);
            } else {
                // Stepping into something that is not a table gives nil instead of an indexing
                // error, so a wrong path ends as NotFound and not as RuntimeError.
                lua_pushnil(L);
                lua_remove(L, -2);
            }
            start = dot + 1;
        }
        // Asks for a real function; a table that is callable through __call is refused as well.
        if (!lua_isfunction(L, -1)) {
            context.NotFound = true;
            luaL_error(L, "no function named '%s'", path.c_str());
        }
        const int functionIndex = lua_gettop(L);
        luaL_checkstack(L, static_cast<int>(std::min<std::size_t>(args.size(), 10000)) + 1, "too many arguments");
        for (const ScriptValue& arg : args) {
            Impl::PushValue(L, arg, 0);
        }
        Impl::CallAndRead(L, functionIndex, static_cast<int>(args.size()), context);
    });
}

// False means the value could not be stored, for example because it is nested too deep or there is
// no state. Setting Nil removes the global.
bool LuaSandbox::SetGlobal(std::string_view name, const ScriptValue& value)
{
    const std::string global(name);
    return mImpl->Protected([&](lua_State* L, Impl::Context&) {
        Impl::PushValue(L, value, 0);
        lua_setglobal(L, global.c_str());
    }).Ok();
}

ScriptValue LuaSandbox::GetGlobal(std::string_view name)
{
    const std::string global(name);
    ScriptResult result = mImpl->Protected([&](lua_State* L, Impl::Context& context) {
        lua_getglobal(L, global.c_str());
        context.Result.Values.push_back(Impl::ReadValue(L, -1, 0));
    });
    // A failed run, such as one on a table nested too deep, reads as Nil, just like a global that
    // does not exist.
    return result.Ok() && !result.Values.empty() ? std::move(result.Values.front()) : ScriptValue();
}

bool LuaSandbox::RegisterFunction(std::string_view name, NativeFunction function)
{
    // Refused before anything is stored; calling an empty std::function would throw on the
    // script's first use.
    if (!function) {
        return false;
    }
    mImpl->Natives.push_back(std::move(function));
    // Growing a deque at its end does not move existing elements and none are removed, so this
    // pointer holds as long as Impl does. Registering a name again adds a new entry, and closures
    // a script has kept still reach the old one.
    NativeFunction* stored = &mImpl->Natives.back();
    const std::string global(name);
    return mImpl->Protected([&](lua_State* L, Impl::Context&) {
        lua_pushlightuserdata(L, stored);
        lua_pushcclosure(L, &Impl::NativeTrampoline, 1);
        lua_setglobal(L, global.c_str());
    }).Ok();
}

// Counts what Lua itself has allocated; the ScriptValue copies and the registered functions on the
// C++ side are not included.
std::size_t LuaSandbox::MemoryInUse() const { return mImpl->Used; }

}  // namespace Platform::Script
