/*
 * Turns skill attribute texts into calls of integer setters and answers yes-or-no questions about
 * skill conditions. Parsing goes from splitting items through looking up the name to reading the
 * number, and one item is stored before the next is examined. The condition tests learn the kind
 * of event from the condition's dynamic type, and a type they do not handle gives false. No state
 * is kept between calls.
 */
#include "engine/cards/SkillUtil.h"

#include <algorithm>
#include <limits>

#include "engine/cards/ICard.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/SkillBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/QVException.h"
#include "engine/match/DiscardedCardSet.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"

namespace GameplayEngine::Cards {

namespace {

// The card class whose discard ends the exempt skill.
constexpr const char* KING_CARD_CLASS = "KingCard";
// The skill class of category-wide hold skills.
constexpr const char* EXEMPT_SKILL_CLASS = "ExemptSkill";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::vector<std::string> SkillUtil::SplitAttributeItems(std::string_view attributeInfo) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // The last item has no ";" after it, so its end is the text size and start then moves one past
    // the size, which ends the loop. For "a:1;;b:2" the ends are 3, 4 and 8: the empty piece at 4
    // is dropped, and start becomes 9 against a size of 8.
    while (start <= attributeInfo.size()) {
        std::size_t end = attributeInfo.find(';', start);
        if (end == std::string_view::npos) {
            end = attributeInfo.size();
        }
        if (end > start) {
            items.emplace_back(attributeInfo.substr(start, end - start));
        }
        start = end + 1;
    }
    return items;
}

std::optional<int> SkillUtil::ParseAttributeInt(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    bool negative = false;
    // One sign at most is consumed; in "+-5" the "-" reaches the digit loop and is refused there.
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    // Reached by an empty or all-blank text and by a lone sign, which would otherwise read as 0.
    if (begin == end) {
        return std::nullopt;
    }
    // Accumulated as a negative number, whose range reaches the smallest int.
    long long value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Each digit is subtracted: "12" goes 0, -1, -12, and the sign is settled after the loop.
        value = value * 10 - (c - '0');
        // Checking after every digit keeps the value close to the int range, so the long long
        // cannot overflow however many digits the text has.
        if (value < static_cast<long long>(std::numeric_limits<int>::min())) {
            return std::nullopt;
        }
    }
    if (!negative) {
        // The positive range is one shorter than the negative one: "2147483648" passes the loop as
        // -2147483648 and is refused here, while "-2147483648" is accepted.
        if (-value > static_cast<long long>(std::numeric_limits<int>::max())) {
            return std::nullopt;
        }
        return static_cast<int>(-value);
    }
    return static_cast<int>(value);
}

void SkillUtil::InitSkillAttributes(SkillBase& skill, const std::string& attributeInfo) {
    const ComponentAttributeTable& table = skill.GetAttributeTable();
    // The setters made here hold a reference to the skill and a pointer into its attribute table.
    // Both outlive their use, because the call below runs each setter before it returns.
    InitSkillAttributes(skill.propertyID, attributeInfo,
                        [&skill, &table](const std::string& name) -> IntAttributeSetter {
                            const ComponentAttributeTable::SetterFn* setter = table.FindSetter(name);
                            if (setter == nullptr) {
                                return {};
                            }
                            return [&skill, setter](int value) { (*setter)(skill, QVArg(value)); };
                        });
}

void SkillUtil::InitSkillAttributes(const std::string& skillID, const std::string& attributeInfo,
                                    const IntAttributeLookup& lookup) {
    for (const std::string& item : SplitAttributeItems(attributeInfo)) {
        const std::size_t colon = item.find(':');
        // Without a colon, substr takes the whole item as the name, so the lookup still decides
        // whether the item belongs to this skill.
        const std::string name = item.substr(0, colon);
        IntAttributeSetter setter = lookup(name);
        // This test comes before the checks on the value, so an item meant for another reader may
        // lack a value or carry text without raising an error.
        if (!setter) {
            continue;
        }
        const auto refuse = [&](const char* problem) {
            std::string text = "The attribute item \"";
            text.append(item).append("\" of skill ").append(skillID).append(problem);
            text.append(" (attributes: \"").append(attributeInfo).append("\")");
            return QVException(text);
        };
        if (colon == std::string::npos) {
            throw refuse(" has no value");
        }
        const std::size_t valueEnd = item.find(':', colon + 1);
        // For "Level:3:x" the colons are at 5 and 7, so the length is 7 - 5 - 1 = 1 and the value
        // text is "3".
        const std::string valueText =
            item.substr(colon + 1, valueEnd == std::string::npos ? std::string::npos : valueEnd - colon - 1);
        const std::optional<int> value = ParseAttributeInt(valueText);
        if (!value.has_value()) {
            throw refuse(" needs a 32-bit whole number");
        }
        // Values are stored as the items are read: if a later item throws, the earlier ones stay
        // set. A name that occurs twice has its setter run twice, in text order.
        setter(*value);
    }
}

bool SkillUtil::IsExemptSkillActivated(const HoldSkillCondition& condition) {
    const auto* targetCondition = dynamic_cast<const InformerTargetCardCondition*>(&condition);
    if (targetCondition == nullptr) {
        return false;
    }
    // A match without a graveyard has discarded nothing, so no King either.
    return targetCondition->mDiscardedCardSet == nullptr ||
           !targetCondition->mDiscardedCardSet->HasCard(KING_CARD_CLASS);
}

bool SkillUtil::IsProtectSkillActivated(const HoldSkillCondition& condition) {
    CategoryName namedCategory = CategoryName::UnknownCat;
    const std::vector<const ClassicCardBaseInfo*>* handRecords = nullptr;
    // The two informer conditions carry the same two facts in separate types, so both are reduced
    // to one category and one list pointer. Past this chain the list pointer is not null.
    if (const auto* process = dynamic_cast<const InformerProcessCondition*>(&condition)) {
        namedCategory = process->mInformerTargetCardCategory;
        handRecords = &process->mHandCardInfoList;
    } else if (const auto* result = dynamic_cast<const InformerResultCondition*>(&condition)) {
        namedCategory = result->mInformerTargetCardCategory;
        handRecords = &result->mHandCardInfoList;
    } else {
        return false;
    }
    if (condition.mSkillCard == nullptr) {
        return false;
    }
    if (namedCategory != condition.mSkillCard->GetCardBaseInfo()->mCategoryName) {
        return true;
    }
    // With the card's own category named, a hand of two copies of the card's class gives no
    // protection; one card of another class in that category does.
    return !IsOnlyHandCardInTargetedCategory(condition.mSkillCard, *handRecords);
}

bool SkillUtil::IsShameSkillActivated(const HoldSkillCondition& condition) {
    return dynamic_cast<const InformerResultCondition*>(&condition) != nullptr;
}

bool SkillUtil::IsSilentSkillActivated(const HoldSkillCondition& condition) {
    return dynamic_cast<const NormalCardPresentCondition*>(&condition) != nullptr;
}

bool SkillUtil::IsOnlyHandCardInTargetedCategory(ICard* card,
                                                 const std::vector<const ClassicCardBaseInfo*>& records) {
    // A null card counts as the only one, which avoids reading its record below; the protect test
    // has already returned false for a null card.
    if (card == nullptr) {
        return true;
    }
    const ClassicCardBaseInfo* own = card->GetCardBaseInfo();
    for (const ClassicCardBaseInfo* record : records) {
        if (record != nullptr && record->mCardType != own->mCardType &&
            record->mCategoryName == own->mCategoryName) {
            return false;
        }
    }
    return true;
}

std::vector<const ClassicSkillInfo*> SkillUtil::GetCategoryHoldSkills(CategoryName category) {
    const std::string exemptClass = std::string(ClassicSkillInfoReader::SKILL_NAMESPACE) + EXEMPT_SKILL_CLASS;
    std::vector<const ClassicSkillInfo*> skills;
    for (const ClassicCardBaseInfo* record : ClassicCardInfoReader::GetTypeSpecificCardInfoList()) {
        if (record == nullptr || record->IsVSCard() || record->mCategoryName != category) {
            continue;
        }
        for (const ClassicSkillInfo* skill : record->mSkillList) {
            // Duplicates are found by pointer, so one skill row listed by two card records enters
            // once. The linear search leaves the order of first appearance unchanged.
            if (skill != nullptr &&
                ClassicSkillInfoReader::IsSkillClassOrSubclassOf(skill->mType, exemptClass) &&
                std::find(skills.begin(), skills.end(), skill) == skills.end()) {
                skills.push_back(skill);
            }
        }
    }
    return skills;
}

bool SkillUtil::IsSceneEnterSkillActivated(const SkillCondition* condition) {
    // dynamic_cast of a null pointer gives null, so a null condition ends in false without a check
    // of its own. The same holds for a null target pile below.
    const auto* moveCondition = dynamic_cast<const PileMoveSkillCondition*>(condition);
    if (moveCondition == nullptr) {
        return false;
    }
    auto* scene = dynamic_cast<IScenePileBase*>(moveCondition->mToPile);
    return scene != nullptr && !scene->IsSettlement();
}

bool SkillUtil::IsDiscardPileEnterSkillActivated(const SkillCondition* condition) {
    const auto* moveCondition = dynamic_cast<const PileMoveSkillCondition*>(condition);
    // The && must keep this order, because the second operand reads through the cast pointer.
    return moveCondition != nullptr && dynamic_cast<IDiscardPileBase*>(moveCondition->mToPile) != nullptr;
}

std::shared_ptr<SkillCondition> SkillUtil::GetOwnerPhaseCondition(IGameplayInstance* instance) {
    // Each link is tested before the next is asked, so a null instance, a missing provider or a
    // provider without a manager all end in null before the owner is requested.
    GameplayInfoProvider* provider = instance != nullptr ? instance->GetGameplayInfoProvider() : nullptr;
    if (provider == nullptr || provider->GetGameplayManagerBase() == nullptr) {
        return nullptr;
    }
    PlayerBase* owner = provider->GetOwner();
    if (owner == nullptr) {
        return nullptr;
    }
    // The local shared_ptr keeps the phase alive while its condition is fetched.
    std::shared_ptr<TurnPhaseBase> phase = owner->GetCurrentPhase();
    return phase != nullptr ? phase->GetSkillCondition() : nullptr;
}

} // namespace GameplayEngine::Cards
