#include "client/story/ThanksSceneMgr.h"

#include <gtest/gtest.h>

#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "tests/client/ClientTestSupport.h"

namespace ThanksSceneMgrTests {

using namespace PalaceClient;

class ThanksScene : public PalaceClientTests::ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        ThanksSceneMgr::Register(*mRuntime);
        mRuntime->Scenes().RegisterScene(SceneControllerBase::MAIN_MENU, "mainScene",
                                         [this](Platform::Runtime& rt) {
                                             ++mMenuLoads;
                                             rt.CreateObject("Menu");
                                         });
        mRuntime->Scenes().LoadScene(SceneControllerBase::THANKS);
        // Steps of zero length let the requested scene come up without using any of the time the
        // tests measure.
        mRuntime->Step(0);
        mRuntime->Step(0);
    }
    // Gives null when no thanks scene object is found, so tests check it before pressing back.
    ThanksSceneMgr* Thanks() const {
        Platform::SceneObject* object = mRuntime->Find("Communication");
        return object ? object->GetComponent<ThanksSceneMgr>() : nullptr;
    }
    // Steps whole tenths of a second.
    void Wait(double seconds) {
        const int frames = static_cast<int>(seconds * 10 + 0.5);
        for (int i = 0; i < frames; ++i)
            mRuntime->Step(0.1);
    }
    int mMenuLoads = 0;
};

// The first press comes after 3.5 s and is ignored; the second comes at about 3.71 s and loads the
// menu, so the mark lies between them.
TEST_F(ThanksScene, TheBackButtonWorksOnlyAfterAMoment) {
    ASSERT_NE(Thanks(), nullptr);
    Wait(3.5);
    Thanks()->OnPlayerChoosesToBackToMainScene();
    mRuntime->Step(0.01);
    EXPECT_EQ(mMenuLoads, 0);
    Wait(0.2);
    ASSERT_NE(Thanks(), nullptr);
    Thanks()->OnPlayerChoosesToBackToMainScene();
    mRuntime->Step(0.01);
    EXPECT_EQ(mMenuLoads, 1);
}

TEST_F(ThanksScene, WithoutInputTheMenuComesOnceAfterHalfAMinute) {
    Wait(29.8);
    EXPECT_EQ(mMenuLoads, 0);
    // Goes from 29.8 s to 30.1 s, past the half minute; the further second would show up a second
    // load.
    Wait(0.3);
    Wait(1.0);
    EXPECT_EQ(mMenuLoads, 1);
}

TEST_F(ThanksScene, OneFrameCrossingBothMarksAllowsGoingBackAndLeaves) {
    ThanksSceneMgr* thanks = Thanks();
    ASSERT_NE(thanks, nullptr);
    // Set by hand so that a single 0.1 s step takes the timer from 30.5 to 30.6.
    thanks->_Timer = 3.5f;
    thanks->_Timer += 27.0f;
    // The frame's own update: 3.5 + 27 + the frame's time is past both marks.
    mRuntime->Step(0.1);
    EXPECT_EQ(mMenuLoads, 1);
}

} // namespace ThanksSceneMgrTests
