/*
 * Checks the instructor component, which holds the ID of a part as text. The fixture creates it in
 * a fake instance and drains its render mark, so a later mark stems from the call under test. JSON
 * attributes go in through SetAttributes and are compared by ValidateAttributes, while OnEnd puts
 * an action into both the client and the server queue.
 */
#include "engine/foundation/UIInstructor.h"

#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/UIInstructorEndAction.h"
#include "engine/foundation/KeyDictHandler.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;
using PalaceTest::FakeInstance;
using PalaceTest::LogLineCapture;

class UIInstructorTest : public ::testing::Test {
protected:
    void SetUp() override {
        mInstructor = KeyDictHandler::Create<UIInstructor>(&mInstance);
        mInstance.Registry().ExtractRenderUpdateComponentList();
    }
    // Reading also drains the list, so each call reports only what was marked since the previous
    // one.
    bool Marked() {
        const bool marked = mInstance.Registry().IsInRenderUpdateComponentDict("UIInstructor");
        mInstance.Registry().ExtractRenderUpdateComponentList();
        return marked;
    }

    FakeInstance mInstance{"InstructorInstance"};
    UIInstructor* mInstructor = nullptr;
};

TEST_F(UIInstructorTest, IsAStaticComponentStartingAtPartZero) {
    EXPECT_EQ(mInstance.Registry().GetRegisteredComponent("UIInstructor"), mInstructor);
    EXPECT_TRUE(mInstructor->GetIsStatic());
    EXPECT_EQ(mInstructor->GetPartID(), "0");
    // A static component stays registered after SelfDelete.
    mInstructor->SelfDelete();
    EXPECT_TRUE(mInstance.Registry().IsRegistered("UIInstructor"));
    EXPECT_THROW(mInstructor->Update(), std::logic_error);
}

TEST_F(UIInstructorTest, SetAttributesSwitchesThePart) {
    LogLineCapture log;
    // The number 3 is stored as the text "3", and the unknown key beside it does no harm.
    mInstructor->SetAttributes(ordered_json::parse(R"x({"Other": 1, "mPartID": 3})x"));
    EXPECT_EQ(mInstructor->GetPartID(), "3");
    EXPECT_TRUE(Marked());
    EXPECT_TRUE(log.Has("UIInstructor: Update mPartID to 3"));

    log.Clear();
    // The string "3" equals the stored text, so nothing is marked or logged.
    mInstructor->SetAttributes(ordered_json::parse(R"x({"mPartID": "3"})x"));
    EXPECT_FALSE(Marked());
    EXPECT_FALSE(log.Has("Update mPartID"));

    // Neither an object without mPartID nor a JSON array raises or changes the part.
    mInstructor->SetAttributes(ordered_json::parse(R"x({"mPart": "7"})x"));
    mInstructor->SetAttributes(ordered_json::parse(R"x([1])x"));
    EXPECT_EQ(mInstructor->GetPartID(), "3");
    EXPECT_FALSE(Marked());
}

TEST_F(UIInstructorTest, PartIsCheckedByScripts) {
    mInstructor->SetPartID("Intro2");
    EXPECT_NO_THROW(mInstructor->ValidateAttributes(ordered_json::parse(R"x({"mPartID": "Intro2"})x")));
    EXPECT_ANY_THROW(mInstructor->ValidateAttributes(ordered_json::parse(R"x({"mPartID": "Intro3"})x")));
}

TEST_F(UIInstructorTest, EndOfAPartIsDigestedAndSent) {
    mInstructor->OnEnd();
    // The same expectations hold for both queues: one end action, addressed to the component's own
    // ID.
    for (const auto& queue : {mInstance.TakeClientActions(), mInstance.TakeServerActions()}) {
        ASSERT_EQ(queue.size(), 1u);
        EXPECT_NE(dynamic_cast<Actions::UIInstructorEndAction*>(queue[0].get()), nullptr);
        EXPECT_EQ(queue[0]->mTargetID, "UIInstructor");
    }
}

} // namespace
