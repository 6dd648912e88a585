#include "engine/foundation/KeyDictHandler.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/ComponentProxy.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::FakeInstance;
using PalaceTest::RecordingComponent;

constexpr int ROUNDS = 2000;

// The engine thread makes and deletes components (a face-down swap keeps doing this) and runs the update
// loop, while the render pass on the main thread looks components up and takes the render list. The
// registry's own locks keep each single operation safe; a read that must see several values agree takes
// the instance's engine-state mutex, as the engine thread does around its frame.
TEST(KeyDictHandlerConcurrency, RegisteringAndUnregisteringWhileAnotherThreadLooksUp) {
    FakeInstance instance("ConcurrencyInstance");
    KeyDictHandler& registry = instance.Registry();
    std::atomic<bool> done{false};

    std::thread engine([&] {
        for (int round = 0; round < ROUNDS; ++round) {
            {
                GameplayEngine::EngineStateGuard frame(&instance.OwnEngineStateLock());
                const std::string id = "Card_" + std::to_string(round % 8);
                if (auto* old = registry.GetComponent<RecordingComponent>(id)) {
                    old->SelfDelete();
                }
                auto* card = KeyDictHandler::Create<RecordingComponent>(id, &instance);
                card->mOnUpdate = [](RecordingComponent& self) { return self.mUpdateCount >= 2; };
                card->AddToUpdateLoopComponentDict();
                registry.UpdateLoopComponentDict();
            }
            // The engine thread lets go of the engine state between frames.
            std::this_thread::yield();
        }
        done.store(true);
    });

    int mismatched = 0;
    int overUpdated = 0;
    while (!done.load()) {
        for (int slot = 0; slot < 8; ++slot) {
            const std::string id = "Card_" + std::to_string(slot);
            // Single operations need no engine-state lock. The registry keeps the objects it owns
            // alive, so a component found here stays readable after it is deleted on the other thread.
            if (ComponentBase* found = registry.GetRegisteredComponent(id, true)) {
                mismatched += found->GetPropertyID() == id ? 0 : 1;
                (void)found->GetIsDeprecated();
            }
            (void)registry.IsInRenderUpdateComponentDict(id);
        }
        for (ComponentBase* changed : registry.ExtractRenderUpdateComponentList()) {
            (void)changed->GetIsHighlighted();
        }
        {
            // Reading a plain field of a component the engine thread updates takes the engine-state mutex.
            GameplayEngine::EngineStateGuard read(&instance.OwnEngineStateLock());
            if (auto* card = registry.GetComponent<RecordingComponent>("Card_0")) {
                overUpdated += card->mUpdateCount <= 2 ? 0 : 1;
            }
        }
        std::this_thread::yield();
    }
    engine.join();

    EXPECT_EQ(mismatched, 0);
    // A card leaves the loop after its second update, so none is ever updated a third time.
    EXPECT_EQ(overUpdated, 0);
    EXPECT_EQ(registry.RegisteredComponentCount(), 8u);
    EXPECT_LE(registry.UpdateLoopComponentCount(), 8u);
}

// Two instances' registries share one static component while both threads use it.
TEST(KeyDictHandlerConcurrency, SharedStaticComponentIsMarkedFromTwoThreads) {
    FakeInstance human("HumanConcurrency");
    FakeInstance computer("ComputerConcurrency");
    auto* instructor = KeyDictHandler::Create<RecordingComponent>("UIInstructor", &human, true);
    ComponentProxy share(&computer, instructor);

    std::thread other([&] {
        for (int i = 0; i < ROUNDS; ++i) {
            if (ComponentBase* shared = computer.Registry().GetRegisteredComponent("UIInstructor", true)) {
                shared->NeedsRenderUpdate();
                shared->SetIsHighlighted(i % 2 == 0);
            }
        }
    });
    for (int i = 0; i < ROUNDS; ++i) {
        human.Registry().ExtractRenderUpdateComponentList();
        (void)instructor->GetIsHighlighted();
    }
    other.join();
    EXPECT_EQ(computer.Registry().GetRegisteredComponent("UIInstructor"), instructor);
}

} // namespace
