#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/cards/CardCommonData.h"
#include "engine/cards/ICard.h"
#include "engine/server/ASComponentBase.h"

namespace GameplayEngine {

class ASPlayerBase;

// The server's card: data only. Its class (king, prince and so on) is known only through its static
// record, so one class serves every card of the match.
class ASCardBase : public ASComponentBase, public Cards::ICard {
public:
    ASCardBase(const std::string& id, ASPlayerBase* owner, const nlohmann::ordered_json& cardJson,
               ASInstance* asInstance);

    // The card JSON's "Index" names the card ("Card_" + index).
    static std::unique_ptr<ASCardBase> CreateASCardFromJsonData(const nlohmann::ordered_json& cardInfo,
                                                                ASPlayerBase* owner, ASInstance* instance);

    const std::string& GetPropertyID() const override { return propertyID; }
    std::string GetRealType() const override;
    std::string GetDebugStr() const override;
    int GetCardLevel() const override;
    Cards::CardCommonData& GetCardCommonData() override { return mCardCommonData; }
    const Cards::CardCommonData& GetCardCommonData() const override { return mCardCommonData; }
    const ClassicCardBaseInfo* GetCardBaseInfo() const override { return mCardCommonData.GetCardInfo(); }
    IPlayerBase* GetOwner() const override;
    ICardPileBase* GetCardPile(int countFromLast) const override {
        return mCardCommonData.GetCardPile(countFromLast);
    }
    const ResultSetProperty* GetResultSet() const override { return mCardCommonData.GetResultSet(); }
    void ShowResult(const std::vector<Cards::IRevealSkill*>& revealSkillList) override;
    void AddCardState(Cards::CardState state, Cards::CardStateResetPoint resetPoint,
                      int cycleCount) override {
        mCardCommonData.AddCardState(state, resetPoint, cycleCount);
    }
    void ResetCardState(Cards::CardStateResetPoint point) override { mCardCommonData.ResetCardState(point); }
    bool HasState(Cards::CardState state) const override { return mCardCommonData.HasState(state); }
    void AddCardHP(int hp) override { mCardCommonData.AddCardHP(hp); }
    void SetCardHP(int hp) override { mCardCommonData.SetCardHP(hp); }
    int GetCardHP(int& hp) const override { return mCardCommonData.GetCardHP(hp); }
    void AddCardLP(int lp) override { mCardCommonData.AddCardLP(lp); }
    void SetCardLP(int lp) override { mCardCommonData.SetCardLP(lp); }
    int GetCardLP(int& lp) const override { return mCardCommonData.GetCardLP(lp); }
    void AddToNewPile(ICardPileBase* cardPile) override { mCardCommonData.AddToNewPile(cardPile); }
    // The server's scene-move skills are not kept yet, so no location skill is found.
    Cards::VSPostEnterPileSkill* GetVSPostEnterSceneSkill(ICardPileBase*, ICardPileBase*) override {
        return nullptr;
    }
    Cards::VSPreLeavePileSkill* GetVSPreLeaveSceneSkill(ICardPileBase*, ICardPileBase*) override {
        return nullptr;
    }
    virtual std::string HandleAICardPresent() { return ""; }

    int GetCardIndex() const { return mCardCommonData.GetCardIndex(); }
    ASPlayerBase* GetASOwner() const { return mCardOwner; }
    void SetASOwner(ASPlayerBase* owner) { mCardOwner = owner; }
    // The card JSON of the card ("Type", "Level", "Index", add-ons and states).
    nlohmann::ordered_json ToJsonData() const;

private:
    ASPlayerBase* mCardOwner;
    Cards::CardCommonData mCardCommonData;
};

} // namespace GameplayEngine
