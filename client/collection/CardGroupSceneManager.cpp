/*
 * Builds and runs the scene where a player edits card groups, browses owned cards, views the
 * collection by card class and swaps a card of a group. BuildScene creates four sibling views
 * under one canvas, and the manager switches between them by activating one and hiding others.
 * Card lists load through a coroutine that refreshes the shared cache in DataCtr and then rebuilds
 * the grid from it. A click on a card widget reaches the manager through shared hooks set while
 * the scene runs; it opens the replace view, whose result goes into the current group before the
 * group view is shown again.
 */
#include "client/collection/CardGroupSceneManager.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "client/collection/CardChangeSubscription.h"
#include "client/collection/CardGroupUtil.h"
#include "client/collection/CardGroupViewController.h"
#include "client/collection/CardSortingController.h"
#include "client/collection/CollectionUi.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Platform::SceneObject;
using namespace CollectionUi;
using Mode = CardGroupCardContainerController::Mode;

namespace {

// Scale of the single card drawn in the replace view's two holders, the card in the group and its
// replacement.
constexpr float HOLDER_SCALE = 0.57f;
// Divisor for column spacing and card scale in the replace view, whose scroll area is narrower
// (1650 against 1880). Row spacing is not divided.
constexpr float REPLACE_SHRINK = 1.18f;

// One list layout of the text tables, with the values the shipped table gives as fallbacks.
struct ListLayout {
    int xStart = -770;
    int yStart = 230;
    int xRange = 220;
    int yRange = -290;
    int xMax = 8;
    // Dragging is switched on only when the count is above this number. With the fallbacks, 16
    // cards fill two rows of eight and stay fixed, while a 17th starts a third row and makes the
    // list scroll.
    int disableScrollThreshold = 16;
    float scaleX = 0.6f;
    float scaleY = 0.6f;

    // Reads a layout leniently: a missing key or a value of the wrong kind keeps its fallback, and
    // a text that is not an object gives the fallbacks throughout. Positions must be JSON
    // integers, so an xRange of 220.5 is ignored and 220 stays.
    static ListLayout From(const nlohmann::ordered_json& json) {
        ListLayout layout;
        if (!json.is_object())
            return layout;
        const auto integer = [&](const char* key, int& into) {
            if (json.contains(key) && json[key].is_number_integer())
                into = json[key].get<int>();
        };
        integer("xStart", layout.xStart);
        integer("yStart", layout.yStart);
        integer("xRange", layout.xRange);
        integer("yRange", layout.yRange);
        integer("xMax", layout.xMax);
        integer("disableScrollThreshold", layout.disableScrollThreshold);
        // The table gives scales in percent, so an x of 60 becomes 0.6. Each axis is read on its
        // own, and giving just one leaves the other at its fallback.
        if (json.contains("Scale") && json["Scale"].is_object()) {
            const auto& scale = json["Scale"];
            if (scale.contains("x") && scale["x"].is_number())
                layout.scaleX = scale["x"].get<float>() / 100.0f;
            if (scale.contains("y") && scale["y"].is_number())
                layout.scaleY = scale["y"].get<float>() / 100.0f;
        }
        // A table that asks for no column would divide by zero below.
        layout.xMax = std::max(layout.xMax, 1);
        return layout;
    }
};

// Makes a clipped area that scrolls vertically. The caller adds the "UIGrid" child that holds the
// cards, and the returned object carries the UIScrollView component that the lists look up for
// dragging and resetting.
SceneObject* ScrollArea(SceneObject* parent, const std::string& name, float x, float y, float width,
                        float height, int depth) {
    SceneObject* area = Place(parent, name, x, y);
    auto* panel = area->AddComponent<Platform::UI::UIPanel>();
    panel->mDepth = depth;
    panel->SetClipRegion(0, 0, width, height);
    auto* view = area->AddComponent<Platform::UI::UIScrollView>();
    view->mMovement = Platform::UI::UIScrollView::Movement::Vertical;
    // The grid's cards take the touches; the area's own box lets a drag between them scroll. Its own
    // widget keeps the box below the cards in the hit test (a box without one takes its children's depth).
    area->AddComponent<Platform::UI::UIWidget>()->mDepth = 0;
    auto* box = area->AddComponent<Platform::UI::UICollider>();
    box->mWidth = width;
    box->mHeight = height;
    return area;
}

} // namespace

// ---- card lists -----------------------------------------------------------------------------------

void CardGroupScrollViewController::Start() {
    // The callback holds a bare pointer to this component, so the subscription must not outlive
    // it; OnDestroy drops it for that reason.
    mSubscription =
        std::make_unique<CardChangeSubscription>([this](const QVEvent& event) { HandleEvent(event); });
}

void CardGroupScrollViewController::OnDestroy() {
    mSubscription.reset();
}

// May be called again on the same list, and each call starts a new load. The scene and the type
// are stored before the routine starts, because PostLoadingCardList reads both.
void CardGroupScrollViewController::Initialize(CardGroupSceneManager* scene, AcceptedCardType type) {
    QVLogger::InfoFormat("Initialize scroll view with type: {0}", std::string(AcceptedCardTypeName(type)));
    mSceneController = scene;
    mAcceptedCardType = type;
    StartRoutine(LoadCardList());
}

// Loads in two steps: first the ids of the owned cards, then their details if the ids changed. Any
// failure is logged and the routine goes on to display what is cached, so a lost connection still
// leaves a usable list. mLoads is raised at the start and mLoaded at the end, so mLoads is ahead
// while a load is under way.
Platform::Routine CardGroupScrollViewController::LoadCardList() {
    ++mLoads;
    DataCtr& data = DataCtr::Instance();
    auto listRequest = HTTPRequestGenerator::GenerateGetCardListRequest();
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(listRequest);
    // The verdict can be taken only after the await, when the request has been executed.
    const HTTPValidateResult listVerdict = HTTPRequestValidator::IsHTTPRequestValidate(*listRequest);
    std::vector<std::string> ids;
    bool listed = listVerdict.IsValid();
    if (listed) {
        // With exceptions switched off, a malformed text gives a discarded value instead of a
        // throw. That value is not an object, so the checks below treat it like an answer without
        // a card list.
        const nlohmann::ordered_json answer =
            nlohmann::ordered_json::parse(listVerdict.ResponseAsString(), nullptr, false);
        const nlohmann::ordered_json* list = nullptr;
        if (answer.is_object() && answer.contains("data") && answer["data"].is_object() &&
            answer["data"].contains("cardList") && answer["data"]["cardList"].is_array())
            list = &answer["data"]["cardList"];
        if (list == nullptr) {
            listed = false;
        } else {
            // Entries that are not strings are skipped and do not fail the whole list.
            for (const auto& id : *list)
                if (id.is_string())
                    ids.push_back(id.get<std::string>());
        }
    }
    if (!listed) {
        QVLogger::Error("Error happens in PreLoadingCardList");
    } else {
        // Sorting makes the comparison independent of the order in which the server lists the ids.
        // The cached list is stored sorted too, so b, a and later a, b count as unchanged.
        std::sort(ids.begin(), ids.end());
        // Equal ids are not enough. For a player without cards the empty answer equals the empty
        // cache on the first load, and the second condition still forces the details to be fetched
        // once.
        if (ids == data.CurrentCachedCardIdList && data.CurrentCardListInformation) {
            QVLogger::Info("The card list is not changed, skip loading");
        } else {
            data.CurrentCachedCardIdList = ids;
            QVLogger::Info("Reloading card details");
            auto infoRequest = HTTPRequestGenerator::GenerateGetCardInfoByIdListRequest(ids);
            co_await HTTPRequestDoll::Instance().CallVioletToExecute(infoRequest);
            const HTTPValidateResult infoVerdict = HTTPRequestValidator::IsHTTPRequestValidate(*infoRequest);
            bool stored = false;
            if (infoVerdict.IsValid()) {
                // If the parse throws, the assignment does not happen, so the details loaded
                // earlier stay in place and the failure is reported below.
                try {
                    data.CurrentCardListInformation =
                        CardListInformation::CreateFromJSON(infoVerdict.ResponseAsString());
                    stored = true;
                } catch (const std::exception&) {
                }
            }
            if (!stored)
                QVLogger::Error("Error happens in ReloadingCardDetails");
        }
    }
    // The list shows what it has in decreasing order, whether or not the server answered.
    if (AssignedCardSortingController) {
        // A list with a sorting controller leaves ordering and display to it. The replace view's
        // list is built without one and takes the other branch, which sorts by HP and calls
        // PostLoadingCardList directly.
        AssignedCardSortingController->DisplayCardsInDecreasingOrder();
    } else {
        // This sorts the list held by DataCtr itself, not a copy. PostLoadingCardList then copies
        // it in that order.
        if (data.CurrentCardListInformation)
            data.CurrentCardListInformation->SortByCriteria(
                static_cast<int>(CardGroupOrderingCriteria::By_HP), CardGroupDisplayOrdering::Decreasing);
        PostLoadingCardList(true);
    }
    ++mLoaded;
}

// Rebuilds the grid from the cached details without asking the server. The old cards go first,
// then the layout is read, the cards are filtered for the replace view and one widget is made per
// remaining card. There is no return between OnLoadingStart and OnLoadingFinish, and that pairing
// must be kept.
void CardGroupScrollViewController::PostLoadingCardList(bool isBackgroundClear) {
    if (mSceneController)
        mSceneController->OnLoadingStart(isBackgroundClear, false);
    DestroyAllCards();
    QVLogger::Info("Load cards using medium scale");
    ListLayout layout = ListLayout::From(WordParser::Instance().CardGroupScaleMedium());
    DataCtr& data = DataCtr::Instance();
    if (UIScrollView)
        if (auto* view = UIScrollView->GetComponent<Platform::UI::UIScrollView>())
            view->mDragEnabled =
                static_cast<int>(data.CurrentCachedCardIdList.size()) > layout.disableScrollThreshold;
    // A copy, because the replace view erases entries below and the shared list must keep every
    // owned card. Without cached details the grid is simply empty.
    std::vector<CardDataContent> cards = data.CurrentCardListInformation
                                             ? data.CurrentCardListInformation->data
                                             : std::vector<CardDataContent>{};
    Mode mode = Mode::All_Cards_View;
    if (ScrollViewDisplayMode == DisplayMode::CardReplaceView) {
        std::vector<std::string> inGroup;
        if (const StandardCardGroup* group = CardGroupUtil::GetCurrentCardGroup())
            inGroup = group->AllCardsIds();
        const auto accepts = CardGroupUtil::GetPredicate(mAcceptedCardType, CardGroupUtil::EngineCards());
        // Offers just the cards that could take the place: those already in the current group are
        // dropped, and so are those the accepted type rejects. A card without a UUID cannot be
        // recognised as grouped, so the type alone decides for it.
        std::erase_if(cards, [&](const CardDataContent& card) {
            const bool grouped =
                card.UUID && std::find(inGroup.begin(), inGroup.end(), *card.UUID) != inGroup.end();
            return grouped || !accepts(card);
        });
        // With the fallback layout the first column moves from -770 to -587, the column step
        // shrinks from 220 to 186 (186.4 cut to an integer) and the scale falls from 0.6 to about
        // 0.51.
        layout.xStart += 183;
        layout.xRange = static_cast<int>(static_cast<float>(layout.xRange) / REPLACE_SHRINK);
        layout.scaleX /= REPLACE_SHRINK;
        layout.scaleY /= REPLACE_SHRINK;
        mode = Mode::Card_Group_Replace_View;
    }
    // Remembers the cards after filtering, for ShownCards. It has to follow DestroyAllCards, which
    // clears the field.
    mShown = cards;
    for (std::size_t i = 0; i < cards.size() && UIGrid; ++i) {
        // The index fills the grid row by row. With the fallbacks, index 9 is column 1 of row 1,
        // so x is -770 + 220 = -550 and y is 230 - 290 = -60; the negative step puts later rows
        // lower.
        const int index = static_cast<int>(i);
        const float x = static_cast<float>(layout.xStart + layout.xRange * (index % layout.xMax));
        const float y = static_cast<float>(layout.yStart + layout.yRange * (index / layout.xMax));
        // If no view could be made, the loop goes on and that place in the grid stays empty; later
        // cards do not move up.
        SceneObject* card = CardView(UIGrid, "Card" + std::to_string(index), x, y, 1.0f);
        if (card == nullptr)
            continue;
        card->SetLocalScale({layout.scaleX, layout.scaleY, 1});
        if (auto* widget = card->GetComponent<CardGroupCardContainerController>())
            widget->Initialize(mSceneController, cards[i], mode, 0);
    }
    // Done after the new cards are in the grid, so that the scroll position left from the previous
    // content does not carry over.
    if (UIScrollView)
        if (auto* view = UIScrollView->GetComponent<Platform::UI::UIScrollView>())
            view->ResetPosition();
    if (mSceneController)
        mSceneController->OnLoadingFinish();
}

void CardGroupScrollViewController::DestroyAllCards() {
    if (UIGrid == nullptr)
        return;
    for (SceneObject* child : UIGrid->Children())
        Remove(child);
    mShown.clear();
}

std::vector<CardDataContent> CardGroupScrollViewController::ShownCards() const {
    return mShown;
}

// A level-up or a retirement makes the displayed cards stale, so they are removed at once, even
// from a hidden list. Just a list that is active loads again right away; a hidden one is filled by
// the next Initialize, which the scene calls when it opens the view.
void CardGroupScrollViewController::HandleEvent(const QVEvent& event) {
    if (event.mEventType != QVEventType::OnCardLevelUp && event.mEventType != QVEventType::OnCardRetired)
        return;
    QVLogger::Info(std::string("CardGroupScrollViewCOntroller HandleEvent ") +
                   QVEventTypeName(event.mEventType));
    DestroyAllCards();
    if (Object().ActiveInHierarchy())
        StartRoutine(LoadCardList());
}

// ---- replacing a card -----------------------------------------------------------------------------

void CardGroupReplaceCardController::Initialize(const CardDataContent* card, AcceptedCardType type) {
    // A removal in an earlier visit leaves this flag set. Without clearing it here, confirming
    // with nothing selected would count as a removal.
    mFalseUpdate = false;
    mAcceptedCardType = type;
    if (mScene)
        mScene->OnLoadingStart(true, false);
    mSelected.reset();
    RenderingDisplayCard(CurrentSelectedCard, nullptr);
    // Keeps a copy, so the later save does not depend on how long the caller's card lives. A null
    // card stands for an empty place and leaves the optional empty.
    mOriginal = card ? std::optional<CardDataContent>(*card) : std::nullopt;
    RenderingDisplayCard(OriginalCard, card);
    if (ReplacingCardsView) {
        // The mode must be set before Initialize, because the load it starts ends in
        // PostLoadingCardList, which decides by this mode whether to filter and shrink.
        ReplacingCardsView->ScrollViewDisplayMode =
            CardGroupScrollViewController::DisplayMode::CardReplaceView;
        ReplacingCardsView->Initialize(mScene, type);
    }
}

// Brings a holder in line with the given card: the previous picture is removed, and the "Empty"
// frame shows exactly when there is no card. Both children are found by name, so the names used
// here and in BuildReplace must agree.
void CardGroupReplaceCardController::RenderingDisplayCard(SceneObject* holder, const CardDataContent* card) {
    if (holder == nullptr)
        return;
    if (SceneObject* old = holder->FindChild("Card"))
        Remove(old);
    if (SceneObject* empty = holder->FindChild("Empty"))
        empty->SetActive(card == nullptr);
    if (card == nullptr)
        return;
    SceneObject* view = CardView(holder, "Card", 0, -200, HOLDER_SCALE);
    if (view != nullptr)
        if (auto* widget = view->GetComponent<CardGroupCardContainerController>())
            widget->Initialize(mScene, *card, Mode::Card_Group_Replace_View_Display, 100);
}

// Only remembers and shows the choice. The group stays untouched until SaveTheChange, so selecting
// several cards in turn keeps just the last one, and cancelling drops it.
void CardGroupReplaceCardController::OnReplacingCardSelected(const CardDataContent& card) {
    mSelected = card;
    RenderingDisplayCard(CurrentSelectedCard, &card);
}

void CardGroupReplaceCardController::SaveTheChange() {
    if (mScene)
        mScene->OnLoadingStart(true, false);
    // True when a card was chosen that is not the one already there. With A in the place, choosing
    // A gives false and choosing B gives true; choosing B for an empty place gives true, and
    // choosing nothing gives false.
    const bool differs = mSelected && !(mOriginal && mOriginal->Equals(*mSelected));
    if (differs || mFalseUpdate) {
        // Either pointer may be null: the first when the place was empty, the second when
        // ResetTheCard cleared the selection. Both point into this component's own optionals, so
        // they are valid for the duration of the call.
        if (StandardCardGroup* group = CardGroupUtil::GetCurrentCardGroup())
            group->ReplaceCard(mOriginal ? &*mOriginal : nullptr, mSelected ? &*mSelected : nullptr,
                               mAcceptedCardType);
    }
    // Must come after ReplaceCard, since it makes the editor look at the group again and the
    // change should already be in it.
    ReturnBackToCardGroupView();
    if (mScene)
        mScene->OnLoadingFinish();
}

// Removes the card by saving an empty selection. As nothing selected normally means no change, the
// flag is what makes SaveTheChange call ReplaceCard anyway. The player ends up back in the group
// view.
void CardGroupReplaceCardController::ResetTheCard() {
    mFalseUpdate = true;
    mSelected.reset();
    RenderingDisplayCard(CurrentSelectedCard, nullptr);
    SaveTheChange();
}

// Also the cancel button's action: nothing is written to the group here. The candidate cards are
// destroyed because each visit to the replace view loads them afresh.
void CardGroupReplaceCardController::ReturnBackToCardGroupView() {
    if (ReplacingCardsView)
        ReplacingCardsView->DestroyAllCards();
    if (mScene)
        mScene->RenderingAllCardGroups();
}

// ---- the scene ------------------------------------------------------------------------------------

void CardGroupSceneManager::Register(Platform::Runtime& runtime) {
    runtime.Scenes().RegisterScene(SceneControllerBase::CARD_GROUP, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

namespace {

// The editor: tabs along the top, the other-card row, the leader places and the group's controls.
void BuildEditor(CardGroupSceneManager* self, SceneObject* view) {
    // The component sits on the view object itself, and the rest of this function fills its
    // fields. The button callbacks hold the bare pointer, which works because buttons and editor
    // belong to the same view.
    auto* editor = view->AddComponent<CardGroupViewController>();
    self->Editor = editor;
    editor->mScene = self;
    editor->TabHeaderView = Place(view, "TabHeaderView", 0, 0);

    SceneObject* empty = Place(view, "EmptyCardGroupsView", 0, 0);
    Label(empty, "Text", 0, 0, WordParser::Instance().getMessage("CARD_GROUP_EMPTY"), 40, 5, Colours::Quiet,
          1200);
    editor->EmptyCardGroupsView = empty;

    SceneObject* group = Place(view, "StandardCardGroupView", 0, 0);
    editor->StandardCardGroupView = group;
    SceneObject* board = Place(group, "Board", 0, -95);
    Fill(board, 1880, 770, Colours::Trim, 1);
    Fill(Place(board, "Face", 0, 0), 1872, 762, Colours::Board, 2);
    Label(group, "OtherCardsTitle", -700, 245, WordParser::Instance().getMessage("CARD_GROUP_OTHER_CARDS"),
          30, 5, Colours::Gold);
    auto* row = Place(group, "OtherCardsDisplay", 0, 0)->AddComponent<CardGroupOtherCardController>();
    row->mScene = self;
    editor->OtherCardsDisplay = row;
    Label(group, "LeadersTitle", -700, -100, WordParser::Instance().getMessage("CARD_GROUP_LEADER_CARDS"), 30,
          5, Colours::Gold);
    // Three places, 200 apart: x is -774, -574 and -374. The objects are named from 1 while the
    // array counts from 0, so "LeaderCardDisplay1" is entry 0.
    for (int i = 0; i < 3; ++i) {
        SceneObject* slot = Place(group, "LeaderCardDisplay" + std::to_string(i + 1),
                                  static_cast<float>(-774 + 200 * i), -255);
        editor->LeaderCardDisplay[i] =
            CardGroupMandatoryCardSelector::Build(*slot, self, AcceptedCardType::Leader, 100 + 10 * i);
    }

    // The controls to the right of the leaders.
    auto* type = Press(
        group, "CardSetTypeButton", -30, -165, 260, 76, "",
        [editor] { editor->OnCardSetTypeButtonClicked(); }, 10);
    // The button is made without text, and its label is kept so the editor can set it. The result
    // of FindChild is used unchecked, so Press must go on creating a child named "Label".
    editor->CardSetTypeSelectionLabel =
        type->Object().FindChild("Label")->GetComponent<Platform::UI::UILabel>();
    SceneObject* listing = Place(group, "CardSetTypeListing", -30, -260);
    Fill(listing, 270, 170, Colours::Trim, 40);
    Press(
        listing, "Small", 0, 40, 250, 70,
        GameplayEngine::MessageReader::GetMessageEntity("UI_CARD_GROUP_TYPE_SMALL").mText,
        [editor] { editor->OnSmallCardSetSelected(); }, 41);
    Press(
        listing, "Standard", 0, -40, 250, 70,
        GameplayEngine::MessageReader::GetMessageEntity("UI_CARD_GROUP_TYPE_STANDARD").mText,
        [editor] { editor->OnStandardCardSetSelected(); }, 41);
    // The choice of sizes starts closed; it is hidden after its two buttons have been built.
    listing->SetActive(false);
    editor->CardSetTypeListing = listing;
    Press(
        group, "AutoButton", 290, -165, 300, 76, WordParser::Instance().getMessage("CARD_GROUP_AUTO"),
        [editor] { editor->AutoCardSetClicked(); }, 10, Colours::Accept);

    SceneObject* toggleObject = Place(group, "DefaultCardSetToggle", 650, -165);
    Fill(toggleObject, 340, 76, Colours::Tab, 10);
    // The touch area has the same 340 by 76 as the background, so the caption reacts as well as
    // the small box. Change both sizes together.
    auto* area = toggleObject->AddComponent<Platform::UI::UICollider>();
    area->mWidth = 340;
    area->mHeight = 76;
    SceneObject* box = Place(toggleObject, "Box", -130, 0);
    Fill(box, 48, 48, Colours::Slot, 11);
    SceneObject* mark = Place(box, "Checkmark", 0, 0);
    Fill(mark, 32, 32, Colours::Gold, 12);
    Label(toggleObject, "Label", 30, 0, WordParser::Instance().getMessage("CARD_GROUP_DEFAULT"), 30, 11);
    auto* toggle = toggleObject->AddComponent<Platform::UI::UIToggle>();
    toggle->mCheckmark = mark->Weak();
    toggle->mOptionCanBeNone = true;
    // The callback reads the value when it fires, so the editor gets the new state and not the one
    // at building time.
    toggle->mOnChange.Add([editor, toggle] { editor->OnDefaultCardSetChanged(toggle->Value()); });
    editor->DefaultCardSetToggle = toggle;

    editor->FollowerCountLabel =
        Label(group, "FollowerCountLabel", 310, -290, "", 30, 5, Colours::Text, 1180);
    editor->CardTipsLabel = Label(group, "CardTipsLabel", 310, -390, "", 34, 5, Colours::Gold, 1180);
}

// The owned cards with their share of the collection, and the collection itself.
void BuildAllCards(CardGroupSceneManager* self, SceneObject* view) {
    // The labels start empty and are filled by LoadingAllCard, which writes the same figures into
    // the collection view's pair.
    self->AllCardViewCardCount = Label(view, "AllCardViewCardCount", -700, 380, "", 32, 5, Colours::Gold);
    self->AllCardViewCardPercentage =
        Label(view, "AllCardViewCardPercentage", -450, 380, "", 32, 5, Colours::Gold);
    Press(
        view, "ShowCollection", 700, 380, 300, 70, WordParser::Instance().getMessage("CARD_GROUP_COLLECTION"),
        [self] { self->ShowCardCollection(); }, 10);
    SceneObject* area = ScrollArea(view, "UIScrollView", 0, -70, 1880, 820, 20);
    auto* list = area->AddComponent<CardGroupScrollViewController>();
    list->UIScrollView = area;
    list->UIGrid = Place(area, "UIGrid", 0, 0);
    list->ScrollViewDisplayMode = CardGroupScrollViewController::DisplayMode::AllCardsView;
    self->AllCardsList = list;
    // Because this list has a sorting controller, LoadCardList hands it the display after each
    // load. The controller is given the list it works for, so the list has to exist first.
    list->AssignedCardSortingController =
        CardSortingController::Build(*Place(view, "CardSortingController", 250, 380), list,
                                     CardSortingController::SortingTarget::ALL_CARDS_IN_CARD_VIEW);
}

void BuildCollection(CardGroupSceneManager* self, SceneObject* view) {
    self->CollectionViewCardCount =
        Label(view, "CollectionViewCardCount", -700, 380, "", 32, 5, Colours::Gold);
    self->CollectionViewCardPercentage =
        Label(view, "CollectionViewCardPercentage", -450, 380, "", 32, 5, Colours::Gold);
    Press(
        view, "HideCollection", 700, 380, 300, 70, WordParser::Instance().getMessage("CARD_GROUP_MY_CARDS"),
        [self] { self->HideCardCollection(); }, 10);
    SceneObject* area = ScrollArea(view, "CardGroupCollectionScroll", 0, -70, 1880, 820, 20);
    // FillCollection finds this object by the name "UIGrid"; under another name the collection
    // would stay empty.
    Place(area, "UIGrid", 0, 0);
    self->CardGroupCollectionScroll = area;
}

void BuildReplace(CardGroupSceneManager* self, SceneObject* view) {
    auto* replacer = view->AddComponent<CardGroupReplaceCardController>();
    replacer->mScene = self;
    self->Replacer = replacer;
    // Makes a titled holder with an empty frame. The frame sits at (0, -200), the same place where
    // RenderingDisplayCard puts the card, so the card appears where the frame was.
    const auto holder = [&](const std::string& name, float y, const std::string& title) {
        SceneObject* object = Place(view, name, -800, y);
        Label(object, "Title", 0, -40, title, 28, 5, Colours::Gold);
        SceneObject* empty = Place(object, "Empty", 0, -200);
        Fill(empty, 171, 239, Colours::Slot, 4);
        return object;
    };
    replacer->OriginalCard =
        holder("OriginalCard", 340, WordParser::Instance().getMessage("CARD_GROUP_IN_GROUP"));
    replacer->CurrentSelectedCard =
        holder("CurrentSelectedCard", -10, WordParser::Instance().getMessage("CARD_GROUP_REPLACEMENT"));
    Press(
        view, "SaveTheChange", -500, -470, 260, 70, WordParser::Instance().getMessage("CARD_GROUP_CONFIRM"),
        [replacer] { replacer->SaveTheChange(); }, 10, Colours::Accept);
    Press(
        view, "ResetTheCard", -200, -470, 260, 70, WordParser::Instance().getMessage("CARD_GROUP_REMOVE"),
        [replacer] { replacer->ResetTheCard(); }, 10, Colours::Danger);
    Press(
        view, "ReturnBackToCardGroupView", 100, -470, 260, 70,
        WordParser::Instance().getMessage("CARD_GROUP_CANCEL"),
        [replacer] { replacer->ReturnBackToCardGroupView(); }, 10);
    SceneObject* area = ScrollArea(view, "ReplacingCardsView", 125, -20, 1650, 820, 20);
    auto* list = area->AddComponent<CardGroupScrollViewController>();
    list->UIScrollView = area;
    // The offset of -125 cancels the area's own 125, so the layout's positions count from the
    // middle of the view, as they do in the list of owned cards.
    list->UIGrid = Place(area, "UIGrid", -125, 0);
    list->ScrollViewDisplayMode = CardGroupScrollViewController::DisplayMode::CardReplaceView;
    replacer->ReplacingCardsView = list;
}

} // namespace

// The manager is created before the views, since their builders store widgets in its fields and
// capture it in button callbacks. The views are built active and three are hidden at the end,
// which leaves the group view as the one shown first.
void CardGroupSceneManager::BuildScene(Platform::Runtime& runtime) {
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    SceneObject* controllerObject = runtime.CreateObject("Communication");
    controllerObject->AddTag("CardGroupSceneManager");
    auto* self = controllerObject->AddComponent<CardGroupSceneManager>();
    self->UI2DCamera = canvas;

    Fill(Place(canvas, "Background", 0, 0), 4000, 2400, Colours::Backdrop, -20);
    WordParser& words = WordParser::Instance();
    Press(
        canvas, "Back", -800, 470, 240, 76, words.getMessage("CARD_GROUP_BACK"),
        [self] { self->BackToMainScene(); }, 5);
    Label(canvas, "Title", 0, 470, words.getMessage("CARD_GROUP_MY_GROUPS"), 52, 5, Colours::Gold);
    Press(
        canvas, "MyGroups", 320, 470, 260, 76, words.getMessage("CARD_GROUP_MY_GROUPS"),
        [self] { self->RenderingAllCardGroups(); }, 5);
    Press(
        canvas, "AllCards", 560, 470, 200, 76, words.getMessage("CARD_GROUP_MY_CARDS"),
        [self] { self->LoadingAllCard(); }, 5);
    Press(
        canvas, "CardDrawing", 800, 470, 240, 76, words.getMessage("CARD_GROUP_TO_DRAWING"),
        [self] { self->JumpToCardDrawingScene(); }, 5, Colours::Accept);

    self->CardGroupAllGroupsView = Place(canvas, "CardGroupAllGroupsView", 0, 0);
    BuildEditor(self, self->CardGroupAllGroupsView);
    self->CardGroupAllCardsView = Place(canvas, "CardGroupAllCardsView", 0, 0);
    BuildAllCards(self, self->CardGroupAllCardsView);
    self->CardGroupCollectionView = Place(canvas, "CardGroupCollectionView", 0, 0);
    BuildCollection(self, self->CardGroupCollectionView);
    self->CardGroupdReplaceCardView = Place(canvas, "CardGroupdReplaceCardView", 0, 0);
    BuildReplace(self, self->CardGroupdReplaceCardView);
    self->CardGroupAllCardsView->SetActive(false);
    self->CardGroupCollectionView->SetActive(false);
    self->CardGroupdReplaceCardView->SetActive(false);
}

void CardGroupSceneManager::StartInternal() {
    CheckForDevOnlyFeatures();
    StartBackgroundMusic();
    // The widgets' clicks in the group and replace modes belong to this scene while it runs.
    auto& hooks = CardGroupCardContainerController::ScreenHooks();
    // The hooks are shared by the card widgets and capture this scene, so OnDestroyInternal has to
    // clear them. The clicked widget supplies both the card to replace and, through its mCardInfo,
    // the type of card accepted instead.
    hooks.mOpenReplaceView = [this](CardGroupCardContainerController& widget) {
        StartToReplaceSelectedCard(widget.GetCardDataContent(), CardGroupUtil::ToUIType(widget.mCardInfo));
    };
    hooks.mShowAsReplacement = [this](CardGroupCardContainerController& widget) {
        // A widget without card data is ignored, since OnReplacingCardSelected takes a reference
        // and needs a real card.
        if (Replacer && widget.GetCardDataContent())
            Replacer->OnReplacingCardSelected(*widget.GetCardDataContent());
    };
    OnLoadingStart(false, false);
    RenderingAllCardGroups();
}

// Clears both hooks, as they hold a pointer to this scene; a click on a widget elsewhere would
// otherwise call into a destroyed object.
void CardGroupSceneManager::OnDestroyInternal() {
    auto& hooks = CardGroupCardContainerController::ScreenHooks();
    hooks.mOpenReplaceView = nullptr;
    hooks.mShowAsReplacement = nullptr;
}

void CardGroupSceneManager::LoadingAllGroups() {
    RenderingAllCardGroups();
}

// The common way back to the editor: used at the start, by the "MyGroups" button and after
// replacing or cancelling. The editor is checked on each call, so a group changed in the replace
// view is shown in its new state.
void CardGroupSceneManager::RenderingAllCardGroups() {
    if (CardGroupAllCardsView)
        CardGroupAllCardsView->SetActive(false);
    if (CardGroupCollectionView)
        CardGroupCollectionView->SetActive(false);
    if (CardGroupdReplaceCardView)
        CardGroupdReplaceCardView->SetActive(false);
    if (CardGroupAllGroupsView)
        CardGroupAllGroupsView->SetActive(true);
    if (Editor)
        Editor->CheckCardGroupStatus(this);
}

// The share of card classes owned, in whole percent rounded down. Several copies of one class
// count once, and a card whose type id is not in the card table does not count. An empty
// collection gives 0, which also avoids dividing by zero.
int CardGroupSceneManager::CollectionPercentage(const std::vector<CardDataContent>& owned,
                                                const std::vector<int>& collectibleTypeIds) {
    if (collectibleTypeIds.empty())
        return 0;
    std::set<std::string> classes;
    for (const CardDataContent& card : owned)
        if (const auto* record = GameplayEngine::ClassicCardInfoReader::GetCardInfo(card.typeId))
            classes.insert(record->mCardType);
    // Multiplying before dividing keeps the integer result meaningful: 12 classes of 90 give 1200
    // / 90 = 13, whereas 12 / 90 would already be 0.
    return static_cast<int>(classes.size() * 100 / collectibleTypeIds.size());
}

namespace {

// One type id per card class whose type id is at least 100000, in table order.
std::vector<int> CollectibleClasses() {
    std::vector<int> ids;
    std::set<std::string> seen;
    for (const auto* record : GameplayEngine::ClassicCardInfoReader::GetAllCardInfo()) {
        // The order of the two tests matters. A record below the limit is rejected before its
        // class is marked as seen, so a class with the ids 500 and 100500 is still listed, by
        // 100500.
        if (record->mTypeID >= 100000 && seen.insert(record->mCardType).second)
            ids.push_back(record->mTypeID);
    }
    return ids;
}

} // namespace

// The count and the share come from the details cached at the moment of the call; without any,
// they read 0 and 0%. RenderingAllCards then opens the view and starts a load of the list.
void CardGroupSceneManager::LoadingAllCard() {
    OnLoadingStart(false, false);
    const auto& list = DataCtr::Instance().CurrentCardListInformation;
    const std::vector<CardDataContent> owned = list ? list->data : std::vector<CardDataContent>{};
    const std::string count = std::to_string(owned.size());
    const std::string share = std::to_string(CollectionPercentage(owned, CollectibleClasses())) + "%";
    for (Platform::UI::UILabel* label : {AllCardViewCardCount, CollectionViewCardCount})
        if (label)
            label->SetText(count);
    for (Platform::UI::UILabel* label : {AllCardViewCardPercentage, CollectionViewCardPercentage})
        if (label)
            label->SetText(share);
    OnLoadingFinish();
    RenderingAllCards();
}

// The view is activated before its list is initialised. Each opening runs LoadCardList again, but
// unchanged ids spare the request for the details.
void CardGroupSceneManager::RenderingAllCards() {
    if (CardGroupAllGroupsView)
        CardGroupAllGroupsView->SetActive(false);
    if (CardGroupdReplaceCardView)
        CardGroupdReplaceCardView->SetActive(false);
    if (CardGroupCollectionView)
        CardGroupCollectionView->SetActive(false);
    if (CardGroupAllCardsView)
        CardGroupAllCardsView->SetActive(true);
    if (AllCardsList)
        AllCardsList->Initialize(this, AcceptedCardType::All);
}

// The view is switched at once, while the cards are created by a routine that continues on the
// next frame.
void CardGroupSceneManager::ShowCardCollection() {
    OnLoadingStart(false, false);
    if (CardGroupAllCardsView)
        CardGroupAllCardsView->SetActive(false);
    if (CardGroupCollectionView)
        CardGroupCollectionView->SetActive(true);
    StartRoutine(FillCollection());
}

Platform::Routine CardGroupSceneManager::FillCollection() {
    // Gives the loading display started by ShowCardCollection a frame to come up before the whole
    // collection is built in one go.
    co_await Platform::NextFrame{};
    SceneObject* grid = CardGroupCollectionScroll ? CardGroupCollectionScroll->FindChild("UIGrid") : nullptr;
    if (grid != nullptr) {
        // The collection is rebuilt on each opening, so the cards of the previous one must go
        // first or they would pile up in the same places.
        for (SceneObject* child : grid->Children())
            Remove(child);
        ListLayout layout = ListLayout::From(WordParser::Instance().CardGroupScaleCollection());
        const std::vector<int> classes = CollectibleClasses();
        QVLogger::InfoFormat("cardCollectionList {0}", static_cast<int>(classes.size()));
        DataCtr& data = DataCtr::Instance();
        for (std::size_t i = 0; i < classes.size(); ++i) {
            const auto* record = GameplayEngine::ClassicCardInfoReader::GetCardInfo(classes[i]);
            const std::string cardClass = record ? record->mCardType : std::string();
            // Counts the owned cards of the same class, whatever their type id. Owning two cards
            // of the listed type and one of another type in that class gives 3.
            int owned = 0;
            if (data.CurrentCardListInformation)
                for (const CardDataContent& card : data.CurrentCardListInformation->data)
                    if (const auto* mine = card.GetCardBaseInfo(); mine && mine->mCardType == cardClass)
                        ++owned;
            const int index = static_cast<int>(i);
            // The holder carries the position and the scale, so the card and the caption below it
            // shrink and move together.
            SceneObject* holder =
                Place(grid, GameplayEngine::QVString::Format("Card_{0}", {index}),
                      static_cast<float>(layout.xStart + layout.xRange * (index % layout.xMax)),
                      static_cast<float>(layout.yStart + layout.yRange * (index / layout.xMax)));
            holder->SetLocalScale({layout.scaleX, layout.scaleY, 1});
            SceneObject* view = CardView(holder, "Card", 0, 0, 1.0f);
            // The widget gets a card made up for display, with the class's listed type id and not
            // a card of the player. Its second argument is "non" when at least one copy is owned
            // and "hid" when there is none.
            if (view != nullptr)
                if (auto* widget = view->GetComponent<CardGroupCardContainerController>())
                    widget->Initialize(this,
                                       CardDataContent(classes[i], owned > 0 ? "non" : "hid", false, false),
                                       Mode::All_Cards_View, 0);
            // The caption joins the display name and the number owned, as in "Name: 3". Classes
            // without a copy are captioned too, with 0.
            auto* info =
                Label(holder, GameplayEngine::QVString::Format("Card_Info_{0}", {index}), 0, -245,
                      GameplayEngine::QVString::Format(
                          "{0}: {1}",
                          {record ? GameplayEngine::ClassicCardInfoReader::GetDisplayCardName(record->mTypeID)
                                  : std::string(),
                           owned}),
                      32, 1060, Colours::Text, 300);
            info->mDepth = 1060;
        }
        if (auto* view = CardGroupCollectionScroll->GetComponent<Platform::UI::UIScrollView>()) {
            // Here the threshold is compared with the number of classes, since the collection
            // shows one card per class however many are owned.
            view->mDragEnabled = static_cast<int>(classes.size()) > layout.disableScrollThreshold;
            view->ResetPosition();
        }
    }
    // Stands outside the check for the grid, so the loading display ends even when there was
    // nothing to fill.
    OnLoadingFinish();
}

// Just swaps the two views back; unlike RenderingAllCards it starts no new load.
void CardGroupSceneManager::HideCardCollection() {
    if (CardGroupCollectionView)
        CardGroupCollectionView->SetActive(false);
    if (CardGroupAllCardsView)
        CardGroupAllCardsView->SetActive(true);
}

// A null card means that an empty place is to be filled. The replace view is activated first,
// because Initialize starts the loading routine of the list inside it.
void CardGroupSceneManager::StartToReplaceSelectedCard(const CardDataContent* card, AcceptedCardType type) {
    if (CardGroupAllCardsView)
        CardGroupAllCardsView->SetActive(false);
    if (CardGroupAllGroupsView)
        CardGroupAllGroupsView->SetActive(false);
    if (CardGroupdReplaceCardView)
        CardGroupdReplaceCardView->SetActive(true);
    if (Replacer)
        Replacer->Initialize(card, type);
}

// Leaves the scene at once if the editor agrees or there is no editor. Otherwise a notice offers
// to stay, which has no action attached, or to go on. The target is a plain function pointer
// copied into the callback, so it remains valid after this method has returned.
void CardGroupSceneManager::LeaveTo(void (*switchScene)()) {
    if (Editor == nullptr || Editor->OnQuitCurrentCardGroup()) {
        switchScene();
        return;
    }
    OnDisplayingNotice("CARD_GROUP_DEFAULT_SET_NOT_READY", "CARD_GROUP_RETURN", {},
                       "CARD_GROUP_CONTINUE_EXIT", [switchScene] {
                           // The edits stay unsaved; the cached groups are dropped and loaded again, so the
                           // unsaved default group cannot stand in for the server's one in the next match.
                           DataCtr& data = DataCtr::Instance();
                           data.IsCurrentStandardGroupCached = false;
                           data.CurrentStandardGroupList.reset();
                           // The reload is started through DataCtr and not as a routine of this
                           // scene, because the next line leaves the scene. The cached list and
                           // its flag are dropped beforehand, so the old edits are not taken for
                           // loaded data.
                           data.Start(data.ReloadingCardGroups({}, {}));
                           switchScene();
                       });
}

void CardGroupSceneManager::BackToMainScene() {
    LeaveTo(&SceneControllerBase::SwitchToMainSceneS);
}

void CardGroupSceneManager::JumpToCardDrawingScene() {
    LeaveTo(&SceneControllerBase::SwitchToCardDrawingScene);
}

} // namespace PalaceClient
