/*
 * Checks type relations, both between two named types and between a live object and a type.
 */
#include "engine/foundation/QVTypes.h"

#include <memory>

#include <gtest/gtest.h>

namespace GameplayEngine {
namespace {

struct Shape {
    virtual ~Shape() = default;
};
struct Square : Shape {};
struct Circle : Shape {};

TEST(QVTypesTest, SameOrDerivedTypes) {
    EXPECT_TRUE((QVTypes::IsOrSubclassOf<Square, Shape>()));
    EXPECT_TRUE((QVTypes::IsOrSubclassOf<Shape, Shape>()));
    // A const qualifier on the type does not affect the answer.
    EXPECT_TRUE((QVTypes::IsOrSubclassOf<const Square, Shape>()));
    EXPECT_FALSE((QVTypes::IsOrSubclassOf<Shape, Square>()));
    EXPECT_FALSE((QVTypes::IsOrSubclassOf<Circle, Square>()));
}

TEST(QVTypesTest, DynamicTypeOfAnObject) {
    std::unique_ptr<Shape> square = std::make_unique<Square>();
    EXPECT_TRUE(QVTypes::IsOrSubclassOf<Square>(square.get()));
    EXPECT_TRUE(QVTypes::IsOrSubclassOf<Shape>(square.get()));
    // The object's real type decides, not the pointer's: a Square seen as a Shape is no Circle.
    EXPECT_FALSE(QVTypes::IsOrSubclassOf<Circle>(square.get()));
    // A null pointer has no type and matches nothing.
    EXPECT_FALSE(QVTypes::IsOrSubclassOf<Shape>(static_cast<const Shape*>(nullptr)));
}

} // namespace
} // namespace GameplayEngine
