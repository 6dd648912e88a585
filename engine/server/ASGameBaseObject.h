#pragma once

#include <string>

namespace GameplayEngine {

class ASInstance;
class ASActionHandlerDict;
class AIServerManagerBase;
class ASComponentBase;
class GPLogger;

// Base of every object of the local game server: it knows the server instance it works for.
class ASGameBaseObject {
public:
    explicit ASGameBaseObject(ASInstance* asInstance) : mASInstance(asInstance) {}
    virtual ~ASGameBaseObject() = default;

    GPLogger* ASLogger() const;
    ASActionHandlerDict* GetASHandlerDict() const;
    AIServerManagerBase* GetAIServerManager() const;
    ASComponentBase* GetRegisteredComponent(const std::string& key) const;
    ASInstance* GetASInstance() const { return mASInstance; }

protected:
    ASInstance* mASInstance;
};

} // namespace GameplayEngine
