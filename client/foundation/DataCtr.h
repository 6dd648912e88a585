#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/foundation/CardRecords.h"
#include "client/foundation/ClientCallsOut.h"
#include "client/foundation/KeptObject.h"
#include "platform/scene/Routine.h"
#include "platform/scene/Vec3.h"

namespace Platform {
class SceneObject;
}
namespace Platform::Gfx {
class PixelImage;
}

namespace PalaceClient {

// One user: the signed-in one, a seat's user, a user shown in a detail popup.
class UserDataContent {
public:
    UserDataContent() : UserDataContent(std::string("-1")) {}
    explicit UserDataContent(const std::string& uid);
    // From a user JSON object; missing keys take their defaults (logged at debug level).
    static UserDataContent FromJson(const nlohmann::ordered_json& json);

    // The id used everywhere but the replay folder: the guide mode's HUMAN_ID while guide mode is on.
    std::string UID() const;
    void SetUID(const std::string& uid);

    std::string RealUID;
    std::string UserName = "null";
    std::string UserIcon;
    std::string Type;
    int32_t Score = 0;
    std::string Jade = "0";
    std::string Betray = "0";
    std::string Token = "0";
    int32_t Points = 0;
    int32_t Gold = 0;
    std::string ImageString;
    int32_t IfVerified = 0;
    int32_t AIChatRemainingCount = 0;
    int32_t IfInit = 0;
    int32_t RegisterFlag = 0;
};

class RoomDataContent {
public:
    enum RoomPlayerState : int { DISCONNECTED = -99, INVALID = -1, NOT_READY = 0, READY = 1, HOST = 2 };

    RoomDataContent();
    RoomDataContent(int32_t state, std::string ip, int32_t port,
                    std::array<std::optional<UserDataContent>, 4> users,
                    std::array<RoomPlayerState, 4> states);

    bool IsPlayerValid(int seat) const { return PlayerState.at(seat) >= 0; }
    bool IsPlayerReadyOrHost(int seat) const { return PlayerState.at(seat) > 0; }
    // Seats of the current room (DataCtr.RoomData) whose state is 0 or more.
    static int GetInRoomPlayerCount();
    // Seats that are not INVALID (disconnected ones count).
    int PlayerNumber() const;
    void RefreshUserData(int seat, std::optional<UserDataContent> user) {
        UserInRoomData.at(seat) = std::move(user);
    }
    void RefreshUserState(int seat, RoomPlayerState state) { PlayerState.at(seat) = state; }
    void SetMyPosition(int32_t position);
    int32_t GetMyPosition() const { return MyPosition; }

    int32_t RoomID = 0;
    int32_t RoomState = -1;
    std::string RoomIP;
    int32_t RoomPort = 0;
    std::string GameAddScore;
    std::string MMRChangeScore;
    std::array<RoomPlayerState, 4> PlayerState{INVALID, INVALID, INVALID, INVALID};
    std::array<std::optional<UserDataContent>, 4> UserInRoomData;

private:
    int32_t MyPosition = 0;
};

struct NimboAdsInfo {
    bool mDisplayAdsAfterBattle = false;
    void* mAdmanager = nullptr;
    void* mSceneMgr = nullptr;
};

// The client's one data model: the signed-in player, the room, the mode flags between scenes, the card
// caches, the shop's items, the story record and the icon cache. Main thread only, except the few reads
// that engine threads make while nothing changes (the replay flag, the seats, the default group).
class DataCtr {
public:
    using MultiParamDelegate = std::function<void(const std::vector<std::string>&)>;
    enum class GameMode : int { CLASSIC = 0, VS = 1, OTHER = 2 };
    // The four automation user names (13 characters each) that turn on the automatic room mode.
    static const std::array<std::string, 4> AUTOMATION_USER_NAMES;
    static const char* const DEFAULT_CARD_INFO_JSON;

    static DataCtr& Instance();
    static void ResetInstance();

    // Signed-in user.
    UserDataContent UserData;
    std::string UserEmail;
    std::string ClientKey;
    std::string PlayerKey;
    std::optional<std::string> UserType;
    int32_t VipScore = 0;
    bool AutoMataInRoom = false;
    int32_t GetUserProgress() const { return mUserProgress; }
    void SetUserProgress(int32_t progress);

    // Room and match.
    RoomDataContent RoomData;
    std::string matchId;
    std::string RecentRoomNumber;
    bool QuickMatch = false;
    bool TriggerChoosesQuickMatchFromMainScene = false;
    bool isPlayingAgain = false;
    bool ifReconnect = false;
    bool ifKickedOut = false;
    bool ifDCOnResume = false;
    bool isKickedOutByRoomOwner = false;
    bool UserAbortsTheConnection = false;
    std::string cardInfoJson = DEFAULT_CARD_INFO_JSON;

    // Offline battles, story and replays.
    bool isGuideMode = false;
    bool isVSAIMode = false;
    bool isReplayMode = false;
    GameMode GuideBattleMode = GameMode::CLASSIC;
    std::string GuideBattleScriptFolder;
    std::string GuideModeChapterPath = "ch1/part_1";
    int32_t GuideModePlayCount = 0;
    bool TriggerStartRelaxModeGuide = false;
    bool TriggerEndRelaxModeGuide = false;
    StoryModeRecord storyModeRecord;
    NimboAdsInfo nimboAdsInfo;
    std::string PlayerChooseToPlay;
    int32_t TargetChatCardTypeId = 0;

    // Caches.
    std::optional<CardListInformation> CurrentCardListInformation;
    std::vector<std::string> CurrentCachedCardIdList;
    std::map<std::string, int32_t> CardTypeCountDict;
    std::optional<std::vector<StandardCardGroup>> CurrentStandardGroupList;
    bool IsCurrentStandardGroupCached = false;
    std::map<int32_t, Item> itemMap;
    std::map<std::string, std::shared_ptr<const Platform::Gfx::PixelImage>> urlIconTexture;

    // Server address and start-up.
    std::string APIPrefix = "tambrisk";
    bool isUsingCustomizedURL = false;
    bool HotPatchInProgress = true;
    bool ServerInMaintenanceStatus = false;
    bool LoadingFinished = false;
    int32_t SelfUpdate = 0;

    // Off Android the activity bridge does nothing; the calls are recorded for the chat sign-in tests.
    void MainActivityJOCall(const std::string& method, const std::vector<std::string>& arguments);
    const std::vector<std::string>& ActivityCalls() const { return mActivityCalls; }

    // Stores a sign-in reply; true when every step succeeded. A reply it could not store is logged and
    // reported as false, so the caller does not take it for a sign-in.
    bool RecordUserInformation(const nlohmann::ordered_json& reply);
    void CheckIfEnableDebugFeaturesForUser(const UserDataContent& user);
    void pullData();
    void AddItems(const std::vector<Item>& items);
    bool hasItem(int32_t itemId) const { return itemMap.count(itemId) != 0; }
    int64_t GetItemPrice(int32_t itemId) const;
    int32_t GetCardCount(const std::string& cardClass) const;
    std::string GetPlayerNameByUID(const std::string& uid) const;
    std::string GetPlayerIconByUID(const std::string& uid) const;
    std::string GetPlayerIconImageStringByUID(const std::string& uid) const;
    std::vector<int> GetCardUsedGroups(const std::string& cardUuid) const;
    std::string GetCardGroupName(int index) const;
    static const StandardCardGroup* GetDefaultCardGroup();
    static int GetDefaultCardSetType();
    // The default group as the deck summary the local game server reads; none for a computer player or
    // without a default group.
    static std::optional<nlohmann::ordered_json> ContructPlayersCardCollectionList(bool isComputer);

    // Routines over later frames (started on the kept "DataCtr" object).
    Platform::Routine ReloadingCardDetails(std::function<void()> onSuccess);
    Platform::Routine ReloadingCardGroups(MultiParamDelegate followUp, std::vector<std::string> arguments);
    Platform::Routine CreateFirstCardGroup(StandardCardGroup group);
    // The follow-up of the first group: stops after its assertion unless exactly one group is cached.
    bool UpdateFirstCardGroup(StandardCardGroup group);
    Platform::RoutineHandle Start(Platform::Routine routine) { return mHost.Start(std::move(routine)); }

    // Icons: a picture (Base64 image string or one fetched from the address), cut to a circle and cached
    // by address. The result is the cached circle, or none when the picture could not be had (the
    // placeholder stays). Downloads larger than MAX_ICON_BYTES are refused.
    static constexpr std::size_t MAX_ICON_BYTES = 2 * 1024 * 1024;
    Platform::Routine
    LoadIconFromURL(std::string address, std::string imageString,
                    std::function<void(std::shared_ptr<const Platform::Gfx::PixelImage>)> onShown);
    // The same, shown on a target: the cached circle goes onto the target's run-time picture widget
    // with the given size, the target takes the local scale, the placeholder (when given) is hidden and
    // the target shown. A failed download leaves the placeholder showing. `size` is the side of the
    // texture callers ask for (132); the decoded picture keeps its own size. Targets are held weakly, so
    // a view destroyed during the download is left alone.
    Platform::Routine LoadIconFromURL(std::string address, std::weak_ptr<Platform::SceneObject> target,
                                      float width, float height, Platform::Vec3 scale,
                                      std::weak_ptr<Platform::SceneObject> placeholder,
                                      std::string imageString, int size);
    static std::string IconAddressOf(const std::string& address);
    bool StoreIcon(const std::string& address, const std::string& pictureBytes);

private:
    DataCtr();
    friend struct std::default_delete<DataCtr>;
    int32_t mUserProgress = -1;
    std::vector<std::string> mActivityCalls;
    KeptObject mHost{"DataCtr"};
};

} // namespace PalaceClient
