/*
 * Checks table loading at two levels: a loader bound to the basic fixture folder, which answers
 * std::nullopt for what it cannot read, and the required load of ClientServices, which turns a
 * missing loader or file into a QVException whose text FailureOf returns.
 */
#include "engine/foundation/DataFolderLoadCtr.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/IClientServices.h"
#include "engine/foundation/QVException.h"
#include "tests/engine/foundation/GameDataTestSupport.h"

namespace GameplayEngine {
namespace {

using GameDataTest::FailureOf;
using GameDataTest::FixtureFolder;
using GameDataTest::ScopedLoader;

TEST(DataFolderLoadCtrTest, ReadsFilesBelowItsFolderAndReportsMissingOnesAsNone) {
    DataFolderLoadCtr loader(FixtureFolder("basic"));
    const std::optional<std::string> text = loader.LoadTextFile("guide/ExtraSettings.csv", false);
    ASSERT_TRUE(text.has_value());
    // rfind with position 0 can match only at the very start, so this is a starts-with check.
    EXPECT_EQ(text->rfind("EXTRA_WINS,extra\n", 0), 0u);
    EXPECT_EQ(loader.LoadTextFile("csv/Missing.csv", false), std::nullopt);
    // A folder is not a table.
    EXPECT_EQ(loader.LoadTextFile("csv", false), std::nullopt);
}

TEST(DataFolderLoadCtrTest, RequiredTablesNeedALoaderAndAFile) {
    {
        // The typed empty pointer picks the constructor that takes a loader, and the block's end
        // restores the earlier services.
        ScopedLoader none{std::shared_ptr<ILoadCtr>()};
        EXPECT_EQ(FailureOf([] { ClientServices::LoadRequiredTextFile("csv/Settings.csv"); }),
                  "No table loader is installed to load csv/Settings.csv");
    }
    ScopedLoader basic{"basic"};
    EXPECT_EQ(FailureOf([] { ClientServices::LoadRequiredTextFile("csv/Missing.csv"); }),
              "Cannot find the table csv/Missing.csv");
    EXPECT_FALSE(ClientServices::LoadRequiredTextFile("csv/Settings.csv").empty());
}

} // namespace
} // namespace GameplayEngine
