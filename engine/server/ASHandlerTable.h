#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace GameplayEngine {

class ASActionHandler;
class ASInstance;

using ASHandlerFactory = std::function<std::shared_ptr<ASActionHandler>(ASInstance*)>;

// The handler registrations the server makes when it starts, in registration order: action class
// name and a factory that makes a fresh handler bound to the server.
const std::vector<std::pair<std::string, ASHandlerFactory>>& ASHandlerRegistrations();

// The skill handlers' share of the table (Classic and VS skills), kept beside the skill handlers.
const std::vector<std::pair<std::string, ASHandlerFactory>>& ASSkillHandlerRegistrations();

template <class Handler>
std::pair<std::string, ASHandlerFactory> ASHandlerEntry(const char* actionClass) {
    return {actionClass, [](ASInstance* instance) { return std::make_shared<Handler>(instance); }};
}

} // namespace GameplayEngine
