/*
 * Redraws the player panels, value labels and buttons of the VS table, and runs its tip strip. The
 * panel views are given a property ID, keep it in propertyID and read the current record for that
 * ID from the table reader. A player's panel passes control on: it registers its hit-point and
 * loyalty objects under keys of their own and hands its ID to the highlight view. The tip strip is
 * not driven by IDs; it polls the reader and, for a tip that scrolls, lets two labels follow each
 * other. Build wires the strip's clicks and tween endings back to its own methods.
 */
#include "client/table/vs/VSPanelViews.h"

#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/WordParser.h"
#include "client/table/vs/VSTableLayout.h"
#include "client/table/vs/VSTableSeams.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

using GameplayEngine::QVLogger;
using GameplayEngine::QVString;
using Platform::SceneObject;
using Platform::Vec3;
using Platform::UI::UILabel;
using Platform::UI::UISprite;

namespace PalaceClient::VS {

// Restarts the effect instead of queueing it: a second change while the first text still floats
// replaces the text and sends the tweens back to their start. Nothing here switches the object off
// afterwards; the fade down to alpha 0 is what hides it.
void VSValueChangeEffect::Play(const std::string& text) {
    mLastPlayed = text;
    if (Text != nullptr)
        Text->SetText(text);
    Object().SetActive(true);
    for (auto* tween : Object().GetComponents<Platform::UI::UITweener>()) {
        tween->ResetToBeginning();
        tween->PlayForward();
    }
}

// Builds the change effect on the first call, then compares the value with mPreviousHp to choose
// the floating text, and rewrites the number last. mPreviousHp starts at 0, so a first value of 20
// plays as "+20".
void VSSceneHPLabelComponent::ApplyChangesById(const std::string& id) {
    propertyID = id;
    if (mValueChangeEffect == nullptr) {
        // The change effect: a floating text that rises and fades over the number.
        mValueChangeEffect = Object().CreateChild("assetsChange");
        mValueChangeEffect->SetLocalPosition({0, 0, 0});
        auto* label = mValueChangeEffect->AddComponent<UILabel>();
        label->SetSize(160, 60);
        label->SetFontSize(44);
        label->mColor = Platform::Gfx::Color{0.4f, 1.0f, 0.5f, 1};
        label->SetEffect(Platform::Gfx::TextEffect::Outline, Platform::Gfx::Color::Black(), 2.0f);
        label->mDepth = 1200;
        mOrigincolor = label->mColor;
        // Over the number the change would cover the seat's name and the panel's other numbers, so it
        // floats off the panel on the board's side: down from under a panel at the top of the screen,
        // up from above a panel at the bottom.
        const float away = Object().WorldPosition().y > 0 ? -1.0f : 1.0f;
        // A number with a world y of 0 or less gives away = 1, a start of 125 and an end of 125 +
        // 60 = 185. One above 0 gives away = -1, a start of -110 and an end of -110 - 60 = -170.
        const float start = away > 0 ? CHANGE_ABOVE_PANEL : CHANGE_BELOW_PANEL;
        auto* rise = mValueChangeEffect->AddComponent<Platform::UI::TweenPosition>();
        rise->mFrom = {0, start, 0};
        rise->mTo = {0, start + away * CHANGE_TRAVEL, 0};
        rise->mDuration = 0.9f;
        rise->SetEnabled(false);
        auto* fade = mValueChangeEffect->AddComponent<Platform::UI::TweenAlpha>();
        fade->mFrom = 1;
        fade->mTo = 0;
        fade->mDuration = 0.9f;
        fade->SetEnabled(false);
        mBoomTestScript = mValueChangeEffect->AddComponent<VSValueChangeEffect>();
        mBoomTestScript->Text = label;
        mValueChangeEffect->SetActive(false);
    }
    // An ID without a value leaves the number and mPreviousHp as they were, so the next value is
    // still compared with the last one seen.
    const auto value = TableReader().Value(id);
    if (!value)
        return;
    const int v = *value;
    if (v != mPreviousHp && mBoomTestScript != nullptr) {
        // The gain colour is put back first, since an earlier loss may have left the label red.
        // Going from 20 to 15 plays "-5" in red, and from 15 to 18 "+3" in the original colour.
        mBoomTestScript->Text->mColor = mOrigincolor;
        if (v < mPreviousHp) {
            mBoomTestScript->Text->mColor = Platform::Gfx::Color{1, 0, 0, 1};
            mBoomTestScript->Play("-" + std::to_string(mPreviousHp - v));
        } else {
            mBoomTestScript->Play("+" + std::to_string(v - mPreviousHp));
        }
        // Stored only after the texts are worked out, because the difference needs the old value.
        mPreviousHp = v;
    }
    if (ValueLabel != nullptr)
        ValueLabel->SetText(std::to_string(v));
}

void VSSceneLPLabelComponent::ApplyChangesById(const std::string& id) {
    propertyID = id;
    const auto value = TableReader().Value(id);
    if (!value || ValueLabel == nullptr)
        return;
    // Set on each redraw, not only for negative values: a value that climbs back to 0 or more has
    // to lose its outline again.
    ValueLabel->SetEffect(*value < 0 ? Platform::Gfx::TextEffect::Outline : Platform::Gfx::TextEffect::None,
                          Platform::Gfx::Color{0.6f, 0.05f, 0.05f, 1}, 2.0f);
    ValueLabel->SetText(std::to_string(*value));
}

void VSSceneButtonComponent::ApplyChangesById(const std::string& id) {
    propertyID = id;
    QVLogger::Info("Update button with property ID: " + id);
    CheckButtonStatus();
}

// Copies the engine button's state to the objects in Buttons: mShown decides whether an object is
// active, mDisabled whether its UIButton is enabled. It works from propertyID, so it does nothing
// until an ID is stored. Without a record for that ID the objects keep their present state, and an
// exception is logged here and does not reach the caller.
void VSSceneButtonComponent::CheckButtonStatus() {
    if (propertyID.empty())
        return;
    try {
        const auto facts = TableReader().Button(propertyID);
        if (!facts)
            return;
        QVLogger::Info(std::string("Button status show: ") + (facts->mShown ? "True" : "False"));
        for (SceneObject* object : Buttons) {
            if (object == nullptr)
                continue;
            object->SetActive(facts->mShown);
            if (auto* button = object->GetComponent<Platform::UI::UIButton>())
                button->SetIsEnabled(!facts->mDisabled);
        }
    } catch (const std::exception& failure) {
        QVLogger::Error(QVString::Format("Failed to check button status for {0}", {propertyID}));
        QVLogger::Error(failure.what());
        QVLogger::Error(GameplayEngine::QVException::CurrentStackTrace());
    }
}

// Starts the name and icon routine, then gives the panel's parts their own keys. For a player ID
// of p1 the loyalty objects are registered as p1_SumLP and p1_DiffLP, while the hit-point key
// comes from the player's record and is skipped if that record is absent or holds no ID.
void VSScenePlayerController::ApplyChangesById(const std::string& id) {
    QVLogger::Info(QVString::Format("Apply changes to player {0}", {id}));
    propertyID = id;
    StartRoutine(SetUserName(id));
    auto* binding = PalaceClient::UIDictionary::Instance();
    const auto player = TableReader().Player(id);
    if (binding != nullptr) {
        if (HP != nullptr && player && !player->mHPID.empty())
            binding->OnUIComponentRegisterManually(HP, player->mHPID);
        if (LPTotalComponent != nullptr)
            binding->OnUIComponentRegisterManually(LPTotalComponent, QVString::Format("{0}_SumLP", {id}));
        if (LPDiffComponent != nullptr)
            binding->OnUIComponentRegisterManually(LPDiffComponent, QVString::Format("{0}_DiffLP", {id}));
    }
    if (Highlight != nullptr) {
        if (auto* view = Highlight->GetComponent<GameObjectComponentBase>())
            view->ApplyChangesById(id);
    }
}

// Takes the ID by value because the body goes on a frame later, when a reference to the caller's
// string might no longer be valid.
Platform::Routine VSScenePlayerController::SetUserName(std::string playerID) {
    co_await Platform::NextFrame{};
    try {
        const std::string name = DataCtr::Instance().GetPlayerNameByUID(playerID);
        QVLogger::Info("DataCtr.Instance.GetPlayerNameByUID(" + playerID + "): " + name);
        // A name that is empty or equal to the ID counts as unknown. Guide mode then has a second
        // source in the story's names; otherwise the label keeps its text.
        if (name != playerID && !name.empty()) {
            QVLogger::Info("VS game scene sets username:  " + name + " for user: " + playerID);
            if (PlayerName != nullptr)
                PlayerName->SetText(name);
        } else if (DataCtr::Instance().isGuideMode) {
            if (auto story = WordParser::Instance().GetPlayerNameInReplayMode(playerID);
                story && PlayerName != nullptr)
                PlayerName->SetText(*story);
        }
        // Limited to a hidden icon, so redrawing a panel whose picture is already up does not
        // bring the loading icon back.
        if (UserIcon != nullptr && !UserIcon->Object().ActiveSelf() && UserIconLoading != nullptr)
            UserIconLoading->SetActive(true);
        const std::string icon = DataCtr::Instance().GetPlayerIconByUID(playerID);
        // The text "http" anywhere in the value marks a picture to fetch. Other values, an empty
        // one included, are resolved to a local file.
        if (icon.find("http") == std::string::npos && UserIcon != nullptr) {
            const std::string file =
                WordParser::Instance().getIconFileName(icon.empty() ? std::string("RANDOM") : icon,
                                                       PlayerName != nullptr ? PlayerName->Text() : playerID);
            // Without the icon index the name's icon key names the picture directly.
            const std::string fallback =
                "Texture/UserIcon/usericon_" + std::to_string(WordParser::IconKeyOfName(playerID)) + ".png";
            const ClientSprite sprite = LoadCtr::Instance()->CreateSpriteFromExternalResources(
                "Texture/UserIcon/" + file, fallback, true);
            UserIcon->SetPicture(sprite.mSource == ClientSprite::Source::Blank ? std::string()
                                                                               : sprite.mPath);
            if (UserIconLoading != nullptr)
                UserIconLoading->SetActive(false);
            // An earlier redraw with a fetched picture may have switched the icon off, so it is
            // switched on again here.
            UserIcon->Object().SetActive(true);
        } else if (icon.find("http") != std::string::npos && UserIconPicture != nullptr) {
            // The foundation's loader fetches the picture (the stored image text first), cuts it to a
            // circle and shows it in the icon's place; the loading icon stays until it arrives, and a
            // failed download leaves it showing.
            const float side = UserIcon != nullptr ? UserIcon->mWidth : 132.0f;
            if (UserIcon != nullptr)
                UserIcon->Object().SetActive(false);
            // The download runs as a routine of its own, so this one does not wait for it. The
            // objects are passed as weak references because they may be gone before the picture
            // arrives.
            StartRoutine(DataCtr::Instance().LoadIconFromURL(
                icon, UserIconPicture->Weak(), side, side, {1, 1, 0},
                UserIconLoading != nullptr ? UserIconLoading->Weak() : std::weak_ptr<Platform::SceneObject>(),
                DataCtr::Instance().GetPlayerIconImageStringByUID(playerID), 132));
        }
    } catch (const std::exception& failure) {
        QVLogger::Error("Fail to set username or user icon");
        QVLogger::Error(failure.what());
        QVLogger::Error(GameplayEngine::QVException::CurrentStackTrace());
    }
}

// ---- Tip strip ---------------------------------------------------------------------------------------

namespace {

// Gives null both for a missing label and for a label without a position tween, so callers need
// one test. Build uses the result directly because makeLabel has just added the tween.
Platform::UI::TweenPosition* PositionTween(UILabel* label) {
    return label != nullptr ? label->Object().GetComponent<Platform::UI::TweenPosition>() : nullptr;
}

// Moves a label sideways at its present height. The end points are set before the tween is wound
// back, so that the restart begins from the new ones.
void RunTween(UILabel* label, float from, float to, float duration) {
    auto* tween = PositionTween(label);
    if (tween == nullptr)
        return;
    const float y = label->Object().LocalPosition().y;
    tween->mFrom = {from, y, 0};
    tween->mTo = {to, y, 0};
    tween->mDuration = duration;
    tween->SetEnabled(true);
    tween->ResetToBeginning();
    tween->PlayForward();
}

} // namespace

// Shows either the history or the newest tip, depending on mShowHistoryMessage. An unset
// mIsUIReady counts as ready.
void VSSceneTipMessageCollection::Poll() {
    if (mIsUIReady && !mIsUIReady())
        return;
    if (TopMessageLabelObj == nullptr)
        return;
    // While the history is open its text is read anew on each poll and mCachedFirstText stays
    // untouched, so a different tip that arrives meanwhile reaches the strip on the first poll
    // after closing.
    if (mShowHistoryMessage) {
        const std::string text = TipHistoryText(TableReader().TipHistory(TIP_HISTORY_LINES));
        if (HistoryMessageLabelObj != nullptr)
            HistoryMessageLabelObj->SetText(text);
        return;
    }
    const auto newest = TableReader().TipHistory(1);
    // Tips are compared by their text, so an unchanged newest tip does not restart a scroll that
    // is under way.
    if (newest.empty() || newest.front() == mCachedFirstText)
        return;
    mCachedFirstText = newest.front();
    TopMessageLabelObj->SetText(mCachedFirstText);
    // Measured after SetText, since the new text's width decides whether the tip scrolls.
    const float width = TopMessageLabelObj->MeasuredWidth();
    const TipScroll scroll = TipScrollFor(width);
    auto* tween = PositionTween(TopMessageLabelObj);
    if (scroll.mScrolls) {
        RunTween(TopMessageLabelObj, scroll.mFrom, scroll.mTo, scroll.mDuration);
        QVLogger::Debug("Showing Message " + mCachedFirstText + " in animated state");
        if (TopMessageLabelDupObj != nullptr) {
            TopMessageLabelDupObj->Object().SetActive(true);
            TopMessageLabelDupObj->SetText(mCachedFirstText);
            RunTween(TopMessageLabelDupObj, scroll.mDupFrom, scroll.mDupTo, scroll.mDupDuration);
        }
    } else if (tween != nullptr && tween->Enabled()) {
        // Reached when a tip that needs no scrolling follows one that did. The label returns to x
        // = 0 and both tweens stop, or the old scroll would carry the new text away.
        Vec3 home = TopMessageLabelObj->Object().LocalPosition();
        home.x = 0;
        TopMessageLabelObj->Object().SetLocalPosition(home);
        tween->mTo = {0, home.y, 0};
        tween->SetEnabled(false);
        if (TopMessageLabelDupObj != nullptr) {
            if (auto* dup = PositionTween(TopMessageLabelDupObj))
                dup->SetEnabled(false);
            TopMessageLabelDupObj->Object().SetActive(false);
        }
    }
}

// Sends a label that has finished its run back behind the other one, so the two copies keep
// following each other. Only the first argument moves; the second is read for its position.
void VSSceneTipMessageCollection::UpdateTextPosTweener(UILabel* label, UILabel* other) {
    if (label == nullptr || other == nullptr)
        return;
    // The other label's position in the strip's own coordinates: both labels share the strip as parent,
    // so this holds wherever the strip sits on the screen.
    const TipScroll scroll = TipRestartBehind(label->MeasuredWidth(), other->Object().LocalPosition().x);
    RunTween(label, scroll.mFrom, scroll.mTo, scroll.mDuration);
}

void VSSceneTipMessageCollection::OnTextPosTweenerFinished() {
    UpdateTextPosTweener(TopMessageLabelObj, TopMessageLabelDupObj);
}

void VSSceneTipMessageCollection::OnTextPosDupTweenerFinished() {
    UpdateTextPosTweener(TopMessageLabelDupObj, TopMessageLabelObj);
}

// Sets the flag that Poll reads and swaps strip for panel. The slide is wound back first, because
// after an earlier opening it stands at its end.
void VSSceneTipMessageCollection::OnShowingHistoryMessage() {
    mShowHistoryMessage = true;
    if (HistoryMessageObj != nullptr) {
        HistoryMessageObj->SetActive(true);
        if (auto* tween = HistoryMessageObj->GetComponent<Platform::UI::TweenPosition>()) {
            tween->ResetToBeginning();
            tween->PlayForward();
        }
    }
    if (TopMessageObj != nullptr)
        TopMessageObj->SetActive(false);
}

void VSSceneTipMessageCollection::OnDisableHistoryMessage() {
    mShowHistoryMessage = false;
    if (HistoryMessageObj != nullptr)
        HistoryMessageObj->SetActive(false);
    if (TopMessageObj != nullptr)
        TopMessageObj->SetActive(true);
}

// Assembles the strip and its history panel in code and fills the component's object pointers,
// which the other methods depend on. Without a parent the runtime creates the root object.
VSSceneTipMessageCollection* VSSceneTipMessageCollection::Build(Platform::Runtime& runtime,
                                                                SceneObject* parent) {
    SceneObject* root =
        parent != nullptr ? parent->CreateChild("vs_tipmessage") : runtime.CreateObject("vs_tipmessage");
    auto* panel = root->AddComponent<Platform::UI::UIPanel>();
    panel->mDepth = 998;
    auto* strip = root->AddComponent<VSSceneTipMessageCollection>();

    SceneObject* top = root->CreateChild("TopMessage");
    top->SetLocalPosition({0, 500, 0});
    auto* back = top->AddComponent<UISprite>();
    back->SetSize(560, 56);
    back->mColor = Platform::Gfx::Color{0.05f, 0.05f, 0.1f, 0.8f};
    auto* topPanel = top->AddComponent<Platform::UI::UIPanel>();
    topPanel->mDepth = 998;
    topPanel->SetClipRegion(0, 0, 540, 56);
    auto* button = top->AddComponent<Platform::UI::UIButton>();
    strip->TopMessageObj = top;

    const auto makeLabel = [&](const std::string& name) {
        SceneObject* object = top->CreateChild(name);
        auto* label = object->AddComponent<UILabel>();
        label->SetFontSize(30);
        label->SetSize(540, 50);
        label->mDepth = 2;
        auto* tween = object->AddComponent<Platform::UI::TweenPosition>();
        tween->SetEnabled(false);
        return label;
    };
    strip->TopMessageLabelObj = makeLabel("TopMessageLabel");
    strip->TopMessageLabelDupObj = makeLabel("TopMessageLabelDup");
    strip->TopMessageLabelDupObj->Object().SetActive(false);
    // The handlers hold the root weakly: one that fires after the strip is gone does nothing, and
    // a handler does not keep its own strip alive.
    PositionTween(strip->TopMessageLabelObj)->mOnFinished.Add([weak = root->Weak()] {
        if (auto alive = weak.lock())
            alive->GetComponent<VSSceneTipMessageCollection>()->OnTextPosTweenerFinished();
    });
    PositionTween(strip->TopMessageLabelDupObj)->mOnFinished.Add([weak = root->Weak()] {
        if (auto alive = weak.lock())
            alive->GetComponent<VSSceneTipMessageCollection>()->OnTextPosDupTweenerFinished();
    });
    button->mOnClick.Add([weak = root->Weak()] {
        if (auto alive = weak.lock())
            alive->GetComponent<VSSceneTipMessageCollection>()->OnShowingHistoryMessage();
    });

    SceneObject* history = root->CreateChild("HistoryMessage");
    history->SetLocalPosition({0, 260, 0});
    auto* historyBack = history->AddComponent<UISprite>();
    historyBack->SetSize(760, 520);
    historyBack->mColor = Platform::Gfx::Color{0.05f, 0.05f, 0.1f, 0.92f};
    auto* historyButton = history->AddComponent<Platform::UI::UIButton>();
    historyButton->mOnClick.Add([weak = root->Weak()] {
        if (auto alive = weak.lock())
            alive->GetComponent<VSSceneTipMessageCollection>()->OnDisableHistoryMessage();
    });
    auto* slide = history->AddComponent<Platform::UI::TweenPosition>();
    // The slide starts at y = 500, where the strip stands, and ends 240 lower at 260, the panel's
    // own resting place.
    slide->mFrom = {0, 500, 0};
    slide->mTo = {0, 260, 0};
    slide->mDuration = 0.2f;
    slide->SetEnabled(false);
    auto* historyLabel = history->CreateChild("HistoryMessageLabel")->AddComponent<UILabel>();
    historyLabel->SetFontSize(26);
    historyLabel->SetSize(720, 490);
    historyLabel->SetWrapWidth(720);
    historyLabel->SetAlignment(Platform::Gfx::TextAlign::Left);
    historyLabel->mDepth = 3;
    strip->HistoryMessageObj = history;
    strip->HistoryMessageLabelObj = historyLabel;
    // Starts closed, in step with mShowHistoryMessage being false.
    history->SetActive(false);
    return strip;
}

PALACE_REGISTER_COMPONENT(VSValueChangeEffect, "VSValueChangeEffect")
PALACE_REGISTER_COMPONENT(VSSceneHPLabelComponent, "VSSceneHPLabelComponent")
PALACE_REGISTER_COMPONENT(VSSceneLPLabelComponent, "VSSceneLPLabelComponent")
PALACE_REGISTER_COMPONENT(VSSceneButtonComponent, "VSSceneButtonComponent")
PALACE_REGISTER_COMPONENT(VSScenePlayerController, "VSScenePlayerController")
PALACE_REGISTER_COMPONENT(VSSceneTipMessageCollection, "VSSceneTipMessageCollection")

} // namespace PalaceClient::VS
