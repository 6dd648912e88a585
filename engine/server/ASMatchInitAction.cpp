#include "engine/server/ASMatchInitAction.h"

#include <random>

#include <nlohmann/json.hpp>

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/FastRandom.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASCardBase.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASPlayer.h"

REGISTER_ENGINE_ACTION(ASMatchInitAction)
REGISTER_ENGINE_ACTION(ASReconnectAction)

namespace GameplayEngine::Actions {

namespace {

using Json = nlohmann::ordered_json;

// Player IDs travel as decimal text and are written back as numbers, so only IDs that fit 32 bits
// are accepted.
int32_t PlayerIDAsInt(const std::string& id) {
    if (id.empty() || id.size() > 11) {
        throw QVException("Player ID \"" + id + "\" is not a decimal number that fits 32 bits");
    }
    size_t start = id[0] == '-' ? 1 : 0;
    if (start == id.size()) {
        throw QVException("Player ID \"" + id + "\" is not a decimal number that fits 32 bits");
    }
    for (size_t i = start; i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9') {
            throw QVException("Player ID \"" + id + "\" is not a decimal number that fits 32 bits");
        }
    }
    long long value = std::stoll(id);
    if (value < INT32_MIN || value > INT32_MAX) {
        throw QVException("Player ID \"" + id + "\" is not a decimal number that fits 32 bits");
    }
    // The seats get the ID back as a number, so "0100" would reach them as 100 and "-0" as 0: only the
    // number's own decimal text is an ID.
    if (std::to_string(value) != id) {
        throw QVException("Player ID \"" + id +
                          "\" is not written as its number is (no leading zeros, no \"-0\")");
    }
    return static_cast<int32_t>(value);
}

int32_t FreshSeed() {
    std::random_device device;
    return static_cast<int32_t>(device());
}

} // namespace

ASMatchInitAction::ASMatchInitAction(const std::string& targetID, IGameplayInstance* instance)
    : EngineActionBase(targetID, instance) {
    mGameTick = -1;
}

ASMatchInitAction::~ASMatchInitAction() = default;

ASInstance* ASMatchInitAction::GetASInstance() const {
    auto* instance = dynamic_cast<ASInstance*>(GetBaseGame());
    if (instance == nullptr) {
        throw QVException(GetClassName() + " must be created on a server instance");
    }
    return instance;
}

void ASMatchInitAction::CopyFieldsTo(ASMatchInitAction& copy) const {
    copy.mGameTick = mGameTick;
    copy.mPlayerList = mPlayerList;
    copy.mScenePiles = mScenePiles;
    copy.mHideCardSwitch = mHideCardSwitch;
    copy.mRandSeed = mRandSeed;
    copy.mSeperatedDeckSwitch = mSeperatedDeckSwitch;
    copy.mTurnCount = mTurnCount;
    copy.mOwnerPlayer = mOwnerPlayer;
    copy.mClientID = mClientID;
    copy.mIsVSMode = mIsVSMode;
    copy.mCardIndexCounter = mCardIndexCounter;
    copy.mLocalRand = mLocalRand;
}

std::shared_ptr<ASMatchInitAction> ASMatchInitAction::Clone() const {
    auto copy = std::make_shared<ASMatchInitAction>(mTargetID, GetBaseGame());
    CopyFieldsTo(*copy);
    return copy;
}

std::shared_ptr<ASMatchInitAction> ASReconnectAction::Clone() const {
    auto copy = std::make_shared<ASReconnectAction>(mTargetID, GetBaseGame());
    CopyFieldsTo(*copy);
    copy->mCurrentState = mCurrentState;
    copy->mSkipFirstDrawCard = mSkipFirstDrawCard;
    copy->mLastPlayerID = mLastPlayerID;
    return copy;
}

void ASMatchInitAction::InitFromJsonData(const Json& envelope) {
    ReadSetUp(envelope);
}

void ASMatchInitAction::ReadSetUp(const Json& envelope) {
    ASInstance* server = GetASInstance();
    auto* manager = dynamic_cast<AIServerManager*>(server->GetAIServerManager());
    const Json& content = ContentOf(envelope);

    mHideCardSwitch = ReadInt(content, "HideCardSwitch", 0);
    if (HasKey(content, "RandSeed")) {
        mRandSeed = ReadInt(content, "RandSeed");
    } else {
        mRandSeed = SettingsReader::GetInt("OVERRIDE_RAND_SEED", FreshSeed());
    }
    mSeperatedDeckSwitch = ReadInt(content, "SeperatedDeckSwitch", 1);
    mIsVSMode = ReadInt(content, "VSMode", 0) == 1;
    if (manager != nullptr) {
        manager->mHideCardSwitch = mHideCardSwitch == 1;
        manager->mRandSeed = mRandSeed;
    }
    mLocalRand = std::make_shared<FastRandom>(mRandSeed);
    if (mHideCardSwitch == 1) {
        server->GetLogger()->Error(
            "Warning: HideCardSwitch 1 is not served by the local game server; the match is set up with 0");
    }

    const Json* collections =
        envelope.contains("PlayerCardCollectionList") ? &envelope["PlayerCardCollectionList"] : nullptr;
    const Json& players = ReadArray(content, "PlayerList");
    for (size_t i = 0; i < players.size(); ++i) {
        const Json& entry = AsObject(players[i], "PlayerList[" + std::to_string(i) + "]");
        const int startHandCount = ReadInt(entry, "StartHandCount");
        PlayerAIProperty aiProperty =
            PlayerAIProperty::FromJsonData(entry.contains("AIProperty") ? entry["AIProperty"] : Json());
        const std::string playerID = ReadString(entry, "playerID");
        PlayerIDAsInt(playerID);
        const int index = ReadInt(entry, "playerIndex");
        const bool isStarter = ReadFlag(entry, "isStarter");
        const bool isAI = ReadFlag(entry, "isAI");
        const int hp = ReadInt(entry, "startHP");
        std::shared_ptr<ASPlayerBase> player;
        if (mIsVSMode) {
            player = std::make_shared<ASVSPlayer>(playerID, index, isStarter, isAI, hp, aiProperty, server);
        } else {
            player = std::make_shared<ASClassicPlayer>(playerID, index, isStarter, isAI, hp,
                                                       ReadInt(entry, "startTP"), ReadInt(entry, "startVP"),
                                                       startHandCount, aiProperty, server);
        }
        ConstructPlayerDetailedInfo(*player, entry, collections);
        player->DrawCards(startHandCount);
        mPlayerList.push_back(player);
    }
    if (HasKey(content, "SceneList")) {
        const Json& scenes = ReadArray(content, "SceneList");
        for (size_t i = 0; i < scenes.size(); ++i) {
            const Json& entry = AsObject(scenes[i], "SceneList[" + std::to_string(i) + "]");
            const std::string type = ReadString(entry, "Type");
            const Json& ownerValue = ReadValue(entry, "Owner");
            const std::string owner =
                ownerValue.is_string() ? ownerValue.get<std::string>() : ownerValue.dump();
            std::string pileID = type;
            pileID.append("_").append(owner);
            mScenePiles.push_back(std::make_shared<ASScenePileBase>(pileID, type, owner, entry, server));
        }
    }
}

void ASMatchInitAction::ConstructPlayerDetailedInfo(ASPlayerBase& player, const Json& playerEntry,
                                                    const Json*) {
    ASInstance* server = GetASInstance();
    Json deckInfo = ReadArray(playerEntry, "CardDeckInfo");
    for (size_t i = 0; i < deckInfo.size(); ++i) {
        if (deckInfo[i].is_object() && deckInfo[i].contains("PLAYER_CARD_COLLECTION")) {
            deckInfo.erase(deckInfo.begin() + static_cast<std::ptrdiff_t>(i));
            // The signed-in user's card group is not reachable from the engine: the placeholder is
            // dropped, as it is for a computer player.
            QVException::ASSERT(false, "No valid playerCardCollection");
            break;
        }
    }
    for (size_t i = 0; i < deckInfo.size(); ++i) {
        Json& element = deckInfo[i];
        AsObject(element, "CardDeckInfo[" + std::to_string(i) + "]");
        CardDeckInfo record(element);
        player.mCardDeckInfo.push_back(record);
        for (int copy = 0; copy < record.mCount; ++copy) {
            element["Index"] = mCardIndexCounter++;
            ASCardBase* card =
                player.AdoptCard(ASCardBase::CreateASCardFromJsonData(element, &player, server));
            player.GetRemainingCardDeck().AddCard(card);
        }
    }
    const Json& order = ReadArray(playerEntry, "CardDeckOrder");
    player.GetRemainingCardDeck().ShuffleDeck(order, *mLocalRand);
}

void ASMatchInitAction::ContentWriter(Json& content) const {
    WriteSetUpKeys(content);
}

void ASMatchInitAction::WriteSetUpKeys(Json& content) const {
    if (mOwnerPlayer == nullptr) {
        throw QVException(GetClassName() + " copy has no receiver");
    }
    int deckCount = static_cast<int>(mOwnerPlayer->GetRemainingCardDeck().GetCardList().size());
    if (mIsVSMode) {
        deckCount += mOwnerPlayer->GetHandCardCount();
    }
    content["CardDeck"] = deckCount;
    // Nothing on this server answers the starter's hide-card rule, so every set-up it sends switches
    // it off; otherwise an offline match would wait for a hidden card that never comes.
    content["HideCardSwitch"] = 0;
    content["ComboSwitch"] = 1;
    content["RandSeed"] = mRandSeed;
    content["SeperatedDeckSwitch"] = mSeperatedDeckSwitch;
    content["VSMode"] = mIsVSMode ? 1 : 0;
    Json players = Json::array();
    for (const auto& player : mPlayerList) {
        Json entry;
        entry["playerID"] = PlayerIDAsInt(player->GetID());
        entry["playerIndex"] = player->mPlayerIndex;
        entry["isStarter"] = player->mIsStarter ? 1 : 0;
        entry["isOwner"] = player.get() == mOwnerPlayer ? 1 : 0;
        entry["isAI"] = player->mIsAI ? 1 : 0;
        entry["AIProperty"] = player->mPlayerAIProperty.ToJsonData();
        if (auto* vs = dynamic_cast<ASVSPlayer*>(player.get())) {
            entry["startHP"] = vs->mHP;
            entry["CardDeckCount"] = static_cast<int>(player->GetRemainingCardDeck().GetCardList().size()) +
                                     player->GetHandCardCount();
        } else if (auto* classic = dynamic_cast<ASClassicPlayer*>(player.get())) {
            entry["startHP"] = classic->GetHP();
            entry["startVP"] = classic->mVP;
            entry["startTP"] = classic->mTP;
        }
        Json cards = Json::array();
        const bool own = player.get() == mOwnerPlayer;
        for (Cards::ICard* card : player->GetHandCardList()) {
            Json cardJson;
            // Another seat's hand is hidden: only its real indices travel, so later moves can name cards.
            cardJson["Type"] = own ? card->GetRealType() : std::string("DefaultCard");
            cardJson["Level"] = own ? card->GetCardLevel() : 1;
            cardJson["Index"] = card->GetCardCommonData().GetCardIndex();
            cards.push_back(cardJson);
        }
        entry["cardList"] = cards;
        Json deckCounts = Json::object();
        for (const CardDeckInfo& info : player->mCardDeckInfo) {
            const std::string key = info.mCardTypeLevelPair.GetNameString();
            deckCounts[key] = (deckCounts.contains(key) ? deckCounts[key].get<int>() : 0) + info.mCount;
        }
        entry["PlayerCardDeckInfo"] = deckCounts;
        players.push_back(entry);
    }
    content["PlayerList"] = players;
    Json scenes = Json::array();
    for (const auto& scene : mScenePiles) {
        scenes.push_back(scene->ToJsonData());
    }
    content["SceneList"] = scenes;
}

void ASReconnectAction::InitFromJsonData(const Json& envelope) {
    ReadSetUp(envelope);
    const Json& content = ContentOf(envelope);
    mTurnCount = ReadInt(content, "CurrentTurnCount");
    const Json& last = ReadValue(content, "CountdownLastPlayer");
    mLastPlayerID = last.is_string() ? last.get<std::string>() : last.dump();
    if (HasKey(content, "CurrentClassicGameState")) {
        mCurrentState = ReadString(content, "CurrentClassicGameState");
    }
}

void ASReconnectAction::ConstructPlayerDetailedInfo(ASPlayerBase& player, const Json& playerEntry,
                                                    const Json*) {
    ASInstance* server = GetASInstance();
    player.SetCurrentTurn(ReadString(playerEntry, "CurrentTurn", ""));
    if (playerEntry.contains("TurnSpec")) {
        player.mTurnSpecData = std::make_shared<Json>(playerEntry["TurnSpec"]);
    }
    std::vector<CardDeckInfo> counted;
    auto count = [&counted](const CardTypeLevelPair& pair, int amount) {
        for (CardDeckInfo& info : counted) {
            if (info.mCardTypeLevelPair == pair) {
                info.mCount += amount;
                return;
            }
        }
        counted.emplace_back(pair, amount);
    };
    if (playerEntry.contains("RemainingCardDeck") && playerEntry["RemainingCardDeck"].is_array()) {
        for (const Json& cardJson : playerEntry["RemainingCardDeck"]) {
            ASCardBase* card =
                player.AdoptCard(ASCardBase::CreateASCardFromJsonData(cardJson, &player, server));
            player.GetRemainingCardDeck().AddCard(card);
            count(card->GetCardBaseInfo()->GetCardTypeLevelPair(), 1);
        }
    }
    if (playerEntry.contains("DiscardCardDeck") && playerEntry["DiscardCardDeck"].is_array()) {
        for (const Json& entry : playerEntry["DiscardCardDeck"]) {
            CardDeckInfo info(entry);
            player.GetDiscardCardDeck().AddDiscardCard(info.mCardTypeLevelPair, info.mCount);
            count(info.mCardTypeLevelPair, info.mCount);
        }
    }
    for (const CardDeckInfo& info : counted) {
        player.mCardDeckInfo.push_back(info);
    }
}

void ASReconnectAction::ContentWriter(Json& content) const {
    content["CurrentClassicGameState"] = mCurrentState;
    QVException::ASSERT(!(mCurrentState == "CountdownStage" && mLastPlayerID.empty()),
                        "CountdownLastPlayer is empty in CountdownStage");
    content["CountdownLastPlayer"] = mLastPlayerID;
    content["CurrentTurnCount"] = mTurnCount;
    content["SkipFirstDrawCard"] = mSkipFirstDrawCard;
    if (mOwnerPlayer != nullptr) {
        if (!mOwnerPlayer->GetCurrentTurn().empty()) {
            content["CurrentTurn"] = mOwnerPlayer->GetCurrentTurn();
        }
        if (!mOwnerPlayer->GetCurrentPhase().empty()) {
            content["CurrentPhase"] = mOwnerPlayer->GetCurrentPhase();
        }
        content["TurnSpec"] = mOwnerPlayer->mTurnSpecData ? *mOwnerPlayer->mTurnSpecData : Json("");
    }
    WriteSetUpKeys(content);
}

} // namespace GameplayEngine::Actions
