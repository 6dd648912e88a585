#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform {
class SceneObject;
}

namespace PalaceClient {

// The loading veil and the notice dialog the first screens share. The notice shows a text and one
// centred button or two; each button closes the notice before its handler runs.
class LobbyDialogs {
public:
    void Build(Platform::SceneObject* canvas, int depth);
    void ShowLoading(bool shown);
    bool LoadingShown() const;
    // Texts are shown as given (already translated).
    void ShowNotice(const std::string& message, const std::string& leftText,
                    std::function<void()> leftHandler, const std::string& rightText,
                    std::function<void()> rightHandler);
    void HideNotice();
    bool NoticeShown() const;
    std::string NoticeText() const;

private:
    std::weak_ptr<Platform::SceneObject> mLoading;
    std::weak_ptr<Platform::SceneObject> mNotice;
    std::function<void()> mLeft;
    std::function<void()> mRight;
};

} // namespace PalaceClient

#include "client/foundation/SceneControllerBase.h"

namespace PalaceClient {

// The base of the first screens' controllers: the scene's own loading veil and notice dialog stand
// in for the shared ones, and every notice asked for is kept (text key or text, newest last).
class LobbySceneController : public SceneControllerBase {
public:
    void OnLoadingStart(bool isBackgroundClear, bool isDisplayingRandomTips) override;
    void OnLoadingFinish() override;
    void OnDisplayingNotice(const std::string& message, const std::string& leftText,
                            std::function<void()> leftHandler, const std::string& rightText,
                            std::function<void()> rightHandler) override;
    LobbyDialogs& Dialogs() { return mDialogs; }
    const std::vector<std::string>& NoticeKeys() const { return mNoticeKeys; }
    bool LoadingVisible() const { return mDialogs.LoadingShown(); }

protected:
    LobbyDialogs mDialogs;
    std::vector<std::string> mNoticeKeys;
};

} // namespace PalaceClient
