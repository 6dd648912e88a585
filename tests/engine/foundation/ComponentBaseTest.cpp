/*
 * Checks how a component is validated against JSON attributes, together with a few other
 * behaviours of ComponentBase. ScriptedComponent publishes fields and condition functions through
 * an attribute table, and ValidateAttributes looks the JSON names up there. A mismatch raises
 * LocalTestFailure, which ValidationFailure turns into text for the tests to compare. Most
 * components are made through KeyDictHandler::Create with a fake instance, whose registry and
 * action lists the highlight test inspects afterwards.
 */
#include "engine/foundation/ComponentBase.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/HighlightAction.h"
#include "engine/foundation/IntProperty.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;
using PalaceTest::FakeInstance;
using PalaceTest::LogLineCapture;

// A component with a few published names: an int, a bool, a text and condition functions with and
// without arguments.
class ScriptedComponent : public ComponentBase {
public:
    ScriptedComponent(const std::string& id, IGameplayInstance* instance) : ComponentBase(id, instance) {}

    bool Update() override { return false; }

    // The table is built on the first call and shared by all objects of the class, which works
    // because the getters and conditions receive the component as an argument. The link to the
    // base table makes inherited names such as mIsHighlighted resolve.
    const ComponentAttributeTable& GetAttributeTable() const override {
        static const ComponentAttributeTable table =
            ComponentAttributeTable(&ComponentBase::BaseAttributeTable())
                .AddGetter<ScriptedComponent>("mCount", [](const ScriptedComponent& c) { return c.mCount; })
                .AddGetter<ScriptedComponent>("mOpen", [](const ScriptedComponent& c) { return c.mOpen; })
                .AddGetter<ScriptedComponent>("mName", [](const ScriptedComponent& c) { return c.mName; })
                .AddCondition<ScriptedComponent>(
                    "IsEmpty", [](ScriptedComponent& c, const QVArgList&) { return c.mCount == 0; })
                .AddCondition<ScriptedComponent>("HasCards", [](ScriptedComponent& c, const QVArgList& args) {
                    // The size is tested first, so a call with too few arguments returns false and
                    // does not read past the end of the list.
                    return args.size() == 2 && args[0].AsInt64() == c.mCount && args[1].AsString() == c.mName;
                });
        return table;
    }

    // The validation cases are written against these starting values: 3, False and abc.
    int mCount = 3;
    bool mOpen = false;
    std::string mName = "abc";
};

// The text of the LOCAL_TEST failure a validation ends with, or "" when it passes.
std::string ValidationFailure(ComponentBase& component, const ordered_json& attributes) {
    // Catches the validation failure and nothing else. Another exception, such as a JSON type
    // error, escapes and fails the calling test.
    try {
        component.ValidateAttributes(attributes);
    } catch (const LocalTestFailure& failure) {
        return failure.what();
    }
    return "";
}

// One validation run: mName becomes part of the test's name, so it must be unique and made of
// letters and digits; mAttributes is JSON text; an empty mFailure means the check passes.
struct ValidationCase {
    const char* mName;
    const char* mAttributes;
    const char* mFailure;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValidationCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ValidationCase& value, std::ostream* out) {
    *out << value.mName;
}

// GoogleTest builds a new fixture for each case, so the ID Scripted_1 is registered in a fresh
// instance each time.
class ValidateAttributesTest : public ::testing::TestWithParam<ValidationCase> {
protected:
    FakeInstance mInstance{"ValidateInstance"};
};

// ordered_json keeps the keys as written, where plain nlohmann::json would sort them. The order
// decides which of two mismatches is reported: with mCount 4 and mName xyz it is mCount.
TEST_P(ValidateAttributesTest, ChecksInMapOrderAndStopsAtTheFirstFailure) {
    ScriptedComponent* component = KeyDictHandler::Create<ScriptedComponent>("Scripted_1", &mInstance);
    EXPECT_EQ(ValidationFailure(*component, ordered_json::parse(GetParam().mAttributes)),
              GetParam().mFailure);
}

// Fn maps a function name to its argument array, and the messages print it as a call, so [2,
// "abc"] becomes HasCards(2, abc). Texts lose their quotes in messages, which is why the mismatch
// of kinds reads Expected 3, Actual 3. An unknown attribute is skipped, but an unknown condition
// function fails the check.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateAttributesTest,
    ::testing::Values(
        ValidationCase{"AllAttributesMatch",
                       R"x({"mCount": 3, "mOpen": false, "mName": "abc", "mIsHighlighted": false})x", ""},
        ValidationCase{
            "IntMismatch", R"x({"mCount": 5})x",
            R"x(Validate Component "Scripted_1" Attribute "mCount" Failed, Expected 5, Actual 3!)x"},
        ValidationCase{
            "BoolsPrintAsWords", R"x({"mOpen": true})x",
            R"x(Validate Component "Scripted_1" Attribute "mOpen" Failed, Expected True, Actual False!)x"},
        // A number with a fraction is not the whole number 3, and a text "3" is not the number 3.
        ValidationCase{
            "KindsMustAgree", R"x({"mCount": "3"})x",
            R"x(Validate Component "Scripted_1" Attribute "mCount" Failed, Expected 3, Actual 3!)x"},
        ValidationCase{
            "FirstFailureEndsTheCheck", R"x({"mCount": 4, "mName": "xyz"})x",
            R"x(Validate Component "Scripted_1" Attribute "mCount" Failed, Expected 4, Actual 3!)x"},
        ValidationCase{
            "UnknownAttributeIsSkipped", R"x({"mNothing": 1, "mName": "xyz"})x",
            R"x(Validate Component "Scripted_1" Attribute "mName" Failed, Expected xyz, Actual abc!)x"},
        // Braces in an attribute name are not placeholders.
        ValidationCase{"NameIsNotFormatted", R"x({"{0}": 1})x", ""},
        ValidationCase{"ConditionWithArgumentsPasses", R"x({"Fn": {"HasCards": [3, "abc"]}})x", ""},
        ValidationCase{
            "ConditionWithArgumentsFails", R"x({"Fn": {"HasCards": [2, "abc"]}})x",
            R"x(Validate Component "Scripted_1" Condition Function "HasCards(2, abc)" returns FALSE!)x"},
        ValidationCase{"ConditionWithoutArgumentsFails", R"x({"Fn": {"IsEmpty": []}})x",
                       R"x(Validate Component "Scripted_1" Condition Function "IsEmpty()" returns FALSE!)x"},
        ValidationCase{"UnknownConditionFails", R"x({"Fn": {"IsFull": [1]}})x",
                       R"x(Validate Component "Scripted_1" has no condition function "IsFull(1)"!)x"}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.mName); });

TEST(ComponentBaseValidateTest, PassingChecksAndSkippedNamesAreLogged) {
    FakeInstance instance("ValidateLogInstance");
    ScriptedComponent* component = KeyDictHandler::Create<ScriptedComponent>("Scripted_2", &instance);
    // Has to exist before the validation call, whose log lines it collects.
    LogLineCapture log;

    // The three entries take three paths: a matching getter, a name without a getter, which logs a
    // warning and goes on, and a condition that returns true.
    component->ValidateAttributes(
        ordered_json::parse(R"x({"mCount": 3, "mNothing": 0, "Fn": {"HasCards": [3, "abc"]}})x"));

    EXPECT_TRUE(
        log.Has(R"x(Validate Component "Scripted_2" 's Attribute "mCount" with value "3" Succeed!)x"));
    EXPECT_TRUE(log.Has("Base.Validate Warning, Component Scripted_2 has no getter property mNothing"));
    EXPECT_TRUE(
        log.Has(R"x(Validate Component "Scripted_2" Condition Function "HasCards(3, abc)" returns TRUE!)x"));
}

TEST(ComponentBaseValidateTest, MalformedScriptInputFailsTheCheckWithoutCrashing) {
    FakeInstance instance("ValidateBadInput");
    ScriptedComponent* component = KeyDictHandler::Create<ScriptedComponent>("Scripted_3", &instance);
    // The bad shapes are an array at the top, an array under Fn and a bare text.
    for (const char* text : {"[1, 2]", R"x({"Fn": [1]})x", "\"mCount\""}) {
        // The failure must be a LocalTestFailure to be seen here, so the shape has to be checked
        // before the JSON library throws an error of its own.
        EXPECT_NE(ValidationFailure(*component, ordered_json::parse(text)), "") << text;
    }
    // Arguments that are not an array call the function without arguments.
    EXPECT_EQ(ValidationFailure(*component, ordered_json::parse(R"x({"Fn": {"HasCards": 7}})x")),
              R"x(Validate Component "Scripted_3" Condition Function "HasCards()" returns FALSE!)x");
}

TEST(ComponentBaseValidateTest, InheritedAttributesResolveThroughTheParentTable) {
    FakeInstance instance("ValidateInherited");
    // The 4 after the instance becomes the property's value, which the mValue check reads back.
    IntProperty* value = KeyDictHandler::Create<IntProperty>("TurnCount", &instance, 4);
    value->SetIsHighlighted(true);
    EXPECT_EQ(ValidationFailure(*value, ordered_json::parse(R"x({"mValue": 4, "mIsHighlighted": true})x")),
              "");
    // Asks for the wrong value on purpose. An unknown name would be skipped and give an empty
    // text, so the mismatch proves that mIsStatic was found.
    EXPECT_EQ(
        ValidationFailure(*value, ordered_json::parse(R"x({"mIsStatic": true})x")),
        R"x(Validate Component "TurnCount" Attribute "mIsStatic" Failed, Expected True, Actual False!)x");
}

// ScriptedComponent does not override SetAttributes, so the call reaches the base version, which
// raises and leaves mCount at 3 although the input says 1.
TEST(ComponentBaseTest, BaseSetAttributesIsNotImplemented) {
    FakeInstance instance("SetAttributesInstance");
    ScriptedComponent* component = KeyDictHandler::Create<ScriptedComponent>("Scripted_4", &instance);
    try {
        component->SetAttributes(ordered_json::parse(R"x({"mCount": 1})x"));
        FAIL() << "SetAttributes did not raise";
    } catch (const QVNotImplementedException& exception) {
        // The exception carries no detail, so the text ends after the prefix and its trailing
        // space.
        EXPECT_STREQ(exception.what(), "QVNotImplementedException! ");
    }
    EXPECT_EQ(component->mCount, 3);
}

TEST(ComponentBaseTest, HighlightThisMarksAndBroadcastsOnRequest) {
    FakeInstance instance("HighlightInstance");
    ScriptedComponent* component = KeyDictHandler::Create<ScriptedComponent>("Player_2", &instance);
    // Empties the render list first, so that an entry left from creating the component cannot be
    // mistaken for an effect of HighlightThis.
    instance.Registry().ExtractRenderUpdateComponentList();

    // With both later flags false just the component's own state changes; with both true, as in
    // the second call, it also enters the render list and sends one server action.
    component->HighlightThis(true, false, false);
    EXPECT_TRUE(component->GetIsHighlighted());
    EXPECT_FALSE(instance.Registry().IsInRenderUpdateComponentDict("Player_2"));
    EXPECT_TRUE(instance.TakeServerActions().empty());

    component->HighlightThis(false, true, true);
    EXPECT_FALSE(component->GetIsHighlighted());
    EXPECT_TRUE(instance.Registry().IsInRenderUpdateComponentDict("Player_2"));
    const auto sent = instance.TakeServerActions();
    // Ends the test on a wrong count, because sent[0] is read next.
    ASSERT_EQ(sent.size(), 1u);
    // Borrowed from sent, which owns the action and has to outlive this pointer.
    auto* highlight = dynamic_cast<Actions::HighlightAction*>(sent[0].get());
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(highlight->mTargetID, "Player_2");
    EXPECT_FALSE(highlight->mIsHighlighted);
    // Broadcast only: the seat that highlights has already set its own state.
    EXPECT_TRUE(instance.TakeClientActions().empty());
}

TEST(ComponentBaseTest, ConstructionWithoutARegistryFailsClearly) {
    class NoRegistryInstance : public FakeInstance {
    public:
        using FakeInstance::FakeInstance;
        // Hides the registry from code that asks the instance for it.
        KeyDictHandler* GetKeyDictHandler() override { return nullptr; }
    };
    NoRegistryInstance instance("NoRegistry");
    // Builds the component directly and not through KeyDictHandler::Create, so the exception has
    // to come from the ComponentBase constructor.
    EXPECT_THROW(ScriptedComponent("Lonely", &instance), QVException);
}

} // namespace
