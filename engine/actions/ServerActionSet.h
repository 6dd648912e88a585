#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {

// One action on its way through the local game server: who sent it, its envelope, and to whom it goes.
// The envelope is a copy owned by the set; copying a set copies the envelope.
class ServerActionSet {
public:
    // Addressees.
    // Every client instance except the sender.
    static constexpr const char* TO_OTHERS = "TO_OTHERS";
    // The sender only.
    static constexpr const char* TO_SENDER = "TO_SENDER";
    // Every client instance.
    static constexpr const char* TO_ALL = "TO_ALL";
    // Nobody: the action is for the server, and a handler must consume it.
    static constexpr const char* TO_INVALID = "TO_INVALID";
    // A sender, not an addressee: the server itself. When the server delivers its own result, the sender
    // counts as the client whose action caused it, so that TO_SENDER and TO_OTHERS refer to that client.
    static constexpr const char* SERVER_MANAGER = "SERVER_MANAGER";

    ServerActionSet(std::string from, const nlohmann::ordered_json& actionData, std::string to = TO_OTHERS);
    ServerActionSet(const ServerActionSet& other);
    ServerActionSet(ServerActionSet&& other) noexcept;
    ServerActionSet& operator=(const ServerActionSet& other);
    ServerActionSet& operator=(ServerActionSet&& other) noexcept;
    ~ServerActionSet();

    // The envelope's "Action" text; the empty text when it has none.
    std::string GetActionName() const;
    // The envelope's "TargetID" text; the empty text when it is missing or null.
    std::string GetTargetID() const;
    // The envelope's "Content" value; a null value when it has none.
    const nlohmann::ordered_json& GetContentData() const;
    // The envelope's "Tick" as a 64-bit integer; -1 when it is missing or not a whole number.
    std::int64_t GetTick() const;

    // The envelope (a null value for a set whose envelope was moved away).
    const nlohmann::ordered_json& GetActionData() const;
    nlohmann::ordered_json& GetActionData();

    // A client instance ID, or SERVER_MANAGER.
    std::string mFrom;
    // The envelope; empty only in a set that was moved from.
    std::unique_ptr<nlohmann::ordered_json> mActionData;
    // A client instance ID, or one of TO_OTHERS, TO_SENDER, TO_ALL, TO_INVALID.
    std::string mTo;
};

} // namespace GameplayEngine
