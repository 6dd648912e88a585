/*
 * Supplies the objects that skill tests need around a skill, in two kinds. The fakes are built by
 * hand: a record goes into a card, the card may name a seat as its owner, piles list cards, and
 * ConditionSet joins a card and two piles to one condition of each class. The shipped-table loader
 * and MakeCard instead give real cards, which need the tables loaded first. The fakes refer to
 * each other by plain pointers, so a test must keep seats, cards and piles alive for as long as
 * something points at them.
 */
#pragma once

// Small stand-ins for the cards, seats and piles that the skill framework asks about, so the framework's
// rules can be tested with exactly the category, gender, HP, states and owner each case needs.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardCommonData.h"
#include "engine/cards/ICard.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/turns/IPlayerBase.h"

namespace SkillTest {

using namespace GameplayEngine;
using namespace GameplayEngine::Cards;

// A card record of the test's own making; the card table is not consulted.
inline std::shared_ptr<ClassicCardBaseInfo> MakeRecord(const std::string& cardClass, CategoryName category,
                                                       Gender gender = Gender::MALE, int hp = 5,
                                                       int loyalty = 0) {
    // The class name is stored in its full form, as the card lookup expects, and FakeCard shortens
    // it again: "MaidCard" put in here comes back as "MaidCard" from GetRealType. Fields not set
    // below keep the record's own defaults.
    auto record = std::make_shared<ClassicCardBaseInfo>();
    record->mCardType = CardClassFullName(cardClass);
    record->mCategoryName = category;
    record->mGender = gender;
    record->mHP = hp;
    record->mLoyalty = loyalty;
    return record;
}

// The shipped skill and card tables, skills first (card rows name skill IDs). The table loader must point
// at the shipped data folder.
inline void LoadShippedCardTable() {
    // The returned skill objects are dropped; only the records kept by the reader matter for the
    // card rows.
    ClassicSkillInfoReader::InitClassicSkillInfo();
    ClassicCardInfoReader::InitStaticClassicCardInfo(
        ClientServices::LoadRequiredTextFile(std::string(ClassicCardInfoReader::CARD_TABLE_PATH)));
}

// A real card of a shipped class at level 1, registered as "Card_<index>" and owned by the registry.
inline CardBase* MakeCard(IGameplayInstance* instance, const std::string& cardClass, int index,
                          PlayerBase* owner = nullptr) {
    // The registry wants the full class name while the "Type" entry takes the short one. The index
    // goes into both the ID and the data, so 7 gives "Card_7", and cards of one instance need
    // different indexes. Callers must not delete the result.
    return CardRegistry::Create(CardClassFullName(cardClass), "Card_" + std::to_string(index), instance,
                                nlohmann::ordered_json{{"Index", index}, {"Type", cardClass}, {"Level", 1}},
                                owner);
}

// A seat with just an ID and an owner flag. It can own a FakeCard, which takes an IPlayerBase, but
// not a card from MakeCard, which asks for a PlayerBase.
class FakeSeat : public IPlayerBase {
public:
    FakeSeat(std::string id, bool isOwner) : mID(std::move(id)), mIsOwner(isOwner) {}

    std::string GetDebugStr() override { return mID; }
    std::string GetID() const override { return mID; }
    void UpdatePlayerStats() override {}
    bool IsOwner() const override { return mIsOwner; }

    std::string mID;
    bool mIsOwner;
};

// A card over a real CardCommonData, so HP, LP and states follow the card rules.
class FakeCard : public ICard {
public:
    // The record must not be null, since GetRealType reads through it. The body uses the member
    // because the parameter has been moved from by then. Each fake card has Index 1 in its data,
    // whatever its ID says, so tell cards apart by ID or address. A null owner means the card
    // belongs to no seat.
    FakeCard(std::string id, std::shared_ptr<ClassicCardBaseInfo> record, IPlayerBase* owner = nullptr)
        : mID(std::move(id)), mRecord(std::move(record)), mOwner(owner),
          mData(nlohmann::ordered_json{{"Index", 1}}, nullptr) {
        mData.SetCardInfo(mRecord.get());
    }

    const std::string& GetPropertyID() const override { return mID; }
    std::string GetRealType() const override { return CardClassShortName(mRecord->mCardType); }
    std::string GetDebugStr() const override { return mID; }
    int GetCardLevel() const override { return 1; }
    CardCommonData& GetCardCommonData() override { return mData; }
    const CardCommonData& GetCardCommonData() const override { return mData; }
    // Answered from the card data, not from mRecord, so that callers here and the card rules
    // inside mData look at the same record.
    const ClassicCardBaseInfo* GetCardBaseInfo() const override { return mData.GetCardInfo(); }
    IPlayerBase* GetOwner() const override { return mOwner; }
    ICardPileBase* GetCardPile(int countFromLast) const override { return mData.GetCardPile(countFromLast); }
    const ResultSetProperty* GetResultSet() const override { return mData.GetResultSet(); }
    void ShowResult(const std::vector<IRevealSkill*>&) override {}
    void AddCardState(CardState state, CardStateResetPoint resetPoint, int cycleCount) override {
        mData.AddCardState(state, resetPoint, cycleCount);
    }
    void ResetCardState(CardStateResetPoint point) override { mData.ResetCardState(point); }
    bool HasState(CardState state) const override { return mData.HasState(state); }
    void AddCardHP(int hp) override { mData.AddCardHP(hp); }
    void SetCardHP(int hp) override { mData.SetCardHP(hp); }
    int GetCardHP(int& hp) const override { return mData.GetCardHP(hp); }
    void AddCardLP(int lp) override { mData.AddCardLP(lp); }
    void SetCardLP(int lp) override { mData.SetCardLP(lp); }
    int GetCardLP(int& lp) const override { return mData.GetCardLP(lp); }
    // Tells the card about its pile, but does not add the card to the list of a FakePile. A test
    // that needs both views to agree must also put the card into mCards.
    void AddToNewPile(ICardPileBase* pile) override { mData.AddToNewPile(pile); }
    // The fake brings no pile skill with it, for entering or for leaving, whatever piles are asked
    // about.
    VSPostEnterPileSkill* GetVSPostEnterSceneSkill(ICardPileBase*, ICardPileBase*) override {
        return nullptr;
    }
    VSPreLeavePileSkill* GetVSPreLeaveSceneSkill(ICardPileBase*, ICardPileBase*) override { return nullptr; }

    std::string mID;
    // Keeps the record alive for mData, which is given only a plain pointer to it. It is declared
    // before mData, so it is also destroyed after it. Several cards may share one record.
    std::shared_ptr<ClassicCardBaseInfo> mRecord;
    IPlayerBase* mOwner;
    CardCommonData mData;
};

// A pile that holds a list of cards; GetPlayerCards(null) gives them all in order.
class FakePile : public ICardPileBase {
public:
    explicit FakePile(std::string id = "FakePile") : mID(std::move(id)) {}

    // The callback is dropped and moves are ignored, so nothing is notified and the list does not
    // change by itself; tests edit mCards directly.
    void SetCardMoveEndCallBack(CardMoveEndCallBack) override {}
    void OnCardMove(const CardMoveInfoList&, bool) override {}
    void OnOneCardMove(ICard*, ICardPileBase*, bool) override {}
    // Looks for the same object, so another card with an equal ID does not count.
    bool HasCard(ICard* card) override {
        for (ICard* held : mCards) {
            if (held == card) {
                return true;
            }
        }
        return false;
    }
    std::vector<ICard*> GetPlayerCards(IPlayerBase* player) override {
        // A null player means no filter, not "cards without an owner". With cards of seats A, B, A
        // in the list, asking for A gives the first and the third in that order; an unowned card
        // appears only in the null answer.
        if (player == nullptr) {
            return mCards;
        }
        std::vector<ICard*> own;
        for (ICard* card : mCards) {
            if (card->GetOwner() == player) {
                own.push_back(card);
            }
        }
        return own;
    }
    std::string GetID() const override { return mID; }

    std::string mID;
    // The pile does not own these cards and never frees them.
    std::vector<ICard*> mCards;
};

// One object answers as a pile and as a scene: the ID and the cards come from FakePile, and only
// the scene's questions are answered here. Both the end-game skill and the scene record are null,
// so it suits only code that can do without them.
class FakeScenePile : public FakePile, public IScenePileBase {
public:
    using FakePile::FakePile;

    ISceneEndGameSkill* GetEndGameSkill() override { return nullptr; }
    const SceneBaseInfo* GetSceneBaseInfo() const override { return nullptr; }
    bool IsSettlement() override { return mIsSettlement; }

    // Read afresh at each call, so a test may settle the scene halfway through.
    bool mIsSettlement = false;
};

// Holds cards just as FakePile does; only its type marks it as a discard pile.
class FakeDiscardPile : public FakePile, public IDiscardPileBase {
public:
    using FakePile::FakePile;
};

// One condition of every class, about one slave card; the pile-move conditions lead into an unsettled
// location and into a discard pile.
struct ConditionSet {
    // The card and the piles must stay declared above the conditions, which are built from their
    // addresses. For the same reason a set should not be copied: the conditions of the copy would
    // still point into the original. The card has 2 HP and the default loyalty of 0.
    FakeCard mCard{"Card_9", MakeRecord("MaidCard", CategoryName::SlaveCat, Gender::FEMALE, 2)};
    FakeScenePile mScene{"Court_1001"};
    FakeDiscardPile mDiscard{"DiscardPile_1001"};
    PhaseBasedSkillCondition mPhase{nullptr};
    NormalCardPresentCondition mPresent{&mCard};
    InformerProcessCondition mProcess{&mCard, CategoryName::SlaveCat, {}};
    InformerTargetCardCondition mTarget{&mCard, nullptr, nullptr};
    InformerResultCondition mResult{&mCard, CategoryName::SlaveCat, {}, nullptr};
    VSAuditProcessCondition mAuditProcess{&mCard};
    VSAuditResultCondition mAuditResult{&mCard, nullptr};
    CardPileHoldSkillCondition mPileHold{&mCard};
    CardPilePostEnterHoldSkillCondition mPostEnter{&mCard, {}};
    VSActivateSkillCondition mActivate{nullptr};
    PileMoveSkillCondition mMoveToScene{nullptr, &mScene, &mCard};
    PileMoveSkillCondition mMoveToDiscard{nullptr, &mDiscard, &mCard};
    VSEndGameSkillCondition mEndGame{nullptr};

    // Gives the thirteen conditions and then a null, so a loop over the list also tries the case
    // of no condition and must not read through an entry unchecked. The pointers lead into this
    // set and end with it. A condition member added above has to be added here too, or such loops
    // will miss it.
    std::vector<const SkillCondition*> All() const {
        return {&mPhase,        &mPresent,       &mProcess,  &mTarget,    &mResult,
                &mAuditProcess, &mAuditResult,   &mPileHold, &mPostEnter, &mActivate,
                &mMoveToScene,  &mMoveToDiscard, &mEndGame,  nullptr};
    }
};

} // namespace SkillTest
