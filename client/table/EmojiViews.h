#pragma once

#include <functional>
#include <vector>

#include "platform/scene/Component.h"

namespace Platform {
class SceneObject;
}

namespace PalaceClient {

// The emoji panel of a seat: its items send emoji (pictures 1..12) and preset texts (above 100) through
// the scene's controller.
class EmojiPanelComponent : public Platform::Component {
public:
    // The object that carries the scene's controller.
    Platform::SceneObject* SceneManager = nullptr;
    // The panel's items; a send closes it.
    Platform::SceneObject* Panel = nullptr;

    // Sends through the Classic table's controller; other scenes (the room, the VS table) add their own
    // senders, which say whether the object carried their controller.
    using Sender = std::function<bool(Platform::SceneObject& sceneManager, int emojiId)>;
    static void AddSender(Sender sender);
    static void ClearSenders();

    void SendEmojiMessage(int emojiId);
    void Toggle();
};

// One item of the panel: it sends PanelId + 1.
class EmojiItemComponent : public Platform::Component {
public:
    EmojiPanelComponent* EmojiPanel = nullptr;
    int PanelId = 0;

    void OnEmojiItemClick();
};

} // namespace PalaceClient
