#pragma once

#include <memory>
#include <string>

#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/InstanceSettings.h"

namespace GameplayEngine {

// The part every instance shares, client or local game server: its ID, its settings and the logger that
// the settings choose.
class InstanceBase : public IGameplayInstance {
public:
    // Stores the ID and the settings, then creates the logger of the settings' kind for this instance.
    InstanceBase(const std::string& id, const InstanceSettings& settings);
    ~InstanceBase() override;

    InstanceBase(const InstanceBase&) = delete;
    InstanceBase& operator=(const InstanceBase&) = delete;

    const std::string& GetID() const override { return mID; }
    const InstanceSettings& GetSettings() const override { return mSettings; }
    GPLogger* GetLogger() override { return mGPLogger.get(); }

protected:
    // Declared before the logger: the logger is built with an instance whose ID and settings are set.
    InstanceSettings mSettings;
    std::string mID;
    std::unique_ptr<GPLogger> mGPLogger;
};

} // namespace GameplayEngine
