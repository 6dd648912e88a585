#include "engine/match/ClassicMatchObjectHooks.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/actions/ResultActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/turns/ClassicModePlayer.h"
#include "engine/turns/TurnPhaseBase.h"

namespace GameplayEngine {

namespace {

bool IsClassicInstance(IGameplayInstance* instance) {
    return instance != nullptr && instance->GetKeyDictHandler() != nullptr &&
           dynamic_cast<ClassicGameplayManager*>(instance->GetGameplayManager()) != nullptr;
}

// The card JSON of a card record as the card factory reads it.
nlohmann::ordered_json CardJsonOf(const Actions::CardObjectInfo& info) {
    if (!info.mCardJson.IsNull() && info.mCardJson.Get().is_object()) {
        return info.mCardJson.Get();
    }
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["Type"] = info.mCardInfo != nullptr ? CardClassShortName(info.mCardInfo->mCardType)
                                             : std::string("DefaultCard");
    data["Level"] = info.mCardInfo != nullptr ? info.mCardInfo->mLevel : 1;
    data["Index"] = info.mCardIndex;
    return data;
}

// A card ID that is registered already (the card changes hands, or a redeal) frees its ID first: the old
// object leaves its owner's hand and the lookup, and stays alive for whoever still points at it.
void ReleaseCardID(const std::string& cardID, IGameplayInstance* instance) {
    Cards::CardBase* old = Cards::CardUtil::GetCard(cardID, instance);
    if (old == nullptr) {
        return;
    }
    if (PlayerBase* holder = old->GetCardOwner()) {
        Cards::CardBase* held = nullptr;
        if (holder->GetCardDict()->TryGetValue(old->GetCardIndex(), held) && held == old) {
            holder->GetCardDict()->Remove(old->GetCardIndex());
        }
    }
    old->SelfDelete();
}

} // namespace

ClassicMatchObjectHooks::ClassicMatchObjectHooks(std::shared_ptr<Actions::ActionObjectHooks> previous)
    : mPrevious(previous != nullptr ? std::move(previous) : std::make_shared<Actions::ActionObjectHooks>()) {}

void ClassicMatchObjectHooks::InstallOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::shared_ptr<Actions::ActionObjectHooks> previous = Actions::ActionObjectHooks::Get();
        Actions::ActionObjectHooks::Install(std::make_shared<ClassicMatchObjectHooks>(previous));
    });
}

void ClassicMatchObjectHooks::BuildMatchInit(Actions::MatchInitAction& action) {
    IGameplayInstance* instance = action.GetBaseGame();
    if (!IsClassicInstance(instance) || action.mIsVSMode) {
        mPrevious->BuildMatchInit(action);
        return;
    }
    action.mPlayerList.clear();
    for (const Actions::MatchInitSeatRecord& record : action.mContent.mPlayerList) {
        ClassicModePlayer* seat =
            ClassicModePlayer::CreateFromSeatRecord(record, action.mCardDeckCount, instance);
        std::vector<Cards::CardBase*> cards;
        for (const Actions::CardObjectInfo& info : record.mCardList) {
            ReleaseCardID(info.GetCardID(), instance);
            if (Cards::CardBase* card =
                    Cards::CardUtil::CreateClientCardFromJsonData(CardJsonOf(info), seat, instance)) {
                cards.push_back(card);
            }
        }
        seat->AddCards(cards);
        action.mPlayerList.push_back(seat);
    }
}

void ClassicMatchObjectHooks::BuildAddedCards(Actions::AddCardAction& action) {
    IGameplayInstance* instance = action.GetBaseGame();
    if (!IsClassicInstance(instance)) {
        mPrevious->BuildAddedCards(action);
        return;
    }
    auto* receiver = dynamic_cast<PlayerBase*>(
        instance->GetKeyDictHandler()->GetRegisteredComponent(action.mTargetID, true));
    action.mNewCardList.clear();
    for (const Actions::CardObjectInfo& info : action.mCardList) {
        ReleaseCardID(info.GetCardID(), instance);
        if (Cards::CardBase* card =
                Cards::CardUtil::CreateClientCardFromJsonData(CardJsonOf(info), receiver, instance)) {
            action.mNewCardList.push_back(card);
        }
    }
}

void ClassicMatchObjectHooks::BuildHiddenCard(Actions::HideCardAction& action) {
    IGameplayInstance* instance = action.GetBaseGame();
    if (!IsClassicInstance(instance)) {
        mPrevious->BuildHiddenCard(action);
        return;
    }
    if (!action.HasHiddenCard()) {
        action.mHiddenCard = nullptr;
        return;
    }
    // The starter's own client holds the card it set aside; every other client makes a face-down one.
    Cards::CardBase* card = Cards::CardUtil::GetCard(action.mHiddenCardID, instance);
    if (card == nullptr) {
        nlohmann::ordered_json data = nlohmann::ordered_json::object();
        data["Type"] = "DefaultCard";
        data["Level"] = 1;
        data["Index"] = action.mHiddenCardIndex;
        card = Cards::CardUtil::CreateClientCardFromJsonData(data, nullptr, instance);
    }
    action.mHiddenCard = card;
}

void ClassicMatchObjectHooks::ApplyReveal(Actions::RevealPlayerCardResultAction& action) {
    IGameplayInstance* instance = action.GetBaseGame();
    if (!IsClassicInstance(instance)) {
        mPrevious->ApplyReveal(action);
        return;
    }
    for (const Actions::RevealedPlayerRecord& record : action.mPlayerList) {
        auto* seat = dynamic_cast<PlayerBase*>(
            instance->GetKeyDictHandler()->GetRegisteredComponent(record.mPlayerID, true));
        if (seat == nullptr) {
            continue;
        }
        for (const Actions::CardObjectInfo& info : record.mCardList) {
            Cards::CardBase* card = nullptr;
            if (!seat->GetCardDict()->TryGetValue(info.mCardIndex, card) || card == nullptr) {
                continue;
            }
            if (dynamic_cast<Cards::DefaultCard*>(card) != nullptr && info.mCardInfo != nullptr) {
                card->SetCardInfo(info.mCardInfo);
            }
        }
    }
}

void ClassicMatchObjectHooks::ApplyRectifyResult(Actions::RectifyResultAction& action) {
    mPrevious->ApplyRectifyResult(action);
}

void ClassicMatchObjectHooks::CheckFinalReward(Actions::VSSceneFinalRewardAction& action) {
    mPrevious->CheckFinalReward(action);
}

std::string ClassicMatchObjectHooks::GetOwnerCurrentPhaseName(IGameplayInstance* instance) {
    if (!IsClassicInstance(instance)) {
        return mPrevious->GetOwnerCurrentPhaseName(instance);
    }
    PlayerBase* owner = instance->GetGameplayManager()->GetOwner();
    PlayerBase::PhasePtr phase = owner != nullptr ? owner->GetCurrentPhase() : nullptr;
    if (phase == nullptr) {
        return {};
    }
    std::string name = phase->GetClassName();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string ClassicMatchObjectHooks::GetMatchStatsJson(IGameplayInstance* instance) {
    return mPrevious->GetMatchStatsJson(instance);
}

} // namespace GameplayEngine
