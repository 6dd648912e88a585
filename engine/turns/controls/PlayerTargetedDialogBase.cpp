#include "engine/turns/controls/PlayerTargetedDialogBase.h"

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/TurnActions.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

namespace {

PlayerBase* OwnerOf(const GameBaseObject& object) {
    GameplayInfoProvider* provider = object.GetGameplayInfoProvider();
    return provider != nullptr ? provider->GetOwner() : nullptr;
}

} // namespace

// ---- PlayerTargetedDialogBase ----

PlayerTargetedDialogBase::PlayerTargetedDialogBase(const std::string& id, IGameplayInstance* instance)
    : YesNoDialogBase(id, instance) {}

PlayerTargetedDialogBase::PlayerTargetedDialogBase(const std::string& id, IGameplayInstance* instance,
                                                   DeferConstructor tag)
    : YesNoDialogBase(id, instance, tag) {}

PlayerTargetedDialogBase::~PlayerTargetedDialogBase() {
    StopListening();
}

void PlayerTargetedDialogBase::StopListening() {
    if (mIsListening.exchange(false)) {
        if (EngineActionQueueManager* queues = GetActionManager()) {
            queues->RemoveListener<Actions::PlayerTargeted>(this);
        }
    }
}

int PlayerTargetedDialogBase::GetSelectableCardCount() {
    PlayerBase* target = mTargetPlayer.load();
    return target != nullptr ? target->GetHandCardCount() : -1;
}

int PlayerTargetedDialogBase::GetPlayerSelectableCardCount(PlayerBase* player) {
    return player != nullptr ? player->GetHandCardCount() : 0;
}

void PlayerTargetedDialogBase::Activate(bool activate) {
    mHasValidCandidate.store(false);
    PlayerBase* owner = OwnerOf(*this);
    if (activate) {
        if (!mIsListening.exchange(true)) {
            GetActionManager()->AddListener<Actions::PlayerTargeted>(this);
        }
        GameplayInfoProvider* provider = GetGameplayInfoProvider();
        if (provider != nullptr) {
            for (PlayerBase* player : provider->GetOtherPlayers(owner)) {
                if (GetPlayerSelectableCardCount(player) != 0) {
                    player->SetPlayerTargetable(true, true);
                    mHasValidCandidate.store(true);
                } else {
                    player->SetPlayerTargetable(false, false);
                }
            }
        }
        NeedsRenderUpdate();
        return;
    }

    StopListening();
    if (PlayerBase* target = mTargetPlayer.exchange(nullptr)) {
        target->SetCardSelectable(false);
        target->OnTargeted(false, owner, true);
    }
    InitDialog(false);
    if (GameplayInfoProvider* provider = GetGameplayInfoProvider()) {
        provider->SetOtherPlayerTargetable(owner, false);
    }
    NeedsRenderUpdate();
}

void PlayerTargetedDialogBase::InitDialog(bool show) {
    if (mOKButton != nullptr) {
        mOKButton->Activate(show);
    }
    if (mDismissButton != nullptr) {
        mDismissButton->Activate(show);
    }
    SetShow(show);
}

void PlayerTargetedDialogBase::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto targeted = std::dynamic_pointer_cast<Actions::PlayerTargeted>(action)) {
        PlayerBase* player = nullptr;
        if (KeyDictHandler* registry = GetKeyDictHandler()) {
            player = registry->GetComponent<PlayerBase>(targeted->mTargetID);
        }
        if (targeted->mIsTargeted) {
            mTargetPlayer.store(player);
            InitDialog(player != nullptr);
        } else if (player != nullptr && player == mTargetPlayer.load()) {
            mTargetPlayer.store(nullptr);
            InitDialog(false);
        } else {
            // The release of a player that is not the target leaves the target as it is.
            InitDialog(mTargetPlayer.load() != nullptr);
        }
        return;
    }
    YesNoDialogBase::HandleAction(action);
    InitDialog(mTargetPlayer.load() != nullptr);
}

void PlayerTargetedDialogBase::ReleaseTargetLocally() {
    if (PlayerBase* target = mTargetPlayer.exchange(nullptr)) {
        target->SetCardSelectable(false);
        // Applied here only: every client releases its own view of the target when it dismisses.
        target->OnTargeted(false, OwnerOf(*this), false);
    }
}

void PlayerTargetedDialogBase::DismissBtnClicked() {
    ReleaseTargetLocally();
    InitDialog(false);
}

const ComponentAttributeTable& PlayerTargetedDialogBase::GetAttributeTable() const {
    static const ComponentAttributeTable table =
        ComponentAttributeTable(&UIBase::UIBaseAttributeTable())
            .AddGetter<PlayerTargetedDialogBase>("mHasValidCandidate", [](const PlayerTargetedDialogBase& d) {
                return d.GetHasValidCandidate();
            });
    return table;
}

// ---- SelectCardDialog ----

SelectCardDialog::SelectCardDialog(const std::string& id, IGameplayInstance* instance)
    : PlayerTargetedDialogBase(id, instance) {}

SelectCardDialog::SelectCardDialog(const std::string& id, IGameplayInstance* instance, DeferConstructor tag)
    : PlayerTargetedDialogBase(id, instance, tag) {}

void SelectCardDialog::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    PlayerBase* previous = mTargetPlayer.load();
    PlayerTargetedDialogBase::HandleAction(action);
    PlayerBase* current = mTargetPlayer.load();
    if (current != previous) {
        if (previous != nullptr) {
            previous->SetCardSelectable(false);
        }
        if (current != nullptr) {
            current->SetCardSelectable(true);
        }
    }
}

void SelectCardDialog::DismissBtnClicked() {
    PlayerTargetedDialogBase::DismissBtnClicked();
}

void SelectCardDialog::OKBtnClicked() {
    Activate(false);
}

} // namespace GameplayEngine
