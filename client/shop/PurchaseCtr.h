#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/ClientCallsOut.h"
#include "client/shop/PurchaseRules.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform {
class SceneObject;
}

namespace PalaceClient {

class PurchaseCtr;

// What a price button does when clicked: start the purchase of `units` for `cost`.
class IPurchaseInterface {
public:
    virtual ~IPurchaseInterface() = default;
    virtual Platform::Routine InitiatePurchase(int units, int64_t cost) = 0;
};

// One price button: its unit price, the amount the board chose, and the purchase kind that knows
// which currency is spent.
class PurchaseButtonCtr : public Platform::Component {
public:
    using PurchaseButtonType = PurchaseRules::PurchaseButtonType;

    Platform::SceneObject* descriptionLabel = nullptr;
    Platform::SceneObject* currencyPicture = nullptr;
    Platform::SceneObject* priceTag = nullptr;
    Platform::SceneObject* subtitleLabel = nullptr;
    Platform::SceneObject* costView = nullptr;
    // The currency's name beside the price, so a point price and a gold price can be told apart.
    Platform::SceneObject* unitLabel = nullptr;

    int64_t mPrice = 0;
    int mUnits = 1;
    PurchaseButtonType mType = PurchaseButtonType::Point;
    std::shared_ptr<IPurchaseInterface> mPurchaseDelegate;
    ItemConversion mItemConversion;

    void SetupWithPoint(int64_t price, std::shared_ptr<IPurchaseInterface> kind);
    void SetupWithGold(int64_t price, std::shared_ptr<IPurchaseInterface> kind);
    void SetupWithItemConversion(const ItemConversion& conversion, std::shared_ptr<IPurchaseInterface> kind);
    void SetUnits(int units);
    int64_t GetCost() const { return mPrice * mUnits; }
    void UpdatePriceTag();
    void OnClick();

private:
    void SetupWithCurrency(int64_t price, PurchaseButtonType type, std::shared_ptr<IPurchaseInterface> kind);
};

// The purchase board: one item's detail, the amount, its price buttons, and the confirmation and result
// notice. It remembers which host opened it ("ShopCommunication" or "PackgeCommunication") and
// refreshes that host after a purchase.
class PurchaseCtr : public Platform::Component {
public:
    static constexpr int POINT_CURRENCY_ID = PurchaseRules::POINT_CURRENCY_ID;
    static constexpr int GOLD_CURRENCY_ID = PurchaseRules::GOLD_CURRENCY_ID;
    static constexpr const char* SHOP_HOST = "ShopCommunication";
    static constexpr const char* PACKAGE_HOST = "PackgeCommunication";
    // Depths of the shared dimming layer.
    static constexpr int DIM_NONE = 0;
    static constexpr int DIM_INFO_BOARD = 5;
    static constexpr int DIM_DETAIL = 9;
    static constexpr int DIM_NOTICE = 11;

    // The purchase kinds: each knows the currency it spends, the balance its confirmation shows and
    // that currency's name.
    class ItemPurchaseBase : public IPurchaseInterface {
    public:
        ItemPurchaseBase(PurchaseCtr& board, int currencyId) : mBoard(&board), mCurrencyId(currencyId) {}
        Platform::Routine InitiatePurchase(int units, int64_t cost) override;
        virtual std::string GetBalanceName() const = 0;
        virtual int GetBalanceID() const { return mCurrencyId; }
        int CurrencyId() const { return mCurrencyId; }

    protected:
        PurchaseCtr* mBoard;
        int mCurrencyId;
    };
    class PointPurchaseImpl : public ItemPurchaseBase {
    public:
        explicit PointPurchaseImpl(PurchaseCtr& board) : ItemPurchaseBase(board, POINT_CURRENCY_ID) {}
        std::string GetBalanceName() const override;
    };
    class GoldPurchaseImpl : public ItemPurchaseBase {
    public:
        explicit GoldPurchaseImpl(PurchaseCtr& board) : ItemPurchaseBase(board, GOLD_CURRENCY_ID) {}
        std::string GetBalanceName() const override;
    };
    class ItemConversionPurchaseImpl : public ItemPurchaseBase {
    public:
        ItemConversionPurchaseImpl(PurchaseCtr& board, const ItemConversion& conversion);
        std::string GetBalanceName() const override;
        int GetBalanceID() const override { return mBalanceId; }

    private:
        int mBalanceId = 0;
    };

    // Views.
    Platform::SceneObject* PurchaseNotice = nullptr;
    Platform::SceneObject* detailLabel = nullptr;
    Platform::SceneObject* priceLabel = nullptr;
    Platform::SceneObject* itemPicture = nullptr;
    Platform::SceneObject* ResultNotice = nullptr;
    Platform::SceneObject* Result = nullptr;
    Platform::SceneObject* confirmButton = nullptr;
    Platform::SceneObject* closeButton = nullptr;
    Platform::SceneObject* itemAmount = nullptr;
    Platform::SceneObject* totalAmount = nullptr;
    Platform::SceneObject* purchaseButtons = nullptr;
    Platform::SceneObject* Shadow = nullptr;

    std::string managerName;
    Item item;
    int64_t itemPrice = 0;
    int units = 1;
    int purchasingUnits = 0;
    int64_t purchasingCost = 0;
    int purchasingCurrencyID = 0;
    std::vector<PurchaseButtonCtr*> purchaseButtonList;
    std::string GOLD;
    std::string SELLING_PRICE;

    void ShowItemDetail(int32_t itemID, const std::string& managerName);
    void AddItemAmount();
    void SubItemAmount();
    void InputOnChange();
    void PurchaseOnConfirm();
    void ResultOnClose();
    void PurchaseOnClose();
    void PurchasingItem();

    // The confirmation of a purchase button: asks the balance, then opens the notice.
    Platform::Routine ConfirmPurchase(int units, int64_t cost, int currencyId, int balanceId,
                                      std::string currencyName);
    // Sets the shared dimming layer's depth (it dims only over a dialog).
    void SetShadowDepth(int depth);
    int ShadowDepth() const;
    std::string ResultText() const;
    bool Buying() const { return mBuying; }

    // The board's views under `parent` (the shop panel and the package scene each build one).
    static PurchaseCtr* Build(Platform::SceneObject* parent, int depth);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    Platform::Routine BuyRoutine(int32_t itemId, int quantity, int currencyId);
    void UpdateAmount();
    void RefreshHost();
    void ShowNotice(bool withButtons);
    bool mTextsFetched = false;
    bool mBuying = false;
};

} // namespace PalaceClient
