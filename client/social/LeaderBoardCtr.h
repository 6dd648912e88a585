#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/Component.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

// The score board under the scroll view's grid: the regular board, or the player's own position.
class LeadBoardItemGenerator : public Platform::Component {
public:
    // The "content" of the last board read ([uid, score] entries in rank order); null before one.
    std::shared_ptr<const nlohmann::ordered_json> LeadboardContent;

    void ShowLeadBoardItems(int start, int end, bool regular);

private:
    void ShowRegular(int start, int end);
    void ShowOwnPosition();
    void AddRow(int index, const std::string& uid, const std::string& mmr, const std::string& rank);
    void AddEmptyRows(int from, int to);
};

// One board row.
class LeadBoardItemCtr : public Platform::Component {
public:
    Platform::SceneObject* UserName = nullptr;
    Platform::SceneObject* UserMMR = nullptr;
    Platform::SceneObject* UserRank = nullptr;
    Platform::SceneObject* UserIcon = nullptr;
    std::string UserID;

    void ShowItemDetails(const std::string& uid, const std::string& mmr, const std::string& rank);
    void ShowUserDetail();
};

// The leaderboard screen ("leaderBoardScene", build index 5), on the object tagged "LeadCtr": ranks 1 to
// 100, the own position, and a user's details with the win rate.
class LeadBoardCtr : public Platform::Component {
public:
    static constexpr const char* SCENE_NAME = "leaderBoardScene";
    static constexpr const char* TAG = "LeadCtr";

    Platform::SceneObject* ScrollView = nullptr;
    Platform::SceneObject* Grid = nullptr;
    Platform::SceneObject* UserDetailInfo = nullptr;

    static void Register(Platform::Runtime& runtime);
    static void BuildScene(Platform::Runtime& runtime);
    static LeadBoardCtr* Find(Platform::Runtime& runtime);

    void RegularLeadBoard();
    void ShowLeadBoard(int start, int end);
    void ShowMyMMRRankPosition();
    void ShowLeadBoardSelfPosition(const std::string& term, const std::string& value);
    void ShowUserDetail(const std::string& uid);
    void CloseUserDetailWindow();
    void ReturnToMainScene();

    // The win-rate label of the detail popup.
    Platform::SceneObject* WinRateLabel() const;

protected:
    void Start() override;

private:
    void ResetScroll();
};

} // namespace PalaceClient
