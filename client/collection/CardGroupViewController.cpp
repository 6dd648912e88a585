/*
 * Draws the card-group editor and keeps it in step with the group list cached in the data model. A
 * render pass rebuilds the tab row first, then either shows the empty view or fills the leader
 * slots, the row of other cards and the check result for one group. Edits go straight into the
 * cached group and reach the server later, when another tab is opened, the group is quit or the
 * default mark moves away. The stored tab number decides which group counts as current, so it has
 * to be read before a tab switch overwrites it. Clearing the cache flag makes the next status
 * check reload the groups.
 */
#include "client/collection/CardGroupViewController.h"

#include <algorithm>

#include "client/collection/CardChangeSubscription.h"
#include "client/collection/CardGroupSceneManager.h"
#include "client/collection/CollectionUi.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/FoundationSession.h"
#include "client/foundation/PlatformServiceManager.h"
#include "client/foundation/WordParser.h"
#include "client/foundation/widgets/CardGroupCardContainerController.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/RemoteManagers.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using GameplayEngine::QVString;
using Platform::SceneObject;
using namespace CollectionUi;

namespace {

constexpr float SLOT_SCALE = 0.57f;

// Returns a copy, so the result stays usable if the list is replaced; before a list is loaded the
// result is empty.
std::vector<CardDataContent> OwnedCards() {
    const auto& list = DataCtr::Instance().CurrentCardListInformation;
    return list ? list->data : std::vector<CardDataContent>{};
}

// The owned cards among the UUIDs, in their order (empty and unknown UUIDs are left out).
std::vector<CardDataContent> OwnedOf(const std::vector<std::string>& uuids) {
    const auto& list = DataCtr::Instance().CurrentCardListInformation;
    std::vector<CardDataContent> found;
    if (!list)
        return found;
    for (const std::string& uuid : uuids) {
        if (uuid.empty())
            continue;
        // The found card is copied, so the result does not depend on the list staying in place.
        if (const CardDataContent* card = list->Find(uuid))
            found.push_back(*card);
    }
    return found;
}

// Looks up the text of the key and fills its places with the arguments in their given order.
std::string InMatchText(const std::string& key, const std::vector<std::string>& arguments) {
    const std::string text = GameplayEngine::MessageReader::GetMessageEntity(key).mText;
    GameplayEngine::QVArgList values;
    for (const std::string& argument : arguments)
        values.emplace_back(argument);
    return QVString::Format(text, values);
}

} // namespace

// ---- places ---------------------------------------------------------------------------------------

CardGroupMandatoryCardSelector* CardGroupMandatoryCardSelector::Build(SceneObject& root,
                                                                      CardGroupSceneManager* scene,
                                                                      AcceptedCardType type, int depthPivot) {
    Fill(&root, 180, 248, Colours::Slot, 20);
    // A leader place gets the base component and the other types get CardGroupOtherCardsSelector,
    // which is the type that Slots() later asks for.
    CardGroupMandatoryCardSelector* slot = type == AcceptedCardType::Leader
                                               ? root.AddComponent<CardGroupMandatoryCardSelector>()
                                               : root.AddComponent<CardGroupOtherCardsSelector>();
    slot->ExpectedCardType = type;
    slot->mDepthPivot = depthPivot;
    slot->mScene = scene;
    // The callback holds a plain pointer to the slot component, which sits on the same root that
    // is handed over as the button's parent.
    auto* add = Press(
        &root, "AddCardButton", 0, 0, 150, 210, "+", [slot] { slot->OnAddCardButtonClick(); }, 21,
        Colours::Tab);
    slot->AddCardButton = &add->Object();
    if (SceneObject* label = slot->AddCardButton->FindChild("Label"))
        if (auto* text = label->GetComponent<Platform::UI::UILabel>())
            text->SetFontSize(72);
    return slot;
}

// Switches the place between its two states: null leaves it empty with the add button showing, a
// card hides the button and draws the card. The pointer must not lead to the slot's own stored
// card, because that copy is cleared before the argument is read.
void CardGroupMandatoryCardSelector::SetCardInformation(const CardDataContent* card) {
    // The old view goes first, so repeated calls do not stack card views on one place.
    if (CardContainer != nullptr) {
        Remove(CardContainer);
        CardContainer = nullptr;
    }
    mCardDataContent.reset();
    if (card == nullptr) {
        if (AddCardButton)
            AddCardButton->SetActive(true);
        return;
    }
    if (AddCardButton)
        AddCardButton->SetActive(false);
    // Kept by value, since callers pass pointers into local lists that end with their call.
    mCardDataContent = *card;
    CardContainer = CardView(&Object(), "CardContainer", 0, 0, SLOT_SCALE);
    if (CardContainer != nullptr)
        if (auto* widget = CardContainer->GetComponent<CardGroupCardContainerController>())
            widget->Initialize(mScene, *card, CardGroupCardContainerController::Mode::Card_Group_View,
                               mDepthPivot);
}

// The add button shows only while the place is empty, so there is no card to swap out and null is
// passed; the expected type tells the scene which cards fit here.
void CardGroupMandatoryCardSelector::OnAddCardButtonClick() {
    if (AddCardButton == nullptr || !AddCardButton->ActiveSelf()) {
        QVLogger::Error("AddCardButton is clicked when it is invisible");
        return;
    }
    if (mScene)
        mScene->StartToReplaceSelectedCard(nullptr, ExpectedCardType);
}

// Finds the distance between neighbouring cards. The normal step stays as long as the last card
// starts no further than the end position; otherwise the width is divided over the gaps and
// rounded down, so the last card stays inside. For example, with start 0, end 450 and normal step
// 100, five cards end at 400 and keep 100, while six would end at 500 and get 450 / 5 = 90. One
// card has no gap to divide by, so it relies on the start not lying beyond the end.
int CardGroupOtherCardController::StepFor(int cardCount) {
    if ((cardCount - 1) * mXPivot + mXAxisStartingPosition < mXAxisEndPosition + 1)
        return mXPivot;
    return (mXAxisEndPosition - mXAxisStartingPosition) / (cardCount - 1);
}

// Rebuilds the whole row: one place for each card and, while the group is not full, a single empty
// place for adding, however many cards are missing. With 14 places, 12 cards give 13 objects and
// 14 cards give 14.
void CardGroupOtherCardController::GenerateOtherCardView(const std::vector<CardDataContent>& cards,
                                                         int slotCount) {
    // The places are held weakly, so those already destroyed elsewhere are skipped.
    for (const auto& weak : mSlots)
        if (auto slot = weak.lock())
            Remove(slot.get());
    mSlots.clear();
    const int count = static_cast<int>(cards.size());
    // Worked out from the cards alone; an empty place is put one step after the last card.
    const int step = StepFor(count);
    const auto place = [&](int i, const CardDataContent* card) {
        SceneObject* root = Place(&Object(), "other_card" + std::to_string(i),
                                  static_cast<float>(mXAxisStartingPosition + i * step),
                                  static_cast<float>(mYAxisStartingPosition));
        // Later places lie over earlier ones when the row is squeezed.
        auto* slot =
            CardGroupMandatoryCardSelector::Build(*root, mScene, AcceptedCardType::NormalCharacter, 10 * i);
        slot->SetCardInformation(card);
        mSlots.push_back(root->Weak());
    };
    for (int i = 0; i < count; ++i)
        place(i, &cards[static_cast<std::size_t>(i)]);
    if (count < slotCount)
        place(count, nullptr);
}

// Leaves out places that are gone or waiting for destruction, so a caller does not work on a row
// that has just been replaced.
std::vector<CardGroupOtherCardsSelector*> CardGroupOtherCardController::Slots() const {
    std::vector<CardGroupOtherCardsSelector*> slots;
    for (const auto& weak : mSlots)
        if (auto slot = weak.lock())
            if (!slot->DestroyPending())
                slots.push_back(slot->GetComponent<CardGroupOtherCardsSelector>());
    return slots;
}

// ---- the editor -----------------------------------------------------------------------------------

void CardGroupViewController::Start() {
    mSubscription =
        std::make_unique<CardChangeSubscription>([this](const QVEvent& event) { HandleEvent(event); });
}

// The subscription's callback captures this object, so it is dropped here before the object goes
// away.
void CardGroupViewController::OnDestroy() {
    mSubscription.reset();
}

// Puts up the loading dialog and hides both views until it is known which one applies. With a
// cached list the render happens at once; otherwise it follows the reload. Both ways end in
// RenderFromCachedData, which takes the dialog down again.
void CardGroupViewController::CheckCardGroupStatus(CardGroupSceneManager* scene) {
    mScene = scene;
    if (mScene)
        mScene->OnLoadingStart(true, false);
    if (EmptyCardGroupsView)
        EmptyCardGroupsView->SetActive(false);
    if (StandardCardGroupView)
        StandardCardGroupView->SetActive(false);
    if (DataCtr::Instance().IsCurrentStandardGroupCached) {
        QVLogger::Info("Using local cached card group data");
        RenderFromCachedData();
        return;
    }
    QVLogger::Info("Local cached data not found, make request to get the data");
    ReloadAndRender();
}

void CardGroupViewController::ReloadAndRender() {
    // The editor renders after the reload whether it succeeded or not: a failed reload keeps the old
    // list (or shows the empty view) instead of leaving the loading dialog up for good.
    StartRoutine([](CardGroupViewController* self) -> Platform::Routine {
        // The controller comes in as a parameter because parameters are copied into the
        // coroutine's frame. A capture would live in the temporary lambda, which is gone by the
        // time the routine resumes after this wait.
        co_await DataCtr::Instance().ReloadingCardGroups({}, {});
        self->RenderFromCachedData();
    }(this));
}

void CardGroupViewController::RenderFromCachedData() {
    // The tabs must exist before a group is rendered, because that step marks one of them as
    // selected.
    RenderTabHeaderButtons();
    const auto& groups = DataCtr::Instance().CurrentStandardGroupList;
    if (!groups || groups->empty())
        RenderEmptyView();
    else
        RenderStandardCardGroupView(CardGroupUtil::GetCurrentTabIndex());
    if (mScene)
        mScene->OnLoadingFinish();
}

// Takes a tab number counted from 1 and gives null when it is out of range or its object is gone.
// The returned pointer does not keep the object alive, so use it at once and do not store it.
Platform::SceneObject* CardGroupViewController::TabObject(int tab) const {
    if (tab < 1 || tab > static_cast<int>(mTabs.size()))
        return nullptr;
    return mTabs[static_cast<std::size_t>(tab - 1)].lock().get();
}

// Rebuilds the row from the cached list, with the add button behind the last tab, or at the start
// position when there are no groups. The new tabs all look unselected until
// RenderStandardCardGroupView runs, so callers follow up with it when groups exist.
void CardGroupViewController::RenderTabHeaderButtons() {
    for (const auto& weak : mTabs)
        if (auto tab = weak.lock())
            Remove(tab.get());
    mTabs.clear();
    // The add button is not part of the tab list, so it is found by name and removed separately.
    if (SceneObject* add = TabHeaderView ? TabHeaderView->FindChild("AddTab") : nullptr)
        Remove(add);
    if (TabHeaderView == nullptr)
        return;
    auto& groups = DataCtr::Instance().CurrentStandardGroupList;
    float x = TAB_START_X;
    bool defaultSeen = false;
    const int count = groups ? static_cast<int>(groups->size()) : 0;
    for (int n = 1; n <= count; ++n) {
        // Taken by reference, because the loop may clear the default mark in the cache itself.
        StandardCardGroup& group = (*groups)[static_cast<std::size_t>(n - 1)];
        // Only the first group the server marks default keeps the mark.
        if (defaultSeen)
            group.Cards.isDefaultSet = false;
        // Updated after the clearing above, so the first marked group passes untouched: marks of
        // no, yes, yes become no, yes, no.
        defaultSeen = defaultSeen || group.Cards.isDefaultSet;
        SceneObject* tab = Place(TabHeaderView, "card_group_tab_header_button" + std::to_string(n), x, TAB_Y);
        // A tab carries both a highlighted background and a clickable button; showing one and
        // hiding the other is how selection is drawn.
        SceneObject* selected = Place(tab, "selected_background", 0, 0);
        Fill(selected, 236, 84, Colours::TabOn, 6);
        Label(selected, "Label", 0, 0, group.GetCardGroupName(n), 32, 7, Colours::Backdrop);
        selected->SetActive(false);
        // The handler remembers the position and not the group, so the row has to be rebuilt
        // whenever the list changes.
        Press(
            tab, "button", 0, 0, 236, 84, group.GetCardGroupName(n),
            [this, n] { RenderStandardCardGroupView(n); }, 6, Colours::Tab);
        mTabs.push_back(tab->Weak());
        x += TAB_STEP;
    }
    Press(
        TabHeaderView, "AddTab", x, TAB_Y, 120, 84, AddIconText,
        [this] { OnActivateNewCardGroupButtonClicked(); }, 6, Colours::Accept);
}

void CardGroupViewController::RenderEmptyView() {
    if (EmptyCardGroupsView)
        EmptyCardGroupsView->SetActive(true);
    if (StandardCardGroupView)
        StandardCardGroupView->SetActive(false);
    if (DefaultCardSetToggle)
        DefaultCardSetToggle->Object().SetActive(false);
    // Tab numbers start at 1, so 0 stands for no group on display.
    mShownTab = 0;
}

// Shows one group and makes it the current one. Moving to a different tab first saves the group
// being left; rendering the current tab again saves nothing. A tab outside the list is ignored.
void CardGroupViewController::RenderStandardCardGroupView(int tab) {
    auto& groups = DataCtr::Instance().CurrentStandardGroupList;
    if (!groups || tab < 1 || tab > static_cast<int>(groups->size()))
        return;
    // Read before the new number is stored below, otherwise the group being left could no longer
    // be told apart from the one being opened.
    const int current = CardGroupUtil::GetCurrentTabIndex();
    // With tab 2 current and tab 3 opened, index 1 is saved. The save comes before the scene test,
    // so it runs without a scene too. A refusal only brings up the notice; the switch still goes
    // ahead.
    if (tab != current && current > 0 && !SaveCardGroup(current - 1) && mScene)
        mScene->OnDisplayingNotice("CARD_GROUP_DEFAULT_SET_NOT_READY", SceneControllerBase::STR_OKAY_I_KNOW,
                                   {}, "", {});
    QVLogger::InfoFormat("Going to display card group No.{0}", tab);
    for (int n = 1; n <= static_cast<int>(mTabs.size()); ++n) {
        SceneObject* object = TabObject(n);
        if (object == nullptr)
            continue;
        if (SceneObject* background = object->FindChild("selected_background"))
            background->SetActive(n == tab);
        if (SceneObject* button = object->FindChild("button"))
            button->SetActive(n != tab);
    }
    if (EmptyCardGroupsView)
        EmptyCardGroupsView->SetActive(false);
    if (StandardCardGroupView)
        StandardCardGroupView->SetActive(true);
    StandardCardGroup& group = (*groups)[static_cast<std::size_t>(tab - 1)];
    // The type is applied before the cards are drawn, because it can shorten the leader list that
    // the drawing and the check then use.
    UpdateCardSetType(group, static_cast<CardSetType>(group.GetCardSetType()));
    UpdateCardInfo(group);
    // From here on GetCurrentCardGroup returns this group, so the edit buttons act on what is
    // displayed.
    if (Platform::SettingsStore* stored = FoundationSession().Settings())
        stored->SetInt(CardGroupUtil::LAST_VISITED_CARD_GROUP_INDEX_PRE_STRING, tab);
    mShownTab = tab;
}

// Takes an index counted from 0, one less than the tab number. False means that the index is out
// of range or that the group is a default that fails its check. True means that the save was
// handed on or the cache was marked stale, not that the server accepted it.
bool CardGroupViewController::SaveCardGroup(int index) {
    auto& groups = DataCtr::Instance().CurrentStandardGroupList;
    if (!groups || index < 0 || index >= static_cast<int>(groups->size()))
        return false;
    const StandardCardGroup& group = (*groups)[static_cast<std::size_t>(index)];
    if (group.Cards.isDefaultSet && !group.Cards.isValidSet)
        return false;
    QVLogger::InfoFormat("OnQuitCurrentCardGroup. Saving CardGroup {0}", group.UUID);
    GameManager* manager = GameManager::Instance();
    if (manager == nullptr || manager->cardGroupManager == nullptr) {
        QVLogger::Error("SaveCardGroup: no card group manager; the cached groups are stale");
        // The change exists only in the cache at this point, so the flag is cleared to have the
        // next status check fetch the groups again.
        DataCtr::Instance().IsCurrentStandardGroupCached = false;
        return true;
    }
    // Copied because the group is a reference into the cached list, which may be replaced before
    // the failure callback runs.
    const std::string uuid = group.UUID;
    // The cache was changed before the save; a save the server did not take leaves it ahead of the
    // server, so the next visit reloads the groups instead of trusting it.
    manager->cardGroupManager->MakeUpdateCardGroupRequest(
        group, {}, [uuid](const HTTPValidateResult& verdict) {
            QVLogger::Error("Saving card group " + uuid + " failed: " + verdict.HTTPMessage());
            DataCtr::Instance().IsCurrentStandardGroupCached = false;
        });
    return true;
}

// With no cached group there is nothing to save, and quitting counts as successful. Otherwise the
// answer is false when SaveCardGroup refuses the current group.
bool CardGroupViewController::OnQuitCurrentCardGroup() {
    const int current = CardGroupUtil::GetCurrentTabIndex();
    if (current == 0)
        return true;
    return SaveCardGroup(current - 1);
}

// Writes the type into the cached group and adapts the leader places: the second and third show
// only for STANDARD.
void CardGroupViewController::UpdateCardSetType(StandardCardGroup& group, CardSetType type) {
    group.Cards.cardSetType = static_cast<int32_t>(type);
    const bool standard = type == CardSetType::STANDARD;
    for (int i = 1; i < 3; ++i)
        if (LeaderCardDisplay[i])
            LeaderCardDisplay[i]->Object().SetActive(standard);
    auto& leaders = group.Cards.mandatoryCards.mLeaderCards;
    // A SMALL group keeps just its first leader. The others are dropped from the cached group, so
    // switching back to STANDARD does not bring them back. The test for an empty list matters
    // because resizing it to 1 would add an empty UUID.
    if (type == CardSetType::SMALL && !leaders.empty())
        leaders.resize(1);
    if (CardSetTypeSelectionLabel)
        CardSetTypeSelectionLabel->SetText(
            GameplayEngine::MessageReader::GetMessageEntity(standard ? "UI_CARD_GROUP_TYPE_STANDARD"
                                                                     : "UI_CARD_GROUP_TYPE_SMALL")
                .mText);
    if (CardSetTypeListing)
        CardSetTypeListing->SetActive(false);
}

// Redraws the cards of the group, runs the check and shows its outcome. The verdict is also
// written into the cached group, where SaveCardGroup later reads it.
void CardGroupViewController::UpdateCardInfo(StandardCardGroup& group) {
    const std::vector<CardDataContent> leaders = OwnedOf(group.Cards.mandatoryCards.mLeaderCards);
    // Leaders that are no longer owned have already been left out, so the remaining ones move up
    // and the free places come last.
    for (std::size_t i = 0; i < 3; ++i)
        if (LeaderCardDisplay[i])
            LeaderCardDisplay[i]->SetCardInformation(i < leaders.size() ? &leaders[i] : nullptr);
    const std::vector<CardDataContent> others = OwnedOf(group.Cards.otherCards);
    // The places for other cards are what the leaders leave over: a SMALL group of 7 with one
    // owned leader has 6, a STANDARD group of 15 with three has 12. An unknown type has size 0,
    // which offers no empty place.
    const int size = CardGroupUtil::CardSetSize(group.GetCardSetType());
    if (OtherCardsDisplay)
        OtherCardsDisplay->GenerateOtherCardView(others, size - static_cast<int>(leaders.size()));

    const CardGroupUtil::TextLookup texts = CardGroupUtil::InMatchTexts();
    mLastCheck =
        CardGroupUtil::CheckCardGroup(group.Cards, OwnedCards(), CardGroupUtil::EngineCards(), texts);
    mFollowerSet = mLastCheck.followers;
    // Builds one line from the check, such as the heading followed by "A: 2/3, B: 1/1", where the
    // first number is the current count and the second the need.
    std::string line = WordParser::Instance().getMessage("CARD_GROUP_TEXT_LEADER_FOLLOWERS") + " ";
    for (std::size_t i = 0; i < mFollowerSet.size(); ++i) {
        const FollowerCardInfo& follower = mFollowerSet[i];
        if (i > 0)
            line += ", ";
        line += QVString::Format("{0}: {1}/{2}",
                                 {texts("STRING_" + std::string(GameplayEngine::ToString(follower.mCatName))),
                                  follower.mCurrentCount, follower.mMaxCount});
    }
    if (FollowerCountLabel)
        FollowerCountLabel->SetText(line);
    if (CardTipsLabel) {
        CardTipsLabel->SetText(InMatchText(mLastCheck.tipKey, mLastCheck.tipArgs));
        if (mLastCheck.outlined)
            CardTipsLabel->SetEffect(Platform::Gfx::TextEffect::Outline, Colours::Warn, 2.0f);
        else
            CardTipsLabel->SetEffect(Platform::Gfx::TextEffect::None);
    }
    // Must be refreshed after every change to the cards, since a default group is refused for
    // saving on the strength of this value.
    group.Cards.isValidSet = mLastCheck.valid;
    if (DefaultCardSetToggle) {
        // A group that fails the check shows no toggle but keeps its default mark, so the mark is
        // back on display once the group is valid again.
        SetToggleQuietly(mLastCheck.valid && group.Cards.isDefaultSet);
        DefaultCardSetToggle->Object().SetActive(mLastCheck.valid);
    }
}

// Sets the toggle from code without it counting as a user's choice: while the flag is up,
// OnDefaultCardSetChanged returns at once. The toggle must exist, which the callers test first.
void CardGroupViewController::SetToggleQuietly(bool on) {
    mSettingToggle = true;
    DefaultCardSetToggle->Set(on);
    mSettingToggle = false;
}

void CardGroupViewController::OnCardSetTypeButtonClicked() {
    if (CardSetTypeListing)
        CardSetTypeListing->SetActive(true);
}

// The change stays in the cache until the group is saved, for example by opening another tab.
void CardGroupViewController::OnSmallCardSetSelected() {
    if (StandardCardGroup* group = CardGroupUtil::GetCurrentCardGroup()) {
        UpdateCardSetType(*group, CardSetType::SMALL);
        UpdateCardInfo(*group);
    }
}

void CardGroupViewController::OnStandardCardSetSelected() {
    if (StandardCardGroup* group = CardGroupUtil::GetCurrentCardGroup()) {
        UpdateCardSetType(*group, CardSetType::STANDARD);
        UpdateCardInfo(*group);
    }
}

// Asks before replacing cards. The wording depends on whether the group has an owned leader,
// because such leaders are kept as the basis for the new group.
void CardGroupViewController::AutoCardSetClicked() {
    StandardCardGroup* group = CardGroupUtil::GetCurrentCardGroup();
    if (group == nullptr || mScene == nullptr)
        return;
    const bool hasLeader = !OwnedOf(group->Cards.mandatoryCards.mLeaderCards).empty();
    mScene->OnDisplayingNotice(hasLeader ? "CARD_GROUP_AUTO_CARD_SET_INFO_WITH_LEAD"
                                         : "CARD_GROUP_AUTO_CARD_SET_INFO_NO_LEAD",
                               "DO_IT_NOW", [this] { AutoCreateCardSet(); }, "DO_IT_LATER", {});
}

void CardGroupViewController::AutoCreateCardSet() {
    // Fetched again instead of being carried over from the click, because the list may have
    // changed while the notice was open.
    StandardCardGroup* group = CardGroupUtil::GetCurrentCardGroup();
    if (group == nullptr)
        return;
    // Only owned leaders are passed on. When none is left the list is empty, and the builder picks
    // leaders from the collection itself.
    std::vector<std::string> leaders;
    for (const CardDataContent& card : OwnedOf(group->Cards.mandatoryCards.mLeaderCards))
        leaders.push_back(card.UUID.value_or(""));
    const auto built =
        CardGroupUtil::AutoCreateCardGroup(static_cast<CardSetType>(group->GetCardSetType()), &leaders);
    // On failure the group has not been touched, so the notice is enough and nothing is redrawn.
    if (!built) {
        if (mScene)
            mScene->OnDisplayingNotice("CARD_GROUP_AUTO_CARD_SET_FAILED",
                                       SceneControllerBase::STR_OKAY_I_KNOW, {}, "", {});
        return;
    }
    // Only the cards are taken over, because the built group has no UUID and the current group has
    // to keep its own.
    CardGroupUtil::UpdateCurrentCardGroup(built->Cards);
    RenderTabHeaderButtons();
    RenderStandardCardGroupView(CardGroupUtil::GetCurrentTabIndex());
}

// Handles the user's choice and moves the default mark to the current group. Changes made through
// SetToggleQuietly end at the first test.
void CardGroupViewController::OnDefaultCardSetChanged(bool isOn) {
    if (mSettingToggle)
        return;
    PlatformServiceManager::ReportAchievementProgress("Achieve_05", 100);
    auto& groups = DataCtr::Instance().CurrentStandardGroupList;
    if (!isOn || !groups || groups->empty()) {
        // The default can only move to another group, never be taken away.
        if (DefaultCardSetToggle)
            SetToggleQuietly(true);
        return;
    }
    const int current = CardGroupUtil::GetCurrentTabIndex();
    // Walks all groups so that the current one alone ends up marked. With group 1 as the default
    // and group 3 current, group 1 loses the mark and is saved at once, while group 3 gains it and
    // is saved when it is left.
    for (int i = 1; i <= static_cast<int>(groups->size()); ++i) {
        StandardCardGroup& group = (*groups)[static_cast<std::size_t>(i - 1)];
        const bool wasDefault = group.Cards.isDefaultSet;
        group.Cards.isDefaultSet = i == current;
        // The mark is already cleared here, so the refusal of a default group that fails its check
        // cannot apply.
        if (wasDefault && i != current)
            SaveCardGroup(i - 1);
    }
    QVLogger::InfoFormat("Set card set {0} to default set", current);
    RenderTabHeaderButtons();
    RenderStandardCardGroupView(current);
}

// Asks the server for one more group and then reloads the list. The new group is not added to the
// cache by hand; the reload is what brings it in.
void CardGroupViewController::OnActivateNewCardGroupButtonClicked() {
    if (mScene)
        mScene->OnLoadingStart(true, false);
    const auto& groups = DataCtr::Instance().CurrentStandardGroupList;
    const int count = groups ? static_cast<int>(groups->size()) : 0;
    QVLogger::InfoFormat("Activate card group {0}", count + 1);
    StartRoutine([](CardGroupViewController* self) -> Platform::Routine {
        auto request = HTTPRequestGenerator::GenerateActivateCardGroupRequest();
        co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
        // The verdict is taken from the same request object once the wait is over.
        const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
        CardGroupSceneManager* scene = self->mScene;
        if (verdict.IsValid()) {
            if (scene)
                scene->OnDisplayingNotice("HAS_ACTIVATED_CARD_GROUP", SceneControllerBase::STR_OKAY_I_KNOW,
                                          [self] { self->RenderFromCachedData(); }, "", {});
            // Cleared before the status check, which would otherwise draw the old list without the
            // new group.
            DataCtr::Instance().IsCurrentStandardGroupCached = false;
            self->CheckCardGroupStatus(scene);
            co_return;
        }
        // No reload follows on this path, so the loading dialog has to be closed here.
        if (scene)
            scene->OnLoadingFinish();
        QVLogger::Error("Error happens in ActivatingCardGroups");
        if (scene)
            scene->OnDisplayingNotice(verdict.HTTPMessage(), SceneControllerBase::STR_OKAY_I_KNOW,
                                      [self] { self->RenderFromCachedData(); }, "", {});
    }(this));
}

// A level-up or a retirement changes the owned cards that the groups are drawn and checked
// against. The groups are reloaded directly, without looking at the cache flag, since the cached
// list may predate the event.
void CardGroupViewController::HandleEvent(const QVEvent& event) {
    if (event.mEventType != QVEventType::OnCardLevelUp && event.mEventType != QVEventType::OnCardRetired)
        return;
    QVLogger::Info(std::string("CardGroupViewController HandleEvent ") + QVEventTypeName(event.mEventType));
    if (mScene)
        mScene->OnLoadingStart(true, false);
    ReloadAndRender();
}

} // namespace PalaceClient
