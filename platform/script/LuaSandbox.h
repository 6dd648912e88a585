#pragma once

// A Lua 5.4 interpreter for the shipped task scripts, closed in on itself: only the base, table,
// string and math libraries; no file, OS, package or debug access (dofile and loadfile are gone);
// text chunks only (load always runs in mode "t", so a string.dump'd binary chunk is refused);
// `require` finds modules among the built-in text assets through the caller's lookup and the
// given path patterns. Each entry call is bounded by an instruction count, and the whole state by a
// memory cap. Errors come back with Lua's traceback; nothing here throws.
//
// One sandbox belongs to one thread at a time (the main thread, as a rule).

#include "platform/script/ScriptValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Script {

enum class ScriptStatus {
    Ok,
    SyntaxError,       // the chunk does not compile (or is binary)
    RuntimeError,      // error() or a failing operation; the message carries the traceback
    MemoryError,       // the memory cap was reached
    InstructionLimit,  // the entry call ran more instructions than allowed
    NotFound,          // no such asset, or the named function does not exist
};

const char* ScriptStatusName(ScriptStatus status);

struct ScriptResult {
    ScriptStatus Status = ScriptStatus::Ok;
    std::string Error;                // message and traceback; empty when Ok
    std::vector<ScriptValue> Values;  // the results, when Ok
    bool Ok() const { return Status == ScriptStatus::Ok; }
};

struct SandboxOptions {
    // Bytes the whole Lua state may hold.
    std::size_t MemoryLimitBytes = 64 * 1024 * 1024;
    // Virtual-machine instructions one entry call (RunText, RunAsset, Call) may run.
    std::uint64_t InstructionLimit = 200'000'000;
    // Where `require(name)` looks: each pattern with '?' replaced by the name ('.' in the name
    // becomes '/'), tried in order; e.g. {"Task/lib/?", "Task/?"}.
    std::vector<std::string> ModulePatterns;
    // Returns the text of a built-in asset by its resource path, or nothing when there is none.
    std::function<std::optional<std::string>(const std::string& path)> LoadText;
    // Receives what the scripts print (one call per print); without it print output is dropped.
    std::function<void(const std::string& line)> Print;
};

// What a C++ function registered with the sandbox receives.
class NativeCall {
public:
    const std::vector<ScriptValue>& Args() const { return mArgs; }
    // Raises a Lua error with this message at the script's call. In the C++ build of Lua the error
    // unwinds as a C++ exception, so the destructors of the native function's locals run.
    [[noreturn]] void RaiseError(const std::string& message);

private:
    friend class LuaSandbox;
    NativeCall(void* state, std::vector<ScriptValue> args) : mState(state), mArgs(std::move(args)) {}
    void* mState;
    std::vector<ScriptValue> mArgs;
};

// A C++ function callable from the scripts. It returns its results; a std::exception it throws
// becomes a Lua error with the exception's text.
using NativeFunction = std::function<std::vector<ScriptValue>(NativeCall& call)>;

class LuaSandbox {
public:
    explicit LuaSandbox(SandboxOptions options = {});
    ~LuaSandbox();
    LuaSandbox(const LuaSandbox&) = delete;
    LuaSandbox& operator=(const LuaSandbox&) = delete;

    // Whether the interpreter could be made (it cannot when the memory cap is absurdly small).
    bool IsReady() const;

    // Compiles and runs one text chunk. With `storeResultAs`, the chunk's first result is also
    // kept as that global (a module table, whose functions Call can then reach).
    ScriptResult RunText(std::string_view code, std::string_view chunkName, std::string_view storeResultAs = {});
    // The same for a built-in asset found through LoadText (NotFound when there is none).
    ScriptResult RunAsset(const std::string& path, std::string_view storeResultAs = {});

    // Calls the function at a global path ("checkIfTaskAvailable", "bwtaskmanager.getAllTid")
    // with the arguments and returns its results.
    ScriptResult Call(std::string_view functionPath, const std::vector<ScriptValue>& args = {});

    bool SetGlobal(std::string_view name, const ScriptValue& value);
    // The global's value (tables copied; functions and other values that have no ScriptValue
    // form read as nil).
    ScriptValue GetGlobal(std::string_view name);
    bool RegisterFunction(std::string_view name, NativeFunction function);

    std::size_t MemoryInUse() const;

    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
};

}  // namespace Platform::Script
