/*
 * Runs a purchase from an item's detail view through confirmation to the server's answer.
 * ShowItemDetail makes one button for each way to pay, and each button holds a purchase kind that
 * knows which currency and balance it uses. A click on a button leads to ConfirmPurchase, which
 * stores the terms and shows them; PurchaseOnConfirm then starts BuyRoutine with those terms. When
 * the answer is in, the scene named by managerName is refreshed. The amount, units, is shared by
 * the field, the buttons and the total, so UpdateAmount has to follow a change to it.
 */
#include "client/shop/PurchaseCtr.h"

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/PlatformServiceManager.h"
#include "client/lobby/LobbyUi.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/shop/PackgeSceneManeger.h"
#include "client/shop/ShopSceneManager.h"
#include "client/shop/ShopViews.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using GameplayEngine::QVString;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;
using namespace LobbyUi;
using namespace ShopViews;

// ---- price buttons --------------------------------------------------------------------------------

void PurchaseButtonCtr::SetupWithCurrency(int64_t price, PurchaseButtonType type,
                                          std::shared_ptr<IPurchaseInterface> kind) {
    // The cost view and the subtitle take turns: a plain price needs the first, and a conversion
    // without exactly one input item needs the second.
    Show(subtitleLabel, false);
    Show(costView, true);
    mPrice = price;
    // With one unit the tag starts at the unit price; UpdateAmount later passes on the board's
    // real amount.
    mUnits = 1;
    mType = type;
    mPurchaseDelegate = std::move(kind);
    SetLabel(descriptionLabel, Words("BUY_WITH_GOLD"));
    SetLabel(unitLabel, Words(type == PurchaseButtonType::Point ? "MARKET_UNIT_POINT" : "MARKET_UNIT_GOLD"));
    ShowPicture(currencyPicture, "Texture/Shop/GoldNew", "");
    UpdatePriceTag();
}

void PurchaseButtonCtr::SetupWithPoint(int64_t price, std::shared_ptr<IPurchaseInterface> kind) {
    SetupWithCurrency(price, PurchaseButtonType::Point, std::move(kind));
}

void PurchaseButtonCtr::SetupWithGold(int64_t price, std::shared_ptr<IPurchaseInterface> kind) {
    SetupWithCurrency(price, PurchaseButtonType::Gold, std::move(kind));
}

void PurchaseButtonCtr::SetupWithItemConversion(const ItemConversion& conversion,
                                                std::shared_ptr<IPurchaseInterface> kind) {
    Show(subtitleLabel, false);
    Show(costView, true);
    mType = PurchaseButtonType::Conversion;
    mItemConversion = conversion;
    // The conversion is reduced to a price per unit here, so the tag and the click can use the
    // same multiplication as for currencies.
    mPrice = PurchaseRules::ConversionUnitPrice(conversion);
    mUnits = 1;
    mPurchaseDelegate = std::move(kind);
    SetLabel(descriptionLabel, Words("ITEM_CONVERSION_DESC_" + std::to_string(conversion.conversionID)));
    // The tag has room for one kind of payment. A single input item is shown with its picture and
    // name beside the price; with none or several the cost is hidden and a hint to click takes its
    // place.
    if (conversion.inputItems.size() == 1) {
        const auto id = conversion.inputItems.front().find("item_id");
        // An input without an item_id is shown as item 0.
        const std::string input =
            id == conversion.inputItems.front().end() ? "0" : std::to_string(id->second);
        // No fallback: a missing thumbnail leaves the picture empty.
        ShowPicture(currencyPicture, "Texture/Item/item_" + input + "_thumbnail.png", "");
        SetLabel(unitLabel, Words("ITEM_NAME_" + input));
        UpdatePriceTag();
    } else {
        Show(costView, false);
        Show(subtitleLabel, true);
        SetLabel(subtitleLabel, Words("ITEM_CONVERSION_CLICK_FOR_MORE_DETAIL"));
    }
}

void PurchaseButtonCtr::SetUnits(int units) {
    // A negative amount counts as none: -2 is stored as 0, and the tag then shows 0.
    mUnits = std::max(units, 0);
    UpdatePriceTag();
}

void PurchaseButtonCtr::UpdatePriceTag() {
    // The tag shows the full cost, not the unit price: a price of 120 with 3 units gives 360.
    SetLabel(priceTag, std::to_string(mPrice * mUnits));
}

void PurchaseButtonCtr::OnClick() {
    // The button passes on the same units and total that its tag shows, and leaves the way of
    // paying to the delegate. Without a delegate a click does nothing.
    if (mPurchaseDelegate)
        StartRoutine(mPurchaseDelegate->InitiatePurchase(mUnits, mPrice * mUnits));
}

// ---- purchase kinds -------------------------------------------------------------------------------

Platform::Routine PurchaseCtr::ItemPurchaseBase::InitiatePurchase(int units, int64_t cost) {
    // Zero passes this test; only negative amounts are logged and dropped. OnClick sends amounts
    // that SetUnits has already held at 0 or above.
    if (units < 0) {
        QVLogger::Error("purchasing unit is negative: " + std::to_string(units));
        co_return;
    }
    // Two ids travel together: the currency id goes into the buy request, the balance id only into
    // the lookup of what the player has. For a conversion these differ, being the conversion's id
    // and its input item's id.
    co_await mBoard->ConfirmPurchase(units, cost, mCurrencyId, GetBalanceID(), GetBalanceName());
}

std::string PurchaseCtr::PointPurchaseImpl::GetBalanceName() const {
    return Words("MARKET_UNIT_POINT");
}

std::string PurchaseCtr::GoldPurchaseImpl::GetBalanceName() const {
    return Words("MARKET_UNIT_GOLD");
}

PurchaseCtr::ItemConversionPurchaseImpl::ItemConversionPurchaseImpl(PurchaseCtr& board,
                                                                    const ItemConversion& conversion)
    : ItemPurchaseBase(board, conversion.conversionID) {
    // Only the first input item's balance is looked up, even if the conversion takes several.
    // Without an input item or its item_id, mBalanceId keeps its initial value.
    if (!conversion.inputItems.empty()) {
        const auto id = conversion.inputItems.front().find("item_id");
        if (id != conversion.inputItems.front().end())
            mBalanceId = id->second;
    }
}

std::string PurchaseCtr::ItemConversionPurchaseImpl::GetBalanceName() const {
    // An input item the item table lacks has no name: its id stands in.
    const std::string key = "ITEM_NAME_" + std::to_string(mBalanceId);
    // Words gives back the key itself when it has no text for it, so a name equal to the key means
    // that none was found.
    const std::string name = Words(key);
    return Words("MARKET_UNIT_GENERAL") + (name == key ? std::to_string(mBalanceId) : name);
}

// ---- the board ------------------------------------------------------------------------------------

void PurchaseCtr::Awake() {
    Show(PurchaseNotice, false);
    Show(ResultNotice, false);
}

// The two words are fetched once and kept. ShowItemDetail may run before the board is first
// enabled, and then calls this itself, or its detail text would lack them.
void PurchaseCtr::OnEnable() {
    if (mTextsFetched)
        return;
    mTextsFetched = true;
    GOLD = Words("GOLD");
    SELLING_PRICE = Words("SELLING_PRICE");
}

void PurchaseCtr::SetShadowDepth(int depth) {
    SetDimDepth(Shadow, depth);
}

int PurchaseCtr::ShadowDepth() const {
    return DimDepth(Shadow);
}

std::string PurchaseCtr::ResultText() const {
    return LabelOf(Result);
}

// The host name is stored before the item is looked up, so it changes even for an unknown id,
// while the item, labels and buttons stay as they were. For a known id the buttons are rebuilt and
// the amount goes back to 1.
void PurchaseCtr::ShowItemDetail(int32_t itemID, const std::string& host) {
    managerName = host;
    const auto found = DataCtr::Instance().itemMap.find(itemID);
    if (found == DataCtr::Instance().itemMap.end())
        return;
    if (!mTextsFetched)
        OnEnable();
    item = found->second;
    // This price feeds the labels and the board's total; the buttons take theirs from the item's
    // price entries and conversions.
    itemPrice = DataCtr::Instance().GetItemPrice(itemID);
    const std::string id = std::to_string(itemID);
    SetLabel(detailLabel, Words("ITEM_NAME_" + id) + ", " + SELLING_PRICE + "\xef\xbc\x9a" +
                              std::to_string(itemPrice) + " " + GOLD + "\n" +
                              Words("ITEM_DESCRIPTION_" + id));
    SetLabel(priceLabel, std::to_string(itemPrice));
    ShowPicture(itemPicture, "Texture/Item/item_" + id, "Texture/Item/item_default");

    for (PurchaseButtonCtr* button : purchaseButtonList) {
        button->Object().SetActive(false);
        button->Object().Destroy();
    }
    // UpdateAmount walks this list, so a destroyed button must not stay in it.
    purchaseButtonList.clear();
    float y = 0;
    // Builds a button, places it, lets setUp give it a price and a purchase kind, and adds it to
    // the list. The list's size numbers the names from PurchaseButton0, and button n lies at n
    // times BUTTON_SPACING.
    auto add = [&](auto&& setUp) {
        PurchaseButtonCtr* button = BuildPurchaseButton(
            purchaseButtons, "PurchaseButton" + std::to_string(purchaseButtonList.size()));
        button->Object().SetLocalScale({1, 1, 1});
        button->Object().SetLocalPosition({0, y, 0});
        setUp(*button);
        purchaseButtonList.push_back(button);
        y += PurchaseRules::BUTTON_SPACING;
    };
    // A currency without a price entry gets no button and takes no space: an item with a gold
    // price and one conversion has them in places 0 and 1.
    if (auto point = item.price.find("point"); point != item.price.end())
        add([&](PurchaseButtonCtr& b) {
            // The purchase kind refers back to this board for the confirmation, so it must not be
            // used after the board is gone.
            b.SetupWithPoint(point->second, std::make_shared<PointPurchaseImpl>(*this));
        });
    if (auto gold = item.price.find("gold"); gold != item.price.end())
        add([&](PurchaseButtonCtr& b) {
            b.SetupWithGold(gold->second, std::make_shared<GoldPurchaseImpl>(*this));
        });
    for (const ItemConversion& conversion : item.conversions) {
        add([&](PurchaseButtonCtr& b) {
            b.SetupWithItemConversion(conversion,
                                      std::make_shared<ItemConversionPurchaseImpl>(*this, conversion));
        });
    }
    // The reset comes after the loop so that UpdateAmount reaches the new buttons.
    units = 1;
    UpdateAmount();
}

// Carries units to everything that shows it or depends on it. A change to units without this call
// would leave the buttons charging for the earlier amount.
void PurchaseCtr::UpdateAmount() {
    // The amount may be shown by an input field or by a plain label; Build makes a field.
    if (auto* input = itemAmount ? itemAmount->GetComponent<Platform::UI::UIInput>() : nullptr)
        input->SetValue(std::to_string(units));
    else
        SetLabel(itemAmount, std::to_string(units));
    for (PurchaseButtonCtr* button : purchaseButtonList)
        button->SetUnits(std::max(units, 0));
    // The cast comes before the multiplication so that the product is worked out in 64 bits. At a
    // price of 120, 3 units give 360. Each button shows its own total, which can differ from this
    // one.
    SetLabel(totalAmount, std::to_string(static_cast<int64_t>(units) * itemPrice));
}

void PurchaseCtr::AddItemAmount() {
    units = PurchaseRules::AddUnits(units);
    UpdateAmount();
}

void PurchaseCtr::SubItemAmount() {
    units = PurchaseRules::SubUnits(units);
    UpdateAmount();
}

// PurchaseRules gets both the typed text and the present amount and decides the new one.
// UpdateAmount then writes it back, so the field shows the amount in use and not just what was
// typed.
void PurchaseCtr::InputOnChange() {
    auto* input = itemAmount ? itemAmount->GetComponent<Platform::UI::UIInput>() : nullptr;
    if (input != nullptr)
        units = PurchaseRules::TypedUnits(input->Value(), units);
    UpdateAmount();
}

// The two buttons appear or vanish together here. While a purchase runs both are hidden, and
// afterwards BuyRoutine brings back only Close.
void PurchaseCtr::ShowNotice(bool withButtons) {
    Show(ResultNotice, true);
    Show(confirmButton, withButtons);
    Show(closeButton, withButtons);
}

// Asks for the balance first and opens the notice when the answer is in. A failed lookup does not
// stop the purchase; the text only lacks its balance line. The currency name is taken by value
// because the routine is suspended in between, when a reference could lose its string.
Platform::Routine PurchaseCtr::ConfirmPurchase(int buyUnits, int64_t cost, int currencyId, int balanceId,
                                               std::string currencyName) {
    auto verdict = NewVerdict();
    co_await Send(HTTPRequestGenerator::GenerateGetItemBalanceRequest(balanceId), verdict);
    // -1 marks an unknown balance, so a real balance of 0 is still shown.
    int64_t balance = -1;
    if ((*verdict)->IsValid()) {
        const Json* answer = (*verdict)->ResponseJson();
        if (answer != nullptr && answer->is_object() && answer->contains("data") &&
            (*answer)["data"].is_number_integer())
            balance = (*answer)["data"].get<int64_t>();
    }
    // The terms are stored only after the wait, together with the text that shows them, so Confirm
    // buys what the notice says.
    purchasingUnits = buyUnits;
    purchasingCost = cost;
    purchasingCurrencyID = currencyId;
    ShowNotice(true);
    std::string text =
        QVString::Format(Words("MARKET_BUY1"),
                         {cost, currencyName, buyUnits, Words("ITEM_NAME_" + std::to_string(item.itemID))});
    if (balance >= 0)
        text += "\n" + QVString::Format(Words("MARKET_BALANCE"), {balance, currencyName});
    SetLabel(Result, text);
    SetShadowDepth(DIM_NOTICE);
}

// Opens the same notice without a balance request, so it appears at once and has no balance line.
void PurchaseCtr::PurchasingItem() {
    // The confirmation opened from the labels buys what it shows: the amount on the board, its total
    // at the point price, in points. (It used to keep the last button's values, or none at all.)
    purchasingUnits = units;
    purchasingCost = static_cast<int64_t>(units) * itemPrice;
    purchasingCurrencyID = POINT_CURRENCY_ID;
    ShowNotice(true);
    SetLabel(Result,
             QVString::Format(Words("MARKET_BUY1"), {purchasingCost, Words("MARKET_UNIT_POINT"), units,
                                                     Words("ITEM_NAME_" + std::to_string(item.itemID))}));
    SetShadowDepth(DIM_NOTICE);
}

// Both buttons go before the request starts, so the same confirmation cannot be pressed twice.
void PurchaseCtr::PurchaseOnConfirm() {
    SetLabel(Result, Words("PURCHASE_IN_PROGRESS"));
    Show(confirmButton, false);
    Show(closeButton, false);
    // The id, units and currency are passed by value, so changing the amount on the board during
    // the request does not alter the order. The cost is not passed on: it only serves the
    // confirmation text.
    StartRoutine(BuyRoutine(item.itemID, purchasingUnits, purchasingCurrencyID));
}

Platform::Routine PurchaseCtr::BuyRoutine(int32_t itemId, int quantity, int currencyId) {
    // Stays true for as long as the request is under way and is cleared before the answer is
    // judged, so it ends on success and on failure alike.
    mBuying = true;
    QVLogger::Info(
        QVString::Format("Purchase item {0}, amount {1} by currency {2}", {itemId, quantity, currencyId}));
    SetLabel(Result, Words("PURCHASE_IN_PROGRESS"));
    Show(ResultNotice, true);
    auto verdict = NewVerdict();
    co_await Send(HTTPRequestGenerator::GenerateMarketPlaceBuyItemRequest(itemId, quantity, currencyId),
                  verdict);
    mBuying = false;
    if ((*verdict)->IsValid()) {
        // An item can have its own success text: for item 12 the key is SUCCESS_PURCHASE_12. If
        // Words returns the key unchanged there is none, and the general text is used.
        const std::string key = QVString::Format("SUCCESS_PURCHASE_{0}", {itemId});
        const std::string text = Words(key);
        SetLabel(Result, text == key ? Words("SUCCESS_PURCHASE_ITEM") : text);
        Show(closeButton, true);
        // Reported after each accepted purchase, not only the first.
        PlatformServiceManager::ReportAchievementProgress("Achieve_04", 100);
    } else {
        const Json* answer = (*verdict)->ResponseJson();
        std::string message;
        if (answer != nullptr && answer->is_object() && answer->contains("message") &&
            (*answer)["message"].is_string())
            message = (*answer)["message"].get<std::string>();
        // The answer's message is used as a key for Words, not shown directly. A missing message,
        // or one that is not a string, falls back to the general error key.
        SetLabel(Result, Words(message.empty() ? std::string("ERROR_MARKET_PURCHASE_ERROR") : message));
        Show(closeButton, true);
    }
    // Runs after a failure too, so the host shows the server's present figures either way.
    RefreshHost();
}

// The host is looked up by name at each call, so nothing happens if no such object exists. The
// shop needs only its balance renewed; the package scene also needs its item amounts.
void PurchaseCtr::RefreshHost() {
    SceneObject* host = GetRuntime().FindByName(managerName);
    if (host == nullptr)
        return;
    if (managerName == SHOP_HOST) {
        if (auto* shop = host->GetComponent<ShopSceneManager>())
            shop->SetUserInfo();
    } else if (managerName == PACKAGE_HOST) {
        if (auto* package = host->GetComponent<PackgeSceneManeger>()) {
            package->SetUserInfo();
            package->SetItemInfo();
        }
    }
}

// Also serves as cancel: closing the confirmation sends no purchase. The dimming goes back under
// the detail view, which is still open.
void PurchaseCtr::ResultOnClose() {
    Show(ResultNotice, false);
    SetShadowDepth(DIM_DETAIL);
    RefreshHost();
}

void PurchaseCtr::PurchaseOnClose() {
    Show(PurchaseNotice, false);
    // The next opening starts from one unit, and the buttons and total are brought into line at
    // once.
    units = 1;
    UpdateAmount();
    // The shop has nothing open beneath this board, so its dimming ends. Under any other host the
    // shadow returns to the info board's depth.
    SetShadowDepth(managerName == SHOP_HOST ? DIM_NONE : DIM_INFO_BOARD);
}

// ---- views ----------------------------------------------------------------------------------------

PurchaseCtr* PurchaseCtr::Build(SceneObject* parent, int depth) {
    // The host has to set Shadow on the finished board. With depth 0 the two layers lie one above
    // DIM_DETAIL and DIM_NOTICE, so the shadow set to either depth falls just beneath its layer.
    SceneObject* root = Node(parent, "PurchaseBoard", 0, 0);
    auto* board = root->AddComponent<PurchaseCtr>();

    // The detail view, over the dimming layer at its detail depth.
    SceneObject* detail = Layer(root, "PurchaseNotice", depth + DIM_DETAIL + 1);
    SceneObject* window = Window(detail, "Window", 0, 0, 1200, 800, "", 1);
    board->PurchaseNotice = detail;
    SceneObject* picture = Picture(window, "ItemPicture", -400, 170, 220, 4);
    board->itemPicture = picture;
    board->priceLabel = &Text(window, "PriceLabel", -400, 20, "", 34, 4, Palette::Gold)->Object();
    auto* detailText = Text(window, "DetailLabel", 120, 200, "", 30, 4, Palette::Ivory, 620);
    board->detailLabel = &detailText->Object();
    Text(window, "AmountCaption", -400, -90, Words("SHOP_AMOUNT"), 28, 4, Palette::Muted);
    Button(
        window, "Minus", -500, -170, 80, 70, "-", [board] { board->SubItemAmount(); }, 4, Palette::Plum);
    auto* amount = Field(window, "ItemAmount", -400, -170, 110, "", false, 4);
    // A typed amount takes effect when it is submitted, not at each key press.
    amount->mOnSubmit.Add([board] { board->InputOnChange(); });
    board->itemAmount = &amount->Object();
    Button(
        window, "Plus", -300, -170, 80, 70, "+", [board] { board->AddItemAmount(); }, 4, Palette::Plum);
    Text(window, "TotalCaption", -400, -250, Words("SHOP_TOTAL"), 28, 4, Palette::Muted);
    board->totalAmount = &Text(window, "TotalAmount", -400, -310, "", 36, 4, Palette::Gold)->Object();
    // Left empty here; ShowItemDetail fills it with the buttons of the item it shows.
    board->purchaseButtons = Node(window, "PurchaseButtons", 230, -300);
    Button(
        window, "Close", 520, 330, 120, 70, Words("SHOP_CLOSE"), [board] { board->PurchaseOnClose(); }, 4,
        Palette::Crimson);

    // The confirmation and result notice, over everything of the board.
    SceneObject* notice = Layer(root, "ResultNotice", depth + DIM_NOTICE + 1);
    SceneObject* noticeWindow = Window(notice, "Window", 0, 0, 1000, 460, "", 1);
    board->ResultNotice = notice;
    board->Result = &Text(noticeWindow, "Result", 0, 60, "", 34, 4, Palette::Ivory, 880)->Object();
    // The two buttons are kept as members because the purchase steps show and hide them separately
    // from the notice.
    board->confirmButton = &Button(
                                noticeWindow, "Confirm", -180, -150, 300, 90, Words("SHOP_CONFIRM"),
                                [board] { board->PurchaseOnConfirm(); }, 4, Palette::Jade)
                                ->Object();
    board->closeButton = &Button(
                              noticeWindow, "Close", 180, -150, 300, 90, Words("SHOP_CLOSE"),
                              [board] { board->ResultOnClose(); }, 4, Palette::Crimson)
                              ->Object();
    // Both views start hidden while the root stays active; a host shows the detail view once
    // ShowItemDetail has filled it.
    detail->SetActive(false);
    notice->SetActive(false);
    return board;
}

PALACE_REGISTER_COMPONENT(PurchaseCtr, "PurchaseCtr")
PALACE_REGISTER_COMPONENT(PurchaseButtonCtr, "PurchaseButtonCtr")

} // namespace PalaceClient
