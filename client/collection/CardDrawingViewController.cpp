/*
 * Offers card pools to draw from and reveals the drawn cards one at a time. StartInternal reads
 * the pool list from a JSON text file, and ShowPools makes one panel per pool from it. A panel's
 * draw button sends a request through the coroutine Draw, whose answer is turned into type ids and
 * handed to a result dialog that the panel builds at its first use and then keeps. The dialog lays
 * out its cards hidden; its next button wakes them in order with a burst, and closing it passes
 * the card records to an optional callback. BuildScene has to run first, because it registers the
 * burst templates and creates the CardEffectCamera object that the dialog looks up by name.
 */
#include "client/collection/CardDrawingViewController.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "client/collection/CardGroupUtil.h"
#include "client/collection/CollectionUi.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/WordParser.h"
#include "client/foundation/widgets/CardGroupCardContainerController.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestValidator.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;
using namespace CollectionUi;

namespace {

// Despite its name this factor enlarges: InitParams multiplies both the distances between the
// cards and their scale by it, so the two stay in proportion.
constexpr float RESULT_SHRINK = 1.18f;

// Does nothing for a null object or one without a label, so callers need not check the optional
// parts of a panel.
void SetText(SceneObject* object, const std::string& text) {
    if (object != nullptr)
        if (auto* label = object->GetComponent<Platform::UI::UILabel>())
            label->SetText(text);
}

// Gives null both for a missing object and for one without a scroll view, which lets callers cover
// the two cases with one test.
Platform::UI::UIScrollView* ScrollOf(SceneObject* object) {
    return object ? object->GetComponent<Platform::UI::UIScrollView>() : nullptr;
}

} // namespace

// ---- pool file ------------------------------------------------------------------------------------

CardDrawingSetList CardDrawingSetList::CreateFromJSON(const std::string& text) {
    // With exceptions switched off, malformed text gives a discarded value. That value is not an
    // object, so broken JSON and JSON of the wrong shape both end in the error below.
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("SetList") || !json["SetList"].is_array())
        throw std::runtime_error("a pool file needs a \"SetList\" array");
    CardDrawingSetList list;
    for (const Json& entry : json["SetList"]) {
        // One entry that is not an object refuses the whole file, while a missing or non-text
        // field inside an entry merely becomes empty text.
        if (!entry.is_object())
            throw std::runtime_error("a pool of the pool file is not an object");
        const auto text_of = [&](const char* key) {
            return entry.contains(key) && entry[key].is_string() ? entry[key].get<std::string>()
                                                                 : std::string();
        };
        list.SetList.push_back(
            {text_of("PoolID"), text_of("ImagePath"), text_of("Title"), text_of("Content")});
    }
    return list;
}

// Writes the same four keys under the same "SetList" name that CreateFromJSON reads, so a saved
// list can be loaded again. A key renamed on one side has to be renamed on the other.
std::string CardDrawingSetList::SaveToString() const {
    // Starting from an explicit array matters for an empty list: it is written as {"SetList":[]},
    // which CreateFromJSON accepts, whereas a default value would be written as null and refused.
    Json list = Json::array();
    for (const CardDrawingSetInfo& pool : SetList)
        list.push_back({{"PoolID", pool.PoolID},
                        {"ImagePath", pool.ImagePath},
                        {"Title", pool.Title},
                        {"Content", pool.Content}});
    return Json{{"SetList", list}}.dump();
}

// ---- result dialog --------------------------------------------------------------------------------

CardDrawingResultManager* CardDrawingResultManager::Build(SceneObject& root) {
    // Its own panel puts the dialog over the pools, whose drag view is a panel too.
    root.AddComponent<Platform::UI::UIPanel>()->mDepth = 50;
    auto* result = root.AddComponent<CardDrawingResultManager>();
    SceneObject* dialog = Place(&root, "Dialog", 0, 0);
    // The dimmer swallows the touches meant for the pools below.
    SceneObject* dim = Place(dialog, "Dim", 0, 0);
    Fill(dim, 4000, 2400, Platform::Gfx::Color{0, 0, 0, 0.78f}, 900);
    // The collider has the dimmer's own size, so the area that takes touches matches the area that
    // is darkened.
    auto* box = dim->AddComponent<Platform::UI::UICollider>();
    box->mWidth = 4000;
    box->mHeight = 2400;
    SceneObject* drag = Place(dialog, "DragLayer", 0, 0);
    auto* panel = drag->AddComponent<Platform::UI::UIPanel>();
    panel->mDepth = 910;
    panel->SetClipRegion(0, 0, 1900, 780);
    auto* view = drag->AddComponent<Platform::UI::UIScrollView>();
    view->mMovement = Platform::UI::UIScrollView::Movement::Vertical;
    // Its own widget keeps the drag box below the cards and buttons in the hit test.
    drag->AddComponent<Platform::UI::UIWidget>()->mDepth = 901;
    auto* dragBox = drag->AddComponent<Platform::UI::UICollider>();
    dragBox->mWidth = 1900;
    dragBox->mHeight = 780;
    result->DragLayer = drag;
    result->UIGrid = Place(drag, "UIGrid", 0, 0);
    SceneObject* bar = Place(dialog, "ScrollBar", 900, 0);
    Fill(bar, 14, 700, Colours::Trim, 905);
    result->ScrollBar = bar;
    auto* next = Press(
        dialog, "NextCardButton", 0, -445, 360, 90, WordParser::Instance().getMessage("CARD_DRAWING_NEXT"),
        [result] { result->OnShowNextCard(); }, 930, Colours::Accept);
    result->NextCardButton = &next->Object();
    Press(
        dialog, "CloseButton", 760, 445, 260, 80, WordParser::Instance().getMessage("CARD_DRAWING_CLOSE"),
        [result] { result->Dismiss(); }, 930);
    result->Dialog = dialog;
    // ShowDialog and Dismiss switch this inner object on and off. The root that carries the
    // component is left active.
    dialog->SetActive(false);
    return result;
}

// Works out card spacing and scale from the medium card group layout, using the fallbacks for
// entries that are absent or not numbers. The result counts as known once the effect camera has
// also been found; until then each ShowDialog repeats the work and looks for the camera again.
void CardDrawingResultManager::InitParams() {
    if (mParamsKnown)
        return;
    const Json& layout = WordParser::Instance().CardGroupScaleMedium();
    const auto number = [&](const char* key, float fallback) {
        return layout.is_object() && layout.contains(key) && layout[key].is_number()
                   ? layout[key].get<float>()
                   : fallback;
    };
    // With the fallbacks, columns are 220 * 1.18 = 259.6 apart and rows -290 * 1.18 = -342.2, the
    // negative sign making y fall from one row to the next.
    mRangeX = number("xRange", 220) * RESULT_SHRINK;
    mRangeY = number("yRange", -290) * RESULT_SHRINK;
    float scaleX = 60;
    float scaleY = 60;
    if (layout.is_object() && layout.contains("Scale") && layout["Scale"].is_object()) {
        const Json& scale = layout["Scale"];
        scaleX = scale.value("x", scaleX);
        scaleY = scale.value("y", scaleY);
    }
    // The layout states the scale in hundredths: the fallback 60 becomes 60 * 1.18 / 100 = 0.708.
    mCardDisplayScaleX = scaleX * RESULT_SHRINK / 100;
    mCardDisplayScaleY = scaleY * RESULT_SHRINK / 100;
    if (Platform::Runtime* runtime = Platform::Runtime::Current())
        mShowCardEffectCamera = runtime->Find("CardEffectCamera");
    mParamsKnown = mShowCardEffectCamera != nullptr;
}

// Resets the dialog completely before filling it, since the same dialog serves one draw after
// another: scrolling, old card views, the reveal index and the callback all start afresh. The
// cards are then placed but kept inactive, and the opening burst is played.
void CardDrawingResultManager::ShowDialog(const std::vector<int>& typeIds, DismissAction onDismiss) {
    InitParams();
    if (Dialog)
        Dialog->SetActive(true);
    if (auto* view = ScrollOf(DragLayer)) {
        // Dragging and the scroll bar stay off until OnShowNextCard reaches the fifth card.
        view->mDragEnabled = false;
        // Back to where the rows were laid out: the view's own reset would align the content's edge
        // with the view's, and the rows are placed for the view's centre.
        DragLayer->SetLocalPosition({0, 0, 0});
        // The clip offset has to go back together with the layer's position. Resetting just one of
        // them would leave the visible window shifted against the rows.
        if (auto* panel = DragLayer->GetComponent<Platform::UI::UIPanel>()) {
            panel->mClipOffsetX = 0;
            panel->mClipOffsetY = 0;
        }
    }
    if (ScrollBar)
        ScrollBar->SetActive(false);
    if (UIGrid)
        for (SceneObject* child : UIGrid->Children())
            Remove(child);
    mDrawedCards.clear();
    mCurrentCardIndex = 0;
    mOnDismissAction = std::move(onDismiss);
    int row = 0;
    for (std::size_t i = 0; i < typeIds.size() && UIGrid; ++i) {
        const int index = static_cast<int>(i);
        if (index > 0 && index % CARD_PER_ROW == 0)
            ++row;
        // Position follows from the index alone. With the fallback spacing the first card is at
        // (-500, 145), its right neighbour at x = 259.6 - 500 = -240.4, and the second row begins
        // at y = -342.2 + 145 = -197.2.
        const float x = static_cast<float>(index % CARD_PER_ROW) * mRangeX - 500;
        const float y = mRangeY * static_cast<float>(row) + 145;
        SceneObject* card = CardView(UIGrid, "Card" + std::to_string(index), x, y, 1.0f);
        // A view that could not be made gets no entry in mDrawedCards, so that list can be shorter
        // than typeIds. The reveal index counts its entries, not the ids.
        if (card == nullptr)
            continue;
        card->SetLocalScale({mCardDisplayScaleX, mCardDisplayScaleY, 1});
        CardDataContent data;
        data.typeId = typeIds[i];
        auto* widget = card->GetComponent<CardGroupCardContainerController>();
        widget->Initialize(this, data, CardGroupCardContainerController::Mode::All_Cards_View, 0);
        card->SetActive(false);
        mDrawedCards.push_back({widget, GameplayEngine::ClassicCardInfoReader::GetCardInfo(typeIds[i])});
    }
    ShowCardEffect(nullptr);
    if (NextCardButton)
        NextCardButton->SetActive(true);
}

// Reveals the next entry of mDrawedCards and moves the index on. Once all are shown, further calls
// return at once, which keeps the index within the list.
void CardDrawingResultManager::OnShowNextCard() {
    if (mCurrentCardIndex >= static_cast<int>(mDrawedCards.size()))
        return;
    ShowCardEffect(&mDrawedCards[static_cast<std::size_t>(mCurrentCardIndex)]);
    // The index has not been advanced yet, so 4 means the fifth card is being shown. A draw of
    // fewer cards keeps the drag and the scroll bar switched off as ShowDialog left them.
    if (mCurrentCardIndex == 4) {
        if (auto* view = ScrollOf(DragLayer))
            view->mDragEnabled = true;
        if (ScrollBar)
            ScrollBar->SetActive(true);
    }
    ++mCurrentCardIndex;
    if (mCurrentCardIndex >= static_cast<int>(mDrawedCards.size()) && NextCardButton)
        NextCardButton->SetActive(false);
}

// The rare burst is registered as CardShowBoomNormal and the common one as CardShowBoomSpecial.
// ShowCardEffect makes the same choice, so the two places must change together. A path that
// already exists is left alone, which makes repeated calls harmless.
void CardDrawingResultManager::RegisterEffectTemplates(Platform::Runtime& runtime) {
    for (const bool rare : {true, false}) {
        const std::string name = rare ? "CardShowBoomNormal" : "CardShowBoomSpecial";
        const std::string path = "Prefab/SpecialEffect/" + name;
        if (runtime.Templates().Exists(path))
            continue;
        // The builder is stored and run later, so it copies the name and the flag rather than
        // referring to the loop's variables.
        runtime.Templates().RegisterBuilder(path, [name, rare](Platform::Runtime& rt, SceneObject* parent) {
            SceneObject* root = parent != nullptr ? parent->CreateChild(name) : rt.CreateObject(name);
            BuildBurst(*root, rare);
            return root;
        });
    }
}

void CardDrawingResultManager::BuildBurst(SceneObject& root, bool rare) {
    using namespace Platform::UI;
    const Platform::Gfx::Color glow = rare ? Colours::Gold : Platform::Gfx::Color{0.80f, 0.72f, 0.96f, 1};
    // The first child carries the card's picture: it swells from the card's place and fades.
    SceneObject* particles = Place(&root, "Particles", 0, 0);
    Fill(particles, 300, 420, Platform::Gfx::Color{1, 1, 1, 0.9f}, 5);
    auto* swell = particles->AddComponent<TweenScale>();
    swell->mFrom = {1.0f, 1.0f, 1};
    swell->mTo = {1.25f, 1.25f, 1};
    swell->mDuration = EFFECT_SECONDS;
    swell->mEase = UIEase::EaseOut;
    auto* fade = particles->AddComponent<TweenAlpha>();
    fade->mFrom = 0.5f;
    fade->mTo = 0;
    fade->mDuration = EFFECT_SECONDS;
    // Sparks fly out in a ring; a rare card gets twice as many and a wider ring.
    const int sparks = rare ? 16 : 8;
    const float reach = rare ? 520.0f : 360.0f;
    for (int i = 0; i < sparks; ++i) {
        // Spreads the sparks evenly over a full circle. Of 8 sparks, number 2 has an angle of a
        // quarter turn and flies to about (0, 360); of 16, number 4 flies to about (0, 520).
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(sparks);
        SceneObject* spark = Place(&root, "Spark" + std::to_string(i), 0, 0);
        Fill(spark, rare ? 34.0f : 26.0f, rare ? 34.0f : 26.0f, glow, 6);
        auto* fly = spark->AddComponent<TweenPosition>();
        fly->mFrom = {0, 0, 0};
        fly->mTo = {reach * std::cos(angle), reach * std::sin(angle), 0};
        fly->mDuration = EFFECT_SECONDS;
        fly->mEase = UIEase::EaseOut;
        auto* dim = spark->AddComponent<TweenAlpha>();
        dim->mFrom = 1;
        dim->mTo = 0;
        dim->mDuration = EFFECT_SECONDS;
        auto* turn = spark->AddComponent<TweenRotation>();
        turn->mFrom = 0;
        turn->mTo = rare ? 270.0f : 180.0f;
        turn->mDuration = EFFECT_SECONDS;
    }
}

// Serves two cases: a card entry is woken, grown and given a burst with its picture, while null
// plays the opening burst alone. The card is woken before the checks on the effect, so a missing
// camera or template costs the burst but not the card.
void CardDrawingResultManager::ShowCardEffect(const CardInfoContainer* card) {
    SceneObject* shown = card != nullptr && card->mCardDisplayContainer != nullptr
                             ? &card->mCardDisplayContainer->Object()
                             : nullptr;
    if (shown != nullptr) {
        // Waking the card also comes before its world position is read for the burst further down.
        shown->SetActive(true);
        // The card turns up from small, as if it came out of the burst.
        auto* grow = shown->GetComponent<Platform::UI::TweenScale>();
        // A tween already on the card is reused, so that two of them do not drive the same scale.
        if (grow == nullptr)
            grow = shown->AddComponent<Platform::UI::TweenScale>();
        grow->mTo = {mCardDisplayScaleX, mCardDisplayScaleY, 1};
        // Growth begins at a fifth of the final size: from 0.1416 to 0.708 with the fallback
        // scale.
        grow->mFrom = {grow->mTo.x * 0.2f, grow->mTo.y * 0.2f, 1};
        grow->mDuration = REVEAL_SECONDS;
        grow->mEase = Platform::UI::UIEase::EaseOut;
        grow->ResetToBeginning();
        grow->PlayForward();
    }
    // A card without a record counts as not rare, as does the opening burst.
    const bool rare = card != nullptr && card->mCardInfo != nullptr &&
                      card->mCardInfo->mRarity == GameplayEngine::Rarity::SSR;
    mLastEffect = rare ? "CardShowBoomNormal" : "CardShowBoomSpecial";
    const std::string path = "Prefab/SpecialEffect/" + mLastEffect;
    if (mShowCardEffectCamera == nullptr || !LoadCtr::Instance()->HasPrefabAsset(path))
        return; // without the effect art and its camera the card simply shows
    SceneObject* effect = LoadCtr::Instance()->LoadPrefabAsset(path, mShowCardEffectCamera);
    if (effect == nullptr)
        return;
    effect->SetName(mLastEffect);
    // A card's burst starts where the card is; the opening one in the middle of the screen.
    Platform::Vec3 at{0, 0, 1};
    if (shown != nullptr) {
        // The effect is loaded under the camera object, so its place is the difference of the two
        // world positions. This holds as long as that object is neither scaled nor rotated.
        const Platform::Vec3 world = shown->WorldPosition();
        const Platform::Vec3 origin = mShowCardEffectCamera->WorldPosition();
        at = {world.x - origin.x, world.y - origin.y, 1};
    }
    effect->SetLocalPosition(at);
    // A card's burst is the card's size; the opening one is a wider ring of sparks without a picture.
    if (shown != nullptr)
        effect->SetLocalScale({mCardDisplayScaleX, mCardDisplayScaleY, 1});
    else
        effect->SetLocalScale({1.4f, 1.4f, 1});
    if (card == nullptr && !effect->Children().empty())
        effect->Children().front()->SetActive(false);
    if (card != nullptr && !effect->Children().empty()) {
        const auto* record = card->mCardInfo;
        const std::string picture = record ? WordParser::GetCardExternalResourceBaseImagePath(
                                                 record->GetCardClassName(),
                                                 std::string(GameplayEngine::ToString(record->mCategoryName)))
                                           : std::string();
        LoadCtr::ApplySprite(*effect->Children().front(),
                             LoadCtr::Instance()->CreateSpriteFromExternalResources(
                                 picture, CardDrawingSetInfoContainer::MISSING_IMAGE, false));
    }
    // Only weak references are kept, because the effect belongs to the scene and may be destroyed
    // before its time is up.
    mEffects.push_back(effect->Weak());
    std::weak_ptr<SceneObject> weak = effect->Weak();
    // The reference is passed as a parameter and not captured. A coroutine keeps its parameters in
    // its own frame, but a capture would live in the lambda object, which is gone by the time the
    // wait ends.
    StartRoutine([](std::weak_ptr<SceneObject> target) -> Platform::Routine {
        co_await Platform::WaitSeconds{EFFECT_LIFETIME_SECONDS};
        if (auto alive = target.lock())
            alive->Destroy();
    }(weak));
}

// Effects already marked for destruction are left out even though their objects can still be
// locked.
int CardDrawingResultManager::LiveEffects() const {
    int live = 0;
    for (const auto& weak : mEffects)
        if (auto effect = weak.lock(); effect && !effect->DestroyPending())
            ++live;
    return live;
}

bool CardDrawingResultManager::DragEnabled() const {
    const auto* view = ScrollOf(DragLayer);
    return view != nullptr && view->mDragEnabled;
}

// Closes the dialog and hands the drawn entries to the callback as its last step. By then the
// dialog is hidden, its list is empty and its callback is cleared, so the callback may call
// ShowDialog again without its new state being wiped here.
void CardDrawingResultManager::Dismiss() {
    if (Dialog)
        Dialog->SetActive(false);
    if (UIGrid)
        for (SceneObject* child : UIGrid->Children())
            Remove(child);
    std::vector<CardInfoContainer> drawn = std::move(mDrawedCards);
    mDrawedCards.clear();
    for (CardInfoContainer& card : drawn)
        card.mCardDisplayContainer = nullptr; // the widgets are gone; the records stay
    // Moving the action out and clearing the member means that closing twice runs it once.
    DismissAction action = std::move(mOnDismissAction);
    mOnDismissAction = nullptr;
    if (action)
        action(drawn);
}

// ---- pool panel -----------------------------------------------------------------------------------

CardDrawingSetInfoContainer* CardDrawingSetInfoContainer::Build(SceneObject& root) {
    // The component is added first because both button handlers capture its pointer. Title, text
    // and picture stay blank until Initialize fills them.
    auto* panel = root.AddComponent<CardDrawingSetInfoContainer>();
    SceneObject* frame = Place(&root, "Frame", 0, 20);
    Fill(frame, 1460, 800, Colours::Trim, 1);
    Fill(Place(frame, "Face", 0, 0), 1450, 790, Colours::Board, 2);
    SceneObject* picture = Place(&root, "BaseImage", 0, 120);
    Fill(picture, 1380, 480, Platform::Gfx::Color{1, 1, 1, 1}, 3);
    panel->BaseImage = picture;
    panel->TitleStr = &Label(&root, "TitleStr", 0, -160, "", 48, 5, Colours::Gold)->Object();
    panel->ContentStr = &Label(&root, "ContentStr", 0, -225, "", 30, 5, Colours::Text, 1300)->Object();
    panel->DrawOneButton = &Press(
                                &root, "DrawOneButton", -260, -305, 380, 90,
                                WordParser::Instance().getMessage("CARD_DRAWING_ONE"),
                                [panel] { panel->OnDrawingOneCard(); }, 10, Colours::Action)
                                ->Object();
    panel->DrawTenButton = &Press(
                                &root, "DrawTenButton", 260, -305, 380, 90,
                                WordParser::Instance().getMessage("CARD_DRAWING_TEN"),
                                [panel] { panel->OnDrawingTenCard(); }, 10, Colours::Accept)
                                ->Object();
    return panel;
}

// Has to follow Build, which creates the objects filled here, and precede a draw, which takes its
// pool id from the copy stored here. The close action is kept for every draw of this panel, while
// the success action is used up by the first successful one.
void CardDrawingSetInfoContainer::Initialize(const CardDrawingSetInfo& pool, SceneControllerBase* parent,
                                             CloseAction onClose, std::function<void()> onSuccess) {
    mCardDrawingSetInfo = pool;
    mParentSceneViewCtr = parent;
    mOnCardResultCloseAction = std::move(onClose);
    mOnCardsDrawingSuccess = std::move(onSuccess);
    if (BaseImage) {
        const ClientSprite sprite =
            LoadCtr::Instance()->CreateSpriteFromExternalResources(pool.ImagePath, MISSING_IMAGE, false);
        LoadCtr::ApplySprite(*BaseImage, sprite);
    }
    SetText(TitleStr, pool.Title);
    SetText(ContentStr, pool.Content);
    QVLogger::Info("Finish displaying drawing set info " + pool.PoolID);
}

// Only prepares the form; Draw sends it. The flag isVIP travels as the text "true" or "false" and
// is true for any score above zero.
std::shared_ptr<Platform::Net::HttpRequest>
CardDrawingSetInfoContainer::GachaRequest(int quantity, const std::string& poolId) {
    auto request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl("gacha"));
    request->AddField("clientKey", DataCtr::Instance().ClientKey);
    request->AddField("quantity", std::to_string(quantity));
    request->AddField("poolId", poolId);
    request->AddField("isVIP", DataCtr::Instance().VipScore > 0 ? "true" : "false");
    return request;
}

// Splits the comma-separated text under "rewards" into ids, keeping order and duplicates. For
// example "12,x7,30" gives 12 and 30 and logs x7. A null answer, or one without that text, gives
// an empty list.
std::vector<int> CardDrawingSetInfoContainer::Rewards(const Json* answer) {
    std::vector<int> ids;
    if (answer == nullptr || !answer->is_object() || !answer->contains("rewards") ||
        !(*answer)["rewards"].is_string())
        return ids;
    const std::string text = (*answer)["rewards"].get<std::string>();
    std::size_t start = 0;
    while (start <= text.size()) {
        // When no comma is left, find returns the largest possible index, which is cut back to the
        // text's length. The last word is then taken, and start moves past the end and stops the
        // loop.
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string word = text.substr(start, end - start);
        // A word that is not a type id is left out: the rest of the answer still shows.
        try {
            std::size_t used = 0;
            const int id = std::stoi(word, &used);
            // The conversion accepts a leading number and ignores what follows, so "12a" would
            // pass as 12. Comparing the characters used, here 2 of 3, refuses it.
            if (used == word.size())
                ids.push_back(id);
            else
                QVLogger::Error("Drawn card id is not a number: " + word);
        } catch (const std::exception&) {
            if (!word.empty())
                QVLogger::Error("Drawn card id is not a number: " + word);
        }
        start = end + 1;
    }
    return ids;
}

// True when both buttons are awake, so it is false during a draw and also while a single one of
// them sleeps.
bool CardDrawingSetInfoContainer::ButtonsEnabled() const {
    const auto enabled = [](SceneObject* object) {
        auto* button = object ? object->GetComponent<Platform::UI::UIButton>() : nullptr;
        return button != nullptr && button->IsEnabled();
    };
    return enabled(DrawOneButton) && enabled(DrawTenButton);
}

// Sets both buttons alike. After a draw both are therefore awake, even if one was asleep before
// it.
void CardDrawingSetInfoContainer::EnableDrawCardButton(bool enabled) {
    for (SceneObject* object : {DrawOneButton, DrawTenButton})
        if (auto* button = object ? object->GetComponent<Platform::UI::UIButton>() : nullptr)
            button->SetIsEnabled(enabled);
}

void CardDrawingSetInfoContainer::OnDrawingCard(int count) {
    // The pressed button must be awake; the other may sleep (the story's first draw wakes only the
    // draw-ten button). Both sleep while a draw is on its way.
    SceneObject* pressed = count == 1 ? DrawOneButton : DrawTenButton;
    auto* button = pressed ? pressed->GetComponent<Platform::UI::UIButton>() : nullptr;
    if (button == nullptr || !button->IsEnabled())
        return;
    // The buttons go to sleep before the routine starts, so a second press during the request is
    // turned away by the check above.
    EnableDrawCardButton(false);
    QVLogger::InfoFormat("Drawing {0} card from {1}", count, mCardDrawingSetInfo.PoolID);
    StartRoutine(Draw(count));
}

// Runs one draw from request to result. Both ways out wake the buttons again; an early return
// added here has to do the same, or the panel would refuse further draws.
Platform::Routine CardDrawingSetInfoContainer::Draw(int count) {
    // The shared pointer lives in the coroutine's frame, which keeps the request alive across the
    // wait until its answer has been checked.
    auto request = GachaRequest(count, mCardDrawingSetInfo.PoolID);
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    // A refused draw shows its notice and stops here: no dialog, no reload of the cards, and the
    // success action is kept for a later draw.
    if (!verdict.IsValid()) {
        HandleDrawCardError(verdict.HTTPMessage(), verdict.ResponseAsString());
        EnableDrawCardButton(true);
        co_return;
    }
    const Json answer = Json::parse(verdict.ResponseAsString(), nullptr, false);
    // An answer that is not valid JSON is passed on as null, which Rewards turns into an empty
    // list.
    OnShowingCards(answer.is_discarded() ? nullptr : &answer);
    // The owned cards come again from the server, then the first group when the player has none. Both
    // run on the data model's kept host, so leaving the scene at once cannot cut the first group short.
    DataCtr& data = DataCtr::Instance();
    // Neither lambda captures the panel, so both can run after it has been destroyed.
    data.Start(data.ReloadingCardDetails([] {
        CardGroupUtil::CreateFirstCardGroup(
            [](Platform::Routine routine) { DataCtr::Instance().Start(std::move(routine)); },
            CardGroupUtil::EngineCards(), CardGroupUtil::FreshRandom());
    }));
    if (mOnCardsDrawingSuccess) {
        // Taken out of the member before it is called, so it runs once and may itself store a new
        // action without that being cleared afterwards.
        auto once = std::move(mOnCardsDrawingSuccess);
        mOnCardsDrawingSuccess = nullptr;
        once();
    }
    EnableDrawCardButton(true);
}

// Starts the same step as Draw does after its reload, but at once and with the owned cards as they
// currently stand.
void CardDrawingSetInfoContainer::CreateFirstCardCroup() {
    CardGroupUtil::CreateFirstCardGroup(
        [](Platform::Routine routine) { DataCtr::Instance().Start(std::move(routine)); },
        CardGroupUtil::EngineCards(), CardGroupUtil::FreshRandom());
}

// A shortage of items has its own notice, which also receives the response body. Other messages
// appear as a plain notice with one button text. A panel without a parent scene shows neither.
void CardDrawingSetInfoContainer::HandleDrawCardError(const std::string& message,
                                                      const std::optional<std::string>& body) {
    if (mParentSceneViewCtr == nullptr)
        return;
    if (message == SceneControllerBase::STR_NOT_ENOUGH_ITEM_ERROR)
        mParentSceneViewCtr->OnDisplayingNotEnoughItemNotice(body);
    else
        mParentSceneViewCtr->OnDisplayingNotice(message, SceneControllerBase::STR_OKAY_I_KNOW, {}, "", {});
}

// The dialog is built at the first answer and reused afterwards. It hangs under the scene's canvas
// and not under the panel, which keeps it outside the clipped and draggable pool view. Without a
// canvas nothing is shown, yet Draw still goes on to reload the cards.
void CardDrawingSetInfoContainer::OnShowingCards(const Json* answer) {
    QVLogger::InfoFormat("Got Cards: {0}", answer ? answer->dump() : std::string("null"));
    const std::vector<int> ids = Rewards(answer);
    if (mResult == nullptr) {
        SceneObject* parent = mParentSceneViewCtr ? mParentSceneViewCtr->UI2DCamera : nullptr;
        if (parent == nullptr)
            return;
        // Named after the template's last part: a name with separators could not be reached by path.
        SceneObject* root = Place(parent, "CardDrawingResult", 0, 0);
        mResult = CardDrawingResultManager::Build(*root);
    }
    // The close action is copied here, not moved, so it is still there for the panel's next draw.
    mResult->ShowDialog(ids, mOnCardResultCloseAction);
}

// ---- scene ----------------------------------------------------------------------------------------

void CardDrawingViewController::Register(Platform::Runtime& runtime) {
    runtime.Scenes().RegisterScene(SceneControllerBase::CARD_DRAWING, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

void CardDrawingViewController::BuildScene(Platform::Runtime& runtime) {
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    SceneObject* controllerObject = runtime.CreateObject("Communication");
    auto* self = controllerObject->AddComponent<CardDrawingViewController>();
    // OnShowingCards uses this object as the parent of the result dialog, so a panel cannot show
    // its cards without it.
    self->UI2DCamera = canvas;
    Fill(Place(canvas, "Background", 0, 0), 4000, 2400, Colours::Backdrop, -20);
    WordParser& words = WordParser::Instance();
    Press(
        canvas, "Back", -800, 470, 240, 76, words.getMessage("CARD_GROUP_BACK"), [] { SwitchToMainSceneS(); },
        5);
    Label(canvas, "Title", 0, 470, words.getMessage("CARD_GROUP_TO_DRAWING"), 52, 5, Colours::Gold);
    Press(
        canvas, "CardGroups", 780, 470, 280, 76, words.getMessage("CARD_GROUP_MY_GROUPS"),
        [] { SwitchToCardGroupScene(); }, 5);
    SceneObject* drag = Place(canvas, "DrawingSetDragView", 0, -40);
    auto* panel = drag->AddComponent<Platform::UI::UIPanel>();
    panel->SetClipRegion(0, 0, 4000, 880);
    auto* view = drag->AddComponent<Platform::UI::UIScrollView>();
    view->mMovement = Platform::UI::UIScrollView::Movement::Horizontal;
    drag->AddComponent<Platform::UI::UIWidget>()->mDepth = 0;
    auto* box = drag->AddComponent<Platform::UI::UICollider>();
    box->mWidth = 4000;
    box->mHeight = 880;
    self->DrawingSetDragView = drag;
    self->DrawingSetScrollView = Place(drag, "DrawingSetScrollView", 0, 0);
    // The bursts of the drawn cards play over the result dialog.
    SceneObject* effects = runtime.CreateObject("CardEffectCamera");
    effects->AddTag("UI");
    effects->AddComponent<Platform::UI::UIPanel>()->mDepth = 70;
    CardDrawingResultManager::RegisterEffectTemplates(runtime);
}

void CardDrawingViewController::StartInternal() {
    CheckForDevOnlyFeatures();
    StartBackgroundMusic();
    const std::optional<std::string> text =
        LoadCtr::Instance()->LoadTextFile(CARD_DRAWING_SET_INFO_PATH, false);
    try {
        mCardDrawingSetList = CardDrawingSetList::CreateFromJSON(text.value_or(""));
    } catch (const std::exception& error) {
        QVLogger::Error(std::string("The pool file cannot be read: ") + error.what());
        // A refused file throws before the assignment, so the list is emptied by hand. The scene
        // then opens without pools and drops any list read earlier.
        mCardDrawingSetList = {};
    }
    ShowPools();
}

// Removes the old panels before building new ones, so it can be called again after the list
// changes. Pool i stands at POOL_SPACING * i, which puts the first one in the middle, and dragging
// is allowed from two pools on.
void CardDrawingViewController::ShowPools() {
    if (DrawingSetScrollView)
        for (SceneObject* child : DrawingSetScrollView->Children())
            Remove(child);
    if (auto* view = ScrollOf(DrawingSetDragView))
        view->mDragEnabled = mCardDrawingSetList.SetList.size() > 1;
    for (std::size_t i = 0; i < mCardDrawingSetList.SetList.size() && DrawingSetScrollView; ++i) {
        SceneObject* root = Place(DrawingSetScrollView, "CardDrawingSetInfo" + std::to_string(i),
                                  POOL_SPACING * static_cast<float>(i), 0);
        // Pools shown by this scene get no callbacks: closing the result dialog just closes it,
        // and a successful draw has nothing further to call.
        CardDrawingSetInfoContainer::Build(*root)->Initialize(mCardDrawingSetList.SetList[i], this, nullptr,
                                                              nullptr);
    }
}

// Collects the panels from the scene objects on each call, so there is no second list to keep in
// step when ShowPools replaces them.
std::vector<CardDrawingSetInfoContainer*> CardDrawingViewController::Panels() const {
    std::vector<CardDrawingSetInfoContainer*> panels;
    if (DrawingSetScrollView)
        for (SceneObject* child : DrawingSetScrollView->Children())
            if (auto* panel = child->GetComponent<CardDrawingSetInfoContainer>())
                panels.push_back(panel);
    return panels;
}

} // namespace PalaceClient
