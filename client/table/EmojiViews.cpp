/*
 * Sends a clicked emoji to whichever controller the scene object carries. An item click passes its
 * number to the panel, which closes itself, tries the Classic table's controller and then the
 * registered senders in the order they were added, until one returns true. The sender list is
 * shared by all panels.
 */
#include "client/table/EmojiViews.h"

#include "client/foundation/DataCtr.h"
#include "client/table/InGameSceneManager.h"
#include "engine/foundation/QVLogger.h"
#include "platform/scene/SceneObject.h"

namespace PalaceClient {

namespace {
// A function-local static is created on first use, so senders can be added even during static
// initialisation.
std::vector<EmojiPanelComponent::Sender>& Senders() {
    static std::vector<EmojiPanelComponent::Sender> senders;
    return senders;
}
} // namespace

void EmojiPanelComponent::AddSender(Sender sender) {
    Senders().push_back(std::move(sender));
}

void EmojiPanelComponent::ClearSenders() {
    Senders().clear();
}

void EmojiPanelComponent::SendEmojiMessage(int emojiId) {
    if (Panel != nullptr)
        Panel->SetActive(false);
    if (SceneManager == nullptr)
        return;
    if (auto* table = SceneManager->GetComponent<InGameSceneManager>()) {
        table->OnSendEmojiMessage(DataCtr::Instance().RoomData.GetMyPosition(), emojiId);
        return;
    }
    for (const Sender& sender : Senders()) {
        if (sender(*SceneManager, emojiId))
            return;
    }
    GameplayEngine::QVLogger::Error("No scene controller takes the emoji " + std::to_string(emojiId));
}

void EmojiPanelComponent::Toggle() {
    if (Panel != nullptr)
        Panel->SetActive(!Panel->ActiveSelf());
}

void EmojiItemComponent::OnEmojiItemClick() {
    if (EmojiPanel != nullptr)
        EmojiPanel->SendEmojiMessage(PanelId + 1);
}

} // namespace PalaceClient
