#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/foundation/SceneControllerBase.h"
#include "platform/scene/Component.h"

namespace GameplayEngine {
class ClassicCardBaseInfo;
}
namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform
namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

class CardGroupCardContainerController;

// One drawing pool of a pool file.
struct CardDrawingSetInfo {
    std::string PoolID;
    std::string ImagePath;
    std::string Title;
    std::string Content;
};

// A pool file: the pools in display order.
struct CardDrawingSetList {
    std::vector<CardDrawingSetInfo> SetList;
    // Raises std::runtime_error for a text that is not a pool file.
    static CardDrawingSetList CreateFromJSON(const std::string& text);
    std::string SaveToString() const;
};

// The dialog that reveals the drawn cards one by one, five to a row.
class CardDrawingResultManager : public Platform::Component {
public:
    static constexpr int CARD_PER_ROW = 5;
    struct CardInfoContainer {
        CardGroupCardContainerController* mCardDisplayContainer = nullptr;
        const GameplayEngine::ClassicCardBaseInfo* mCardInfo = nullptr;
    };
    using DismissAction = std::function<void(const std::vector<CardInfoContainer>&)>;

    Platform::SceneObject* Dialog = nullptr;
    Platform::SceneObject* DragLayer = nullptr;
    Platform::SceneObject* ScrollBar = nullptr;
    Platform::SceneObject* UIGrid = nullptr;
    Platform::SceneObject* NextCardButton = nullptr;
    std::vector<CardInfoContainer> mDrawedCards;
    int mCurrentCardIndex = 0;
    DismissAction mOnDismissAction;
    Platform::SceneObject* mShowCardEffectCamera = nullptr;
    float mRangeX = 0;
    float mRangeY = 0;
    float mCardDisplayScaleX = 0;
    float mCardDisplayScaleY = 0;
    // The effect template last played ("CardShowBoomNormal" or "CardShowBoomSpecial").
    std::string mLastEffect;

    void InitParams();
    void ShowDialog(const std::vector<int>& typeIds, DismissAction onDismiss);
    void OnShowNextCard();
    void Dismiss();
    void ShowCardEffect(const CardInfoContainer* card);
    bool DragEnabled() const;
    // The bursts still playing (each is destroyed after its lifetime).
    int LiveEffects() const;

    // How long a revealed card takes to grow to its size, a burst plays and a burst lives, in seconds.
    static constexpr float REVEAL_SECONDS = 0.35f;
    static constexpr float EFFECT_SECONDS = 0.9f;
    static constexpr double EFFECT_LIFETIME_SECONDS = 4.0;
    // The two burst templates, built in code: sparks in a ring and the card's picture swelling.
    static void RegisterEffectTemplates(Platform::Runtime& runtime);
    static void BuildBurst(Platform::SceneObject& root, bool rare);

    static CardDrawingResultManager* Build(Platform::SceneObject& root);

private:
    bool mParamsKnown = false;
    std::vector<std::weak_ptr<Platform::SceneObject>> mEffects;
};

// One pool's panel: its picture, title, description and the two draw buttons.
class CardDrawingSetInfoContainer : public Platform::Component {
public:
    static constexpr const char* CARD_DRAWING_RESULT_PREFAB = "Prefab/AwesomeUIPrefab/CardDrawingResult";
    static constexpr const char* MISSING_IMAGE = "Texture/CardDisplay/CardContents/card-content-missing.png";
    using CloseAction = std::function<void(const std::vector<CardDrawingResultManager::CardInfoContainer>&)>;

    Platform::SceneObject* BaseImage = nullptr;
    Platform::SceneObject* TitleStr = nullptr;
    Platform::SceneObject* ContentStr = nullptr;
    Platform::SceneObject* DrawOneButton = nullptr;
    Platform::SceneObject* DrawTenButton = nullptr;
    CardDrawingSetInfo mCardDrawingSetInfo;
    SceneControllerBase* mParentSceneViewCtr = nullptr;
    CloseAction mOnCardResultCloseAction;
    std::function<void()> mOnCardsDrawingSuccess;

    void Initialize(const CardDrawingSetInfo& pool, SceneControllerBase* parent, CloseAction onClose,
                    std::function<void()> onSuccess);
    void OnDrawingOneCard() { OnDrawingCard(1); }
    void OnDrawingTenCard() { OnDrawingCard(10); }
    void OnDrawingCard(int count);
    void EnableDrawCardButton(bool enabled);
    void OnShowingCards(const nlohmann::ordered_json* answer);
    void HandleDrawCardError(const std::string& message, const std::optional<std::string>& body);
    void CreateFirstCardCroup();
    // The "gacha" request of a draw.
    static std::shared_ptr<Platform::Net::HttpRequest> GachaRequest(int quantity, const std::string& poolId);
    // The drawn type ids of an answer's "rewards" (none without an answer or rewards).
    static std::vector<int> Rewards(const nlohmann::ordered_json* answer);
    CardDrawingResultManager* Result() const { return mResult; }
    bool ButtonsEnabled() const;

    static CardDrawingSetInfoContainer* Build(Platform::SceneObject& root);

private:
    Platform::Routine Draw(int count);
    CardDrawingResultManager* mResult = nullptr;
};

// Scene 2: the pools of the pool file side by side, 2340 apart.
class CardDrawingViewController : public SceneControllerBase {
public:
    static constexpr const char* SCENE_NAME = "cardDrawingScene";
    static constexpr const char* CARD_DRAWING_SET_INFO_PATH = "csv/CardDrawingSets.txt";
    static constexpr const char* CARD_DRAWING_FIRST_SET_INFO_PATH = "csv/CardDrawingFirstSet.txt";
    static constexpr float POOL_SPACING = 2340;
    static void Register(Platform::Runtime& runtime);
    static void BuildScene(Platform::Runtime& runtime);

    Platform::SceneObject* DrawingSetScrollView = nullptr;
    Platform::SceneObject* DrawingSetDragView = nullptr;
    CardDrawingSetList mCardDrawingSetList;
    std::vector<CardDrawingSetInfoContainer*> Panels() const;
    // Lays out one panel per pool of mCardDrawingSetList (again), dragging only with more than one.
    void ShowPools();

protected:
    void StartInternal() override;
    void OnUpdateInternal() override {}
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "CardDrawingViewController"; }
};

} // namespace PalaceClient
