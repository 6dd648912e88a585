#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/collection/CardChangeSubscription.h"
#include "client/foundation/CardRecords.h"
#include "client/foundation/QVEventDispatcher.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/widgets/CardGroupCardContainerController.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform
namespace Platform::UI {
class UILabel;
}

namespace PalaceClient {

class CardGroupSceneManager;
class CardGroupViewController;
class CardSortingController;

// A scrolling grid of cards: the owned cards, or in the replace view the cards that may take a place.
class CardGroupScrollViewController : public Platform::Component {
public:
    enum class DisplayMode : int { AllCardsView = 0, CardReplaceView = 1 };

    Platform::SceneObject* UIGrid = nullptr;
    Platform::SceneObject* UIScrollView = nullptr;
    DisplayMode ScrollViewDisplayMode = DisplayMode::AllCardsView;
    CardGroupSceneManager* mSceneController = nullptr;
    AcceptedCardType mAcceptedCardType = AcceptedCardType::All;
    // The list's sort control; without one the list shows the strongest cards first.
    CardSortingController* AssignedCardSortingController = nullptr;

    // Loads the owned cards (again only when the server's list changed) and lays them out.
    void Initialize(CardGroupSceneManager* scene, AcceptedCardType type);
    void PostLoadingCardList(bool isBackgroundClear);
    void DestroyAllCards();
    void HandleEvent(const QVEvent& event);
    // The cards this list shows, in order.
    std::vector<CardDataContent> ShownCards() const;
    // Loads started and finished (the list is laid out at the end of each).
    int Loads() const { return mLoads; }
    int Loaded() const { return mLoaded; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Platform::Routine LoadCardList();
    std::vector<CardDataContent> mShown;
    std::unique_ptr<CardChangeSubscription> mSubscription;
    int mLoads = 0;
    int mLoaded = 0;
};

// Replacing one card of the group: the card in its place, the chosen replacement and the list to
// choose from.
class CardGroupReplaceCardController : public Platform::Component {
public:
    Platform::SceneObject* OriginalCard = nullptr;
    Platform::SceneObject* CurrentSelectedCard = nullptr;
    CardGroupScrollViewController* ReplacingCardsView = nullptr;
    AcceptedCardType mAcceptedCardType = AcceptedCardType::All;
    bool mFalseUpdate = false;
    CardGroupSceneManager* mScene = nullptr;

    void Initialize(const CardDataContent* card, AcceptedCardType type);
    void RenderingDisplayCard(Platform::SceneObject* holder, const CardDataContent* card);
    void OnReplacingCardSelected(const CardDataContent& card);
    void SaveTheChange();
    void ResetTheCard();
    void ReturnBackToCardGroupView();
    const std::optional<CardDataContent>& Original() const { return mOriginal; }
    const std::optional<CardDataContent>& Selected() const { return mSelected; }

private:
    std::optional<CardDataContent> mOriginal;
    std::optional<CardDataContent> mSelected;
};

// Scene 18: the card group editor, the owned cards and the collection, and the replace view.
class CardGroupSceneManager : public SceneControllerBase {
public:
    static constexpr const char* SCENE_NAME = "cardGroupScene";
    static void Register(Platform::Runtime& runtime);
    static void BuildScene(Platform::Runtime& runtime);

    Platform::SceneObject* CardGroupAllGroupsView = nullptr;
    Platform::SceneObject* CardGroupAllCardsView = nullptr;
    Platform::SceneObject* CardGroupdReplaceCardView = nullptr;
    Platform::SceneObject* CardGroupCollectionView = nullptr;
    Platform::SceneObject* CardGroupCollectionScroll = nullptr;
    Platform::UI::UILabel* AllCardViewCardCount = nullptr;
    Platform::UI::UILabel* AllCardViewCardPercentage = nullptr;
    Platform::UI::UILabel* CollectionViewCardCount = nullptr;
    Platform::UI::UILabel* CollectionViewCardPercentage = nullptr;
    CardGroupViewController* Editor = nullptr;
    CardGroupReplaceCardController* Replacer = nullptr;
    CardGroupScrollViewController* AllCardsList = nullptr;

    void LoadingAllGroups();
    void RenderingAllCardGroups();
    void LoadingAllCard();
    void RenderingAllCards();
    void ShowCardCollection();
    void HideCardCollection();
    void StartToReplaceSelectedCard(const CardDataContent* card, AcceptedCardType type);
    void JumpToCardDrawingScene();
    void BackToMainScene();

    // The owned-card share of the collection: distinct owned classes x 100 / classes with a type id of
    // at least 100000 (0 without such classes).
    static int CollectionPercentage(const std::vector<CardDataContent>& owned,
                                    const std::vector<int>& collectibleTypeIds);

protected:
    void StartInternal() override;
    void OnUpdateInternal() override {}
    void OnDestroyInternal() override;
    std::string ControllerName() const override { return "CardGroupSceneManager"; }

private:
    // Leaving for another scene: saves the current group first, and asks when that is refused. Both ways
    // out (the menu and card drawing) go through here.
    void LeaveTo(void (*switchScene)());
    Platform::Routine FillCollection();
};

} // namespace PalaceClient
