/*
 * Puts translated text, fonts and pictures on UI objects by word key. Configure stores the keys,
 * so it has to run before Awake or Start reads them. WordParser turns a key into a text, a font
 * name or a picture path; the label then borrows its font from a shared object of sample labels,
 * while pictures load through LoadCtr and end as a built-in name or as an image on the texture.
 */
#include "client/foundation/QVLocalize.h"

#include <nlohmann/json.hpp>

#include "client/foundation/LoadCtr.h"
#include "client/foundation/SharedDialogs.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/QVException.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"

namespace PalaceClient {

using GameplayEngine::QVException;

void QVUILabelLocalize::Configure(const nlohmann::ordered_json& props) {
    if (props.is_object() && props.contains("key") && props["key"].is_string())
        key = props["key"].get<std::string>();
}

void QVUILabelLocalize::Awake() {
    auto* label = Object().GetComponent<Platform::UI::UILabel>();
    if (!label) {
        QVException::ASSERT(false, "QVUILabelLocalize " + key + " has no target UILabel");
        return;
    }
    // The font samples: one label per font name on one kept object, made from its template once.
    Platform::SceneObject* samples = GetRuntime().FindByName("UIFontSample", true);
    // Registration has to come before the load, which asks for the template by name. If the load
    // gives null, a bare object takes its place; it has no sample labels, so a defined font then
    // ends in the assertion below.
    if (samples == nullptr) {
        if (!GetRuntime().Templates().Exists(SharedDialogTemplates::FONT_SAMPLE))
            SharedDialogTemplates::Register(GetRuntime());
        samples = LoadCtr::Instance()->LoadPrefabAsset(SharedDialogTemplates::FONT_SAMPLE);
        if (samples == nullptr)
            samples = GetRuntime().CreateObject("UIFontSample");
        // FindByName above looks for this name, so the rename lets the next label reuse the
        // object.
        samples->SetName("UIFontSample");
        samples->DontDestroyOnLoad();
    }
    if (key.empty())
        return;
    WordParser& words = WordParser::Instance();
    const std::string language = words.GetCurrentLanguage();
    const std::string font = words.Geti18nFont(key, language);
    // The sentinel means no font is defined for the key; the label keeps its own font and just
    // takes the text.
    if (font != WordParser::NOT_DEFINED_UI_I18N_KEY) {
        Platform::SceneObject* sample = samples->FindDescendant(font);
        auto* sampleLabel = sample != nullptr ? sample->GetComponent<Platform::UI::UILabel>() : nullptr;
        if (sampleLabel == nullptr)
            QVException::ASSERT(false, "Cannot find font for {0}", key);
        else
            label->SetFont(sampleLabel->Style().mFont);
    }
    label->SetText(words.Geti18nString(key, language));
}

void QVUISpriteLocalize::Configure(const nlohmann::ordered_json& props) {
    if (!props.is_object())
        return;
    if (props.contains("key") && props["key"].is_string())
        key = props["key"].get<std::string>();
    if (props.contains("buttonPressedKey") && props["buttonPressedKey"].is_string()) {
        buttonPressedKey = props["buttonPressedKey"].get<std::string>();
    }
}

void QVUISpriteLocalize::Start() {
    WordParser& words = WordParser::Instance();
    std::shared_ptr<LoadCtr> loader = LoadCtr::Instance();
    const auto spriteOf = [&](const std::string& path) {
        return loader->CreateSpriteFromExternalResources(path, "", false);
    };
    // Gives the name of a built-in picture; a loaded image goes straight to the object's texture
    // instead, and the result is empty.
    const auto apply = [](const ClientSprite& sprite, Platform::SceneObject& object) -> std::string {
        if (sprite.mSource == ClientSprite::Source::BuiltIn)
            return sprite.mPath;
        if (sprite.mImage) {
            if (auto* texture = object.GetComponent<Platform::UI::UITexture>())
                texture->SetImage(*sprite.mImage);
        }
        return std::string();
    };
    // Two keys mean a button. This branch returns even when the button or a path is missing, so it
    // does not fall back to the single picture below.
    if (!key.empty() && !buttonPressedKey.empty()) {
        const std::string normal = words.GetUISpritePath(key);
        const std::string pressed = words.GetUISpritePath(buttonPressedKey);
        auto* button = Object().GetComponent<Platform::UI::UIButton>();
        if (button && !normal.empty() && !pressed.empty()) {
            button->mNormalPicture = apply(spriteOf(normal), Object());
            button->mPressedPicture = apply(spriteOf(pressed), Object());
        }
        return;
    }
    if (key.empty())
        return;
    const std::string path = words.GetUISpritePath(key);
    if (path.empty())
        return;
    const ClientSprite sprite = spriteOf(path);
    // Without a UISprite a built-in picture changes nothing, since the name apply returns is not
    // used here.
    if (auto* widget = Object().GetComponent<Platform::UI::UISprite>()) {
        if (sprite.mSource == ClientSprite::Source::BuiltIn) {
            widget->SetPicture(sprite.mPath);
            return;
        }
    }
    apply(sprite, Object());
}

PALACE_REGISTER_COMPONENT(QVUILabelLocalize, "QVUILabelLocalize")
PALACE_REGISTER_COMPONENT(QVUISpriteLocalize, "QVUISpriteLocalize")

} // namespace PalaceClient
