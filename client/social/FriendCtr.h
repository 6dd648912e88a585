#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

struct UserDataContent;

// The user-detail fields, shared by the friends screen and the leaderboard.
class DisplayUserInfo : public Platform::Component {
public:
    Platform::SceneObject* UserNameDisplay = nullptr;
    Platform::SceneObject* UserTypeDisplay = nullptr;
    Platform::SceneObject* UserScoreDisplay = nullptr;
    Platform::SceneObject* UserLevelDisplay = nullptr;

    // Name, score, level by score and the type's text in the current language (a computer player's
    // type "ai" reads as "ancient").
    void DisplayData(const UserDataContent& userToDisplay);
    // The text key of a user type.
    static std::string TypeTextKey(const std::string& type);
};

// A corner anchor of the screen's layout; it has no behaviour of its own.
class CornerCtr : public Platform::Component {
public:
    int AnchorType = 0;
    float ScreenHeight = 1080;
};

// The list of friends or of friend requests under the scroll view's grid.
class FriendItemGenerator : public Platform::Component {
public:
    static constexpr int MIN_ROWS = 4;
    static constexpr float ROW_SPACING = 150;

    // The last lists read: friend uids, and requests as (requestorUID, message).
    std::vector<std::string> FriendsData;
    std::vector<std::pair<std::string, std::string>> RequestsData;

    // "friends" or "requests": the old rows go at once, the new ones come with the answer.
    void ShowFriendList(const std::string& type);

private:
    void DrawRows(const std::string& type, std::size_t entries);
};

// One friend or request row.
class FriendItemCtr : public Platform::Component {
public:
    enum class FriendDialogueType { DeleteFriend = 0, AddFriend = 1 };

    Platform::SceneObject* UserIcon = nullptr;
    Platform::SceneObject* UserName = nullptr;
    Platform::SceneObject* DeleteDialogue = nullptr;
    Platform::SceneObject* AddDialogue = nullptr;
    Platform::SceneObject* DeleteNotice = nullptr;
    Platform::SceneObject* AddNotice = nullptr;
    Platform::SceneObject* ApplyMsg = nullptr;

    FriendDialogueType _dialogueType = FriendDialogueType::DeleteFriend;
    std::string _uid;
    std::string _user_name;
    std::string _add_message;

    void ShowFriendData(const std::string& uid);
    void ShowRequestData(const std::string& uid, const std::string& friend_msg);
    void ShowUserDetail();
    void OnDeleteButtonClick();
    void OnReplyButtonClick();
    void OnYesButtonClick();
    void OnNoButtonClick();

private:
    void AskName();
    void PlaceOverRow(Platform::SceneObject* popup);
};

// The search panel: find a user by uid and send a friend request.
class FirendSearchCtr : public Platform::Component {
public:
    Platform::SceneObject* UID = nullptr;
    Platform::SceneObject* Message = nullptr;
    Platform::SceneObject* UserInfoDetail = nullptr;
    Platform::SceneObject* UserName = nullptr;
    Platform::SceneObject* UserIcon = nullptr;
    std::string _uid;

    void SearchUserByUID();
    void SendFriendRequest();
    void ShowUserDetail();

protected:
    void Start() override;
};

// The friends screen ("friendScene", build index 6), on the object tagged "FriendCtr": the friend list,
// the requests received, the search panel, a user's details and the message popup.
class FriendCtr : public Platform::Component {
public:
    static constexpr const char* SCENE_NAME = "friendScene";
    static constexpr const char* TAG = "FriendCtr";

    Platform::SceneObject* FriendDialogue = nullptr;
    Platform::SceneObject* ScrollView = nullptr;
    Platform::SceneObject* Grid = nullptr;
    Platform::SceneObject* UserDetailInfo = nullptr;
    Platform::SceneObject* MessageDialogue = nullptr;
    Platform::SceneObject* MessageLable = nullptr;
    Platform::SceneObject* SearchDialogue = nullptr;

    static void Register(Platform::Runtime& runtime);
    static void BuildScene(Platform::Runtime& runtime);
    // The screen of the running scene (found by its tag), or null.
    static FriendCtr* Find(Platform::Runtime& runtime);

    void ShowMyFriendList();
    void ShowMyRequestList();
    void ShowSearchDialogue();
    void ShowUserDetail(const std::string& uid);
    void CloseUserDetailWindow();
    void ShowMsg(const std::string& msg);
    void CloseMessageDialogue();
    void ReturnToMainScene();
    // After an answer to a friend action: the spinner for `seconds`, then the list again. The wait runs
    // on the screen, so it ends even when the row that asked is gone.
    void ReloadAfter(double seconds, bool requests, Platform::SceneObject* hideAfter = nullptr);

    // What the player sees (tests and walks).
    bool MessageShown() const;
    std::string MessageText() const;

protected:
    void Start() override;

private:
    void ShowList(const std::string& type);
    Platform::Routine WaitThenReload(double seconds, bool requests,
                                     std::weak_ptr<Platform::SceneObject> hide);
};

} // namespace PalaceClient
