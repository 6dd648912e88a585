#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWidget.h"

// A runtime with a UI system but no window: touches go through the real hit test, nothing is drawn.
class UITest : public ::testing::Test {
protected:
    Platform::Runtime mRuntime;
    Platform::UI::UISystem mUI{mRuntime};
    Platform::UI::UITestDriver mDriver{mUI};

    // An object with a solid sprite of the given size at (x, y) under parent (a root when null).
    Platform::SceneObject* Box(const std::string& name, float x, float y, float w, float h, int depth = 0,
                               Platform::SceneObject* parent = nullptr) {
        Platform::SceneObject* o =
            parent != nullptr ? parent->CreateChild(name) : mRuntime.CreateObject(name);
        o->SetLocalPosition(Platform::Vec3{x, y, 0});
        auto* sprite = o->AddComponent<Platform::UI::UISprite>();
        sprite->SetSize(w, h);
        sprite->mDepth = depth;
        return o;
    }

    void Frames(int n = 1) { mDriver.Frames(n); }
};
