#pragma once

#include <string>

#include "client/foundation/ClientCallsOut.h"

#include "tests/client/lobby/LobbySceneFixture.h"

namespace Platform {
class SceneObject;
}
namespace PalaceClient {
class PurchaseCtr;
class ShopSceneManager;
} // namespace PalaceClient

namespace PalaceClientTests {

// Alice signed in at the main menu against the in-process stand-ins, with the client's item table read
// from the stand-in's item list.
class ShopFixture : public LobbySceneFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // The stand-in's item list as the client reads it.
    static std::vector<PalaceClient::Item> ItemTable();
    std::string LabelText(const std::string& path) const;
    // Steps until the board's notice shows its buttons again (a confirmation or a result).
    bool UntilNoticeButtons(PalaceClient::PurchaseCtr& board);
    // The fields of the last request of that name the stand-in received ("" when none).
    std::string LastField(const std::string& request, const std::string& field);

    // Opens the shop from the menu's shop button and waits for the balance.
    void OpenShop();
    Platform::SceneObject* Grid() const;
    void ClickItem(int id);
    // Clicks the board's price button and waits for its confirmation.
    void ClickButton(std::size_t index);
    void TypeAmount(const std::string& text);
    // Confirms and waits for the result.
    void Confirm();

    Platform::SceneObject* mShop = nullptr;
    PalaceClient::ShopSceneManager* mManager = nullptr;
    PalaceClient::PurchaseCtr* mBoard = nullptr;
    // Answers the menu's item list request with the stand-in's table.
    PalaceClient::RecordingCallsOut mCallsOut;
};

std::string LabelOf(Platform::SceneObject* object);
void Press(Platform::SceneObject* object);

} // namespace PalaceClientTests
