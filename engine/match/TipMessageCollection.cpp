/*
 * Turns game events into tip messages on the screen. An event method picks a text key, often by
 * whether the local owner is involved, puts the arguments in the order the text expects and hands
 * both to InsertMessage, which looks up the text and its type. The type selects one of three
 * pools, and a slot of that pool shows the text; the text also enters a history list that has its
 * own lock. Showing or cleaning a slot puts it into the update loop, where Update counts it down
 * or hides it. Readers get the pools merged into one list for display.
 */
#include "engine/match/TipMessageCollection.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardCommonData.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/Constants.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

namespace {

// The switch has no default, so a value outside the enum, such as 7, falls out of it and is
// printed as its number.
std::string MessageTypeName(MessageType type) {
    switch (type) {
    case MessageType::NORMAL:
        return "NORMAL";
    case MessageType::PHASE:
        return "PHASE";
    case MessageType::UNREPEATABLE:
        return "UNREPEATABLE";
    }
    return std::to_string(static_cast<int>(type));
}

} // namespace

// ---- MessageBase and TipMessage ----

MessageBase::MessageBase(const std::string& id, IGameplayInstance* instance)
    : ComponentBase(id, instance, false) {}

// A message ignores actions; its text arrives through AddToUpdate instead.
void MessageBase::HandleAction(const std::shared_ptr<Actions::EngineActionBase>&) {}

TipMessage::TipMessage(const std::string& id, IGameplayInstance* instance) : MessageBase(id, instance) {}

// Built once, on the first call, and then shared by the slots. The getters take the message as an
// argument, so the table holds nothing that belongs to one slot. The text itself is not in it;
// ValidateAttributes compares that separately, by way of its key.
const ComponentAttributeTable& TipMessage::GetAttributeTable() const {
    static const ComponentAttributeTable table =
        ComponentAttributeTable(&ComponentBase::BaseAttributeTable())
            .AddGetter<TipMessage>("mShow", [](const TipMessage& m) { return m.mShow; })
            .AddGetter<TipMessage>("mShowTicks", [](const TipMessage& m) { return m.mShowTicks; })
            .AddGetter<TipMessage>("mInsertTimestamp",
                                   [](const TipMessage& m) { return m.mInsertTimestamp; });
    return table;
}

// Called with false before a shown text is given up and with true after a new one is set. The tick
// number is therefore the time left at an end and the full time at a start.
void TipMessage::LogTipMessage(bool start) {
    GELogger()->Debug("Show " + propertyID + (start ? " Message[Start]: " : " Message[End]: ") + mTipMessage +
                      " Tick: " + std::to_string(mShowTicks));
}

void TipMessage::AddToUpdate(const std::string& text, int32_t showTicks) {
    // A slot that is still showing is being taken over. The end of its old text has to be logged
    // here, while mTipMessage and mShowTicks still hold the old values; Update will only see the
    // new ones.
    if (mShow && !mTipMessage.empty()) {
        LogTipMessage(false);
    }
    mShow = true;
    mTipMessage = text;
    ITimeRegulator* clock = mBaseGame->GetTimeRegulator();
    // Without a clock the insert time is 0. Hiding does not depend on it, since Update counts its
    // own passes.
    mInsertTimestamp = clock != nullptr ? clock->GetTick() : 0;
    // TIP_MSG_INVALID_SHOWTIME is a marker and not a duration: it asks for the default in force at
    // this moment. A later change of the default does not reach texts already showing.
    mShowTicks = showTicks == QVSettings::TIP_MSG_INVALID_SHOWTIME
                     ? QVSettings::TIP_MSG_DEFAULT_SHOWTIME.load()
                     : showTicks;
    AddToUpdateLoopComponentDict();
    NeedsRenderUpdate();
    LogTipMessage(true);
}

bool TipMessage::Update() {
    // With mShowTicks at 2, the first pass leaves 1, the second leaves 0, and the third hides the
    // slot and returns true. The text stays in mTipMessage after hiding, which is why
    // GetNonEmptyMessages can still return the slot when hidden ones are asked for.
    if (mCountDown && mShowTicks >= 1) {
        --mShowTicks;
        return false;
    }
    if (mShow && mShowTicks == 0) {
        LogTipMessage(false);
        mShow = false;
        NeedsRenderUpdate();
        return true;
    }
    // A slot that does not count down stays shown until it is cleaned or given a new text, and has
    // nothing to do before that: it leaves the loop, so that an engine with nothing else to do can wait
    // for work instead of running frames for it, and Clean or AddToUpdate brings it back.
    return !mCountDown;
}

void TipMessage::Clean() {
    // Zero ticks sends both kinds of slot, counting down or not, into the hiding branch of Update.
    // mShow stays true until that pass, and a slot already hidden is not put back into the loop.
    mShowTicks = 0;
    if (mShow) {
        // The next update pass hides the slot.
        AddToUpdateLoopComponentDict();
    }
}

void TipMessage::ValidateAttributes(const nlohmann::ordered_json& expected) {
    // The expected "mTipMessage" is a message key, not the shown text. It is looked up and filled
    // in with "Str0" and "Str1", much as InsertMessage fills in its arguments, and the result is
    // compared with the slot's text. Without a text key, only the base class's comparison takes
    // place.
    ComponentBase::ValidateAttributes(expected);
    if (!expected.is_object() || !expected.contains("mTipMessage") || !expected["mTipMessage"].is_string()) {
        return;
    }
    const std::string key = expected["mTipMessage"].get<std::string>();
    const std::string format = MessageReader::GetMessageEntity(key).mText;
    auto argOf = [&](const char* name) { return ComponentAttributeTable::ValueFromJson(expected[name]); };
    std::string wanted;
    // "Str1" is looked for first: an expectation with two arguments also has "Str0", so the other
    // order would format it with one argument only.
    if (expected.contains("Str1")) {
        wanted = QVString::Format(format, QVArgList{argOf("Str0"), argOf("Str1")});
    } else if (expected.contains("Str0")) {
        wanted = QVString::Format(format, QVArgList{argOf("Str0")});
    } else {
        wanted = format;
    }
    QVException::LOCAL_TEST(wanted == mTipMessage,
                            QVString::Format("Error on {0} mismatched message! Expected {1}, Actual {2}",
                                             {propertyID, wanted, mTipMessage}));
}

// ---- TipMessagePool ----

TipMessagePool::TipMessagePool(const std::string& id, IGameplayInstance* instance, int slotCount,
                               const std::string& namePart, bool countDown)
    : ComponentBase(id, instance, false) {
    // The raw pointer is taken before the move, which leaves the local slot empty. mOwnedSlots
    // keeps the slots alive, while mTipMessageList holds the order that Sort changes. Moving a
    // unique_ptr does not move the object, so the pointers stay valid. The names run from 0, as in
    // "TipMessage_Normal_0".
    for (int index = 0; index < slotCount; ++index) {
        auto slot =
            std::make_unique<TipMessage>("TipMessage_" + namePart + "_" + std::to_string(index), instance);
        slot->mCountDown = countDown;
        mTipMessageList.push_back(slot.get());
        mOwnedSlots.push_back(std::move(slot));
    }
}

TipMessagePool::~TipMessagePool() = default;

void TipMessagePool::Sort() {
    // The order is ascending by ticks, and the stable sort leaves slots with equal ticks in the
    // order they had. Only the raw pointers move, so ownership is not touched.
    std::stable_sort(
        mTipMessageList.begin(), mTipMessageList.end(),
        [](const TipMessage* a, const TipMessage* b) { return a->GetCurrentTicks() < b->GetCurrentTicks(); });
}

void TipMessagePool::Clean() {
    for (TipMessage* slot : mTipMessageList) {
        slot->Clean();
    }
}

std::vector<TipMessage*> TipMessagePool::GetNonEmptyMessages(bool includeHidden) const {
    std::vector<TipMessage*> result;
    for (TipMessage* slot : mTipMessageList) {
        if (!slot->mTipMessage.empty() && (slot->mShow || includeHidden)) {
            // Inserting at the front reverses the pool's order: slots sorted as 10, 20 and 30
            // ticks come out as 30, 20, 10, with the longest time first. The result depends on the
            // last Sort, as nothing is sorted here.
            result.insert(result.begin(), slot);
        }
    }
    return result;
}

void TipMessagePool::ValidateAttributes(const nlohmann::ordered_json& expected) {
    // One matching slot is enough. A mismatch arrives as an exception, which is dropped so that
    // the next slot can be tried; the failure is reported only after the last one. A pool without
    // slots fails too.
    for (TipMessage* slot : mTipMessageList) {
        try {
            slot->ValidateAttributes(expected);
            return;
        } catch (const std::exception&) {
            // Another slot may hold the text.
        }
    }
    QVException::LOCAL_TEST(false, "TipMessage Pool Validation fail!");
}

// ---- TipMessageCollection ----

TipMessageCollection::TipMessageCollection(IGameplayInstance* instance) : GameBaseObject(instance) {
    // The last argument decides how a text ends. Normal and unrepeatable texts count down and go
    // by themselves, while a phase text stays until it is cleaned or its slot is given a new text.
    mTipMessagePoolNormal = std::make_unique<TipMessagePool>(
        "TipMessagePool_Normal", instance, Constants::CLASSIC_MAX_TIP_MESSAGE_NORMAL, "Normal", true);
    mTipMessagePoolPhase = std::make_unique<TipMessagePool>(
        "TipMessagePool_Phase", instance, Constants::CLASSIC_MAX_TIP_MESSAGE_PHASE, "Phase", false);
    mTipMessagePoolUnrepeatable = std::make_unique<TipMessagePool>(
        "TipMessagePool_Unrepeatable", instance, Constants::CLASSIC_MAX_TIP_MESSAGE_UNREPEATABLE,
        "Unrepeatable", true);
}

TipMessageCollection::~TipMessageCollection() = default;

void TipMessageCollection::InsertMessage(MessageType type, const std::string& text) {
    // The null start catches a type that the switch does not know. Such a message logs an error
    // and is not shown, but its text still enters the history below.
    TipMessagePool* pool = nullptr;
    switch (type) {
    case MessageType::NORMAL:
        pool = mTipMessagePoolNormal.get();
        break;
    case MessageType::PHASE:
        pool = mTipMessagePoolPhase.get();
        break;
    case MessageType::UNREPEATABLE:
        pool = mTipMessagePoolUnrepeatable.get();
        break;
    }
    if (pool == nullptr) {
        GELogger()->Error("Invalid message type in CSV: " + MessageTypeName(type));
    } else {
        pool->GetAvailableTipMessage()->AddToUpdate(text, QVSettings::TIP_MSG_INVALID_SHOWTIME);
        // The new text brought new ticks, so the pool is ordered again at once;
        // GetNonEmptyMessages builds on that order.
        pool->Sort();
    }
    // The lock covers the history only, here and in GetHistoryMessages; the pools are changed
    // outside it. Inserting at the front keeps the newest text first.
    std::lock_guard<std::mutex> guard(mHistoryLock);
    mHistoryMessageList.insert(mHistoryMessageList.begin(), text);
}

void TipMessageCollection::InsertMessage(const std::string& key, const QVArgList& args) {
    // The table entry supplies both the text and the type, so the key decides which pool shows the
    // message, not the event method that was called.
    MessageEntity entity = MessageReader::GetMessageEntity(key);
    InsertMessage(entity.mType, QVString::Format(entity.mText, args));
}

// Leaves out QVString::Format, so braces or placeholders in the text are passed on as written.
// InsertMessage with an empty argument list still runs the formatter.
void TipMessageCollection::InsertUnformatted(const std::string& key) {
    MessageEntity entity = MessageReader::GetMessageEntity(key);
    InsertMessage(entity.mType, entity.mText);
}

void TipMessageCollection::Clean(MessageType type) {
    // A value other than the two named here cleans the normal pool, even one outside the enum,
    // whereas InsertMessage shows nothing for such a value.
    if (type == MessageType::UNREPEATABLE) {
        mTipMessagePoolUnrepeatable->Clean();
    } else if (type == MessageType::PHASE) {
        mTipMessagePoolPhase->Clean();
    } else {
        mTipMessagePoolNormal->Clean();
    }
}

void TipMessageCollection::CleanAll() {
    // The slots disappear with the next update pass and not during this call. The history keeps
    // its texts.
    mTipMessagePoolNormal->Clean();
    mTipMessagePoolPhase->Clean();
    mTipMessagePoolUnrepeatable->Clean();
}

std::vector<TipMessage*> TipMessageCollection::GetDisplayMessages(int count) const {
    // Unrepeatable texts come first, then phase and normal texts take turns until both run out.
    // With one unrepeatable text U, one phase text P and normal texts N1 and N2, the result is U,
    // P, N1, N2. Hidden slots are left out, so a text whose time is over no longer takes a place.
    std::vector<TipMessage*> result = mTipMessagePoolUnrepeatable->GetNonEmptyMessages(false);
    std::vector<TipMessage*> phase = mTipMessagePoolPhase->GetNonEmptyMessages(false);
    std::vector<TipMessage*> normal = mTipMessagePoolNormal->GetNonEmptyMessages(false);
    for (std::size_t i = 0; i < std::max(phase.size(), normal.size()); ++i) {
        if (i < phase.size()) {
            result.push_back(phase[i]);
        }
        if (i < normal.size()) {
            result.push_back(normal[i]);
        }
    }
    // The cut comes after the merge, so a small count keeps the unrepeatable texts and drops the
    // tail. A negative count means no limit, and 0 gives an empty list.
    if (count >= 0 && static_cast<std::size_t>(count) < result.size()) {
        result.resize(static_cast<std::size_t>(count));
    }
    return result;
}

std::vector<std::string> TipMessageCollection::GetHistoryMessages(int count) const {
    std::lock_guard<std::mutex> guard(mHistoryLock);
    // A negative count is raised to 0 before the cast, which would otherwise make it a huge number
    // and return the whole history. The texts are copied under the lock, so the caller can read
    // the result after it is released.
    std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), mHistoryMessageList.size());
    return std::vector<std::string>(mHistoryMessageList.begin(), mHistoryMessageList.begin() + n);
}

// Asks the pool for a slot by the same call that InsertMessage uses. A type outside the enum logs
// an error and gives null, so a caller that passes one has to test the result.
TipMessage* TipMessageCollection::GetMessageByType(MessageType type) {
    switch (type) {
    case MessageType::NORMAL:
        return mTipMessagePoolNormal->GetAvailableTipMessage();
    case MessageType::PHASE:
        return mTipMessagePoolPhase->GetAvailableTipMessage();
    case MessageType::UNREPEATABLE:
        return mTipMessagePoolUnrepeatable->GetAvailableTipMessage();
    }
    GELogger()->Error("Invalid message type in CSV: " + MessageTypeName(type));
    return nullptr;
}

std::string TipMessageCollection::GetPlayerName(const std::string& playerID) const {
    return ClientServices::DisplayName(playerID);
}

std::string TipMessageCollection::GetPlayerName(const PlayerBase* player) const {
    // A missing player gives an empty name, so the message is still inserted, with nothing where
    // the name would stand.
    return player != nullptr ? GetPlayerName(player->GetPropertyID()) : std::string();
}

bool TipMessageCollection::IsOwner(const PlayerBase* player) const {
    // The null test comes first for two reasons: the player is used right below, and a null player
    // would otherwise equal the owner of a manager that has none. After that either source is
    // enough, the player's own flag or the manager's owner.
    if (player == nullptr) {
        return false;
    }
    if (player->IsOwner()) {
        return true;
    }
    GameplayManagerBase* manager = GetGameplayManager();
    return manager != nullptr && manager->GetOwner() == player;
}

std::string TipMessageCollection::CardName(const std::string& cardClass) {
    // The string_view selects the lookup by class name; CategoryDisplayName uses the overload of
    // the same function that takes a category.
    return ClassicCardInfoReader::GetDisplayCardName(std::string_view(cardClass));
}

std::string TipMessageCollection::CategoryDisplayName(CategoryName category) {
    return ClassicCardInfoReader::GetDisplayCardName(category);
}

std::string TipMessageCollection::SceneName(const ScenePileBase* scene) {
    return scene != nullptr ? scene->GetDisplayName() : std::string();
}

std::string TipMessageCollection::RevivedListText(const std::vector<std::string>& cardClasses) {
    // A separator follows each name, the last one included: two cards shown as X and Y give "X, Y,
    // ", and an empty list gives an empty text.
    std::string text;
    for (const std::string& cardClass : cardClasses) {
        text += CardName(cardClass) + ", ";
    }
    return text;
}

// ---- no argument ----

void TipMessageCollection::OnRevealAllCard() {
    // A text literal does not convert to MessageType, so this picks the overload that takes a key.
    // The empty braces are an empty argument list.
    InsertMessage("STRING_REVEAL_STAGE", {});
}
void TipMessageCollection::OnStarterPrepare() {
    InsertMessage("STRING_STARTER_PREPARE", {});
}
void TipMessageCollection::OnStarterPrepareWait() {
    InsertMessage("STRING_STARTER_PREPARE_WAIT", {});
}
void TipMessageCollection::OnHandCardPrepare() {
    InsertMessage("STRING_HANDCARD_PREPARE", {});
}
void TipMessageCollection::OnYourTurnStart() {
    InsertMessage("STRING_YOUR_TURN_START", {});
}
void TipMessageCollection::OnYourAutoDrawCard() {
    InsertMessage("STRING_YOUR_AUTO_DRAWCARD", {});
}
void TipMessageCollection::OnYourTradeStart() {
    InsertMessage("STRING_YOUR_TRADECARD_START", {});
}
void TipMessageCollection::OnYouWin() {
    InsertMessage("STRING_YOUR_WIN", {});
}
void TipMessageCollection::OnYourReconnectingStart() {
    InsertMessage("STRING_YOUR_RECONNECTING_START", {});
}
void TipMessageCollection::OnYourReconnectingEnd() {
    InsertMessage("STRING_YOUR_RECONNECTING_END", {});
}
void TipMessageCollection::OnSkillBeheadYourStart() {
    InsertMessage("STRING_SKILL_BEHEAD_YOUR_START", {});
}
void TipMessageCollection::OnSkillInspectYourStart() {
    InsertMessage("STRING_SKILL_INSPECT_YOUR_START", {});
}
void TipMessageCollection::OnSkillRobYourStart() {
    InsertMessage("STRING_SKILL_ROB_YOUR_START", {});
}
void TipMessageCollection::OnSkillRectifyYourStart() {
    InsertMessage("STRING_SKILL_RECTIFY_YOUR_START", {});
}
void TipMessageCollection::OnSkillRobYourReturn() {
    InsertMessage("STRING_SKILL_ROB_YOUR_RETURN", {});
}
void TipMessageCollection::OnCardNoPresentSkill() {
    InsertMessage("STRING_CARD_NO_PRESENT_SKILL", {});
}
void TipMessageCollection::OnCheckGameResult() {
    InsertMessage("STRING_CHECK_GAME_RESULT", {});
}

// ---- one player's name ----

void TipMessageCollection::OnTimerExpired(const PlayerBase* p) {
    // From here on the position in the braces is the placeholder number in the text: the first
    // value fills {0}, the second {1}. Changing an order here needs the same change in the message
    // table.
    InsertMessage("STRING_TIMER_EXPIRED", {GetPlayerName(p)});
}
void TipMessageCollection::OnPlayerTurnStart(const PlayerBase* p) {
    InsertMessage("STRING_PLAYER_TURN_START", {GetPlayerName(p)});
}
void TipMessageCollection::OnPlayerAutoDrawCard(const PlayerBase* p) {
    InsertMessage("STRING_PLAYER_AUTO_DRAWCARD", {GetPlayerName(p)});
}
void TipMessageCollection::OnPlayerTurnEnd(const PlayerBase* p) {
    InsertMessage("STRING_PLAYER_TURN_END", {GetPlayerName(p)});
}
void TipMessageCollection::OnPlayerTradeStart(const PlayerBase* p) {
    InsertMessage("STRING_PLAYER_TRADECARD_START", {GetPlayerName(p)});
}
void TipMessageCollection::OnTradeTargetedProcess(const PlayerBase* p) {
    InsertMessage("STRING_PLAYER_TRADE_TARGETED", {GetPlayerName(p)});
}
void TipMessageCollection::OnPlayerTradeEnd(const PlayerBase* p) {
    InsertMessage("STRING_PLAYER_TRADECARD_END", {GetPlayerName(p)});
}
void TipMessageCollection::OnPlayerDrawCardStart(const PlayerBase* p) {
    InsertMessage("STRING_PLAYER_DRAWCARD_START", {GetPlayerName(p)});
}
void TipMessageCollection::OnPlayerPresentCardStart(const PlayerBase* p) {
    InsertMessage("STRING_PLAYER_PRESENT_CARD_START", {GetPlayerName(p)});
}
void TipMessageCollection::OnPlayerHideOneCard(const PlayerBase* p) {
    InsertMessage("STRING_HIDE_CARD", {GetPlayerName(p)});
}
void TipMessageCollection::OnYourTradeWaitTargetReturnCard(const PlayerBase* p) {
    InsertMessage("STRING_YOUR_TRADECARD_WAIT", {GetPlayerName(p)});
}
void TipMessageCollection::OnYourTradePhaseEnd(const PlayerBase* p) {
    InsertMessage("STRING_YOUR_TRADEPHASE_END", {GetPlayerName(p)});
}
void TipMessageCollection::OnPlayerWin(const PlayerBase* p) {
    InsertMessage("STRING_PLAYER_WIN", {GetPlayerName(p)});
}
void TipMessageCollection::OnPartnerWin(const PlayerBase* p) {
    InsertMessage("STRING_YOUR_PARTNER_WIN", {GetPlayerName(p)});
}
void TipMessageCollection::OnSkillRobStart(const PlayerBase* p) {
    InsertMessage("STRING_SKILL_ROB_START", {GetPlayerName(p)});
}
void TipMessageCollection::OnTimerStart(const PlayerBase* p) {
    InsertMessage("STRING_TIMER_START", {GetPlayerName(p)});
}
void TipMessageCollection::OnTimerDisable(const PlayerBase* p) {
    InsertMessage("STRING_TIMER_DISABLE", {GetPlayerName(p)});
}
void TipMessageCollection::OnPlayerChooseLocationStart(const PlayerBase* p) {
    InsertMessage("STRING_PLAYER_CHOOSE_LOCATION_START", {GetPlayerName(p)});
}
void TipMessageCollection::OnPlayerTradeProcess(const PlayerBase* trading, const PlayerBase* target) {
    InsertMessage("STRING_PLAYER_TRADECARD_PROCESS", {GetPlayerName(trading), GetPlayerName(target)});
}

// ---- one other argument ----

void TipMessageCollection::OnSkillTargetCardYourStart(const std::string& skillName) {
    // The skill name goes in as it comes, while card classes pass through CardName first. The
    // caller has to supply a name that is fit for display.
    InsertMessage("STRING_SKILL_TARGET_CARD_YOUR_START", {skillName});
}
void TipMessageCollection::OnYourPresentAnotherCardStart(int handLimit) {
    InsertMessage("STRING_YOUR_PRESENT_ANOTHER_CARD_START", {handLimit});
}
void TipMessageCollection::OnCardNotPresentable(const std::string& c) {
    InsertMessage("STRING_CARD_SKILL_NOT_PRESENTABLE", {CardName(c)});
}
void TipMessageCollection::OnPresentCardWithoutSkill(const std::string& c) {
    InsertMessage("STRING_CARD_SKILL_NO_TARGET", {CardName(c)});
}
void TipMessageCollection::OnSceneSettlementConfirm(const ScenePileBase* s) {
    InsertMessage("STRING_PILE_SCENE_SETTLEMENT_CONFIRM", {SceneName(s)});
}
void TipMessageCollection::OnSceneSettlementCleanCards(const std::string& name) {
    // Takes the finished name instead of the scene, so the null handling of SceneName does not
    // apply here.
    InsertMessage("STRING_PILE_SCENE_SETTLEMENT_BASE", {name});
}
void TipMessageCollection::OnSceneEndGamePowerEqual(const ScenePileBase* s) {
    InsertMessage("STRING_PILE_SCENE_ENDGAME_POWER_EQUAL", {SceneName(s)});
}
void TipMessageCollection::OnVSPeopleRageSkillStart(const std::string& c) {
    InsertMessage("STRING_SKILL_VS_PEOPLE_RAGE", {CardName(c)});
}

// ---- several arguments ----

void TipMessageCollection::OnSkillTargetCardYourTargeted(const PlayerBase* source, CategoryName category,
                                                         const std::string& skillName) {
    // This text and the next two name only the category of the targeted card. The class of a card
    // first appears in OnSkillTargetCardResult, when the skill succeeds.
    InsertMessage("STRING_SKILL_TARGET_CARD_YOUR_TARGETED",
                  {GetPlayerName(source), CategoryDisplayName(category), skillName});
}
void TipMessageCollection::OnSkillTargetCardPlayerTargeted(const PlayerBase* source, const PlayerBase* target,
                                                           CategoryName category,
                                                           const std::string& skillName) {
    InsertMessage("STRING_SKILL_TARGET_CARD_PLAYER_TARGETED",
                  {GetPlayerName(source), GetPlayerName(target), CategoryDisplayName(category), skillName});
}
void TipMessageCollection::OnSkillTargetCardWaitForReaction(const PlayerBase* target, CategoryName category) {
    InsertMessage("STRING_SKILL_TARGET_CARD_WAIT_FOR_REACTION",
                  {GetPlayerName(target), CategoryDisplayName(category)});
}
void TipMessageCollection::OnSkillInspectYourTargeted(const PlayerBase* source, const std::string& cardClass,
                                                      int hpChange) {
    InsertMessage("STRING_SKILL_INSPECT_YOUR_TARGETED",
                  {GetPlayerName(source), CardName(cardClass), hpChange});
}
void TipMessageCollection::OnSceneSettlementWaitForConfirm(const ScenePileBase* scene,
                                                           const PlayerBase* player) {
    InsertMessage("STRING_PILE_SCENE_SETTLEMENT_CONFIRM_WAIT", {SceneName(scene), GetPlayerName(player)});
}
void TipMessageCollection::OnSceneSettlementAllocRewards(const ScenePileBase* scene, const PlayerBase* player,
                                                         int rewardHP) {
    InsertMessage("STRING_PILE_SCENE_SETTLEMENT_REWARD", {SceneName(scene), GetPlayerName(player), rewardHP});
}
void TipMessageCollection::OnSceneEndGameAllocRewards(const ScenePileBase* scene, const PlayerBase* player,
                                                      int rewardHP) {
    InsertMessage("STRING_PILE_SCENE_ENDGAME_REWARD", {SceneName(scene), GetPlayerName(player), rewardHP});
}
void TipMessageCollection::OnSkillSkippedWithConditionUnmatch(const std::string& sourceCardClass,
                                                              const std::string& skillName) {
    InsertMessage("STRING_SKILL_SKIP_NO_CONDITION", {CardName(sourceCardClass), skillName});
}
void TipMessageCollection::OnVSBeheadSkillProcess(const std::string& sourceCardClass,
                                                  const std::string& pileName,
                                                  const std::string& discardedCardClass) {
    InsertMessage("STRING_SKILL_VS_BEHEAD_PROCESS",
                  {CardName(sourceCardClass), pileName, CardName(discardedCardClass)});
}
void TipMessageCollection::OnVSHealSkillStart(const ScenePileBase* scene, int increaseHP) {
    InsertMessage("STRING_SKILL_VS_HEAL", {SceneName(scene), increaseHP});
}
void TipMessageCollection::OnVSRectifyResult(const ScenePileBase* targetScene,
                                             const std::vector<Cards::ICard*>& rectifiedCards) {
    // The cards are joined into one text beforehand, so the message has two arguments however many
    // cards were rectified.
    InsertMessage(
        "STRING_SKILL_VS_RECTIFY_RESULT",
        {SceneName(targetScene), Cards::CardUtil::GetCardListNameString(rectifiedCards, mBaseGame)});
}

// ---- choosing between keys ----

void TipMessageCollection::OnMatchInit(bool isStarter) {
    InsertMessage(isStarter ? "STRING_MATCH_INIT_2" : "STRING_MATCH_INIT_1", {});
}

void TipMessageCollection::OnYourPresentCardStart(bool force, int hpLimit) {
    // MAX_HP_LIMIT stands for no limit. Only then does force choose between the two plain texts;
    // with any other limit the combo text is used, which shows the limit and pays no attention to
    // force.
    if (hpLimit == HandCardPile::MAX_HP_LIMIT) {
        InsertMessage(force ? "STRING_YOUR_FORCE_PRESENT_CARD_START" : "STRING_YOUR_PRESENT_CARD_START", {});
    } else {
        InsertMessage("STRING_YOUR_PRESENT_CARD_COMBO", {hpLimit});
    }
}

void TipMessageCollection::OnCountdownTurnStart(const std::string& playerID) {
    // An empty ID means the local player's own countdown, which is announced without a name. This
    // is the one place in the file where an ID and not a player object is turned into a name for a
    // message.
    if (playerID.empty()) {
        InsertMessage("STRING_YOUR_COUNTDOWN_TURN_START", {});
    } else {
        InsertMessage("STRING_PLAYER_COUNTDOWN_TURN_START", {GetPlayerName(playerID)});
    }
}

void TipMessageCollection::OnSkillTargetCardResult(int result, const PlayerBase* target,
                                                   CategoryName category,
                                                   const std::string& discardedCardClass,
                                                   const std::string& skillName) {
    // Result 0 has no card to name, so the category is shown and discardedCardClass is not used;
    // result 1 names the discarded card instead of the category. Any other result inserts nothing.
    if (result == 0) {
        InsertMessage("STRING_SKILL_TARGET_CARD_RESULT_FAILED_NO_CARD",
                      {GetPlayerName(target), CategoryDisplayName(category), skillName});
    } else if (result == 1) {
        InsertMessage("STRING_SKILL_TARGET_CARD_RESULT_SUCCESS",
                      {GetPlayerName(target), CardName(discardedCardClass), skillName});
    }
}

void TipMessageCollection::OnProtectSkillResult(const PlayerBase* target, const PlayerBase* source,
                                                const std::string& cardClass, int recovery, int attack) {
    // The target is tested before the source, so an owner who is both gets the targeted text. The
    // three texts take their arguments in different orders: the source's own text starts with the
    // card, because its player is not named.
    if (IsOwner(target)) {
        InsertMessage("STRING_SKILL_PROTECT_YOUR_TARGETED",
                      {GetPlayerName(source), CardName(cardClass), recovery, attack});
    } else if (IsOwner(source)) {
        InsertMessage("STRING_SKILL_PROTECT_YOUR_SOURCE",
                      {CardName(cardClass), GetPlayerName(target), recovery, attack});
    } else {
        InsertMessage("STRING_SKILL_PROTECT_GENERIC",
                      {GetPlayerName(source), CardName(cardClass), GetPlayerName(target), recovery, attack});
    }
}

void TipMessageCollection::OnShameSkillResult(const PlayerBase* target, const PlayerBase* source,
                                              const std::string& cardClass, int recovery, int attack) {
    // Only the source has a text of its own, and it leaves out the recovery value. A targeted
    // owner gets the generic text, which names both players and has both values.
    if (IsOwner(source)) {
        InsertMessage("STRING_SKILL_SHAME_YOUR_SOURCE", {CardName(cardClass), GetPlayerName(target), attack});
    } else {
        InsertMessage("STRING_SKILL_SHAME_GENERIC",
                      {GetPlayerName(source), CardName(cardClass), GetPlayerName(target), recovery, attack});
    }
}

void TipMessageCollection::OnSkillBeheadYourTargeted(bool success, const PlayerBase* source,
                                                     const std::string& cardClass, int hpChange) {
    if (success) {
        InsertMessage("STRING_SKILL_BEHEAD_YOUR_TARGETED_SUCCESS",
                      {GetPlayerName(source), CardName(cardClass), hpChange});
    } else {
        // The failed text names no card, so the HP change is {1} here and {2} in the success text.
        InsertMessage("STRING_SKILL_BEHEAD_YOUR_TARGETED_FAILED", {GetPlayerName(source), hpChange});
    }
}

void TipMessageCollection::OnSkillBeheadResult(bool success, const PlayerBase* source,
                                               const PlayerBase* target, const std::string&, int hpChange) {
    // The card class is accepted but not used, as none of the four texts receives it. Success
    // picks the key alone; the arguments depend only on whether the source is the owner.
    if (IsOwner(source)) {
        InsertMessage(success ? "STRING_SKILL_BEHEAD_YOUR_RESULT_SUCCESS"
                              : "STRING_SKILL_BEHEAD_YOUR_RESULT_FAILED",
                      {GetPlayerName(target), hpChange});
    } else {
        InsertMessage(success ? "STRING_SKILL_BEHEAD_RESULT_SUCCESS" : "STRING_SKILL_BEHEAD_RESULT_FAILED",
                      {GetPlayerName(source), GetPlayerName(target), hpChange});
    }
}

void TipMessageCollection::OnSkillInspectResult(const PlayerBase* source, const PlayerBase* target,
                                                int hpChange) {
    // The owner's text drops the source's name, which moves the target from {1} to {0} and the HP
    // change from {2} to {1}.
    if (IsOwner(source)) {
        InsertMessage("STRING_SKILL_INSPECT_YOUR_RESULT", {GetPlayerName(target), hpChange});
    } else {
        InsertMessage("STRING_SKILL_INSPECT_RESULT",
                      {GetPlayerName(source), GetPlayerName(target), hpChange});
    }
}

void TipMessageCollection::OnSkillRobResult(const PlayerBase* source, const PlayerBase* target,
                                            int sourceHPChange, int targetHPChange) {
    // Each HP change stands beside the player it belongs to. With changes of 2 for the source and
    // -1 for the target, the owner's arguments are 2, the target's name and -1. The other text
    // puts the source's name in front, and the rest moves up by one.
    if (IsOwner(source)) {
        InsertMessage("STRING_SKILL_ROB_YOUR_RESULT",
                      {sourceHPChange, GetPlayerName(target), targetHPChange});
    } else {
        InsertMessage("STRING_SKILL_ROB_RESULT",
                      {GetPlayerName(source), sourceHPChange, GetPlayerName(target), targetHPChange});
    }
}

void TipMessageCollection::OnSkillSlutResult(const PlayerBase* source, const PlayerBase* target,
                                             int sourceHPChange, int targetHPChange, bool strong) {
    // Owner and strong together choose one of four keys. The arguments depend on the owner alone
    // and keep the order used in OnSkillRobResult, so both strengths need texts with the same
    // placeholders.
    if (IsOwner(source)) {
        InsertMessage(strong ? "STRING_SKILL_STRONGSLUT_YOUR_RESULT" : "STRING_SKILL_SLUT_YOUR_RESULT",
                      {sourceHPChange, GetPlayerName(target), targetHPChange});
    } else {
        InsertMessage(strong ? "STRING_SKILL_STRONGSLUT_RESULT" : "STRING_SKILL_SLUT_RESULT",
                      {GetPlayerName(source), sourceHPChange, GetPlayerName(target), targetHPChange});
    }
}

void TipMessageCollection::OnSkillSlutYourStart(bool strong) {
    InsertMessage(strong ? "STRING_SKILL_STRONGSLUT_YOUR_START" : "STRING_SKILL_SLUT_YOUR_START", {});
}

void TipMessageCollection::OnSkillSlutNoTarget(bool strong) {
    InsertMessage(strong ? "STRING_SKILL_STRONGSLUT_NO_TARGET" : "STRING_SKILL_SLUT_NO_TARGET", {});
}

void TipMessageCollection::OnSkillSlutNoTargetOthers(const PlayerBase* source, bool strong) {
    InsertMessage(strong ? "STRING_SKILL_STRONGSLUT_NO_TARGET_OTHERS" : "STRING_SKILL_SLUT_NO_TARGET_OTHERS",
                  {GetPlayerName(source)});
}

void TipMessageCollection::OnSkillStrongInformerStart(const PlayerBase* source) {
    if (IsOwner(source)) {
        // The owner's text is taken as it stands in the table, without formatting; the text for
        // the others needs the formatter for the player's name.
        InsertUnformatted("STRING_SKILL_STRONG_INFORMER_YOUR_START");
    } else {
        InsertMessage("STRING_SKILL_STRONG_INFORMER_PLAYER_START", {GetPlayerName(source)});
    }
}

void TipMessageCollection::OnRevealSkillDialogActivate(const PlayerBase* player, int revealSkillCount) {
    if (IsOwner(player)) {
        InsertMessage("STRING_SKILL_YOUR_REVEAL_DIALOG", {revealSkillCount});
    } else {
        InsertMessage("STRING_SKILL_REVEAL_DIALOG", {GetPlayerName(player), revealSkillCount});
    }
}

void TipMessageCollection::OnAddCardtoGraveyard(const std::string& cardClass) {
    // A hidden card leaves no trace: the others must not learn that it went.
    const std::string shortName =
        cardClass.substr(cardClass.rfind('.') == std::string::npos ? 0 : cardClass.rfind('.') + 1);
    if (shortName == "DefaultCard") {
        return;
    }
    InsertMessage("STRING_CARD_ADD_TO_GRAVEYARD", {CardName(cardClass)});
}

void TipMessageCollection::OnAddCardtoDiscardPile(const Cards::CardBase* card) {
    if (card == nullptr) {
        return;
    }
    // hasSource is kept apart from the text, so a scene whose display name is empty still counts
    // as a source. A previous pile that is null or of another kind fails both casts, and the
    // message then names no source.
    std::string source;
    bool hasSource = false;
    ICardPileBase* previous = card->GetCardPile(1);
    if (dynamic_cast<HandCardPile*>(previous) != nullptr) {
        source = MessageReader::GetMessageEntity("STRING_PILE_HAND_CARD_PILE").mText;
        hasSource = true;
    } else if (auto* scene = dynamic_cast<ScenePileBase*>(previous)) {
        source = scene->GetDisplayName();
        hasSource = true;
    }
    // The card is named by its real type, not by GetClassName, which OnVSScapegoatSkillStart uses
    // to recognise a hidden card.
    const std::string cardName = CardName(card->GetRealType());
    const PlayerBase* owner = card->GetCardOwner();
    // Owner and source give four keys. The owner's texts leave out the player, so the card is {0}
    // there and {1} in the others. A card without an owner takes the branch for other players,
    // with an empty name.
    if (IsOwner(owner)) {
        if (hasSource) {
            InsertMessage("STRING_CARD_ADD_TO_DISCARD_PILE_OWNER", {cardName, source});
        } else {
            InsertMessage("STRING_CARD_ADD_TO_DISCARD_PILE_NO_SOURCE_OWNER", {cardName});
        }
    } else if (hasSource) {
        InsertMessage("STRING_CARD_ADD_TO_DISCARD_PILE", {GetPlayerName(owner), cardName, source});
    } else {
        InsertMessage("STRING_CARD_ADD_TO_DISCARD_PILE_NO_SOURCE", {GetPlayerName(owner), cardName});
    }
}

void TipMessageCollection::OnYourRevived(const std::vector<std::string>& revivedCardClasses) {
    InsertMessage("STRING_YOUR_REVIVED", {RevivedListText(revivedCardClasses)});
}

void TipMessageCollection::OnPlayerRevived(const PlayerBase* player,
                                           const std::vector<std::string>& revivedCardClasses) {
    InsertMessage("STRING_PLAYER_REVIVED", {GetPlayerName(player), RevivedListText(revivedCardClasses)});
}

void TipMessageCollection::OnSceneEndGameNoReward(const ScenePileBase* scene, bool hasEndGameSkill) {
    // Two keys share one argument: they tell a scene that has an end-game skill but gave no reward
    // from one that has no such skill.
    InsertMessage(hasEndGameSkill ? "STRING_PILE_SCENE_ENDGAME_NO_REWARD"
                                  : "STRING_PILE_SCENE_ENDGAME_NO_SKILL",
                  {SceneName(scene)});
}

void TipMessageCollection::OnSeizePower(const PlayerBase* player, int hpReward) {
    if (IsOwner(player)) {
        InsertMessage("STRING_PLAYER_SEIZE_POWER_REWARD_OWNER", {hpReward});
    } else {
        InsertMessage("STRING_PLAYER_SEIZE_POWER_REWARD_OTHER", {GetPlayerName(player), hpReward});
    }
}

void TipMessageCollection::OnVSBeheadSkillStart(const std::string& sourceCardClass, bool isOwner) {
    // The caller says whether the owner is concerned, as this method gets no player that IsOwner
    // could test. Both texts take the same single argument.
    InsertMessage(isOwner ? "STRING_SKILL_VS_BEHEAD_START_OWNER" : "STRING_SKILL_VS_BEHEAD_START",
                  {CardName(sourceCardClass)});
}

void TipMessageCollection::OnVSPileCardRemoveResult(const std::string& sourceCardClass,
                                                    const std::string& skillName,
                                                    const std::string& targetPileName,
                                                    const std::string& removedCardNames) {
    // The card names are tested first: if there are any, the pile's name is passed on even when it
    // is empty. With no card removed, a pile name gives the text for no effect on that pile, and
    // without one the shorter text is used, which has no argument for it.
    if (!removedCardNames.empty()) {
        InsertMessage("STRING_SKILL_VS_PILE_CARD_REMOVE_PROCESS",
                      {CardName(sourceCardClass), skillName, targetPileName, removedCardNames});
    } else if (!targetPileName.empty()) {
        InsertMessage("STRING_SKILL_VS_PILE_CARD_REMOVE_NO_EFFECT",
                      {CardName(sourceCardClass), skillName, targetPileName});
    } else {
        InsertMessage("STRING_SKILL_VS_PILE_CARD_REMOVE_NO_EFFECT_NO_PILE",
                      {CardName(sourceCardClass), skillName});
    }
}

void TipMessageCollection::OnVSScapegoatSkillStart(const std::string& sourceCardClass,
                                                   const Cards::CardBase* replacedCard) {
    std::string replaced;
    // Null and a hidden card are treated alike, and the general word for a hand card is shown, so
    // the message does not give away which card it was. ends_with matches the class name with or
    // without a namespace in front.
    if (replacedCard == nullptr || replacedCard->GetClassName().ends_with("DefaultCard")) {
        replaced = MessageReader::GetMessageEntity("STRING_HANDCARD").mText;
    } else {
        replaced = CardName(replacedCard->GetRealType());
    }
    InsertMessage("STRING_SKILL_VS_SCAPEGOAT", {CardName(sourceCardClass), replaced});
}

void TipMessageCollection::OnVSInspectSkillResult(const std::string& sourceCardClass,
                                                  const Cards::CardBase* inspectedCard,
                                                  const PlayerBase* source, const PlayerBase* target,
                                                  int inspectType) {
    const bool sourceIsOwner = IsOwner(source);
    // An inspection that found no card is dealt with before the assertion, so in this case neither
    // player has to be the owner. The inspect type makes no difference here either.
    if (inspectedCard == nullptr) {
        if (sourceIsOwner) {
            InsertMessage("STRING_SKILL_VS_INSPECT_RESULT_NONE_OWNER", {CardName(sourceCardClass)});
        } else {
            InsertMessage("STRING_SKILL_VS_INSPECT_RESULT_NONE",
                          {GetPlayerName(source), CardName(sourceCardClass)});
        }
        return;
    }
    // An inspected card may be named only to the two players involved. The texts below rely on
    // this: when the source is not the owner, the target is, so the second text does not name the
    // target.
    QVException::ASSERT(sourceIsOwner || IsOwner(target),
                        "OnVSInspectSkillResult: neither player is the owner");
    std::string base;
    // The key is put together from this base and, for the source's own view, "_OWNER". Type 1 seen
    // by the source gives "STRING_SKILL_VS_INSPECT_RESULT_MAX_HP_OWNER", so searching the code for
    // that whole key finds nothing. A type other than 0 or 1 inserts no message.
    if (inspectType == 1) {
        base = "STRING_SKILL_VS_INSPECT_RESULT_MAX_HP";
    } else if (inspectType == 0) {
        base = "STRING_SKILL_VS_INSPECT_RESULT_RANDOM";
    } else {
        return;
    }
    const std::string inspectedName = CardName(inspectedCard->GetRealType());
    if (sourceIsOwner) {
        InsertMessage(base + "_OWNER", {CardName(sourceCardClass), GetPlayerName(target), inspectedName});
    } else {
        InsertMessage(base, {GetPlayerName(source), CardName(sourceCardClass), inspectedName});
    }
}

} // namespace GameplayEngine
