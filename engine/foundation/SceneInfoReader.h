#pragma once

#include "engine/foundation/ClassicCardBaseInfo.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace GameplayEngine {

class ClassicSkillInfo;

// Columns of the scene table, after one header row. Every non-empty cell from Skill1 to the end of the
// row is a skill ID.
enum class SceneInfoColumn : std::size_t {
    TypeID = 0,
    NameID = 1,
    Rarity = 2,
    HP = 3,
    Skill1 = 4,
    Skill2 = 5,
    Skill3 = 6,
    Skill4 = 7
};

// One VS board location (scene).
class SceneBaseInfo {
public:
    SceneBaseInfo() = default;

    int mTypeID = 0;
    // The key of its display text is "STRING_" + name ID.
    std::string mSceneNameID;
    // The settlement threshold: the hit points placed on the scene pile at which it settles.
    int mHP = 0;
    Rarity mRarity = Rarity::INVALID;
    // The scene's skills, in column order. The records live as long as the process.
    std::vector<const ClassicSkillInfo*> mSkillList;

    const std::string& GetSceneNameID() const { return mSceneNameID; }
    int GetSettlementHP() const { return mHP; }
    Rarity GetRarity() const { return mRarity; }
    // The text of "STRING_" + name ID (MessageReader::GetMessageEntity).
    std::string GetDisplayCardName() const;
};

// The scene table (csv/SceneInfo.csv), loaded once per process after the skill table.
class SceneInfoReader {
public:
    static constexpr std::string_view SCENE_TABLE_PATH = "csv/SceneInfo.csv";

    // Loads the table unless it is loaded already (then logs "SceneInfoReader has already inited" at
    // DEBUG and keeps the first table). A duplicate type ID or name ID, a skill ID not in the skill table
    // (after a logged assertion), a non-numeric type ID or HP, or a row with fewer than four cells fails
    // the load (QVException naming the file and line); the reader then stays unloaded.
    static void InitStaticSceneInfo(std::string_view infoCSV, std::string_view sourceName = SCENE_TABLE_PATH);

    // The record, or null after the assertion "Invalid Scene name:" + name.
    static const SceneBaseInfo* GetSceneInfoFromNameID(const std::string& nameID);
    // The record, or null after the assertion "Invalid Scene Type ID:" + ID.
    static const SceneBaseInfo* GetSceneInfoFromTypeID(int typeID);

    static bool IsInited();
    // Every record, in table order.
    static std::vector<const SceneBaseInfo*> GetAllSceneInfo();

    // Forgets the loaded table so that the next InitStaticSceneInfo loads again. Only tests and
    // headless tools that load several data sets in one process call it; records handed out stay valid.
    static void ResetStaticSceneInfo();

    struct Table {
        std::vector<std::unique_ptr<const SceneBaseInfo>> mRecords;
        std::unordered_map<int, const SceneBaseInfo*> gSceneInfoTypeIDSet;
        std::unordered_map<std::string, const SceneBaseInfo*> gSceneInfoNameHashSet;
        bool gIsInited = false;
    };
};

} // namespace GameplayEngine
