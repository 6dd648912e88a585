/*
 * Checks the server's skill objects against a real match state, with no server thread running. The
 * fixture deals two pinned hands, the server builds its skill dictionary from the test's table,
 * and the tests look skills up by row ID or let CardUtil choose them from the cards. The checks
 * run from class and attributes, through the score of a revealed hand and the choice of hold
 * skills, to HP that a location gives and takes back. The server has to be started before a skill,
 * card or player is asked for.
 */
#include "engine/server/ASServerSkills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/cards/CardUtil.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/Registry.h"
#include "tests/engine/server/ASSkillTestSupport.h"

namespace GameplayEngine::ServerSkillTest {
namespace {

using AIServer::ASSkills::ASSceneBuffSkill;
using AIServer::ASSkills::ASSceneEndGameSkill;
using AIServer::ASSkills::ASSkillFactory;

// A location that only lists its cards: the buff asks it for nothing else.
class ListScene : public ICardPileBase {
public:
    void SetCardMoveEndCallBack(CardMoveEndCallBack) override {}
    void OnCardMove(const CardMoveInfoList&, bool) override {}
    void OnOneCardMove(Cards::ICard*, ICardPileBase*, bool) override {}
    bool HasCard(Cards::ICard* card) override {
        return std::find(mCards.begin(), mCards.end(), card) != mCards.end();
    }
    // The player is ignored, so whoever is asked about, the buff sees the whole list.
    std::vector<Cards::ICard*> GetPlayerCards(IPlayerBase*) override { return mCards; }
    std::string GetID() const override { return "Scene_test"; }

    // Borrowed pointers: the cards belong to the server, and a test changes this list by hand to
    // say who is in the location.
    std::vector<Cards::ICard*> mCards;
};

class ASSkillObjectsTest : public ASSkillServerTest {
protected:
    // 100: Dowager (Card_0), King (Card_1), General (Card_2); 200: Prince (Card_3), Queen (Card_4).
    void StartWithHands(const std::vector<std::string>& first = {"DowagerCard", "KingCard", "GeneralCard"},
                        const std::vector<std::string>& second = {"PrinceCard", "QueenCard"}) {
        // The hand size equals the deck size, so every listed card is dealt and card numbers
        // follow the lists: with three cards in the first hand, the second hand starts at Card_3.
        StartServer(Json::array({SeatEntry("100", 0, first, static_cast<int>(first.size())),
                                 SeatEntry("200", 1, second, static_cast<int>(second.size()))}));
    }
    // The skill stays owned by the server's dictionary, so callers must not delete it.
    Cards::ISkillBase* Skill(const std::string& id) { return mServer->GetSkillDict()->at(id).get(); }

    // Each card's result HP after the hand was scored, and the hand's total.
    std::pair<std::vector<int>, int> Score(const std::string& playerID) {
        std::vector<Cards::ICard*> hand = Player(playerID).GetHandCardList();
        // The copy fixes the order of the per-card results to the order of the hand, whatever
        // scoring does to the vector it is given.
        std::vector<Cards::ICard*> unsorted = hand;
        const auto skills = Cards::CardUtil::GetRevealSkillList(hand, mServer.get());
        const int total = Cards::CardUtil::GetHandCardResult(hand, skills).mResultHP;
        std::vector<int> each;
        for (Cards::ICard* card : unsorted) {
            each.push_back(card->GetResultSet()->mResultHP);
        }
        return {each, total};
    }
};

TEST_F(ASSkillObjectsTest, EveryTableRowGetsItsServerClassOrAPlainSkill) {
    StartWithHands();
    const std::map<std::string, std::string> expected = {
        {"ProtectSkill", "ASProtectSkill"},
        {"VSProtectSkill", "ASSkillBase"},
        {"ShameSkill", "ASShameSkill"},
        {"SilentSkill", "ASSilentSkill"},
        {"BackstageSkill", "ASBackstageSkill"},
        {"DetainSkill", "ASDetainSkill"},
        {"Behead", "ASSkillBase"},
        {"HaremBuff", "ASSceneBuffSkill"},
        {"CourtEndGame", "ASSceneEndGameSkill"},
        {"TempleEndGame", "ASSceneEndGameSkill"},
    };
    // The loop below looks up expected IDs, so a surplus dictionary entry would show up here
    // alone.
    ASSERT_EQ(mServer->GetSkillDict()->size(), expected.size());
    for (const auto& [id, className] : expected) {
        SCOPED_TRACE(id);
        Cards::ISkillBase* skill = Skill(id);
        ASSERT_NE(skill, nullptr);
        EXPECT_EQ(ClassNameOf(*skill), className);
        // Addresses are compared, not contents: the skill has to refer to the reader's own record
        // instead of a copy.
        EXPECT_EQ(&skill->GetSkillInfo(), &ClassicSkillInfoReader::GetSkillInfo(id));
        EXPECT_EQ(dynamic_cast<AIServer::ASSkills::ASSkillBase*>(skill)->GetSkillName(), id);
    }
}

TEST_F(ASSkillObjectsTest, LocationSkillsReadTheirAttributes) {
    StartWithHands();
    auto* court = dynamic_cast<ASSceneEndGameSkill*>(Skill("CourtEndGame"));
    auto* temple = dynamic_cast<ASSceneEndGameSkill*>(Skill("TempleEndGame"));
    auto* harem = dynamic_cast<ASSceneBuffSkill*>(Skill("HaremBuff"));
    ASSERT_TRUE(court && temple && harem);
    EXPECT_EQ(court->GetRewardHP(), 30);
    // The CourtEndGame row sets mRewardHP alone, so the activation HP stays at 0, while
    // TempleEndGame sets both values.
    EXPECT_EQ(court->GetActivatedHP(), 0);
    EXPECT_EQ(temple->GetRewardHP(), 10);
    EXPECT_EQ(temple->GetActivatedHP(), 12);
    EXPECT_EQ(harem->GetRewardHP(), 2);
    EXPECT_EQ(harem->GetSceneCardSelectFilter().mUnAvailableCats,
              std::vector<CategoryName>{CategoryName::RoyalCat});
}

TEST_F(ASSkillObjectsTest, AnAttributeThatIsNotAWholeNumberStopsTheServerBuild) {
    StartWithHands();
    // The fixture's server was built from a valid table, so the throw below can come only from
    // this row, whose reward is the word "lots". The factory is called directly because the
    // running server already has its dictionary.
    ClassicSkillInfoReader::LoadFromText(
        "SKILL,TYPE,ATTRIBUTES,SCORE,NAME,DESCRIPTION\nBadEndGame,SceneEndGameSkill,mRewardHP:lots,1,Bad,d\n",
        "ASSkillBadAttributes.csv");
    EXPECT_THROW(ASSkillFactory::CreateASSkillDictionary(mServer.get()), QVException);
}

TEST_F(ASSkillObjectsTest, BackstageLetsOnlyTheDowagerCount) {
    StartWithHands();
    const auto [each, total] = Score("100");
    EXPECT_EQ(each, (std::vector<int>{8, 0, 0})); // Dowager 8, King and General nothing
    EXPECT_EQ(total, 8);
}

TEST_F(ASSkillObjectsTest, DetainSilencesThePrinceWhileSomeoneHoldsTheKing) {
    // The King lies in the hand of 100 and the Prince in that of 200, so this passes only if the
    // skill looks beyond the hand being scored.
    StartWithHands();
    const auto [each, total] = Score("200");
    EXPECT_EQ(each, (std::vector<int>{0, 8})); // Prince 0, Queen her base HP
    EXPECT_EQ(total, 8);
}

TEST_F(ASSkillObjectsTest, DetainIsInactiveWithoutAKingInAnyHand) {
    // Without the King the Prince keeps his 6 HP, which gives 6 + 8 = 14 with the Queen instead of
    // 8.
    StartWithHands({"DowagerCard", "GeneralCard"}, {"PrinceCard", "QueenCard"});
    auto* detain = dynamic_cast<Cards::IRevealSkill*>(Skill("DetainSkill"));
    ASSERT_NE(detain, nullptr);
    EXPECT_FALSE(detain->IsActive(mServer.get()));
    const auto [each, total] = Score("200");
    EXPECT_EQ(each, (std::vector<int>{6, 8}));
    EXPECT_EQ(total, 14);
}

TEST_F(ASSkillObjectsTest, DetainAskedAboutAClientInstanceIsAnError) {
    StartWithHands();
    auto* detain = dynamic_cast<Cards::IRevealSkill*>(Skill("DetainSkill"));
    // An instance of the wrong kind has to raise an exception; a plain false would look like an
    // inactive skill.
    PalaceTest::FakeInstance client("client_elsewhere");
    EXPECT_THROW(detain->IsActive(&client), QVException);
}

TEST_F(ASSkillObjectsTest, HoldSkillsAnswerOnlyTheirOwnSituations) {
    StartWithHands();
    Cards::ICard* king = Card(1);
    Cards::ICard* general = Card(2);
    const std::vector<const ClassicCardBaseInfo*> hand = {Card(0)->GetCardBaseInfo(), king->GetCardBaseInfo(),
                                                          general->GetCardBaseInfo()};
    // Gives the class of the skill that answers a condition, or "none" when no skill of the card
    // does, so each case below reads as one string.
    auto holder = [&](const Cards::HoldSkillCondition& condition) {
        Cards::IHoldSkill* skill = Cards::CardUtil::GetHoldSkill(mServer.get(), condition);
        return skill == nullptr ? std::string("none") : ClassNameOf(*skill);
    };
    // The King lists Silent before Shame.
    EXPECT_EQ(holder(Cards::NormalCardPresentCondition(king)), "ASSilentSkill");
    EXPECT_EQ(holder(Cards::InformerResultCondition(king, CategoryName::RoyalCat, hand, nullptr)),
              "ASShameSkill");
    // Neither of the King's two skills answers while the informer is still at work; Shame answered
    // the result condition above.
    EXPECT_EQ(holder(Cards::InformerProcessCondition(king, CategoryName::RoyalCat, hand)), "none");
    // Protect holds against an informer naming another category, but not its own while it is the only
    // card of that category in the hand.
    EXPECT_EQ(holder(Cards::InformerProcessCondition(general, CategoryName::RoyalCat, hand)),
              "ASProtectSkill");
    // The General is the one MilitaryCat card beside two royal cards, so naming MilitaryCat
    // defeats the protection.
    EXPECT_EQ(holder(Cards::InformerProcessCondition(general, CategoryName::MilitaryCat, hand)), "none");
    EXPECT_EQ(holder(Cards::NormalCardPresentCondition(general)), "none");
}

TEST_F(ASSkillObjectsTest, SceneBuffRewardsSelectedEntrantsAndTakesItBackOnLeaving) {
    StartWithHands({"QueenCard", "GeneralCard", "KingCard"}, {"PrinceCard", "QueenCard"});
    auto* harem = dynamic_cast<ASSceneBuffSkill*>(Skill("HaremBuff")); // +2, royal cards excluded
    ASSERT_NE(harem, nullptr);
    Cards::ICard* queen = Card(0);
    Cards::ICard* general = Card(1);
    Cards::ICard* king = Card(2);
    ListScene scene;
    scene.mCards = {queen, general};
    // Both cards are listed and entering, but the filter excludes RoyalCat: the Queen stays at 0
    // and the General gets 2.
    harem->OnCardEnterScene({queen, general}, &scene);
    EXPECT_EQ(queen->GetCardCommonData().GetAddOnHP(), 0);
    EXPECT_EQ(general->GetCardCommonData().GetAddOnHP(), 2);

    // A card that the location does not list gains nothing even when it is named as entering.
    Cards::ICard* prince = Card(3);
    harem->OnCardEnterScene({prince}, &scene);
    EXPECT_EQ(prince->GetCardCommonData().GetAddOnHP(), 0);

    queen->AddCardHP(3); // added by something else; the buff never gave it
    // The leaving cards are already gone from the list when the leave call comes, so the buff has
    // to work from the cards it is handed.
    scene.mCards = {king};
    harem->OnCardLeaveScene({queen, general}, &scene);
    // Taking the reward from an excluded card would leave 3 - 2 = 1 here.
    EXPECT_EQ(queen->GetCardCommonData().GetAddOnHP(), 3);
    EXPECT_EQ(general->GetCardCommonData().GetAddOnHP(), 0);

    // A leaving card without added HP loses nothing, the one that already gave the buff back included.
    Cards::ICard* secondQueen = Card(4);
    // Both cards stand at 0 added HP, so a second deduction would push the General to -2.
    harem->OnCardLeaveScene({general, secondQueen}, &scene);
    EXPECT_EQ(general->GetCardCommonData().GetAddOnHP(), 0);
    EXPECT_EQ(secondQueen->GetCardCommonData().GetAddOnHP(), 0);
}

TEST(ASSkillFactoryNames, ServerClassesAreFoundByTheRecordsClassName) {
    ClassicSkillInfo record;
    // The record is filled by hand, which keeps this test free of a server and a skill table. The
    // class part ProtectSkill gains the prefix AS and moves to the server's namespace; the
    // registry check then shows that the resulting name can really be created.
    record.mType = "GameplayEngine.Cards.ProtectSkill";
    EXPECT_EQ(ASSkillFactory::GetASSkillClassName(record), "GameplayEngine.AIServer.ASSkills.ASProtectSkill");
    EXPECT_TRUE(
        AIServer::ASSkills::ASSkillRegistry::IsCreatable("GameplayEngine.AIServer.ASSkills.ASProtectSkill"));
}

} // namespace
} // namespace GameplayEngine::ServerSkillTest
