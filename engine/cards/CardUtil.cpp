/*
 * Looks up, creates and swaps the card objects of a match, and picks the skills and cards that
 * decide results, moves and hold effects. Cards are found by ID in the instance's registry; a card
 * record lists skill records, whose IDs lead to the skill objects in the instance's dictionary.
 * When a card leaves a pile, a face-down placeholder can become the real card, and when it enters
 * a hidden pile the real card becomes a placeholder. Both swaps keep the ID, index and owner, and
 * both unregister the old object before making the new one, because the two share one ID.
 */
#include "engine/cards/CardUtil.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/ICard.h"
#include "engine/cards/ISkillBase.h"
#include "engine/cards/SkillBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/VSCardBase.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/QVString.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {
namespace Cards {

namespace {

GPLogger* LoggerOf(IGameplayInstance* instance) {
    return instance != nullptr ? instance->GetLogger() : nullptr;
}

// The instance's skill object under the record's skill ID, or null.
ISkillBase* SkillObjectOf(const ClassicSkillInfo* record, IGameplayInstance* instance) {
    // Null covers a missing instance, dictionary, record or entry alike. Callers cast the result
    // directly, since dynamic_cast of a null pointer is null.
    SkillDictionary* skills = instance != nullptr ? instance->GetSkillDict() : nullptr;
    if (skills == nullptr || record == nullptr) {
        return nullptr;
    }
    const auto found = skills->find(record->mPropertyID);
    return found == skills->end() ? nullptr : found->second.get();
}

// Makes a card of the record's class under the ID, from the record's short card JSON.
CardBase* CreateCardOfRecord(const ClassicCardBaseInfo* record, const std::string& cardID, int cardIndex,
                             PlayerBase* owner, IGameplayInstance* instance) {
    // The ID and the index are passed separately and must describe the same card; nothing here
    // compares them.
    return CardRegistry::Create(record->mCardType, cardID, instance, record->ToJsonData(cardIndex), owner);
}

} // namespace

// ApplyLeaveSwap reads null as a card this instance has not met and creates it.
CardBase* CardUtil::GetCard(const std::string& cardID, IGameplayInstance* instance) {
    KeyDictHandler* registry = instance != nullptr ? instance->GetKeyDictHandler() : nullptr;
    if (registry == nullptr) {
        return nullptr;
    }
    return registry->GetComponent<CardBase>(cardID);
}

// The index alone fixes the card's ID, so a bad one throws before anything is made. Without "Type"
// the card becomes a face-down DefaultCard. An owner that is not a PlayerBase is passed on as
// null.
CardBase* CardUtil::CreateClientCardFromJsonData(const nlohmann::ordered_json& cardData,
                                                 IPlayerBase* cardOwner, IGameplayInstance* instance) {
    if (!cardData.is_object() || !cardData.contains("Index") || !QVDataReader::IsInt(cardData["Index"])) {
        throw QVException("Card JSON: \"Index\" must be an integer in " + cardData.dump());
    }
    const std::string cardID = GetCardIDFromIndex(cardData["Index"].get<int>());
    std::string className(DefaultCard::DEFAULT_NAME);
    if (cardData.contains("Type")) {
        if (!cardData["Type"].is_string()) {
            QVException::ASSERT(false, "Cannot create new card: " + cardData["Type"].dump());
            return nullptr;
        }
        className = cardData["Type"].get<std::string>();
    }
    const std::string fullName = CardClassFullName(className);
    if (GPLogger* logger = LoggerOf(instance)) {
        logger->Info(fullName);
    }
    CardBase* card =
        CardRegistry::Create(fullName, cardID, instance, cardData, dynamic_cast<PlayerBase*>(cardOwner));
    if (card == nullptr) {
        QVException::ASSERT(false, "Cannot create new card: " + className);
    }
    return card;
}

std::string CardUtil::GetCardIDFromIndex(int index) {
    return CARD_ID_PREFIX + std::to_string(index);
}

// Reads the digits between the first underscore and the next one, or the end: "x_12" and "x_12_3"
// both give 12, while "x12" and "x_" throw.
int CardUtil::GetCardIndexFromID(const std::string& cardID) {
    const std::size_t first = cardID.find('_');
    if (first == std::string::npos) {
        throw QVException("Cannot read a card index from \"" + cardID + "\": it has no underscore");
    }
    const std::size_t next = cardID.find('_', first + 1);
    const std::string_view part = std::string_view(cardID).substr(
        first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
    int index = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), index);
    // from_chars stops at the first character it cannot use, so "12a" would pass as 12 without the
    // end check. A number too large for int arrives as an error code and is refused too.
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
        throw QVException("Cannot read a card index from \"" + cardID + "\": \"" + std::string(part) +
                          "\" is not a whole number");
    }
    return index;
}

// Only the first skill of the list decides, which is the one of highest priority when the list
// comes from GetRevealSkillList. Without one, the result is the HP of the card's record, and the
// card must then not be null.
ResultSetProperty CardUtil::CreateResultSet(ICard* card, const std::vector<IRevealSkill*>& revealSkillList) {
    if (!revealSkillList.empty() && revealSkillList.front() != nullptr) {
        return revealSkillList.front()->GetResultSet(card);
    }
    return ResultSetProperty(card->GetCardBaseInfo()->mHP, 0, false);
}

SkillBase* CardUtil::GetSceneMoveSkillByType(ICard* card, ICardPileBase* fromPile, ICardPileBase* toPile,
                                             const std::string& skillBaseType, IGameplayInstance* instance) {
    if (card == nullptr) {
        return nullptr;
    }
    for (const ClassicSkillInfo* record : card->GetCardBaseInfo()->mSkillList) {
        // A record whose type is skillBaseType itself is passed over; only classes derived from it
        // qualify.
        if (record == nullptr || record->mType == skillBaseType ||
            !SkillRegistry::DerivesFrom(record->mType, skillBaseType)) {
            continue;
        }
        auto* skill = dynamic_cast<SkillBase*>(SkillObjectOf(record, instance));
        if (skill == nullptr) {
            continue;
        }
        const PileMoveSkillCondition condition(fromPile, toPile, card);
        // The first activated skill in record order wins, so the order of mSkillList settles which
        // one applies when several would. The condition lives on the stack for this one test, so a
        // skill must not keep its address.
        if (skill->IsSkillActivated(&condition)) {
            return skill;
        }
    }
    return nullptr;
}

// Returns the first reveal skill in record order without asking whether it is active;
// GetRevealSkillList makes that test.
IRevealSkill* CardUtil::GetRevealSkill(const ICard* card, IGameplayInstance* instance) {
    if (card == nullptr) {
        return nullptr;
    }
    for (const ClassicSkillInfo* record : card->GetCardBaseInfo()->mSkillList) {
        if (auto* reveal = dynamic_cast<IRevealSkill*>(SkillObjectOf(record, instance))) {
            return reveal;
        }
    }
    return nullptr;
}

std::vector<IRevealSkill*> CardUtil::GetRevealSkillList(const std::vector<ICard*>& cardList,
                                                        IGameplayInstance* instance) {
    std::vector<IRevealSkill*> skills;
    for (const ICard* card : cardList) {
        IRevealSkill* skill = GetRevealSkill(card, instance);
        // Each card offers at most one skill. If its first reveal skill is inactive, a later one
        // on the same card is not tried.
        if (skill != nullptr && skill->IsActive(instance)) {
            skills.push_back(skill);
        }
    }
    // Highest priority goes first, and the stable sort keeps card order among equals: priorities
    // 1, 3, 1 from cards A, B, C give B, A, C. This keeps the choice of the leading skill
    // repeatable for the same card list.
    std::stable_sort(skills.begin(), skills.end(),
                     [](IRevealSkill* a, IRevealSkill* b) { return a->GetPriority() > b->GetPriority(); });
    return skills;
}

// Reorders the caller's list in place, best result first, and adds up the top two. Results with HP
// 5, 9 and 7 give 9 + 7 = 16, with the TP of those same two cards. A single card counts alone and
// an empty list gives zeros.
ResultSetProperty CardUtil::GetHandCardResult(std::vector<ICard*>& cardList,
                                              const std::vector<IRevealSkill*>& revealSkillList) {
    // Every card shows its result before the sort, which ranks by those results.
    for (ICard* card : cardList) {
        card->ShowResult(revealSkillList);
    }
    const auto resultHP = [](const ICard* card) {
        const ResultSetProperty* result = card->GetResultSet();
        return result != nullptr ? result->mResultHP : 0;
    };
    // Cards without a result rank as 0. On equal HP the earlier card stays ahead, which can decide
    // whose TP is counted.
    std::stable_sort(cardList.begin(), cardList.end(),
                     [&](const ICard* a, const ICard* b) { return resultHP(a) > resultHP(b); });
    int hp = 0;
    int tp = 0;
    const std::size_t counted = std::min<std::size_t>(2, cardList.size());
    for (std::size_t i = 0; i < counted; ++i) {
        if (const ResultSetProperty* result = cardList[i]->GetResultSet()) {
            hp += result->mResultHP;
            tp += result->mResultTP;
        }
    }
    return ResultSetProperty(hp, tp, false);
}

// The first hold skill in record order that accepts the condition is taken; later ones are not
// asked.
IHoldSkill* CardUtil::GetHoldSkill(IGameplayInstance* instance, const HoldSkillCondition& condition) {
    if (condition.mSkillCard == nullptr) {
        return nullptr;
    }
    for (const ClassicSkillInfo* record : condition.mSkillCard->GetCardBaseInfo()->mSkillList) {
        auto* hold = dynamic_cast<IHoldSkill*>(SkillObjectOf(record, instance));
        if (hold != nullptr && hold->HasHoldSkill(condition)) {
            return hold;
        }
    }
    return nullptr;
}

// Runs at most one hold skill per call. The condition is passed by non-const reference, so
// whatever the skill writes into it is visible to the caller afterwards.
bool CardUtil::CheckAndExcuteHoldSkill(IGameplayInstance* instance, HoldSkillCondition& condition) {
    IHoldSkill* hold = GetHoldSkill(instance, condition);
    if (hold == nullptr) {
        return false;
    }
    if (GPLogger* logger = LoggerOf(instance)) {
        logger->Info(QVString::Format("Found HoldSkill {0}, with condition {1}",
                                      {ShortClassName(typeid(*hold)), condition.GetClassName()}));
    }
    hold->HandleHoldSkill(condition);
    return true;
}

std::vector<VSCardBase*> CardUtil::GetMaxHPCards(const std::vector<ICard*>& cardList) {
    std::vector<VSCardBase*> best;
    // Starting at -1 lets a card with 0 HP still count as the best.
    int bestHP = -1;
    for (ICard* card : cardList) {
        if (card == nullptr || card->HasState(CardState::Hidden)) {
            continue;
        }
        auto* vsCard = dynamic_cast<VSCardBase*>(card);
        if (vsCard == nullptr) {
            QVException::ASSERT(false, "GetMaxHPCards: " + card->GetDebugStr() + " is not a VS card");
            continue;
        }
        const int hp = card->GetCardTotalHP();
        // A higher HP discards the cards gathered so far and an equal one joins them: 3, 5, 5, 4
        // ends with the two fives, in list order.
        if (hp > bestHP) {
            best.clear();
            bestHP = hp;
            best.push_back(vsCard);
        } else if (hp == bestHP) {
            best.push_back(vsCard);
        }
    }
    return best;
}

ICard* CardUtil::GetRandomCard(const std::vector<ICard*>& cardList, IGameplayInstance* instance) {
    QVMath* math = instance != nullptr ? instance->GetMath() : nullptr;
    // There is no fallback to another random source, because a pick from outside the match
    // generator could differ between instances.
    if (math == nullptr) {
        throw QVException("GetRandomCard needs the match random generator of the instance");
    }
    const int count = static_cast<int>(cardList.size());
    // One draw picks the starting place, and the loop then walks round the list to the first card
    // that is neither null nor Hidden. With 4 cards and start 3 the order is 3, 0, 1, 2. The
    // number of draws stays at one however many cards are skipped.
    const int start = math->RandNext(0, count);
    for (int i = 0; i < count; ++i) {
        ICard* card = cardList[static_cast<std::size_t>((start + i) % count)];
        if (card != nullptr && !card->HasState(CardState::Hidden)) {
            return card;
        }
    }
    return nullptr;
}

std::string CardUtil::GetCardListNameString(const std::vector<ICard*>& cardList,
                                            IGameplayInstance* instance) {
    std::vector<std::string> names;
    names.reserve(cardList.size());
    for (ICard* card : cardList) {
        if (card == nullptr) {
            continue;
        }
        // A swap may have replaced the object passed in, so the name comes from the one now
        // registered under the same ID. The passed card serves only when the lookup finds nothing.
        const ICard* current = GetCard(card->GetPropertyID(), instance);
        if (current == nullptr) {
            current = card;
        }
        names.push_back(ClassicCardInfoReader::GetDisplayCardName(current->GetRealType()));
    }
    return QVString::Join(names, ", ");
}

// Gives back the object that stands for the card once it leaves its pile. An unknown ID gets a new
// card, a face-down card with a real record becomes that card, and anything else stays as it is. A
// null record counts as the default one. Callers must go on with the returned pointer, as the
// registered object may have changed.
ICard* CardUtil::ApplyLeaveSwap(const std::string& cardID, const ClassicCardBaseInfo* cardRecord,
                                const std::string& sourcePileID, IGameplayInstance* instance) {
    const ClassicCardBaseInfo* record =
        cardRecord != nullptr ? cardRecord : ClassicCardBaseInfo::DEFAULT_CARD();
    CardBase* registered = GetCard(cardID, instance);
    if (registered == nullptr) {
        // No owner is known here, so the card starts with none, and its index is read out of the
        // ID. An ID without a readable number therefore throws.
        CardBase* created = CreateCardOfRecord(record, cardID, GetCardIndexFromID(cardID), nullptr, instance);
        if (created == nullptr) {
            QVException::ASSERT(false, "Cannot create new card: " + record->GetCardClassName());
            return nullptr;
        }
        if (GPLogger* logger = LoggerOf(instance)) {
            logger->Info(QVString::Format("A new card {0}-{1} is left from Pile {2}",
                                          {record->GetSimpleDebugInfo(), cardID, sourcePileID}));
        }
        return created;
    }
    // A card already face up is never rebuilt from the record, and a default record reveals
    // nothing, so a face-down card then stays face down.
    if (dynamic_cast<DefaultCard*>(registered) == nullptr || ClassicCardBaseInfo::IsDefaultCard(record)) {
        return registered;
    }
    // The old object must leave the registry before its successor registers under the same ID. A record
    // of a class that cannot be made would leave the ID empty, so the face-down card then stays.
    if (!CardRegistry::IsCreatable(record->mCardType)) {
        QVException::ASSERT(false, "Cannot create new card: " + record->GetCardClassName());
        return registered;
    }
    PlayerBase* owner = registered->GetCardOwner();
    // The old object is still read below for its index and dynamic data, so the code relies on
    // SelfDelete unregistering it without destroying it at once.
    registered->SelfDelete();
    CardBase* real = CreateCardOfRecord(record, cardID, registered->GetCardIndex(), owner, instance);
    if (real == nullptr) {
        QVException::ASSERT(false, "Cannot create new card: " + record->GetCardClassName());
        return nullptr;
    }
    // The new card starts from its record alone; this step brings over what the face-down object
    // had gathered during play.
    real->CopyDynamicData(*registered);
    return real;
}

// The counterpart of ApplyLeaveSwap: a real card entering a hidden pile is replaced by a face-down
// one. An open pile changes nothing, since turning a card up needs a record and happens on
// leaving. Null and cards already face down come back unchanged.
ICard* CardUtil::ApplyEnterSwap(ICard* card, bool isTargetPileHidden, IGameplayInstance* instance) {
    auto* cardBase = dynamic_cast<CardBase*>(card);
    if (!isTargetPileHidden || cardBase == nullptr || dynamic_cast<DefaultCard*>(cardBase) != nullptr) {
        return card;
    }
    PlayerBase* owner = cardBase->GetCardOwner();
    // The placeholder takes the same ID, so the real card has to give it up first. As in
    // ApplyLeaveSwap, the old object is read again afterwards.
    cardBase->SelfDelete();
    CardBase* faceDown = CreateCardOfRecord(ClassicCardBaseInfo::DEFAULT_CARD(), cardBase->GetPropertyID(),
                                            cardBase->GetCardIndex(), owner, instance);
    if (faceDown == nullptr) {
        QVException::ASSERT(false, "Cannot create new card: " + std::string(DefaultCard::DEFAULT_NAME));
        return nullptr;
    }
    faceDown->CopyDynamicData(*cardBase);
    return faceDown;
}

} // namespace Cards
} // namespace GameplayEngine
