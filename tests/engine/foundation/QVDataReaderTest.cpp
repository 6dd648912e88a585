/*
 * Checks how typed values are read from JSON records, where a missing or unsuitable field gives
 * the caller's default instead of an exception. One constant record with many kinds of value feeds
 * tables of keys and expected results, and each table shows what its reader takes and what it
 * refuses. The readers differ in strictness: one accepts whole numbers written as text where
 * another does not. The fixture captures the log, so tests can also tell a quiet fallback from one
 * that is reported as an error.
 */
#include "engine/foundation/QVDataReader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/foundation/FoundationLogCapture.h"

namespace GameplayEngine {
namespace {

using Json = nlohmann::ordered_json;

// One record holding a value of every kind, parsed from text as the engine receives it (so positive
// whole numbers arrive as nlohmann's unsigned numbers).
const Json& Record() {
    // Parsed once, on first use, and then shared by the tests, which is why it is handed out as
    // const.
    static const Json record = Json::parse(R"({
        "int": 12,
        "negInt": -7,
        "intMax": 2147483647,
        "intMin": -2147483648,
        "long": 5000000000,
        "negLong": -5000000000,
        "uint64Max": 18446744073709551615,
        "double": 2.5,
        "wholeDouble": 3.0,
        "exponent": 1e5,
        "text": "abc",
        "intText": "12",
        "paddedIntText": " -7 ",
        "plusIntText": "+5",
        "badIntText": "12a",
        "emptyText": "",
        "bigIntText": "2147483648",
        "doubleText": "2.5",
        "true": true,
        "null": null,
        "object": {"a": 1},
        "array": [1, 2]
    })");
    return record;
}

class QVDataReaderTest : public ::testing::Test {
protected:
    FoundationTest::LogCapture mLog;
};

TEST_F(QVDataReaderTest, NumberKindsAreDecidedByValue) {
    struct Case {
        const char* mKey;
        JsonNumberKind mKind;
    };
    // A decimal point or an exponent makes a Double, even if the value is whole, as with 3.0 and
    // 1e5. uint64Max counts as Long although it exceeds a signed 64-bit number, so Long alone does
    // not promise that ParseToInt64 will take the value.
    const std::vector<Case> cases = {
        {"int", JsonNumberKind::Int},
        {"negInt", JsonNumberKind::Int},
        {"intMax", JsonNumberKind::Int},
        {"intMin", JsonNumberKind::Int},
        {"long", JsonNumberKind::Long},
        {"negLong", JsonNumberKind::Long},
        {"uint64Max", JsonNumberKind::Long},
        {"double", JsonNumberKind::Double},
        {"wholeDouble", JsonNumberKind::Double},
        {"exponent", JsonNumberKind::Double},
        {"intText", JsonNumberKind::NotNumber},
        {"true", JsonNumberKind::NotNumber},
        {"null", JsonNumberKind::NotNumber},
    };
    for (const Case& c : cases) {
        // Indexing a const Json with a key it lacks is undefined in nlohmann, so each key in this
        // table has to exist in the record.
        EXPECT_EQ(QVDataReader::GetNumberKind(Record()[c.mKey]), c.mKind) << c.mKey;
    }
    // Built in code rather than parsed: signed and unsigned numbers just past the int range.
    EXPECT_EQ(QVDataReader::GetNumberKind(Json(std::uint64_t{2147483648u})), JsonNumberKind::Long);
    EXPECT_EQ(QVDataReader::GetNumberKind(Json(std::int64_t{-2147483649})), JsonNumberKind::Long);
    // Unsigned storage does not matter when the value fits: 2147483647 is the largest int, and one
    // more is Long.
    EXPECT_EQ(QVDataReader::GetNumberKind(Json(std::uint64_t{2147483647u})), JsonNumberKind::Int);
}

TEST_F(QVDataReaderTest, GetIntTable) {
    struct Case {
        const char* mKey;
        int mExpected; // the default is 99
    };
    // Text is taken if all of it, apart from outer spaces and a sign, is a whole number in the int
    // range: " -7 " gives -7 and "+5" gives 5, while "12a", "2.5", the empty text and "2147483648"
    // give 99. A JSON 3.0 gives 99 as well, since doubles are not converted.
    const std::vector<Case> cases = {
        {"int", 12},       {"negInt", -7},        {"intMax", 2147483647}, {"intMin", -2147483648},
        {"intText", 12},   {"paddedIntText", -7}, {"plusIntText", 5},     {"long", 99},
        {"uint64Max", 99}, {"wholeDouble", 99},   {"double", 99},         {"badIntText", 99},
        {"emptyText", 99}, {"bigIntText", 99},    {"doubleText", 99},     {"true", 99},
        {"null", 99},      {"object", 99},        {"missing", 99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVDataReader::GetInt(Record(), c.mKey, 99), c.mExpected) << c.mKey;
    }
}

TEST_F(QVDataReaderTest, FallbackIsLoggedAtDebugWithTheKeyAndDefault) {
    EXPECT_EQ(QVDataReader::GetInt(Record(), "wholeDouble", 99), 99);
    EXPECT_TRUE(mLog.Has({"[DEBUG]", "Key wholeDouble doesn't exist, use default value 99"}));
    // An ordinary default marks the field as optional, so the fallback must not show up as an
    // error.
    EXPECT_FALSE(mLog.Has({"[ERROR]"}));
}

TEST_F(QVDataReaderTest, SourcesThatAreNotObjectsFallToTheDefault) {
    // None of these has fields, and indexing a const one by key would throw in nlohmann. The
    // readers therefore have to deal with the source's type before they use the key.
    for (const Json& source : {Json(), Json::array({1}), Json("text"), Json(5)}) {
        EXPECT_EQ(QVDataReader::GetInt(source, "int", -3), -3) << source.dump();
        EXPECT_EQ(QVDataReader::GetString(source, "int", "d"), "d") << source.dump();
        EXPECT_EQ(QVDataReader::ParseToInt64(source, "int", 4), 4) << source.dump();
    }
}

TEST_F(QVDataReaderTest, GetDoubleTakesOnlyDoubles) {
    struct Case {
        const char* mKey;
        double mExpected; // the default is -1.5
    };
    // Whole numbers are not widened: 12 gives the default, so a 3 and a 3.0 in the received text
    // are read differently.
    const std::vector<Case> cases = {
        {"double", 2.5}, {"wholeDouble", 3.0}, {"exponent", 100000.0}, {"int", -1.5},
        {"long", -1.5},  {"doubleText", -1.5}, {"true", -1.5},         {"missing", -1.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVDataReader::GetDouble(Record(), c.mKey, -1.5), c.mExpected) << c.mKey;
    }
}

TEST_F(QVDataReaderTest, GetStringTable) {
    struct Case {
        const char* mKey;
        std::string mExpected; // the default is "dflt"
    };
    // Whole numbers turn into their digits, even uint64Max, but 2.5 and true give the default. An
    // empty text is a value and does not count as missing.
    const std::vector<Case> cases = {
        {"text", "abc"},
        {"intText", "12"},
        {"emptyText", ""},
        {"int", "12"},
        {"negInt", "-7"},
        {"long", "5000000000"},
        {"negLong", "-5000000000"},
        {"uint64Max", "18446744073709551615"},
        {"true", "dflt"},
        {"double", "dflt"},
        {"object", "dflt"},
        {"null", "dflt"},
        {"missing", "dflt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVDataReader::GetString(Record(), c.mKey, "dflt"), c.mExpected) << c.mKey;
    }
}

TEST_F(QVDataReaderTest, GetJsonDataReturnsAnyValue) {
    EXPECT_EQ(QVDataReader::GetJsonData(Record(), "object"), Json::parse(R"({"a": 1})"));
    EXPECT_EQ(QVDataReader::GetJsonData(Record(), "array"), Json::parse("[1, 2]"));
    EXPECT_EQ(QVDataReader::GetJsonData(Record(), "true"), Json(true));
    EXPECT_TRUE(QVDataReader::GetJsonData(Record(), "missing").is_null());
    // A stored null and a missing field look the same in the result, so a caller cannot tell them
    // apart by it.
    EXPECT_TRUE(QVDataReader::GetJsonData(Record(), "null").is_null());
    // The last argument says whether a missing field is an error. With false the default is
    // returned and no error line appears.
    EXPECT_EQ(QVDataReader::GetJsonData(Record(), "missing", Json::array(), false), Json::array());
    EXPECT_FALSE(mLog.Has({"[ERROR]"}));
}

// A sentinel default declares the field mandatory: the omission is also logged as an assertion error,
// and the read still returns the default without raising.
TEST_F(QVDataReaderTest, SentinelDefaultsLogAnAssertion) {
    struct Case {
        const char* mName;
        std::function<void()> mRead;
        std::string mText;
    };
    // For int and double the sentinel value alone brings the error line, while the string and json
    // reads also pass true. The double case reads the key int, because GetDouble refuses a whole
    // number just as it does a missing field.
    const std::vector<Case> cases = {
        {"int",
         [] {
             EXPECT_EQ(QVDataReader::GetInt(Record(), "missing", QVDataReader::FORCE_CRASH_INT), -122349657);
         },
         "Key missing doesn't exist, use default value -122349657"},
        {"double",
         [] {
             EXPECT_EQ(QVDataReader::GetDouble(Record(), "int", QVDataReader::FORCE_CRASH_DOUBLE),
                       -122349656.0);
         },
         "Key int doesn't exist, use default value -122349656"},
        {"string",
         [] {
             EXPECT_EQ(QVDataReader::GetString(Record(), "missing", QVDataReader::FORCE_CRASH_STRING, true),
                       "FORCE_CRASH_STR");
         },
         "Key missing doesn't exist, use default value FORCE_CRASH_STR"},
        {"json", [] { EXPECT_TRUE(QVDataReader::GetJsonData(Record(), "missing", Json(), true).is_null()); },
         "Key missing doesn't exist, use default value "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Without this, lines from an earlier case could satisfy the checks of a later one.
        mLog.Clear();
        EXPECT_NO_THROW(c.mRead());
        EXPECT_TRUE(mLog.Has({"[ERROR]", c.mText}));
        EXPECT_TRUE(mLog.Has({"[DEBUG]", c.mText}));
    }
}

TEST_F(QVDataReaderTest, ParseToInt64Table) {
    struct Case {
        const char* mKey;
        std::int64_t mExpected; // the default is -1
        const char* mLogged;    // the type name in the fallback line, or null for no line
    };
    // Text is not converted here, unlike in GetInt, so "12" gives -1. uint64Max is whole but
    // beyond the signed 64-bit range, and falls back under the type name Integer. A missing key
    // gives the default without any log line.
    const std::vector<Case> cases = {
        {"int", 12, nullptr},          {"negInt", -7, nullptr},
        {"long", 5000000000, nullptr}, {"negLong", -5000000000, nullptr},
        {"missing", -1, nullptr},      {"double", -1, "Float"},
        {"intText", -1, "String"},     {"true", -1, "Boolean"},
        {"uint64Max", -1, "Integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mKey);
        mLog.Clear();
        EXPECT_EQ(QVDataReader::ParseToInt64(Record(), c.mKey, -1), c.mExpected);
        if (c.mLogged == nullptr) {
            EXPECT_TRUE(mLog.Lines().empty());
        } else {
            EXPECT_TRUE(mLog.Has({"[DEBUG]", std::string("sourceData is not int/long, ") + c.mLogged +
                                                 ", use default value -1"}));
        }
    }
}

TEST_F(QVDataReaderTest, ParseToUIntReadsTheLow32Bits) {
    struct Case {
        Json mValue;
        std::uint32_t mExpected; // the default is 3
    };
    // Whole numbers are cut to 32 bits with no range check: 4294967296 + 5 gives 5, and
    // -4294967297 gives 4294967295, the same as -1. Text, doubles and null give the default, even
    // a whole 1.0.
    const std::vector<Case> cases = {
        {Json(-1), 4294967295u},
        {Json(7), 7u},
        {Json::parse("4294967295"), 4294967295u},
        {Json(std::int64_t{4294967296 + 5}), 5u},
        {Json(std::int64_t{-4294967297}), 4294967295u},
        {Json::parse("18446744073709551615"), 4294967295u},
        {Json("1"), 3u},
        {Json(1.0), 3u},
        {Json(), 3u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVDataReader::ParseToUInt(c.mValue, 3), c.mExpected) << c.mValue.dump();
    }
    // Null has a log text of its own, while another unsuitable type is named in the line.
    mLog.Clear();
    QVDataReader::ParseToUInt(Json(), 3);
    EXPECT_TRUE(mLog.Has({"[DEBUG]", "sourceData is null, use default value 3"}));
    mLog.Clear();
    QVDataReader::ParseToUInt(Json("1"), 3);
    EXPECT_TRUE(mLog.Has({"[DEBUG]", "sourceData is not int/long, String, use default value 3"}));
}

TEST_F(QVDataReaderTest, ValueListKeepsPlainValuesAndSkipsTheRest) {
    Json list = Json::parse(R"([true, 1, 2.5, "a", 5000000000, {}, [1], null])");
    // Of the eight elements four remain, in their order. The object, the nested array, the null
    // and 5000000000, which does not fit an int, are left out without an error.
    QVArgList values = QVDataReader::GetValueListFromJson(list);
    EXPECT_EQ(values, (QVArgList{true, 1, 2.5, "a"}));
    EXPECT_FALSE(mLog.Has({"[ERROR]"}));
}

TEST_F(QVDataReaderTest, ValueListOfANonArrayAssertsAtTheCallingSite) {
    // The error line has to carry the line number of the calling code, so the call must stay
    // directly below this statement; anything put between them breaks the match.
    const int line = __LINE__ + 1;
    QVArgList values = QVDataReader::GetValueListFromJson(Json::parse(R"({"a": 1})"));
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(mLog.Has({"[ERROR]", ":" + std::to_string(line)}));
}

} // namespace
} // namespace GameplayEngine
