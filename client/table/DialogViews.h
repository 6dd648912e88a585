#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/table/UIBinding.h"
#include "platform/scene/Routine.h"

namespace GameplayEngine {
class CardDeckInfoItem;
class ClassicCardBaseInfo;
} // namespace GameplayEngine

namespace Platform::UI {
class UILabel;
class UISprite;
} // namespace Platform::UI

namespace PalaceClient {

// The base of every dialog window: the window follows the engine dialog's shown flag at once, and the
// window is filled after the end of the frame, once its objects are active.
class DialogueBaseComponent : public GameObjectComponentBase {
public:
    Platform::SceneObject* DialogueWindow = nullptr;

    void ApplyChanges(const GameplayEngine::ComponentBase& component) override;
    virtual void Initialize();
    // Fills (shown) or clears (hidden) the window. Runs with the engine-state lock held.
    virtual void HandleDialogueUpdate(bool bShow) = 0;
    virtual void FrameBaseCheck() {}

protected:
    void Start() override { Initialize(); }

private:
    Platform::Routine FillAfterFrame(bool shown);
};

// One card slot of a select-card window.
class SelectWindowCardComponent : public GameObjectComponentBase {
public:
    Platform::SceneObject* HighLightShow = nullptr;
    Platform::UI::UISprite* CardPicture = nullptr;

    void ApplyChanges(const GameplayEngine::ComponentBase& component) override;
    // Binds the slot to a card and shows it: its class name ("KingCard") and whether it is selected.
    void Show(const std::string& cardID, const std::string& realType, bool selected);
    void OnSelected();
    void ResetHighlight();

protected:
    void Update() override;
};

// The x positions of n cards of a target's hand in a select window.
std::vector<int> SelectCardPositions(int count);

// The row of the target's hand cards, in an order that shows nothing about the hand.
class SelectCardShow : public Platform::Component {
public:
    std::vector<Platform::SceneObject*> SelectCards;
    void ShowSelectCard(const std::string& dialogID);
};

// Behead, slut, strong slut and rob: pick cards of the target's hand.
class SelectCardDialogComponent : public DialogueBaseComponent {
public:
    SelectCardShow* SelectCardWindow = nullptr;
    Platform::SceneObject* OKButton = nullptr;
    Platform::SceneObject* DismissButton = nullptr;

    void HandleDialogueUpdate(bool bShow) override;
    void InitChildComponents(UIDictionary& registry, const std::string& parentKey,
                             const std::vector<std::string>& childKeyList) override;
};

class InspectDialogComponent : public DialogueBaseComponent {
public:
    SelectCardShow* SelectCardWindow = nullptr;
    Platform::SceneObject* InspectResultShow = nullptr;
    void Initialize() override;
    void HandleDialogueUpdate(bool bShow) override;
};

class InspectResultDialogComponent : public DialogueBaseComponent {
public:
    Platform::UI::UISprite* CardDisplay = nullptr;
    Platform::UI::UILabel* CardName = nullptr;
    void HandleDialogueUpdate(bool bShow) override;
};

// One row of the rectify result: the player's name, the cards it discarded, its gain.
struct RectifyRow {
    std::string mName;
    std::string mDiscarded;
    std::string mResult;
};

class RectifySkillResultDialogComponent : public DialogueBaseComponent {
public:
    std::vector<Platform::UI::UILabel*> RectifyNameItem;
    std::vector<Platform::UI::UILabel*> RectifyReusltItem;
    std::vector<Platform::UI::UILabel*> RectufyDiscardItem;
    void HandleDialogueUpdate(bool bShow) override;
    void RectifyResultShow(const std::vector<RectifyRow>& rows);
};

class RevealSkillDialogComponent : public DialogueBaseComponent {
public:
    Platform::UI::UILabel* SkillInfos = nullptr;
    void HandleDialogueUpdate(bool bShow) override;
    // The window's close button hides it here only; the engine is not told.
    void OnDismissButtonClick();
};

class SelectCharacterDialogComponent : public DialogueBaseComponent {
public:
    void HandleDialogueUpdate(bool) override {}
};

// A deck window entry: a card record at a level and its count.
struct DeckEntry {
    std::string mCardClass; // "KingCard"
    int mLevel = 1;
    int mCount = 0;
};

// Reads a deck summary in the engine's form: a list of objects mapping "Class_Level" (the class name
// with its "Card" ending) to a count, e.g. "KingCard_1". Only keys of the form letters + "Card_" + digits are
// taken; any other key (short, hostile, a path) is logged and skipped, and a
// text that is not such a list gives nothing.
std::vector<DeckEntry> ParseCardDeckInfo(const std::string& json);

// The remaining-cards window of the match.
class RemainCardDialog : public Platform::Component {
public:
    Platform::SceneObject* SceneCamera = nullptr;
    Platform::SceneObject* remainD = nullptr;
    Platform::SceneObject* displayWindow = nullptr;
    int cardcount = 0;
    bool IsInstantiated = false;

    // The standard deck of 30 cards in the engine's "Class_Level" form.
    static const char* const StandardCardInfoJson;

    void OnOpenDeckDialogueWindow();
    void ShowCardDeckForStandard4PlayerMode();
    void OnClose();

    // The deck record the window and the category icons count from.
    static const GameplayEngine::CardDeckInfoItem* GetTargetCardInfoItem();
    // Card records with counts, by hit points and then type ID.
    static std::vector<std::pair<const GameplayEngine::ClassicCardBaseInfo*, int>>
    SortTypeCardInfoImpl(std::vector<std::pair<const GameplayEngine::ClassicCardBaseInfo*, int>> counts);
    // Where the n-th item lies: five to a row.
    static std::pair<float, float> ItemPosition(int n);

    bool OnLoadCardData(bool inGame);

private:
    void Build();
    void AddItem(const GameplayEngine::ClassicCardBaseInfo* record, int count, bool inGame);
};

} // namespace PalaceClient
