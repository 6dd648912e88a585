/*
 * Stands in for the game engine behind the VS views: reads are answered from public maps and lists
 * that a test fills, and commands are recorded as text lines in mSent. One object implements both
 * interfaces, so a test can install it for reading and for commands alike. Nothing links the two
 * sides, so a recorded command changes no facts. Most lookups by ID go through Find and give an
 * empty optional for an ID the test did not write.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "client/table/vs/VSTableSeams.h"

namespace PalaceClientTests {

// The VS views' engine side as plain records the test writes, and the commands they send as lines.
class FakeVSTable : public PalaceClient::VS::IVSTableReader, public PalaceClient::VS::IVSCommands {
public:
    using Facts = PalaceClient::VS::VSCardFacts;

    std::map<std::string, PalaceClient::VS::VSCardFacts> mCards;
    std::map<std::string, PalaceClient::VS::VSLocationFacts> mLocations;
    std::map<std::string, PalaceClient::VS::VSHandFacts> mHands;
    std::map<std::string, PalaceClient::VS::VSPlayerFacts> mPlayers;
    // Keys join a player ID and a value name, as in "100_HP".
    std::map<std::string, int> mValues;
    std::map<std::string, PalaceClient::VS::VSButtonFacts> mButtons;
    std::map<std::string, PalaceClient::VS::VSDialogFacts> mDialogs;
    std::vector<PalaceClient::VS::VSPhaseFacts> mPhases;
    // Until a test assigns these two, the views get default facts.
    PalaceClient::VS::VSLocationActionFacts mSettlement;
    PalaceClient::VS::VSLocationActionFacts mReward;
    std::map<std::string, PalaceClient::VS::VSHoldSkillFacts> mHoldSkills;
    std::vector<std::string> mTips; // newest first
    // OwnersHandCard writes this ID into its pile name as fixed text, so a test that changes the
    // owner must adjust such cards too.
    std::string mOwner = "100";
    std::string mEnemy = "200";
    // Commands in the order they came, one line each.
    std::vector<std::string> mSent;

    // Looks up without inserting, unlike the index operator, so a query cannot make an ID exist.
    // The result is a copy, and a view that holds it does not see later edits to the map until it
    // asks again.
    template <class M>
    static auto Find(const M& map, const std::string& id) -> std::optional<typename M::mapped_type> {
        auto found = map.find(id);
        if (found == map.end())
            return std::nullopt;
        return found->second;
    }

    std::optional<PalaceClient::VS::VSCardFacts> Card(const std::string& id) override {
        return Find(mCards, id);
    }
    // Only the ID picks the location; the other two arguments are ignored.
    std::optional<PalaceClient::VS::VSLocationFacts> Location(const std::string& id, const std::string&,
                                                              const std::string&) override {
        return Find(mLocations, id);
    }
    std::optional<PalaceClient::VS::VSHandFacts> Hand(const std::string& id) override {
        return Find(mHands, id);
    }
    std::optional<PalaceClient::VS::VSPlayerFacts> Player(const std::string& id) override {
        return Find(mPlayers, id);
    }
    std::optional<int> Value(const std::string& id) override { return Find(mValues, id); }
    std::optional<PalaceClient::VS::VSButtonFacts> Button(const std::string& id) override {
        return Find(mButtons, id);
    }
    std::optional<PalaceClient::VS::VSDialogFacts> Dialog(const std::string& id) override {
        return Find(mDialogs, id);
    }
    std::vector<PalaceClient::VS::VSPhaseFacts> OwnerCurrentTurnPhases() override { return mPhases; }
    PalaceClient::VS::VSLocationActionFacts LastSettlement() override { return mSettlement; }
    PalaceClient::VS::VSLocationActionFacts LastEndGameReward() override { return mReward; }
    std::optional<PalaceClient::VS::VSHoldSkillFacts> HoldSkill(const std::string& id) override {
        return Find(mHoldSkills, id);
    }
    // Takes from the front, where the newest tips are. With 30 tips and a count of 18 it returns
    // the first 18; a count above the size returns them all, and zero or less returns none.
    std::vector<std::string> TipHistory(int count) override {
        std::vector<std::string> out;
        for (int i = 0; i < count && i < static_cast<int>(mTips.size()); ++i)
            out.push_back(mTips[i]);
        return out;
    }
    std::string OwnerID() override { return mOwner; }
    std::string EnemyID() override { return mEnemy; }
    // A map iterates in key order, so Market_0, Temple_0 and Dungeon_0 come out as Dungeon_0,
    // Market_0, Temple_0, whatever order they were added in.
    std::vector<std::string> ScenePileIDs() override {
        std::vector<std::string> ids;
        for (const auto& [id, facts] : mLocations)
            ids.push_back(id);
        return ids;
    }
    // The first hand in key order that is flagged as the owner's wins; with none flagged the
    // result is empty.
    std::vector<std::string> OwnerHandCards() override {
        for (const auto& [id, hand] : mHands) {
            if (hand.mOwnersHand)
                return hand.mCards;
        }
        return {};
    }
    // The owner's cards come first, then the enemy's. They are joined in a copy, so the stored
    // location keeps its two lists apart.
    std::vector<std::string> LocationCards(const std::string& sceneID) override {
        auto found = mLocations.find(sceneID);
        if (found == mLocations.end())
            return {};
        auto cards = found->second.mMyCards;
        cards.insert(cards.end(), found->second.mEnemyCards.begin(), found->second.mEnemyCards.end());
        return cards;
    }

    void OnCardSelected(const std::string& cardID) override { mSent.push_back("select " + cardID); }
    void OnCardUnSelected(const std::string& cardID) override { mSent.push_back("unselect " + cardID); }
    // Moving A and B to Market_0 is recorded as "move Market_0 A B"; an empty card list leaves
    // just "move Market_0".
    void OnCardMovedToPile(const std::string& pileID, const std::vector<std::string>& cardIDs) override {
        std::string line = "move " + pileID;
        for (const auto& id : cardIDs)
            line += " " + id;
        mSent.push_back(line);
    }
    void OnSceneTargeted(const std::string& pileID, const std::string& ownerID) override {
        mSent.push_back("target " + pileID + " " + ownerID);
    }
    void OnOKBtnClicked(const std::string& id) override { mSent.push_back("ok " + id); }
    void OnDismissBtnClicked(const std::string& id) override { mSent.push_back("dismiss " + id); }

    // An owner's card in the owner's hand that may be played.
    static PalaceClient::VS::VSCardFacts OwnersHandCard(const std::string& id) {
        // The facts are only returned, not stored, so a test has to put them into mCards itself
        // before a view can find the card.
        PalaceClient::VS::VSCardFacts facts;
        facts.mID = id;
        facts.mRealType = "KingCard";
        facts.mHasOwner = true;
        facts.mOwnedByLocalOwner = true;
        facts.mDiscardable = true;
        facts.mPile = PalaceClient::VS::VSCardFacts::Pile::Hand;
        // Matches the default owner ID, 100.
        facts.mPileID = "HandCardPile_100";
        facts.mPileClass = "HandCardPile";
        facts.mInOwnersHand = true;
        facts.mFace.mPropertyID = id;
        return facts;
    }
};

} // namespace PalaceClientTests
