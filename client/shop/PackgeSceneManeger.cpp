/*
 * Builds the package scene and keeps its item grid and point balance in step with the server's
 * answers. StartInternal hides the boards, then starts two routines: one writes the balance label,
 * the other stores the item answer and hands it to the generator on the scroll window. The first
 * good answer builds a view for each item; later ones only rewrite the amounts. A click on a view
 * fills the info board, and from there the purchase board opens. They all share one dimming layer,
 * Shadow, which is moved by depth to lie under the board in front.
 */
#include "client/shop/PackgeSceneManeger.h"

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/lobby/LobbyUi.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/shop/PurchaseCtr.h"
#include "client/shop/ShopViews.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;
using namespace LobbyUi;
using namespace ShopViews;

namespace {

// The whole text must be a number that fits int32_t. std::stol stops at the first character it
// cannot use and reports how far it got, so "12a" gives used 2 against size 3 and is refused,
// while "12" gives 12.
std::optional<int32_t> ItemIdOf(const std::string& text) {
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        // The range test matters where long has 64 bits: 3000000000 parses there and would change
        // its value in the cast below.
        if (used != text.size() || value < INT32_MIN || value > INT32_MAX)
            return std::nullopt;
        return static_cast<int32_t>(value);
    } catch (const std::exception&) {
        // std::stol throws both for text that starts with no number and for a number beyond long;
        // either way there is no id.
        return std::nullopt;
    }
}

// The result points into answer, so it may be used only while that Json lives unchanged.
const Json* DataOf(const Json& answer) {
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_object())
        return nullptr;
    return &answer["data"];
}

} // namespace

// ---- scene ----------------------------------------------------------------------------------------

void PackgeSceneManeger::Register(Platform::Runtime& runtime) {
    runtime.Scenes().RegisterScene(SceneControllerBase::PACKAGE, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

// Components are linked by raw pointer, so each part is built before it is handed on: Shadow
// before the info board takes it, and the purchase board before the generator and info board
// receive it. The purchase board's own Shadow is set later, in StartInternal.
void PackgeSceneManeger::BuildScene(Platform::Runtime& runtime) {
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    SceneObject* communication = runtime.CreateObject(OBJECT_NAME);
    auto* self = communication->AddComponent<PackgeSceneManeger>();

    Rect(Node(canvas, "Background", 0, 0), 4000, 2400, Palette::Night, -20);
    Text(canvas, "Title", 0, 470, Words("PACKAGE_TITLE"), 60, 2, Palette::Gold);
    Button(
        canvas, "Back", -780, 470, 200, 76, Words("PACKAGE_BACK"), [self] { self->ReturnToMainScene(); }, 5,
        Palette::Plum);
    SceneObject* info = Node(canvas, "UserInfo", 640, 470);
    // The caption must stay the first child and the balance the second, because BalanceRoutine
    // writes to Child(1).
    Text(info, "Caption", -90, 0, Words("MARKET_UNIT_POINT"), 30, 4, Palette::Muted);
    Text(info, "Balance", 60, 0, "", 36, 4, Palette::Gold);
    self->UserInfo = info;

    SceneObject* frame = Window(canvas, "ItemWindow", 0, -20, 1560, 820, "", 1);
    SceneObject* scroll = Node(frame, "Scroll_Window", 0, 0);
    auto* clip = scroll->AddComponent<Platform::UI::UIPanel>();
    clip->mDepth = 1;
    clip->SetClipRegion(0, 0, 1480, 760);
    scroll->AddComponent<Platform::UI::UIScrollView>();
    auto* generator = scroll->AddComponent<PackageItemGenerator>();
    SceneObject* drag = Node(scroll, "Drag_layer", 0, 0);
    auto* dragArea = drag->AddComponent<Platform::UI::UICollider>();
    // The drag area has the size of the clip region, so it also covers the gaps between the items.
    dragArea->mWidth = 1480;
    dragArea->mHeight = 760;
    drag->AddComponent<Platform::UI::UIDragScrollView>();
    generator->Drag_layer = drag;
    generator->grid = Node(scroll, "Grid", 0, 0);
    generator->PackageManager = self;
    self->Scroll_Window = scroll;

    self->Shadow = DimLayer(canvas, 0);
    generator->Shadow = self->Shadow;

    // The info board: its first three children are the picture, the name and amount, the description.
    SceneObject* board = Layer(canvas, "InfoBoard", PurchaseCtr::DIM_INFO_BOARD + 1);
    // This layer lies one above DIM_INFO_BOARD, the depth ItemOnClick gives the shadow, so the
    // board is not dimmed along with the grid.
    auto* infoCtr = board->AddComponent<InfoCtr>();
    Picture(board, "ItemPicture", -330, 120, 240, 4);
    Text(board, "NameLabel", 150, 190, "", 38, 4, Palette::Gold);
    Text(board, "DescriptionLabel", 150, 60, "", 28, 4, Palette::Ivory, 560);
    // The window comes after those three children although its depth of 1 is below theirs; made
    // earlier, it would shift the indexes that ShopItem uses.
    Window(board, "Window", 0, 0, 1100, 640, "", 1);
    Button(
        board, "BuyMore", -220, -200, 300, 90, Words("PACKAGE_BUY_MORE"),
        [infoCtr] { infoCtr->ShowPurchaseBoard(); }, 4, Palette::Jade);
    Button(
        board, "Use", 180, -200, 300, 90, Words("PACKAGE_USE"), [infoCtr] { infoCtr->UsingItem(); }, 4,
        Palette::Crimson);
    Button(
        board, "Close", 460, 250, 120, 70, Words("SHOP_CLOSE"), [infoCtr] { infoCtr->InfoOnClose(); }, 4,
        Palette::Plum);
    infoCtr->Shadow = self->Shadow;
    self->InfoBoard = board;
    generator->InfoBoard = infoCtr;

    self->PurchaseBoard = PurchaseCtr::Build(canvas, 0);
    generator->PurchaseBoard = self->PurchaseBoard;
    infoCtr->PurchaseBoard = self->PurchaseBoard;

    self->mDialogs.Build(canvas, 100);
}

void PackgeSceneManeger::StartInternal() {
    CheckLoginStatus();
    if (PurchaseBoard != nullptr) {
        Show(&PurchaseBoard->Object(), true);
        Show(PurchaseBoard->PurchaseNotice, false);
        Show(PurchaseBoard->ResultNotice, false);
        // Build leaves the board's Shadow unset and SetShadowDepth acts on it, so the assignment
        // has to come first.
        PurchaseBoard->Shadow = Shadow;
        PurchaseBoard->SetShadowDepth(PurchaseCtr::DIM_NONE);
    }
    Show(Shadow, true);
    Show(InfoBoard, false);
    SetUserInfo();
    SetItemInfo();
    StartBackgroundMusic();
}

void PackgeSceneManeger::SetUserInfo() {
    StartRoutine(BalanceRoutine());
}

void PackgeSceneManeger::SetItemInfo() {
    StartRoutine(PackageRoutine());
}

Platform::Routine PackgeSceneManeger::BalanceRoutine() {
    auto verdict = NewVerdict();
    // The verdict is filled while this routine is suspended and may be read only after the
    // co_await.
    co_await Send(HTTPRequestGenerator::GenerateGetUserBalanceRequest(), verdict);
    const Json* answer = (*verdict)->ResponseJson();
    // The order of the tests matters: on a const Json, [] with a missing key is undefined
    // behaviour, so contains goes before each lookup. On failure the label keeps its earlier text.
    if (!(*verdict)->IsValid() || answer == nullptr || !answer->is_object() || !answer->contains("data") ||
        !(*answer)["data"].is_object() || !(*answer)["data"].contains("point")) {
        QVLogger::Info("Error occur when user balance, invalid response");
        co_return;
    }
    QVLogger::Info((*verdict)->ResponseAsString());
    if (UserInfo != nullptr && UserInfo->ChildCount() > 1)
        SetLabel(UserInfo->Child(1), (*answer)["data"]["point"].dump());
}

Platform::Routine PackgeSceneManeger::PackageRoutine() {
    auto verdict = NewVerdict();
    co_await Send(HTTPRequestGenerator::GenerateGetUserPackgeRequest(), verdict);
    QVLogger::Info("Enter getting data section");
    const Json* answer = (*verdict)->ResponseJson();
    if (!(*verdict)->IsValid() || answer == nullptr || DataOf(*answer) == nullptr) {
        QVLogger::Info("Error occur when get user packge, invalid response");
        co_return;
    }
    // The copy lets the scene keep the answer after this routine and its verdict are gone.
    packgeData = std::make_shared<const Json>(*answer);
    QVLogger::Info((*verdict)->ResponseAsString());
    auto* generator = Scroll_Window ? Scroll_Window->GetComponent<PackageItemGenerator>() : nullptr;
    if (generator == nullptr)
        co_return;
    // Only a good answer sets the flag, so after a failed first request the next good one still
    // builds the grid. Later answers keep the views, with their pointers and click handlers.
    if (!isItemGenerated) {
        generator->ShowAllItem(*packgeData);
        isItemGenerated = true;
        co_return;
    }
    generator->RefreshAllItem(*packgeData);
    // Zero means that no item has been clicked yet. The view is found by the name ShowAllItem gave
    // it, such as "PackgeItem12" for id 12.
    if (onClickItemID != 0 && generator->grid != nullptr) {
        // The open info board shows the new amount through the item's click.
        if (SceneObject* view = generator->grid->FindChild("PackgeItem" + std::to_string(onClickItemID))) {
            if (auto* item = view->GetComponent<PackgeItemCtr>())
                item->ItemOnClick();
        }
    }
}

// ---- item views -----------------------------------------------------------------------------------

std::string PackageItemGenerator::ItemLabel(int32_t itemID, const std::string& amount) {
    if (!DataCtr::Instance().hasItem(itemID))
        return "Undifined" + amount;
    return Words("ITEM_NAME_" + std::to_string(itemID)) + ":" + amount;
}

std::string PackageItemGenerator::AmountText(const Json& data, const std::string& itemID) {
    const auto found = data.find(itemID);
    if (found == data.end())
        return "0";
    // A string is taken as it stands, since dump would put quotes around it; the number 3 is
    // dumped as "3".
    return found->is_string() ? found->get<std::string>() : found->dump();
}

void PackageItemGenerator::ShowAllItem(const Json& answer) {
    if (grid == nullptr)
        return;
    // The old views go before the answer is looked at, so an answer without data leaves the grid
    // empty.
    for (SceneObject* child : grid->Children()) {
        child->SetActive(false);
        child->Destroy();
    }
    const Json* data = DataOf(answer);
    if (data == nullptr)
        return;
    int i = 0;
    for (const auto& [member, value] : data->items()) {
        // Each member's name is the item id and its value is the amount owned.
        const std::optional<int32_t> id = ItemIdOf(member);
        if (!id) {
            QVLogger::Error("An owned item with the id " + member + " is left out");
            // The counter i is not advanced here, so an entry left out makes no gap in the grid.
            continue;
        }
        // Five columns lie 270 apart from -540 to 540, and rows go down by 290 from 145. For i = 7
        // the column is 2 and the row 1, so x = 540 - 540 = 0 and y = 145 - 290 = -145.
        const float x = static_cast<float>(i % 5) * 270.0f - 540.0f;
        const float y = 145.0f - static_cast<float>(i / 5) * 290.0f;
        ++i;
        SceneObject* view = Node(grid, "PackgeItem" + member, x, y);
        // At this scale the 128 by 140 edge covers 256 by 280, which fits the 270 by 290 cell with
        // a small gap.
        view->SetLocalScale({2, 2, 1});
        auto* ctr = view->AddComponent<PackgeItemCtr>();
        Button(
            view, "Face", 0, 0, 124, 136, "", [ctr] { ctr->ItemOnClick(); }, 2, Palette::Panel);
        Rect(Node(view, "Edge", 0, 0), 128, 140, Palette::PanelEdge, 1);
        SceneObject* picture = Picture(view, "Picture", 0, 16, 84, 4);
        ShowPicture(picture, "Texture/Item/item_" + member + ".png", ITEM_IMAGE_MISSING);
        ctr->label = &Text(view, "Label", 0, -48, "", 14, 4, Palette::Ivory)->Object();
        // SetItemAmount below builds its text from the id and writes it to the label, so both must
        // be set by then.
        ctr->SetItemID(*id);
        ctr->Shadow = Shadow;
        ctr->InfoBoard = InfoBoard;
        ctr->PackageManager = PackageManager;
        ctr->SetItemAmount(value.is_string() ? value.get<std::string>() : value.dump());
        view->SetActive(true);
    }
}

// Goes through the views, not the answer: an item that is no longer in the answer keeps its view
// and shows 0.
void PackageItemGenerator::RefreshAllItem(const Json& answer) {
    const Json* data = DataOf(answer);
    if (grid == nullptr || data == nullptr)
        return;
    for (SceneObject* child : grid->Children()) {
        if (auto* item = child->GetComponent<PackgeItemCtr>())
            item->SetItemAmount(AmountText(*data, std::to_string(item->GetItemID())));
    }
}

void PackgeItemCtr::SetItemAmount(const std::string& amount) {
    // The bare amount is kept beside the label text because ItemOnClick passes it to the info
    // board.
    itemAmount = amount;
    SetLabel(label, PackageItemGenerator::ItemLabel(itemID, amount));
}

// Fills the info board before showing it, so it does not appear with the previous item's text.
// PackageRoutine also calls this after a refresh to repeat the last click, so whatever is added
// here runs without a click too.
void PackgeItemCtr::ItemOnClick() {
    if (InfoBoard != nullptr) {
        InfoBoard->ShopItem(itemID, itemAmount);
        Show(&InfoBoard->Object(), true);
    }
    SetDimDepth(Shadow, PurchaseCtr::DIM_INFO_BOARD);
    if (PackageManager != nullptr)
        PackageManager->onClickItemID = itemID;
}

// ---- info board -----------------------------------------------------------------------------------

void InfoCtr::ShopItem(int32_t ID, const std::string& itemAmount) {
    itemID = ID;
    // The children are reached by index below, hence the need for at least three. The texts and
    // picture change only for an item the table lists.
    if (!DataCtr::Instance().hasItem(ID) || Object().ChildCount() < 3)
        return;
    const std::string id = std::to_string(ID);
    const std::string name = Words("ITEM_NAME_" + id);
    ShowPicture(Object().Child(0), "Texture/Item/item_" + id, "Texture/Item/item_default");
    SetLabel(Object().Child(1), name + " : " + itemAmount);
    SetLabel(Object().Child(2), name + " : " + Words("ITEM_DESCRIPTION_" + id));
}

void InfoCtr::ShowPurchaseBoard() {
    if (PurchaseBoard == nullptr)
        return;
    // PACKAGE_HOST tells the board to refresh this scene after a purchase, and to go back to the
    // info board's dimming when it closes.
    PurchaseBoard->ShowItemDetail(itemID, PurchaseCtr::PACKAGE_HOST);
    Show(&PurchaseBoard->Object(), true);
    Show(PurchaseBoard->PurchaseNotice, true);
}

void InfoCtr::UsingItem() {
    SceneControllerBase::SwitchToCardDrawingScene();
}

void InfoCtr::InfoOnClose() {
    Show(&Object(), false);
    SetDimDepth(Shadow, PurchaseCtr::DIM_NONE);
}

PALACE_REGISTER_COMPONENT(PackgeSceneManeger, "PackgeSceneManeger")
PALACE_REGISTER_COMPONENT(PackageItemGenerator, "PackageItemGenerator")
PALACE_REGISTER_COMPONENT(PackgeItemCtr, "PackgeItemCtr")
PALACE_REGISTER_COMPONENT(InfoCtr, "InfoCtr")

} // namespace PalaceClient
