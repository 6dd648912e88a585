#pragma once

#include "engine/match/UIDictionary.h"

namespace GameplayEngine {

class IGameplayInstance;

// The engine's only output to a screen: once per table tick the main thread runs a render pass, which
// takes every component that asked for a render update since the previous pass and hands it on.
class StreamUpdateBase {
public:
    virtual ~StreamUpdateBase() = default;
    virtual void RenderUpdate(IGameplayInstance* instance) = 0;
};

// The table scenes' stream: each changed component's property ID goes to the scene's UI binding, which
// redraws the bound view.
//
// The pass holds the instance's engine-state mutex while it takes the changed components and while the
// views read them, so a view never sees a frame half digested. A view that fails is logged and reported
// to the error dialog, and the pass goes on with the next component.
class StreamUpdateNimboUI : public StreamUpdateBase {
public:
    // The binding is the scene's and must outlive the stream.
    explicit StreamUpdateNimboUI(UIDictionary& uiDictionary) : mUIDictionary(uiDictionary) {}

    void RenderUpdate(IGameplayInstance* instance) override;

private:
    UIDictionary& mUIDictionary;
};

// A stream for runs without a screen: it takes the changed components the same way and only logs them.
class StreamUpdateCmd : public StreamUpdateBase {
public:
    void RenderUpdate(IGameplayInstance* instance) override;
};

} // namespace GameplayEngine
