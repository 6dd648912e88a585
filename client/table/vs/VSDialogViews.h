#pragma once

#include <string>
#include <vector>

#include "client/table/DialogViews.h"

namespace Platform::UI {
class UILabel;
}

namespace PalaceClient {
class CardGroupCardContainerController;
}

namespace PalaceClient::VS {

class VSSceneCardComponent;

// The inspect result: the inspected card, or the card back and the no-card notice.
class VSInspectResultDialogComponent : public DialogueBaseComponent {
public:
    Platform::SceneObject* ConfirmButton = nullptr;
    Platform::SceneObject* NoCardNotice = nullptr;
    CardGroupCardContainerController* CardContainerController = nullptr;

    void HandleDialogueUpdate(bool bShow) override;
    void InitChildComponents(UIDictionary& registry, const std::string& parentKey,
                             const std::vector<std::string>& childKeyList) override;
};

// The audit's category choice: five category icons and the OK and dismiss buttons, all fixed keys.
class VSSelectCatDialogComponent : public DialogueBaseComponent {
public:
    Platform::SceneObject* PeopleCatIcon = nullptr;
    Platform::SceneObject* SlaveCatIcon = nullptr;
    Platform::SceneObject* OfficialCatIcon = nullptr;
    Platform::SceneObject* MilitaryCatIcon = nullptr;
    Platform::SceneObject* RoyalCatIcon = nullptr;
    Platform::SceneObject* OKButton = nullptr;
    Platform::SceneObject* DismissButton = nullptr;

    void HandleDialogueUpdate(bool) override {}
    void InitChildComponents(UIDictionary& registry, const std::string& parentKey,
                             const std::vector<std::string>& childKeyList) override;
};

// The base of the two scene-targeted windows: three child buttons and the card views they lay out.
class VSSceneTargetDialogBase : public DialogueBaseComponent {
public:
    Platform::SceneObject* OKButton = nullptr;
    Platform::SceneObject* DismissButton = nullptr;
    Platform::SceneObject* SceneTargetSkipButton = nullptr;
    std::vector<Platform::SceneObject*> mCardObjectList;

    void InitChildComponents(UIDictionary& registry, const std::string& parentKey,
                             const std::vector<std::string>& childKeyList) override;

protected:
    void ClearCards();
    void AddCard(const std::string& cardID, int index, bool ownersRow);
    void Update() override { FrameBaseCheck(); }
};

// Behead and the court settlement's discard: pick a card on the targeted location.
class VSSceneCardSelectDialogComponent : public VSSceneTargetDialogBase {
public:
    bool mShowVSBeheadDialog = false;
    void HandleDialogueUpdate(bool bShow) override;
};

// Rectify and slut: confirm the targeted location.
class SinglePileTargetSkillComponent : public VSSceneTargetDialogBase {
public:
    Platform::UI::UILabel* SkillInfoLabel = nullptr;
    bool mShowVSSinglePileDialog = false;
    void HandleDialogueUpdate(bool bShow) override;
};

// The rob's hand card window: the targeted player's hand cards in its slots, in an order that shows
// nothing about the hidden hand.
class VSHandCardSelectDialogComponent : public SelectCardDialogComponent {
public:
    void HandleDialogueUpdate(bool bShow) override;
};

// The seize-power confirmation.
class VSSceneSeizePowerDialog : public DialogueBaseComponent {
public:
    Platform::UI::UILabel* SeizePowerText = nullptr;
    void HandleDialogueUpdate(bool bShow) override;
};

} // namespace PalaceClient::VS
