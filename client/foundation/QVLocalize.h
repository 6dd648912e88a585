#pragma once

#include <string>

#include "platform/scene/Component.h"

namespace PalaceClient {

// Translates its object's label when the component is created: the label takes the key's text and font
// in the current language.
class QVUILabelLocalize : public Platform::Component {
public:
    std::string key;
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Awake() override;
};

// Sets its object's picture by key before its first frame: a button's normal and pressed pictures when
// both keys are set, else the sprite's (or texture's) picture.
class QVUISpriteLocalize : public Platform::Component {
public:
    std::string key;
    std::string buttonPressedKey;
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Start() override;
};

} // namespace PalaceClient
