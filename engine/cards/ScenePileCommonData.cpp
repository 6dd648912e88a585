/*
 * Keeps the cards lying on one scene, grouped by player, and answers questions about them: totals,
 * whether the threshold is reached, and the scene's JSON form. The constructor fills mCardSet from
 * JSON through the two callbacks of a ScenePileReadContext; afterwards AddCard and RemoveCard
 * change it. HP and LP totals are summed from the cards on each call, so a change to a card needs
 * no notice here. The scene's skills are not stored either, but looked up through the scene record
 * and the instance's skill dictionary. Cards and players are held as plain pointers and are not
 * deleted here.
 */
#include "engine/cards/ScenePileCommonData.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardCommonData.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/ICard.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/ISkillBase.h"
#include "engine/cards/vs/SceneSettlementSkill.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"
#include "engine/foundation/SceneInfoReader.h"
#include "engine/turns/IPlayerBase.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

namespace {

// The first skill object of the scene record's list that is of the wanted kind.
template <class Skill>
Skill* FirstSceneSkill(const SceneBaseInfo* sceneInfo, IGameplayInstance* instance) {
    if (sceneInfo == nullptr || instance == nullptr || instance->GetSkillDict() == nullptr) {
        return nullptr;
    }
    const SkillDictionary& skills = *instance->GetSkillDict();
    // The record's order decides. For a list of buff, settlement A, settlement B, a search for the
    // settlement kind passes over the buff and returns A; B is not reached.
    for (const ClassicSkillInfo* record : sceneInfo->mSkillList) {
        if (record == nullptr) {
            continue;
        }
        // The record only names the skill. The object comes from the instance's dictionary, and a
        // skill without an object there is passed over, so a later one of the same kind can still
        // be found.
        auto it = skills.find(record->mPropertyID);
        if (it == skills.end()) {
            continue;
        }
        if (auto* skill = dynamic_cast<Skill*>(it->second.get())) {
            return skill;
        }
    }
    return nullptr;
}

} // namespace

// ---- ScenePileSinglePlayerData ----

int ScenePileSinglePlayerData::GetTotalHP() const {
    int total = 0;
    for (const Cards::ICard* card : mCardList) {
        // Starts at 0 so that a card whose GetCardHP leaves the output untouched adds nothing.
        // Cards giving 3, 4 and no value total 7.
        int hp = 0;
        card->GetCardHP(hp);
        total += hp;
    }
    return total;
}

int ScenePileSinglePlayerData::GetTotalLP() const {
    int total = 0;
    for (const Cards::ICard* card : mCardList) {
        int lp = 0;
        card->GetCardLP(lp);
        total += lp;
    }
    return total;
}

nlohmann::ordered_json ScenePileSinglePlayerData::ToJsonData(const IPlayerBase* targetPlayer) const {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["playerID"] = targetPlayer != nullptr ? targetPlayer->GetID() : std::string();
    data["TotalHP"] = GetTotalHP();
    data["TotalLP"] = GetTotalLP();
    // The two forms differ in type: "" for no cards, an array otherwise. A reader has to test for
    // an array before walking it, as the ScenePileCommonData constructor does.
    if (mCardList.empty()) {
        data["CardList"] = "";
    } else {
        nlohmann::ordered_json cards = nlohmann::ordered_json::array();
        for (const Cards::ICard* card : mCardList) {
            cards.push_back(card->GetCardCommonData().ToJsonData());
        }
        data["CardList"] = std::move(cards);
    }
    return data;
}

// ---- ScenePileReadContext ----

ScenePileReadContext ScenePileReadContext::ForClient(IGameplayInstance* instance) {
    // Both callbacks capture the instance pointer, so the context must not be used after the
    // instance is gone. The pointer is first dereferenced when a callback runs, so a scene without
    // player entries never touches it here.
    ScenePileReadContext context;
    context.mResolvePlayer = [instance](const std::string& playerID) -> IPlayerBase* {
        KeyDictHandler* registry = instance->GetKeyDictHandler();
        ComponentBase* component =
            registry != nullptr ? registry->GetRegisteredComponent(playerID, true) : nullptr;
        // The cast gives null both for an ID that found nothing and for a component that is not a
        // player, so one check covers both cases.
        auto* player = dynamic_cast<PlayerBase*>(component);
        if (player == nullptr) {
            throw QVException("Scene JSON names the player " + playerID +
                              ", which is not a registered player");
        }
        return player;
    };
    context.mCreateCard = [instance](const nlohmann::ordered_json& cardData,
                                     IPlayerBase* owner) -> Cards::ICard* {
        return Cards::CardUtil::CreateClientCardFromJsonData(cardData, owner, instance);
    };
    return context;
}

// ---- ScenePileCommonData ----

ScenePileCommonData::ScenePileCommonData(const std::string& type, const std::string& sceneProvider,
                                         const nlohmann::ordered_json& sceneData, ICardPileBase* pile,
                                         IGameplayInstance* instance)
    : ScenePileCommonData(type, sceneProvider, sceneData, pile, instance,
                          ScenePileReadContext::ForClient(instance)) {}

// Members are initialized in the order the class declares them, with mSceneInfo ahead of
// mSettlementHP, which reads it; keep that order in the header. The JSON supplies only the player
// entries: the threshold comes from the scene record, and is 0 without one, whatever
// "SettlementHP" the JSON carries.
ScenePileCommonData::ScenePileCommonData(const std::string& type, const std::string& sceneProvider,
                                         const nlohmann::ordered_json& sceneData, ICardPileBase* pile,
                                         IGameplayInstance* instance, const ScenePileReadContext& context)
    : mSceneInfo(SceneInfoReader::GetSceneInfoFromNameID(type)),
      mSettlementHP(mSceneInfo != nullptr ? mSceneInfo->mHP : 0), mType(type), mSceneProvider(sceneProvider),
      mLogger(instance != nullptr ? instance->GetLogger() : nullptr) {
    const std::string sceneName = mType + "_" + mSceneProvider;
    // An empty scene is written with "PlayerList" as "", which is not an array, so reading it back
    // ends here with no players and no error.
    if (!sceneData.is_object() || !sceneData.contains("PlayerList") || !sceneData["PlayerList"].is_array()) {
        return;
    }
    const nlohmann::ordered_json& playerList = sceneData["PlayerList"];
    for (std::size_t i = 0; i < playerList.size(); ++i) {
        const nlohmann::ordered_json& entry = playerList[i];
        // Names the entry in the error texts, for example "Scene T_P PlayerList[0]" for type T,
        // provider P and the first entry.
        const std::string where = "Scene " + sceneName + " PlayerList[" + std::to_string(i) + "]";
        if (!entry.is_object()) {
            throw QVException(where + " is not an object");
        }
        auto playerID = entry.find("playerID");
        if (playerID == entry.end() || !playerID->is_string()) {
            throw QVException(where + " has no text \"playerID\"");
        }
        // The player is resolved before any card is read because each card is created with its
        // owner.
        IPlayerBase* player = context.mResolvePlayer(playerID->get<std::string>());
        ScenePileSinglePlayerData data;
        auto cardList = entry.find("CardList");
        // A "CardList" that is missing or written as "" still gives the player an entry, only with
        // no cards, so the player keeps its place in the order.
        if (cardList != entry.end() && cardList->is_array()) {
            for (const nlohmann::ordered_json& cardData : *cardList) {
                Cards::ICard* card = context.mCreateCard(cardData, player);
                if (card == nullptr) {
                    continue;
                }
                data.mCardList.push_back(card);
                card->AddToNewPile(pile);
            }
        }
        // A later entry for the same player replaces an earlier one.
        EntryOf(player) = std::move(data);
    }
}

// Finds or creates the entry, and a new one goes to the end, which keeps the order of first
// appearance. The returned reference is good only until the next new player is added, since
// growing the vector can move its entries.
ScenePileSinglePlayerData& ScenePileCommonData::EntryOf(IPlayerBase* player) {
    for (auto& [key, data] : mCardSet) {
        if (key == player) {
            return data;
        }
    }
    mCardSet.emplace_back(player, ScenePileSinglePlayerData());
    return mCardSet.back().second;
}

// Searches by pointer and, unlike EntryOf, never creates an entry. The result points into
// mCardSet, so don't keep it across an AddCard for a new player or a reset of the set.
ScenePileSinglePlayerData* ScenePileCommonData::FindPlayerData(const IPlayerBase* player) {
    for (auto& [key, data] : mCardSet) {
        if (key == player) {
            return &data;
        }
    }
    return nullptr;
}

const ScenePileSinglePlayerData* ScenePileCommonData::FindPlayerData(const IPlayerBase* player) const {
    for (const auto& [key, data] : mCardSet) {
        if (key == player) {
            return &data;
        }
    }
    return nullptr;
}

void ScenePileCommonData::LogDebug(const std::string& text) const {
    if (mLogger != nullptr) {
        mLogger->Debug(text);
    }
}

// The card must not be null or already listed: duplicates are not looked for, and a card listed
// twice would count twice in the totals. A null player is accepted and gets an entry of its own.
void ScenePileCommonData::AddCard(IPlayerBase* player, Cards::ICard* card) {
    EntryOf(player).mCardList.push_back(card);
    LogDebug(QVString::Format(
        "Add scene card {0} owner {1} to {2}_{3}",
        {card->GetDebugStr(), player != nullptr ? player->GetID() : std::string(), mType, mSceneProvider}));
}

void ScenePileCommonData::RemoveCard(Cards::ICard* card) {
    if (card == nullptr) {
        return;
    }
    // The owner is read from the card at this moment, so the search starts with the current owner
    // even if the card was added under another player.
    IPlayerBase* owner = card->GetOwner();
    // The entry that holds this very object, or failing that (a face-down card that was re-created in its
    // real class on the way out) the card under its property ID.
    auto removeFrom = [card](ScenePileSinglePlayerData& data) {
        // Identity is tried before the property ID so that the exact object goes first when both
        // would match. Erasing keeps the remaining cards in placement order, and an entry whose
        // last card goes stays in mCardSet.
        auto it = std::find(data.mCardList.begin(), data.mCardList.end(), card);
        if (it == data.mCardList.end()) {
            it = std::find_if(data.mCardList.begin(), data.mCardList.end(), [card](const Cards::ICard* held) {
                return held->GetPropertyID() == card->GetPropertyID();
            });
        }
        if (it == data.mCardList.end()) {
            return false;
        }
        data.mCardList.erase(it);
        return true;
    };
    ScenePileSinglePlayerData* ownerData = FindPlayerData(owner);
    QVException::ASSERT(ownerData != nullptr, "Remove scene card {0}: its owner {1} has no cards on {2}_{3}",
                        card->GetDebugStr(), owner != nullptr ? owner->GetID() : std::string("none"), mType,
                        mSceneProvider);
    const bool removed = ownerData != nullptr && removeFrom(*ownerData);
    // Reached when the owner has no entry or its list lacks the card. If a card was added under A
    // and now belongs to B, the search of B's list fails and the walk takes it out of A's. The
    // walk stops at the first hit, so one listing is removed at most.
    if (!removed) {
        // A card that leaves the scene must not stay listed under anyone, or the totals would keep it.
        for (auto& entry : mCardSet) {
            if (removeFrom(entry.second)) {
                break;
            }
        }
    }
    LogDebug(QVString::Format(
        "Remove scene card {0} owner {1} from {2}_{3}",
        {card->GetDebugStr(), owner != nullptr ? owner->GetID() : std::string(), mType, mSceneProvider}));
}

// Pass a separate vector, not the mCardList of an entry of this scene: RemoveCard erases from
// those lists, which would invalidate the loop's iterators.
void ScenePileCommonData::RemoveCardList(const std::vector<Cards::ICard*>& cardList) {
    for (Cards::ICard* card : cardList) {
        RemoveCard(card);
    }
}

// Compares pointers only. A card re-created under the same property ID is not found here, although
// RemoveCard would accept it.
bool ScenePileCommonData::HasCard(const Cards::ICard* card) const {
    for (const auto& entry : mCardSet) {
        if (std::find(entry.second.mCardList.begin(), entry.second.mCardList.end(), card) !=
            entry.second.mCardList.end()) {
            return true;
        }
    }
    return false;
}

int ScenePileCommonData::GetTotalHP() const {
    int total = 0;
    for (const auto& entry : mCardSet) {
        total += entry.second.GetTotalHP();
    }
    return total;
}

int ScenePileCommonData::GetTotalHP(const IPlayerBase* player) const {
    const ScenePileSinglePlayerData* data = FindPlayerData(player);
    return data != nullptr ? data->GetTotalHP() : 0;
}

int ScenePileCommonData::GetTotalLP(const IPlayerBase* player) const {
    const ScenePileSinglePlayerData* data = FindPlayerData(player);
    return data != nullptr ? data->GetTotalLP() : 0;
}

// Reaching the threshold exactly is enough: with a threshold of 10, players holding 6 and 4 settle
// the scene. A known scene whose threshold is 0 is settled even with no cards, since 0 >= 0.
bool ScenePileCommonData::IsSettlement() const {
    // A scene the table does not know has no threshold to reach.
    return mSceneInfo != nullptr && GetTotalHP() >= mSettlementHP;
}

// The value is stored without a range check and takes effect at the next IsSettlement, as no
// earlier result is kept.
bool ScenePileCommonData::SetSettlementHP(int HP) {
    if (mSettlementHP == HP) {
        return false;
    }
    mSettlementHP = HP;
    return true;
}

Cards::SceneSettlementSkill* ScenePileCommonData::GetSettlementSkill(IGameplayInstance* instance) const {
    return FirstSceneSkill<Cards::SceneSettlementSkill>(mSceneInfo, instance);
}

Cards::ISceneEndGameSkill* ScenePileCommonData::GetEndGameSkill(IGameplayInstance* instance) const {
    return FirstSceneSkill<Cards::ISceneEndGameSkill>(mSceneInfo, instance);
}

Cards::ISceneBuffSkill* ScenePileCommonData::GetSceneBuffSkill(IGameplayInstance* instance) const {
    return FirstSceneSkill<Cards::ISceneBuffSkill>(mSceneInfo, instance);
}

// ordered_json keeps keys in insertion order, so the order of these assignments is the order in
// the output. The scene ID is passed in because this class does not hold it.
nlohmann::ordered_json ScenePileCommonData::ToJsonData(const std::string& propertyID) const {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["Type"] = mType;
    data["Owner"] = mSceneProvider;
    data["SceneID"] = propertyID;
    data["TotalHP"] = GetTotalHP();
    data["SettlementHP"] = mSettlementHP;
    if (mCardSet.empty()) {
        data["PlayerList"] = "";
    } else {
        nlohmann::ordered_json players = nlohmann::ordered_json::array();
        for (const auto& [player, playerData] : mCardSet) {
            players.push_back(playerData.ToJsonData(player));
        }
        data["PlayerList"] = std::move(players);
    }
    return data;
}

} // namespace GameplayEngine
