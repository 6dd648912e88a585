#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Platform::Net {
class HttpRequest;
}
namespace GameplayEngine {
class ClassicCardBaseInfo;
}

namespace PalaceClient {

// Builders of the REST requests this layer sends: each returns a form POST to the request's full
// address (from the request-path table) with its fields in their fixed order and its two time-outs.
// They only build: nothing is sent, awaited or judged here. Builders nothing sends yet are kept
// complete so that the whole vocabulary of the server stays in one place.
class HTTPRequestGenerator {
public:
    using Request = std::shared_ptr<Platform::Net::HttpRequest>;

    // "[" + each id in double quotes, separated by "," + "]".
    static std::string GenerateCardListString(const std::vector<std::string>& ids);
    static Request ApplyBWTimeoutSettingsToRequest(Request request, int connectionTimeout,
                                                   int requestTimeout);
    // MD5 of the password's ASCII bytes (other characters become '?'), 32 upper-case hex digits.
    static std::string GetMD5(const std::string& password);
    // SHA-256 of the device id followed by the timestamp text, 64 lower-case hex digits.
    static std::string CalculateDeivceSecret(const std::string& uuid, const std::string& timestamp);

    // Account and sign-in.
    static Request GenerateVersionCheckRequest();
    static Request GenerateLoginRequest(const std::string& pUserName, const std::string& pPassword);
    static Request GenerateRegisterRequest(const std::string& pUserName, const std::string& pPassword,
                                           const std::string& pNickname);
    static Request GenerateQuickLoginCheckUUIDrequest(const std::string& deviceId);
    static Request GenerateQuickLoginRegisterRequst(const std::string& deviceId, const std::string& username,
                                                    const std::string& unixTimestamp);
    static Request GenerateQuickLoginRequest(const std::string& deviceId, const std::string& unixTimestamp);
    static Request GenerateQuickLoginFillInformationRequest(const std::string& email,
                                                            const std::string& password);
    static Request GenerateUserEmailCheckRequest(const std::string& userEmail);
    static Request GenerateGoogleLoginRequest(const std::string& userId);
    static Request GenerateGoogleRegisterRequest(const std::string& userId, const std::string& userName);
    static Request GenerateSteamLoginRequest(const std::string& userId);
    static Request GenerateSteamRegisterRequest(const std::string& userId, const std::string& userName);
    static Request GenerateGameCenterLoginRequest(const std::string& userId);
    static Request GenerateGameCenterRegisterRequest(const std::string& userId, const std::string& userName);
    static Request GenerateWeChatSearchRequest(const std::string& openId);
    static Request GenerateWeChatGetUserInfoRequest(const std::string& authCode);
    static Request GenerateWeChatLoginRegisterRequst(const std::string& openId,
                                                     const std::string& refreshToken,
                                                     const std::string& username);
    static Request GenerateWeChatLoginRequest(const std::string& openId, const std::string& authCode);
    static Request GenerateRestoreWeChatIconRequest();
    static Request GenerateCheckDisconnectRequest();
    static Request GenerateReSendEmailRequest();
    // A GET of "/api/json/utc/now" on the UTC-time service (the setting UTC_TIME_URL, a base address).
    static Request GenerateUTCTimestampRequest();

    // Rooms.
    static Request GenerateFindQuickMatchRequest();
    static Request GenerateCreateRoomRequest();
    static Request GenerateJoinSpecificRoomRequest(const std::string& pRoomNumber);
    static Request GenerateReconnectRequest();
    static Request GenerateWaitForRoomRequest(const std::string& djangoRequestId);
    static Request GenerateRoomListRequest(int page, int pageSize);
    static Request GenerateGetRoomDataRequest();

    // Profile, progress and results.
    static Request GenerateGetUserInfoRequest(const std::string& uid);
    static Request GenerateGetSelfInfoRequest();
    static Request GenerateChangeUserIconRequest(const std::string& imagenum);
    static Request GenerateGetUserStaticDataRequest();
    static Request GenerateCouponRedeemRequest(const std::string& couponCode);
    static Request GenerateSetUserProgressRequest(int progress);
    static Request GenerateUpdateStoryProgressRequest(int progress);
    static Request GenerateGetStoryModeRecord();
    static Request GenerateMatchHistoryRequest();
    static Request GenerateMatchInfoRequest(const std::string& recordName);
    static Request UpdateUserStatsWithVSGameResult(bool bUserWin);
    // cardSetType is the card set type's name, "SMALL" or "STANDARD".
    static Request UpdateUserRewardWithVSGameResult(int hpDifference, const std::string& cardSetType);
    // metrics: the counters as one JSON object text, counter name to count.
    static Request GenerateMetricsSyncRequest(const std::string& metrics);

    // Cards and card groups.
    static Request GenerateGetCardListRequest();
    static Request GenerateGetCardInfoByIdListRequest(const std::vector<std::string>& cardIds);
    static Request GenerateLayoffCardRequest(const std::vector<std::string>& cardIds);
    static Request GenerateUpgradeCardRequest(const std::vector<std::string>& cardIds);
    static Request GenerateUpdateCardRequest(const std::vector<std::string>& cardIds);
    static Request GenerateGetCardGroupsRequest();
    static Request GenerateActivateCardGroupRequest();
    static Request CardLevelUpRequest(const std::string& cardUUID);
    static Request CardRetireRequest(const std::string& cardUUID);
    static Request GenerateGetAIUserInfoRequest();

    // Shop and items (virtual currencies only).
    static Request GenerateMarketPlaceGetItemListRequest();
    static Request GenerateMarketPlaceBuyItemRequest(int ItemID, int amount, int currencyID);
    static Request GenerateGetUserBalanceRequest();
    static Request GenerateGetUserPackgeRequest();
    static Request GenerateGetItemBalanceRequest(int ItemID);
    static Request GenerateConsumePackgeItemRequest();

    // Character chat: typeID is the card's type id divided by 100.
    static Request AIChatGetLog(const GameplayEngine::ClassicCardBaseInfo& targetChatCard);
    static Request AIChatChat(const GameplayEngine::ClassicCardBaseInfo& targetChatCard,
                              const std::string& userMessage);
    static Request AIChatPreset(const GameplayEngine::ClassicCardBaseInfo& targetChatCard,
                                const std::string& presetMessage, int questionID, bool hasAnswer,
                                const std::string& answerStr);
    // Only the client key is sent: the card is not part of the request.
    static Request ChatRechargeRequest(const std::string& cardUUID);
};

} // namespace PalaceClient
