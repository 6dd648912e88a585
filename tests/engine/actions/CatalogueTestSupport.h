#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/ActionContent.h"
#include "engine/actions/ActionObjectHooks.h"
#include "engine/actions/EngineActionAPIs.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVMath.h"
#include "tests/engine/actions/ActionTestInstance.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/TestEnvironment.h"

namespace CatalogueTest {

using namespace GameplayEngine;
using namespace GameplayEngine::Actions;
using nlohmann::ordered_json;

// A few card classes, so that records travel with real classes and levels: King has three levels,
// Queen two, Maid one.
inline void LoadCatalogueCards() {
    ClassicCardInfoReader::SetCardClassExistsHook({});
    ClassicCardInfoReader::InitStaticClassicCardInfo("TypeID,Name,Category,Rarity,Gender,MaxLevel,LP,MaxLP,"
                                                     "HP,MaxHP,Attack,Recover,SkillScore,Skill1,Skill2,"
                                                     "Skill3,LeadInfo\n"
                                                     "1,KingCard,RoyalCat,SSR,M,3,5,9,10,20,4,3,10,,,,\n"
                                                     "10,QueenCard,RoyalCat,SR,F,2,3,5,8,12,2,2,5,,,,\n"
                                                     "20,MaidCard,PeopleCat,N,F,1,1,1,2,2,0,1,1,,,,\n");
}

// An instance whose registry knows every component the catalogue's fixtures name: the players 1001
// and 1002, the cards Card_1 to Card_9, a hand and a discard pile, two scene piles. It also has a
// match generator, for the turn report.
class CatalogueInstance : public ActionTest::ActionTestInstance {
public:
    CatalogueInstance() : ActionTestInstance("CatalogueInstance"), mMath(std::make_unique<QVMath>(this)) {
        for (const char* id :
             {"1001", "1002", "HandCardPile_1001", "DiscardPile_1001", "Court_1001", "Harem_1002"}) {
            Register(id);
        }
        for (int index = 1; index <= 9; ++index) {
            Register("Card_" + std::to_string(index));
        }
    }

    void Register(const std::string& id) {
        KeyDictHandler::Create<ActionTest::RecordingComponent>(id, static_cast<IGameplayInstance*>(this));
    }

    QVMath* GetMath() override { return mMath.get(); }

private:
    std::unique_ptr<QVMath> mMath;
};

// The base fixture of the catalogue tests: the card table and a fresh instance per test.
class CatalogueFixture : public ::testing::Test {
protected:
    void SetUp() override { LoadCatalogueCards(); }
    void TearDown() override {
        PalaceTest::RestoreTableHooks();
        QVExceptionWorker::RestException();
    }

    // Creates a class by its simple name, as envelopes do.
    EngineActionPtr Create(const std::string& name, const std::string& target) {
        EngineActionPtr action = EngineActionAPIs::CreateAction(name, target, &mInstance);
        if (!action) {
            ADD_FAILURE() << name << " cannot be created from its name";
        }
        return action;
    }

    // The content codec of an action.
    static IActionContent& Codec(const EngineActionPtr& action) {
        auto* codec = dynamic_cast<IActionContent*>(action.get());
        if (codec == nullptr) {
            throw std::logic_error(action->GetClassName() + " has no content codec");
        }
        return *codec;
    }

    // Reads a content into a new action of the class and returns it.
    EngineActionPtr ReadInto(const std::string& name, const std::string& target, const std::string& content) {
        EngineActionPtr action = Create(name, target);
        Codec(action).ReadContent(ordered_json::parse(content));
        return action;
    }

    template <class T>
    std::shared_ptr<T> ReadAs(const std::string& name, const std::string& target,
                              const std::string& content) {
        auto action = std::dynamic_pointer_cast<T>(ReadInto(name, target, content));
        if (!action) {
            ADD_FAILURE() << name << " is not of the expected class";
        }
        return action;
    }

    // The content an action writes, as compact text.
    static std::string Written(const EngineActionPtr& action) {
        ordered_json content;
        Codec(action).WriteContent(content);
        return content.dump();
    }

    // The message of the QVException a call raises; fails the test when it raises none.
    static std::string FailureOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const QVException& error) {
            QVExceptionWorker::RestException();
            return error.what();
        }
        ADD_FAILURE() << "no QVException was raised";
        return {};
    }

    static const ClassicCardBaseInfo* Card(const std::string& type, int level) {
        return ClassicCardInfoReader::GetCardInfo(type, level);
    }

    CatalogueInstance mInstance;
};

// Collects the main log's console lines while it lives.
using LogLines = PalaceTest::LogCapture;

// Installs object hooks for the length of a test and puts the previous ones back.
class ScopedHooks {
public:
    explicit ScopedHooks(std::shared_ptr<ActionObjectHooks> hooks)
        : mPrevious(ActionObjectHooks::Install(std::move(hooks))) {}
    ~ScopedHooks() { ActionObjectHooks::Install(mPrevious); }
    ScopedHooks(const ScopedHooks&) = delete;
    ScopedHooks& operator=(const ScopedHooks&) = delete;

private:
    std::shared_ptr<ActionObjectHooks> mPrevious;
};

} // namespace CatalogueTest
