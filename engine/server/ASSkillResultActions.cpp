/*
 * Turns skill outcomes that are already decided into the JSON content of client messages. For the
 * targeted skills and the informer, the constructor or Init copies the card's ID and a pointer to
 * its record, and ContentWriter writes from those copies without touching the card again. The
 * rectify result instead keeps card pointers and reads them while writing, so its cards must live
 * until then. Card classes and levels all pass through WriteRecord.
 */
#include "engine/server/ASSkillResultActions.h"

#include <nlohmann/json.hpp>

#include "engine/cards/ICard.h"
#include "engine/foundation/ClassicCardBaseInfo.h"

namespace GameplayEngine::Actions {

namespace {

using Json = nlohmann::ordered_json;

// A null card gives an empty ID, which the informer result later reads as "no card".
std::string CardIDOf(const Cards::ICard* card) {
    return card != nullptr ? card->GetPropertyID() : std::string();
}

const ClassicCardBaseInfo* RecordOf(const Cards::ICard* card) {
    return card != nullptr ? card->GetCardBaseInfo() : nullptr;
}

// A record that is missing is written as the hidden card, so a reader always finds a class.
void WriteRecord(Json& content, const char* typeKey, const char* levelKey,
                 const ClassicCardBaseInfo* record) {
    if (record == nullptr) {
        record = ClassicCardBaseInfo::DEFAULT_CARD();
    }
    content[typeKey] = record->GetCardClassName();
    content[levelKey] = record->mLevel;
}

} // namespace

// The card is read once, here. A null card leaves an empty ID and a null record, which WriteRecord
// then writes as the hidden card.
ASTargetedSkillResultActionBase::ASTargetedSkillResultActionBase(
    const std::string& targetID, int64_t tick, const std::string& sourcePlayerID,
    const std::string& targetPlayerID, int32_t sourceHPChange, int32_t targetHPChange,
    Cards::ICard* targetCard, ASInstance* instance)
    : ToClientOnlyAction(targetID, tick, instance), mSourcePlayerID(sourcePlayerID),
      mTargetPlayerID(targetPlayerID), mSourceHPChange(sourceHPChange), mTargetHPChange(targetHPChange),
      mTargetCardID(CardIDOf(targetCard)), mTargetCardInfo(RecordOf(targetCard)) {}

// Swaps the record pointer of this message alone, so the card and other messages about it are
// unaffected. The real record is not kept, so a seat that may see the card needs its own action
// object, and the call must come before the content is written.
void ASTargetedSkillResultActionBase::MaskCard() {
    mTargetCardInfo = ClassicCardBaseInfo::DEFAULT_CARD();
}

void ASTargetedSkillResultActionBase::WriteContent(Json& content, const char* cardKey, const char* typeKey,
                                                   const char* levelKey) const {
    content["SourcePlayerID"] = mSourcePlayerID;
    content["TargetPlayerID"] = mTargetPlayerID;
    content["SourceHPChange"] = mSourceHPChange;
    content["TargetHPChange"] = mTargetHPChange;
    content[cardKey] = mTargetCardID;
    WriteRecord(content, typeKey, levelKey, mTargetCardInfo);
}

void ASBeheadResultAction::ContentWriter(Json& content) const {
    WriteContent(content, "DiscardCard", "DiscardCardType", "DiscardCardLevel");
}

void ASInspectResultAction::ContentWriter(Json& content) const {
    WriteContent(content, "InspectCard", "InspectCardType", "InspectCardLevel");
}

ASRectifyResultAction::ASRectifyResultAction(const std::string& targetID, int64_t tick,
                                             std::vector<Cards::DiscardResult> resultList,
                                             ASInstance* instance)
    : ToClientOnlyAction(targetID, tick, instance), mResultList(std::move(resultList)) {}

// Each player in the list gets an entry, even one who discarded nothing.
void ASRectifyResultAction::ContentWriter(Json& content) const {
    Json list = Json::array();
    for (const Cards::DiscardResult& result : mResultList) {
        Json entry;
        entry["PlayerID"] = result.mPlayerID;
        // Written as the number 1 or 0, not as a JSON boolean.
        entry["IsSourcePlayer"] = result.mIsSource ? 1 : 0;
        // Made an array up front, so a player without discards gets an empty list; a default Json
        // would be written as null.
        Json cards = Json::array();
        for (const Cards::ICard* card : result.mDiscardCards) {
            Json cardEntry;
            cardEntry["ID"] = CardIDOf(card);
            WriteRecord(cardEntry, "Type", "Level", RecordOf(card));
            cards.push_back(cardEntry);
        }
        entry["DiscardCardList"] = cards;
        list.push_back(entry);
    }
    content["List"] = list;
}

// The inherited constructor sets none of these fields, so Init must run before writing; otherwise
// the content has result 0, empty IDs and the hidden card.
void ASInformerResultAction::Init(int32_t result, const std::string& sourcePlayerID,
                                  const std::string& targetPlayerID, int32_t sourceHPChange,
                                  int32_t targetHPChange, Cards::ICard* discardCard) {
    mResult = result;
    mSourcePlayerID = sourcePlayerID;
    mTargetPlayerID = targetPlayerID;
    mSourceHPChange = sourceHPChange;
    mTargetHPChange = targetHPChange;
    mDiscardCardID = CardIDOf(discardCard);
    mDiscardCardInfo = RecordOf(discardCard);
}

void ASInformerResultAction::ContentWriter(Json& content) const {
    content["Success"] = mResult;
    content["SourcePlayerID"] = mSourcePlayerID;
    content["TargetPlayerID"] = mTargetPlayerID;
    // Despite the shorter keys, these two values are hit-point changes, as in the targeted
    // results, not totals.
    content["SourceHP"] = mSourceHPChange;
    content["TargetHP"] = mTargetHPChange;
    // The ID decides whether there is a card: when it is empty, even a record that was set is
    // passed over.
    content["DiscardCard"] = mDiscardCardID;
    // Without a card the record is the hidden card at level 1.
    WriteRecord(content, "DiscardCardType", "DiscardCardLevel",
                mDiscardCardID.empty() ? nullptr : mDiscardCardInfo);
}

} // namespace GameplayEngine::Actions
