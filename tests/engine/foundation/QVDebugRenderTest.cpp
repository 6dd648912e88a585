/*
 * Checks on-screen debug texts: which groups accept them, where overlapping ones land and how many
 * frames they live. A real KeyDictHandler plays the frame loop: the render registers there when it
 * is built, and UpdateLoopComponentDict() advances it by one frame. Settings are shared by the
 * whole process, so the fixture adds them before a render exists and clears them afterwards. Tests
 * that need other settings change them before they ask Render() for a new object.
 */
#include "engine/foundation/QVDebugRender.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/InstanceSettings.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/SettingsReader.h"
#include "tests/support/StubInstance.h"

namespace GameplayEngine {
namespace {

// Just the services a debug render uses: a registry and a logger.
class RegistryOnlyInstance : public PalaceTest::StubInstance {
public:
    RegistryOnlyInstance()
        : StubInstance("DebugRenderTestInstance",
                       InstanceSettings(1, InstanceSettings::LoggerType::DUMMY_LOG)) {}
    KeyDictHandler* GetKeyDictHandler() override { return &mRegistry; }

private:
    KeyDictHandler mRegistry;
};

constexpr auto STATS = DebugRenderGroupEnum::DEBUG_PRINT_STATS;

class QVDebugRenderTest : public ::testing::Test {
protected:
    // The render is built later, by Render(), so a test can still replace this setting first.
    void SetUp() override { SettingsReader::AddExtraSettings(std::string("DEBUG_PRINT_STATS,1\n"), "test"); }
    void TearDown() override {
        // The render goes first, while the settings and the registry it is listed in still exist.
        mRender.reset();
        SettingsReader::CleanExtraSettings();
    }

    QVDebugRender& Render() {
        // Built on first use; after mRender.reset() the next call builds a fresh one without
        // texts.
        if (!mRender) {
            mRender = std::make_unique<QVDebugRender>(&mInstance);
        }
        return *mRender;
    }
    KeyDictHandler& Registry() { return *mInstance.GetKeyDictHandler(); }
    bool InLoop() { return Registry().IsInUpdateLoopComponentDict(QVDebugRender::QVDebugRenderName); }

    // Declared before mRender, which is given its address, so the instance is destroyed after the
    // render.
    RegistryOnlyInstance mInstance;
    std::unique_ptr<QVDebugRender> mRender;
};

TEST_F(QVDebugRenderTest, RegistersAndLeavesTheLoopOnItsFirstFrameWithoutTexts) {
    QVDebugRender& render = Render();
    EXPECT_EQ(Registry().GetRegisteredComponent("QVDebugRender", true), &render);
    EXPECT_TRUE(InLoop());
    // One frame with nothing to draw is enough to take the render out of the loop.
    Registry().UpdateLoopComponentDict();
    EXPECT_FALSE(InLoop());
    // A text of a shown group brings it back.
    render.AddText(STATS, 10, 10, "hp", 3);
    EXPECT_TRUE(InLoop());
}

TEST_F(QVDebugRenderTest, HiddenOrUnknownGroupsAddNothing) {
    SettingsReader::CleanExtraSettings(); // the setting is absent: the stats group is hidden
    QVDebugRender& render = Render();
    EXPECT_FALSE(render.IsGroupShown(STATS));
    render.AddText(STATS, 10, 10, "hp", 3);
    render.AddText(DebugRenderGroupEnum::MaxDebugRenderGroupCount, 10, 10, "hp", 3);
    EXPECT_TRUE(render.GetRenderTextList().empty());
}

TEST_F(QVDebugRenderTest, GroupIsShownOnlyForTheSettingOne) {
    // SetUp() has already added the value 1, so the result for 0 shows that the line added last
    // wins.
    for (const char* value : {"0", "2", "1"}) {
        SettingsReader::AddExtraSettings(std::string("DEBUG_PRINT_STATS,") + value + "\n", "test");
        // Each value needs a new render, built after the setting is in place.
        mRender.reset();
        EXPECT_EQ(Render().IsGroupShown(STATS), std::string(value) == "1") << value;
    }
}

TEST_F(QVDebugRenderTest, OverlappingTextsAreMovedBelowTheirPredecessor) {
    struct Placed {
        int mX, mY;
        std::string mText;
    };
    struct Case {
        const char* mName;
        std::vector<Placed> mTexts;
        std::vector<int> mExpectedY; // by position key
    };
    // An overlapping text moves to 20 below the one it hits, so 55 becomes 70 under a text at 50.
    // In the cascade the text at 60 must also clear the second one, now at 70, and ends at 90.
    const std::vector<Case> cases = {
        {"second starts inside the first", {{100, 50, "abcde"}, {120, 55, "abcde"}}, {50, 70}},
        {"second ends over the first", {{120, 50, "abcde"}, {100, 55, "abcde"}}, {50, 70}},
        {"far apart horizontally", {{100, 50, "abcde"}, {160, 55, "abcde"}}, {50, 55}},
        {"same x is not an overlap", {{100, 50, "abcde"}, {100, 55, "abcde"}}, {50, 55}},
        {"a full line below", {{100, 50, "abcde"}, {120, 70, "abcde"}}, {50, 70}},
        {"moves cascade", {{100, 50, "abcde"}, {110, 55, "abcde"}, {120, 60, "abcde"}}, {50, 70, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // No frames run here, so the texts of the previous case would still be listed if the
        // render were kept.
        mRender.reset();
        QVDebugRender& render = Render();
        for (const Placed& p : c.mTexts) {
            render.AddText(STATS, p.mX, p.mY, p.mText, 30);
        }
        std::vector<RenderText> texts = render.GetRenderTextList();
        // Stops on a wrong count before the loop indexes mExpectedY.
        ASSERT_EQ(texts.size(), c.mExpectedY.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].mY, c.mExpectedY[i]) << i;
        }
    }
}

TEST_F(QVDebugRenderTest, MovedTextsKeepTheKeyTheyWereAddedUnder) {
    QVDebugRender& render = Render();
    render.AddText(STATS, 100, 50, "abcde", 30);
    render.AddText(STATS, 120, 55, "abcde", 30);
    std::vector<RenderText> texts = render.GetRenderTextList();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].mPositionKey, QVDebugRender::GetPositionKey(120, 55));
    // The key is built from the position asked for: 55 * 10000 + 120, not from the moved y of 70.
    EXPECT_EQ(texts[1].mPositionKey, 550120);
    EXPECT_EQ(texts[1].mX, 120);
    EXPECT_EQ(texts[1].mY, 70);
    // Adding at the original position again replaces that text, not a new one at the moved place.
    render.AddText(STATS, 120, 55, "xy", 30);
    // texts is a copy, so the list has to be fetched again to show the replacement.
    texts = render.GetRenderTextList();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].mText, "xy");
}

TEST_F(QVDebugRenderTest, TextsExpireAfterTheirLifetime) {
    QVDebugRender& render = Render();
    render.AddText(STATS, 10, 10, "short", 2);
    render.AddText(STATS, 500, 500, "long", 3);
    // Both texts outlast frame 1. Frame 2 ends the lifetime of 2 and frame 3 that of 3, after
    // which the render leaves the loop.
    Registry().UpdateLoopComponentDict();
    EXPECT_EQ(render.GetRenderTextList().size(), 2u);
    Registry().UpdateLoopComponentDict();
    ASSERT_EQ(render.GetRenderTextList().size(), 1u);
    EXPECT_EQ(render.GetRenderTextList()[0].mText, "long");
    EXPECT_TRUE(InLoop());
    Registry().UpdateLoopComponentDict();
    EXPECT_TRUE(render.GetRenderTextList().empty());
    EXPECT_FALSE(InLoop());
}

TEST_F(QVDebugRenderTest, AddingAgainBeforeExpiryRestartsTheLifetime) {
    QVDebugRender& render = Render();
    render.AddText(STATS, 10, 10, "hp", 2);
    Registry().UpdateLoopComponentDict();
    // One of the two frames is used up. Adding again restores both, so the text survives the next
    // frame and ends on the one after.
    render.AddText(STATS, 10, 10, "hp", 2);
    Registry().UpdateLoopComponentDict();
    EXPECT_EQ(render.GetRenderTextList().size(), 1u);
    Registry().UpdateLoopComponentDict();
    EXPECT_TRUE(render.GetRenderTextList().empty());
}

TEST_F(QVDebugRenderTest, NonPositiveLifetimeNeverExpires) {
    QVDebugRender& render = Render();
    render.AddText(STATS, 10, 10, "zero", 0);
    render.AddText(STATS, 500, 500, "negative", -4);
    // Update() is called directly, past the registry, to check its result on each of ten frames.
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(render.Update());
    }
    EXPECT_EQ(render.GetRenderTextList().size(), 2u);
}

} // namespace
} // namespace GameplayEngine
