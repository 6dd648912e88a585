/*
 * Pins down how a skill's attribute text, a row of name:value items parted by semicolons, ends up
 * as whole numbers on a skill object. The tests climb from the parts to the whole: first the
 * functions that read one number and split the items, then skills fed through InitAttributes, then
 * the same fields set from JSON. The last test runs the grammar over plain setters with no skill
 * at all. Values are read back through the attribute table or a getter, and refused input has to
 * surface as a QVException.
 */
#include "engine/cards/SkillUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/cards/QueuedSkillBase.h"
#include "engine/cards/vs/SceneBuffSkill.h"
#include "engine/cards/vs/SceneEndGameSkill.h"
#include "engine/cards/vs/SceneSettlementSkill.h"
#include "engine/foundation/QVException.h"
#include "tests/support/FakeInstance.h"

namespace SkillTest {
namespace {

using namespace GameplayEngine;
using namespace GameplayEngine::Cards;

// A scene-enter skill with one whole-number key, as the heal skill of the table has.
class HealLikeSkill : public VSSceneEnterSkill {
public:
    using VSSceneEnterSkill::VSSceneEnterSkill;

    // The tests here set and read attributes and ask for no phase, so null is enough for both
    // phase makers.
    std::shared_ptr<TurnPhaseBase> CreateActorPhase(ICard*) override { return nullptr; }
    std::shared_ptr<TurnPhaseBase> CreateWaiterPhase(ICard*) override { return nullptr; }

    // The table is built on the first call and then shared by every HealLikeSkill. It can be
    // shared because it is given a member pointer, not a value; the object to read is passed in
    // later, as Attribute does. Being a function-local static, it stays valid for whoever keeps
    // the returned reference.
    const ComponentAttributeTable& GetAttributeTable() const override {
        static const ComponentAttributeTable table = [] {
            ComponentAttributeTable built(&ComponentBase::BaseAttributeTable());
            AddIntAttribute<HealLikeSkill>(built, "mIncreaseHP", &HealLikeSkill::mIncreaseHP);
            return built;
        }();
        return table;
    }

    // The start value matters: the case that feeds this class a foreign key expects to find 0
    // still here.
    int mIncreaseHP = 0;
};

// A subclass publishes nothing of its own and still reads its base's keys.
class CourtLikeSettlement : public SceneSettlementSkill {
public:
    using SceneSettlementSkill::SceneSettlementSkill;
};

using SkillMaker = std::function<std::shared_ptr<SkillBase>(IGameplayInstance*)>;

// Fixes the class now and leaves the instance for later, so that the case table can name a class
// in each row and the loop can build the object when it gets there.
template <class T>
SkillMaker Make() {
    return [](IGameplayInstance* instance) { return std::make_shared<T>("Skill", instance); };
}

// The published whole-number attribute of a skill, read through its attribute table.
int Attribute(const SkillBase& skill, const std::string& name) {
    // An unknown name yields a null getter. ADD_FAILURE is used since the ASSERT macros need a
    // function returning void; the 0 returned afterwards cannot hide the mistake, as the failure
    // is already recorded.
    const ComponentAttributeTable::GetterFn* getter = skill.GetAttributeTable().FindGetter(name);
    if (getter == nullptr) {
        ADD_FAILURE() << "no attribute " << name;
        return 0;
    }
    return static_cast<int>((*getter)(skill).AsInt64());
}

TEST(SkillAttributeGrammar, WholeNumbersAcceptDigitsWithSignAndBlanksOnly) {
    // A nullopt marks text that must be refused. Both ends of the int range are accepted and the
    // next number beyond each is not; 99999999999999999999 is too big even for 64 bits, so reading
    // into a wider integer first does not excuse an overflow check. Blanks may surround the number
    // but not stand inside it, as "- 3" and "3 4" show.
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"30", 30},
        {" -4 ", -4},
        {"+5", 5},
        {"\t12\r\n", 12},
        {"007", 7},
        {"2147483647", std::numeric_limits<int>::max()},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"- 3", std::nullopt},
        {"3 4", std::nullopt},
        {"2.5", std::nullopt},
        {"0x10", std::nullopt},
        {"'1'", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        // The added quotes keep the empty and the blank-only inputs visible in a failure message.
        SCOPED_TRACE("\"" + text + "\"");
        EXPECT_EQ(SkillUtil::ParseAttributeInt(text), expected);
    }
}

// Splitting leaves blanks alone, which has a different effect on each side of the colon: a number
// still reads with blanks around it, but a name with a leading blank no longer matches its key, so
// " mRewardHP:5" sets nothing.
TEST(SkillAttributeGrammar, ItemsSplitAtSemicolonsSkipEmptyOnesAndKeepBlanks) {
    EXPECT_EQ(SkillUtil::SplitAttributeItems("a:1;;b:2;"), (std::vector<std::string>{"a:1", "b:2"}));
    EXPECT_EQ(SkillUtil::SplitAttributeItems(" a ; b"), (std::vector<std::string>{" a ", " b"}));
    EXPECT_EQ(SkillUtil::SplitAttributeItems(";;"), std::vector<std::string>{});
    EXPECT_EQ(SkillUtil::SplitAttributeItems(""), std::vector<std::string>{});
}

class SkillAttributesTest : public ::testing::Test {
protected:
    // The exception worker is reached through its class, not through the fixture, so what a raised
    // error leaves there would carry over into the next test.
    void TearDown() override { QVExceptionWorker::RestException(); }

    // GoogleTest builds a new fixture for each test, so no two tests share this instance. It also
    // outlives the skills made in a test body, which are handed a plain pointer to it.
    PalaceTest::FakeInstance mInstance{"SkillAttributes"};
};

TEST_F(SkillAttributesTest, EachClassTakesItsOwnKeysAndIgnoresTheRest) {
    // The expected map names just the attributes to look at; others on the same skill go
    // unchecked.
    struct Case {
        const char* mName;
        SkillMaker mMake;
        std::string mAttributes;
        std::map<std::string, int> mExpected;
    };
    // The name is looked up before a value is asked for: a bare "Unknown" passes, while a bare
    // "mRewardHP" is an error in a later test. In "mActivatedHP:3:9" the single item has three
    // pieces, the second gives 3 and the 9 is dropped.
    const std::vector<Case> cases = {
        {"the buff takes its reward beside a filter key",
         Make<SceneBuffSkill>(),
         "mRewardHP:30;UnAvailablePlayers:'self'",
         {{"mRewardHP", 30}}},
        {"the same text sets nothing on a heal skill",
         Make<HealLikeSkill>(),
         "mRewardHP:30;UnAvailablePlayers:'self'",
         {{"mIncreaseHP", 0}}},
        {"a negative number with blanks around it",
         Make<HealLikeSkill>(),
         "mIncreaseHP: -4 ",
         {{"mIncreaseHP", -4}}},
        {"a trailing semicolon", Make<SceneSettlementSkill>(), "mRewardHP:12;", {{"mRewardHP", 12}}},
        {"doubled semicolons", Make<SceneSettlementSkill>(), ";;mRewardHP:6;;", {{"mRewardHP", 6}}},
        {"both end-game keys",
         Make<SceneEndGameSkill>(),
         "mRewardHP:15;mActivatedHP:20",
         {{"mRewardHP", 15}, {"mActivatedHP", 20}}},
        {"pieces after a second colon are ignored",
         Make<SceneEndGameSkill>(),
         "mActivatedHP:3:9",
         {{"mRewardHP", 0}, {"mActivatedHP", 3}}},
        {"names are case-sensitive",
         Make<SceneSettlementSkill>(),
         "mrewardhp:5;MRewardHP:6",
         {{"mRewardHP", 0}}},
        {"names are not trimmed", Make<SceneSettlementSkill>(), " mRewardHP:5", {{"mRewardHP", 0}}},
        {"an unknown name needs no value",
         Make<SceneSettlementSkill>(),
         "Unknown;mRewardHP:2",
         {{"mRewardHP", 2}}},
        {"the later item wins", Make<SceneSettlementSkill>(), "mRewardHP:1;mRewardHP:4", {{"mRewardHP", 4}}},
        {"an inherited key counts", Make<CourtLikeSettlement>(), "mRewardHP:12", {{"mRewardHP", 12}}},
        {"an empty text leaves the start values",
         Make<SceneEndGameSkill>(),
         "",
         {{"mRewardHP", 0}, {"mActivatedHP", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new skill for each row keeps values of an earlier row from passing for start values,
        // which several rows expect to be 0.
        std::shared_ptr<SkillBase> skill = c.mMake(&mInstance);
        skill->InitAttributes(c.mAttributes);
        for (const auto& [name, value] : c.mExpected) {
            EXPECT_EQ(Attribute(*skill, name), value) << name;
        }
    }
}

// One text serves two readers here: the reward goes to the skill's own field and the other two
// items to its filter. The gender letters become a list in the order written, so 'M,N' gives MALE
// and then NEUTRAL.
TEST_F(SkillAttributesTest, TheBuffHandsItsFilterKeysToItsFilter) {
    SceneBuffSkill skill("HaremBuff", &mInstance);
    skill.InitAttributes("mRewardHP:30;UnAvailablePlayers:'self';UnAvailableGenders:'M,N'");
    EXPECT_EQ(skill.GetRewardHP(), 30);
    const SceneCardSelectFilter& filter = skill.GetSceneCardSelectFilter();
    EXPECT_EQ(filter.mUnAvailablePlayerType, SceneCardSelectFilter::UnAvailablePlayerType::self);
    EXPECT_EQ(filter.mUnAvailableGenders, (std::vector<Gender>{Gender::MALE, Gender::NEUTRAL}));
    // The filter keeps its reset state besides.
    EXPECT_EQ(filter.mUnAvailableCardStates, std::vector<CardState>{CardState::Hidden});
    EXPECT_EQ(filter.mMaxCardHP, 999);
}

// Once the name is known, its value has to be a whole number. The list covers a missing colon, an
// empty value, letters, a fraction, one more than the largest int, and a quoted digit.
TEST_F(SkillAttributesTest, AKeyWithoutAWholeNumberIsADataErrorNamingTheSkill) {
    for (const std::string attributes : {"mRewardHP", "mRewardHP:", "mRewardHP:abc", "mRewardHP:2.5",
                                         "mRewardHP:2147483648", "mRewardHP:'3'"}) {
        SCOPED_TRACE(attributes);
        SceneSettlementSkill skill("Settlement4", &mInstance);
        try {
            skill.InitAttributes(attributes);
            // Reached only when InitAttributes returned normally; the failure is recorded and the
            // loop goes on to the next text.
            ADD_FAILURE() << "no error";
        } catch (const QVException& error) {
            // The message has to carry both the skill's name and the whole offending item, which
            // is what someone needs to find the bad row in the table.
            const std::string message = error.what();
            EXPECT_NE(message.find("Settlement4"), std::string::npos) << message;
            EXPECT_NE(message.find(attributes), std::string::npos) << message;
        }
    }
    // A filter item of the buff is the filter's to refuse.
    SceneBuffSkill buff("BadBuff", &mInstance);
    // The first item is valid on its own, so the error can only come from the filter item.
    EXPECT_THROW(buff.InitAttributes("mRewardHP:1;UnAvailableCats:'Nobles'"), QVException);
}

TEST_F(SkillAttributesTest, ScriptsSetAndValidateTheSameAttributesByName) {
    SceneEndGameSkill skill("CourtEndGame", &mInstance);
    // A JSON number and a string holding a number are both taken, so "12" becomes 12, and a name
    // the skill does not publish is passed over without an error.
    skill.SetAttributes(
        nlohmann::ordered_json{{"mRewardHP", 7}, {"mActivatedHP", "12"}, {"NotAnAttribute", 1}});
    EXPECT_EQ(skill.GetRewardHP(), 7);
    EXPECT_EQ(skill.GetActivatedHP(), 12);
    // Validation compares with the present values: 7 and 12 match and pass quietly, while 8
    // against the stored 7 is reported as a LocalTestFailure, not as the QVException used for
    // unusable input.
    EXPECT_NO_THROW(skill.ValidateAttributes(nlohmann::ordered_json{{"mRewardHP", 7}, {"mActivatedHP", 12}}));
    EXPECT_THROW(skill.ValidateAttributes(nlohmann::ordered_json{{"mRewardHP", 8}}), LocalTestFailure);

    // 5000000000 is a proper whole number in JSON but does not fit an int, so the range has to be
    // checked as well as the type.
    for (const nlohmann::ordered_json& bad :
         {nlohmann::ordered_json{{"mRewardHP", "x"}}, nlohmann::ordered_json{{"mRewardHP", 5000000000LL}},
          nlohmann::ordered_json{{"mRewardHP", 1.5}}, nlohmann::ordered_json{{"mRewardHP", true}}}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_THROW(skill.SetAttributes(bad), QVException);
    }
    // The 7 set at the start must survive all four refused calls; a bad value may not leave the
    // field changed.
    EXPECT_EQ(skill.GetRewardHP(), 7);
}

TEST_F(SkillAttributesTest, TheGrammarRunsOverAnyLookupOfSetters) {
    // The local game server's skills have no component table; they hand their own setters in.
    std::map<std::string, int> values;
    // An empty setter is the lookup's way of saying that the name is not its own, and the item is
    // then skipped. The returned setter copies the name, because the reference it came from ends
    // with the call, and refers to the map, which lives as long as the test.
    const SkillUtil::IntAttributeLookup lookup =
        [&values](const std::string& name) -> SkillUtil::IntAttributeSetter {
        if (name != "mRewardHP" && name != "mActivatedHP") {
            return {};
        }
        return [&values, name](int value) { values[name] = value; };
    };
    // Traced: 8 is stored, the UnAvailableCats item gets an empty setter so its quoted text is
    // never read as a number, and "+10" is stored as 10. Comparing the whole map also proves that
    // nothing was written for the skipped name.
    SkillUtil::InitSkillAttributes("ServerSkill", "mRewardHP:8;UnAvailableCats:'RoyalCat';mActivatedHP:+10",
                                   lookup);
    EXPECT_EQ(values, (std::map<std::string, int>{{"mActivatedHP", 10}, {"mRewardHP", 8}}));
    EXPECT_THROW(SkillUtil::InitSkillAttributes("ServerSkill", "mActivatedHP", lookup), QVException);
}

} // namespace
} // namespace SkillTest
