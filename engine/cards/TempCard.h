#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/cards/CardCommonData.h"
#include "engine/cards/ICard.h"
#include "engine/foundation/GameBaseObject.h"

namespace GameplayEngine {

class ClassicCardBaseInfo;
class IGameplayInstance;

namespace Cards {

// A card that exists only to ask a question: the category dialog makes one per category icon to ask the
// hold skills whether a card of that category may be named. It is neither a component nor registered,
// has no owner and no pile, and is dropped after the question.
class TempCard : public GameBaseObject, public ICard {
public:
    // Takes the next temporary index (the process-wide counter, post-increment) and builds its data from
    // the record's short card JSON with that index.
    TempCard(const ClassicCardBaseInfo* cardInfo, IGameplayInstance* instance);
    ~TempCard() override;

    // "TempCard".
    const std::string& GetPropertyID() const override;
    std::string GetRealType() const override;
    std::string GetDebugStr() const override;
    int GetCardLevel() const override;
    CardCommonData& GetCardCommonData() override { return mCardCommonData; }
    const CardCommonData& GetCardCommonData() const override { return mCardCommonData; }
    const ClassicCardBaseInfo* GetCardBaseInfo() const override { return mCardCommonData.GetCardInfo(); }
    // A temporary card has neither an owner nor a pile: both raise QVNotImplementedException.
    IPlayerBase* GetOwner() const override;
    ICardPileBase* GetCardPile(int countFromLast) const override;
    const ResultSetProperty* GetResultSet() const override { return mCardCommonData.GetResultSet(); }
    void ShowResult(const std::vector<IRevealSkill*>& revealSkillList) override;
    void AddCardState(CardState state, CardStateResetPoint resetPoint, int cycleCount) override;
    void ResetCardState(CardStateResetPoint cardStateResetPoint) override;
    bool HasState(CardState state) const override { return mCardCommonData.HasState(state); }
    void AddCardHP(int HP) override { mCardCommonData.AddCardHP(HP); }
    void SetCardHP(int HP) override { mCardCommonData.SetCardHP(HP); }
    int GetCardHP(int& HP) const override { return mCardCommonData.GetCardHP(HP); }
    void AddCardLP(int LP) override { mCardCommonData.AddCardLP(LP); }
    void SetCardLP(int LP) override { mCardCommonData.SetCardLP(LP); }
    int GetCardLP(int& LP) const override { return mCardCommonData.GetCardLP(LP); }
    void AddToNewPile(ICardPileBase* cardPile) override { mCardCommonData.AddToNewPile(cardPile); }
    VSPostEnterPileSkill* GetVSPostEnterSceneSkill(ICardPileBase* fromPile, ICardPileBase* toPile) override;
    VSPreLeavePileSkill* GetVSPreLeaveSceneSkill(ICardPileBase* fromPile, ICardPileBase* toPile) override;

    // The counter that gives each temporary card its index; it starts at 0 and is never reset.
    static int PeekNextTempCardIndex() { return sTempCardIndex.load(); }

private:
    static std::atomic<int> sTempCardIndex;
    CardCommonData mCardCommonData;
};

} // namespace Cards
} // namespace GameplayEngine
