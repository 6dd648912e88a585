/*
 * Follows a skill from a row of the skill table to a live object: a class name is looked up in the
 * registry, the object is made and registered under its skill ID, its attribute text is applied,
 * and a gameplay instance hands it out in its dictionary. The skill reader and the current loader
 * are shared by the whole test binary, so the fixture installs the hooks and resets the reader
 * before each test and resets it again afterwards. Broken tables are read through a second loader
 * that covers the shipped one for the length of a block.
 */
#include "engine/cards/SkillFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/cards/HoldSkill.h"
#include "engine/cards/PresentSkill.h"
#include "engine/cards/QueuedSkillBase.h"
#include "engine/cards/RevealSkill.h"
#include "engine/cards/SkillBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/vs/SceneBuffSkill.h"
#include "engine/cards/vs/SceneEndGameSkill.h"
#include "engine/cards/vs/SceneSettlementSkill.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/match/InstanceManager.h"
#include "tests/engine/cards/SkillTestSupport.h"
#include "tests/engine/foundation/GameDataTestSupport.h"
#include "tests/support/FakeInstance.h"
#include "tests/support/HeadlessInstance.h"

namespace SkillTest {
namespace {

using namespace GameplayEngine;
using namespace GameplayEngine::Cards;
using GameDataTest::ScopedLoader;

// The registry is keyed by full class names while GetClassName gives the short one, so the tests
// write short names and convert them here.
std::string Full(const std::string& name) {
    return SkillFactory::GetSkillClassFullName(name);
}

// A loader over one of the small skill tables under tests/fixtures/skills.
std::shared_ptr<ILoadCtr> SkillFixture(const std::string& name) {
    // Making the loader does not put it to use; a test hands it to a ScopedLoader for that.
    return std::make_shared<DataFolderLoadCtr>(std::string(PALACE_TEST_FIXTURES_DIR) + "/skills/" + name);
}

// Each test starts from the shipped skill table and the framework's own hooks, whatever earlier tests of
// the binary did to the reader, and leaves the reader to load the shipped table again.
class SkillFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SkillFactory::InstallSkillTableHooks();
        ClassicSkillInfoReader::ResetSkillInfo();
    }
    void TearDown() override {
        ClassicSkillInfoReader::ResetSkillInfo();
        QVExceptionWorker::RestException();
    }

    // As a fixture member it is in place before SetUp runs and is removed after TearDown, so both
    // resets of the reader happen under the shipped data folder.
    ScopedLoader mLoader{std::make_shared<DataFolderLoadCtr>(PALACE_DATA_DIR)};
};

TEST_F(SkillFactoryTest, FrameworkClassesAreMadeByNameAndRegisteredUnderTheirSkillID) {
    PalaceTest::FakeInstance instance("Factory");
    for (const char* name : {"SceneSettlementSkill", "SceneBuffSkill", "SceneEndGameSkill"}) {
        SCOPED_TRACE(name);
        // Each class gets an ID of its own, such as "Id_SceneBuffSkill", because all three skills
        // go into the registry of one instance.
        std::shared_ptr<SkillBase> skill =
            SkillRegistry::Create(Full(name), std::string("Id_") + name, &instance);
        ASSERT_NE(skill, nullptr);
        EXPECT_EQ(skill->GetClassName(), name);
        EXPECT_EQ(SkillRegistry::NameOf(*skill), Full(name));
        // Compares addresses: the registry must hand back the very object that Create returned.
        EXPECT_EQ(instance.Registry().GetRegisteredComponent(std::string("Id_") + name, true), skill.get());
        EXPECT_FALSE(skill->GetIsStatic());
    }
}

// Being known and being creatable are separate matters. A family base must be found by name, since
// questions about derivation refer to it, yet asking for an object of it gives null instead of an
// error.
TEST_F(SkillFactoryTest, FamilyBasesAreNamedForDerivationButNeverMade) {
    PalaceTest::FakeInstance instance("Factory");
    for (const char* name :
         {"SkillBase", "PresentSkill", "SingleTargetPresentSkill", "AOEPresentSkill", "HoldSkill",
          "InformerHoldSkill", "RevealSkill", "QueuedSkillBase", "PileMoveSkillBase", "VSActivateSkill",
          "VSPostEnterPileSkill", "VSPreLeavePileSkill", "VSSceneEnterSkill", "VSDiscardPileEnterSkill"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SkillRegistry::Contains(Full(name)));
        EXPECT_EQ(SkillRegistry::Create(Full(name), "x", &instance), nullptr);
    }

    struct Case {
        const char* mDerived;
        const char* mBase;
        bool mDerives;
    };
    // The rows that hold include two different bases for VSSceneEnterSkill, so the answer has to
    // take in more than one level of ancestors. The rows that don't hold pair classes from
    // separate branches, and an unknown class gives a plain false, not an exception.
    const Case cases[] = {
        {"VSSceneEnterSkill", "VSPostEnterPileSkill", true},
        {"VSSceneEnterSkill", "PileMoveSkillBase", true},
        {"VSDiscardPileEnterSkill", "QueuedSkillBase", true},
        {"VSActivateSkill", "PileMoveSkillBase", false},
        {"VSSceneEnterSkill", "VSPreLeavePileSkill", false},
        {"InformerHoldSkill", "HoldSkill", true},
        {"SingleTargetPresentSkill", "PresentSkill", true},
        {"AOEPresentSkill", "SingleTargetPresentSkill", false},
        {"SceneBuffSkill", "SkillBase", true},
        {"SceneEndGameSkill", "SceneSettlementSkill", false},
        {"RevealSkill", "HoldSkill", false},
        {"NoSuchSkill", "SkillBase", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mDerived) + " from " + c.mBase);
        EXPECT_EQ(ClassicSkillInfoReader::IsSkillClassOrSubclassOf(Full(c.mDerived), Full(c.mBase)),
                  c.mDerives);
    }
}

TEST_F(SkillFactoryTest, EveryRowOfTheShippedTableBecomesAConfiguredObjectOfItsClass) {
    PalaceTest::FakeInstance instance("Shipped");
    // The call both fills the reader and returns the objects by skill ID. The records must
    // therefore be fetched after it.
    const SkillObjectDict skills = ClassicSkillInfoReader::InitClassicSkillInfo(&instance);
    const std::vector<const ClassicSkillInfo*> records = ClassicSkillInfoReader::GetAllSkillInfo();
    // Without this stop an empty table would pass, as the loop below would have nothing to look
    // at.
    ASSERT_FALSE(records.empty());
    // Equal sizes, together with finding every record in the loop, rule out surplus objects. Two
    // rows sharing an ID would also show up here, since the dictionary can hold only one of them.
    EXPECT_EQ(skills.size(), records.size());
    for (const ClassicSkillInfo* record : records) {
        SCOPED_TRACE(record->mPropertyID + " " + record->mType);
        auto it = skills.find(record->mPropertyID);
        ASSERT_NE(it, skills.end());
        const SkillBase& skill = *it->second;
        EXPECT_EQ(instance.Registry().GetRegisteredComponent(record->mPropertyID, true), &skill);
        // The skill refers to the reader's own record, not to a copy. The objects are local to the
        // test, so they are gone before TearDown resets the reader.
        EXPECT_EQ(&skill.GetSkillInfo(), record);
        ASSERT_TRUE(SkillRegistry::IsCreatable(record->mType));
        EXPECT_EQ(SkillRegistry::NameOf(skill), record->mType);
    }

    // The attribute texts reached the objects.
    const auto* courtEndGame = dynamic_cast<const SceneEndGameSkill*>(skills.at("CourtEndGame").get());
    ASSERT_NE(courtEndGame, nullptr);
    EXPECT_EQ(courtEndGame->GetRewardHP(), 15);
    EXPECT_EQ(courtEndGame->GetActivatedHP(), 20);
    const auto* settlement = dynamic_cast<const SceneSettlementSkill*>(skills.at("Settlement12").get());
    ASSERT_NE(settlement, nullptr);
    EXPECT_EQ(settlement->GetRewardHP(), 12);
    const auto* barracks = dynamic_cast<const SceneBuffSkill*>(skills.at("BarracksBuff").get());
    ASSERT_NE(barracks, nullptr);
    EXPECT_EQ(barracks->GetRewardHP(), 2);
    EXPECT_EQ(barracks->GetSceneCardSelectFilter().mUnAvailableCats,
              (std::vector<CategoryName>{CategoryName::PeopleCat, CategoryName::SlaveCat,
                                         CategoryName::OfficialCat, CategoryName::RoyalCat}));
}

TEST_F(SkillFactoryTest, UnknownClassesAndMalformedAttributesStopTheBuild) {
    PalaceTest::FakeInstance instance("Broken");
    {
        // No instance is passed in this block, so an unknown class has to be refused even when
        // there is no instance to make skills for.
        ScopedLoader unknown(SkillFixture("unknown-class"));
        const std::string failure =
            GameDataTest::FailureOf([] { ClassicSkillInfoReader::InitClassicSkillInfo(); });
        EXPECT_NE(failure.find("MysterySkill"), std::string::npos) << failure;
    }
    // The reader keeps its state between calls; the reset makes the next block start from its own
    // table and not from what the failed load left.
    ClassicSkillInfoReader::ResetSkillInfo();
    {
        ScopedLoader badAttribute(SkillFixture("bad-attribute"));
        // An instance is passed this time, as the attribute text is judged when it is applied to a
        // skill object. The message must name both the skill and the faulty item.
        const std::string failure =
            GameDataTest::FailureOf([&instance] { ClassicSkillInfoReader::InitClassicSkillInfo(&instance); });
        EXPECT_NE(failure.find("BrokenBuff"), std::string::npos) << failure;
        EXPECT_NE(failure.find("mRewardHP:two"), std::string::npos) << failure;
    }
    // Nothing registers a class for a name it does not know.
    ClassicSkillInfo info;
    // A record filled in by hand goes straight to the factory and so bypasses the table reader.
    // Here the unknown class gives null instead of an error, and its ID must not be left behind in
    // the registry.
    info.mType = Full("MysterySkill");
    info.mPropertyID = "Mystery";
    EXPECT_EQ(SkillFactory::CreateSkill(info, &instance), nullptr);
    EXPECT_FALSE(instance.Registry().IsRegistered("Mystery"));
}

TEST_F(SkillFactoryTest, AGameplayInstanceHandsItsSkillObjectsOutAsItsSkillDictionary) {
    PalaceTest::HeadlessOptions options;
    options.mID = "SkillDict";
    // The test reads the dictionaries from its own thread and needs no running match, so the
    // instance is made without starting one.
    options.mStartThread = false;
    std::shared_ptr<PalaceTest::HeadlessInstance> instance = PalaceTest::CreateHeadlessInstance(options);
    const SkillDictionary* dictionary = instance->GetSkillDict();
    ASSERT_NE(dictionary, nullptr);
    // All three counts must agree; with that settled, walking the skill objects alone is enough to
    // cover the dictionary too.
    EXPECT_EQ(dictionary->size(), ClassicSkillInfoReader::GetAllSkillInfo().size());
    EXPECT_EQ(dictionary->size(), instance->GetSkillObjects().size());
    for (const auto& [skillID, skill] : instance->GetSkillObjects()) {
        SCOPED_TRACE(skillID);
        // Stops the test before at(), which would throw for a missing ID.
        ASSERT_EQ(dictionary->count(skillID), 1u);
        // The two dictionaries hold the same objects under different pointer types. The cast to
        // the interface makes the comparison one of like with like, since a base part may lie at
        // another address than the whole object.
        EXPECT_EQ(dictionary->at(skillID).get(), static_cast<ISkillBase*>(skill.get()));
        EXPECT_EQ(instance->GetKeyDictHandler()->GetRegisteredComponent(skillID, true), skill.get());
    }
    // The instance is taken down inside the test, before TearDown resets the reader whose records
    // its skills refer to.
    PalaceTest::DeleteHeadlessInstances();
}

} // namespace
} // namespace SkillTest
