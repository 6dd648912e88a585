#include "engine/match/ClassicMatchObjectHooks.h"

#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/ClassicSkillActions.h"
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

namespace GameplayEngine {

namespace {

bool IsClassicInstance(IGameplayInstance* instance) {
    return dynamic_cast<ClassicGameplayManager*>(RuleSetObjectHooks::ManagerOf(instance)) != nullptr;
}

// A card ID that is registered already (the card changes hands, or a redeal) frees its ID first: the old
// object leaves its owner's hand and the lookup, and stays alive for whoever still points at it. Returns
// whether there was such a card.
bool ReleaseCardID(const std::string& cardID, IGameplayInstance* instance) {
    Cards::CardBase* old = Cards::CardUtil::GetCard(cardID, instance);
    if (old == nullptr) {
        return false;
    }
    if (PlayerBase* holder = old->GetCardOwner()) {
        Cards::CardBase* held = nullptr;
        if (holder->GetCardDict()->TryGetValue(old->GetCardIndex(), held) && held == old) {
            holder->GetCardDict()->Remove(old->GetCardIndex());
        }
    }
    old->SelfDelete();
    return true;
}

} // namespace

void ClassicMatchObjectHooks::InstallOnce() {
    InstallOnceOver<ClassicMatchObjectHooks>();
}

void ClassicMatchObjectHooks::BuildMatchInit(Actions::MatchInitAction& action) {
    IGameplayInstance* instance = action.GetBaseGame();
    if (!IsClassicInstance(instance) || action.mIsVSMode) {
        Previous().BuildMatchInit(action);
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
        Previous().BuildAddedCards(action);
        return;
    }
    auto* receiver = dynamic_cast<PlayerBase*>(
        instance->GetKeyDictHandler()->GetRegisteredComponent(action.mTargetID, true));
    action.mNewCardList.clear();
    const bool givenByPlayer = !action.IsAddedFromServer();
    for (const Actions::CardObjectInfo& info : action.mCardList) {
        const std::string cardID = info.GetCardID();
        if (givenByPlayer) {
            // The giver's hand holds the card under the same ID; it moves to the receiver as a new card.
            if (ReleaseCardID(cardID, instance)) {
                if (GPLogger* logger = instance->GetLogger()) {
                    logger->Info(cardID + " exists, removed it");
                }
            }
        } else if (Cards::CardUtil::GetCard(cardID, instance) != nullptr) {
            // Dealt and drawn cards come from the deck, which holds no card objects: an ID that is taken
            // belongs to a card on the table or in a hand, which a deal must never take away.
            QVException::ASSERT(false,
                                "AddCardAction deals {0} to {1}, but {0} is registered already; the card is "
                                "not dealt again",
                                cardID, action.mTargetID);
            continue;
        }
        if (Cards::CardBase* card =
                Cards::CardUtil::CreateClientCardFromJsonData(CardJsonOf(info), receiver, instance)) {
            action.mNewCardList.push_back(card);
        }
    }
}

void ClassicMatchObjectHooks::BuildHiddenCard(Actions::HideCardAction& action) {
    IGameplayInstance* instance = action.GetBaseGame();
    if (!IsClassicInstance(instance)) {
        Previous().BuildHiddenCard(action);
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
        Previous().ApplyReveal(action);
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
    IGameplayInstance* instance = action.GetBaseGame();
    if (!IsClassicInstance(instance)) {
        Previous().ApplyRectifyResult(action);
        return;
    }
    // The server names every card the Rectify takes, with its real record, to every seat: the cards of
    // the other seats' hands are face-down here until this result shows them. A card this instance
    // already sees must be the card the server names.
    for (const Actions::DiscardResultRecord& result : action.mDiscardResultList) {
        for (const Actions::CardRawInfo& raw : result.mDiscardCards) {
            Cards::CardBase* card = Cards::CardUtil::GetCard(raw.mCardID, instance);
            if (card == nullptr || raw.mCardInfo == nullptr) {
                continue;
            }
            if (dynamic_cast<Cards::DefaultCard*>(card) != nullptr) {
                if (!ClassicCardBaseInfo::IsDefaultCard(raw.mCardInfo)) {
                    card->SetCardInfo(raw.mCardInfo);
                }
                continue;
            }
            const ClassicCardBaseInfo* known = card->GetCardBaseInfo();
            const int actual = known != nullptr ? known->mTypeID : Cards::DefaultCard::DEFAULT_TYPE_ID;
            QVException::ASSERT(actual == raw.mCardInfo->mTypeID,
                                "TypeID mismatch! From Action {0}, Actual {1}", raw.mCardInfo->mTypeID,
                                actual);
        }
    }
}

std::string ClassicMatchObjectHooks::GetOwnerCurrentPhaseName(IGameplayInstance* instance) {
    return IsClassicInstance(instance) ? OwnerPhaseName(instance)
                                       : Previous().GetOwnerCurrentPhaseName(instance);
}

} // namespace GameplayEngine
