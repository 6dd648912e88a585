#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/table/UIBinding.h"
#include "platform/scene/Vec3.h"

namespace GameplayEngine {
class ComponentBase;
namespace Cards {
class CardBase;
}
} // namespace GameplayEngine

namespace Platform {
class Runtime;
class SceneObject;
namespace UI {
class UILabel;
class UISprite;
class UIWidget;
} // namespace UI
} // namespace Platform

namespace PalaceClient {

// What a tap on a button view sends, by the engine button's class (the first that matches). The yes
// and no of a pair send their own commands; the yes and no of any other pair send nothing.
enum class ButtonPress { Single, Yes, No };
std::string ButtonCommandFor(const GameplayEngine::ComponentBase* button, ButtonPress press);

// One, two (yes/no) or three (game-speed levels) buttons bound to an engine button.
class ButtonComponent : public GameObjectComponentBase {
public:
    std::vector<Platform::SceneObject*> Buttons;

    void ApplyChanges(const GameplayEngine::ComponentBase& component) override;
    void ButtonOnClick();
    void ButtonOnYes();
    void ButtonOnNo();
    // Shows and enables the buttons as the engine button says; nothing without one.
    void Redraw(const GameplayEngine::ComponentBase* component);

protected:
    void Start() override;

private:
    void Send(ButtonPress press);
};

// The name a seat shows: the user's name, a story name in a guide battle, else "You" or "Player " + ID.
std::string TablePlayerName(const std::string& playerID);

// The card picture path of a card type ("King" -> "Texture/card/card_m_King").
std::string CardPicturePath(const std::string& cardType);
// The skill text of a card record: per skill "name:\ndescription\n".
std::string CardSkillText(const std::string& cardClass);

// One card of a hand.
class CardComponent : public GameObjectComponentBase {
public:
    std::string _cardType;
    Platform::UI::UISprite* CardPicture = nullptr;
    Platform::UI::UILabel* CardName = nullptr;
    Platform::UI::UILabel* Skill = nullptr;
    Platform::SceneObject* CardHighlightShow = nullptr;
    Platform::SceneObject* Lift = nullptr; // moved up while selected
    bool ifSelected = false;
    bool Discardable = false;
    bool ifDiscarding = false;
    std::string cardOwner;

    void ApplyChanges(const GameplayEngine::ComponentBase& component) override;
    void OnSelected();
    void OnCardDelete();
    void SetTapEnabled(bool enabled);
    // The card was played: it flies from where it lies to the table's pile (the played-card controller).
    void OnPlayed(bool ownCard);

protected:
    void Update() override;

private:
    void SetCardType(const std::string& type);
    void PlayLift(bool up);

    // Set when the engine's discard flag started a flight, cleared when the flag drops, so later redraws
    // of the same played card do not fly it again.
    bool mFlightStarted = false;
};

// The flying copy of a played card (made from "Prefab/UIPrefab/DiscardAnimation"). When its flight ends
// the pile shows the card and the copy goes.
class DiscardComponent : public Platform::Component {
public:
    Platform::SceneObject* CardDisplay = nullptr; // the pile
    std::string discardCardType;

    void OnDiscardFinish();
};

// The played-card animation, on the object tagged "MyCardPanel": a played card flies from where it lay
// (its seat's hand) to the pile in the middle of the table, which then shows it. Position1 is where a
// flight starts when the card's own place is unknown, Position2 the pile's place.
class CardDiscardCtr : public Platform::Component {
public:
    Platform::SceneObject* CardDiscardShow = nullptr;
    Platform::SceneObject* Position1 = nullptr;
    Platform::SceneObject* Position2 = nullptr;
    Platform::Vec3 localposition1{};
    Platform::Vec3 localposition2{};
    std::string discardCardType;
    // The flight's length in seconds.
    float FlightSeconds = 0.45f;

    // The controller of the open table (the object tagged "MyCardPanel"), or null.
    static CardDiscardCtr* Find(Platform::Runtime& runtime);
    // Remembers the card view and its type, and where it lies now (the flight's start).
    void CardReadyToDiscard(CardComponent& view);
    // A control: plays the remembered card as the own card.
    void DiscardCard();
    // Starts the flight of the remembered card.
    void OnCardDiscardFinish();
    // The copy in flight, or null (tests and screenshots).
    Platform::SceneObject* Flying() const;
    // How far the copy in flight has come (0 at the card, 1 at the pile); -1 when none flies.
    float FlightProgress() const;

protected:
    void Start() override;

private:
    std::weak_ptr<Platform::SceneObject> mCardToDiscard; // the card view's object
    Platform::Vec3 mStart{};
    Platform::Vec3 mStartScale{1, 1, 1};
    float mStartRotation = 0;
    bool mHasStart = false;
    std::weak_ptr<Platform::SceneObject> mFlying;
};

// Where card i of a seat position lies, how it is turned and scaled.
struct HandSlot {
    float x, y, z, rotation, scale;
};
HandSlot HandSlotFor(int position, int index);
// The seat position of a hand display by its parent's name ("player_1" -> 0 .. "player_4" -> 3); -1 else.
int SeatPositionOfName(const std::string& name);

// A seat's hand, bound to the seat's card dictionary.
class CardDisplayCtr : public GameObjectComponentBase {
public:
    void ApplyChanges(const GameplayEngine::ComponentBase& component) override;
    const std::map<std::string, Platform::SceneObject*>& Containers() const { return mContainers; }

private:
    std::map<std::string, Platform::SceneObject*> mContainers; // card ID -> container
    int mNextContainer = 0;
};

// The floating number of a hit-point change: "+v" for the first value, " -d" for a drop, "+g" for a gain,
// nothing for no change.
std::string HitPointChangeText(int previousHp, int value);

// A point label (HP, VP, TP), a tip or the deck count.
class LabelComponent : public GameObjectComponentBase {
public:
    Platform::UI::UILabel* ValueLabel = nullptr;
    Platform::UI::UILabel* Floating = nullptr;     // the change effect's text
    Platform::SceneObject* FloatingShow = nullptr; // what is shown and hidden with it (its badge)
    bool ifAlwaysDisplay = true;
    int previousHp = -1;

    void ApplyChanges(const GameplayEngine::ComponentBase& component) override;

protected:
    void Update() override;

private:
    double mFloatingUntil = -1;
};

// A seat's turn countdown. It counts real seconds, so a 15 s turn empties in 15 s at any frame rate.
class TimeoutBarComponent : public GameObjectComponentBase {
public:
    Platform::SceneObject* TimeoutShow = nullptr;
    Platform::UI::UIWidget* Fill = nullptr;
    float FillWidth = 200;
    bool isShow = false;
    float progress = 1;
    bool isStarting = false;
    int timeoutAmount = 15;

    void ApplyChanges(const GameplayEngine::ComponentBase& component) override;
    void TimeoutStart(int seconds);
    void TimeoutStop();
    // Advances the bar by real seconds (the frame's unscaled time).
    void Advance(double realSeconds);

protected:
    void Update() override;

private:
    double mElapsed = 0;
};

// The highlight, target and connection markers of a seat.
class HighLightComponent : public GameObjectComponentBase {
public:
    Platform::SceneObject* HighlightUI = nullptr;
    Platform::SceneObject* TargetableUI = nullptr;
    Platform::SceneObject* TargetedUI = nullptr;
    Platform::SceneObject* DisconnectUI = nullptr;
    Platform::SceneObject* AutoSupUI = nullptr;
    bool _IsTargeted = false;

    void ApplyChanges(const GameplayEngine::ComponentBase& component) override;
    void SetAsTarget();
};

// One seat: name, points, countdown, hand and markers.
class PlayerComponent : public GameObjectComponentBase {
public:
    Platform::SceneObject* PlayerPanel = nullptr;
    Platform::SceneObject* CardDisplay = nullptr;
    Platform::SceneObject* HP = nullptr;
    Platform::SceneObject* VP = nullptr;
    Platform::SceneObject* TP = nullptr;
    Platform::UI::UILabel* PlayerName = nullptr;
    Platform::UI::UISprite* UserIcon = nullptr;
    Platform::SceneObject* TimeoutBar = nullptr;
    Platform::SceneObject* Highlight = nullptr;
    Platform::UI::UISprite* Emoji = nullptr;
    Platform::UI::UILabel* TextDisplay = nullptr;

    void ApplyChanges(const GameplayEngine::ComponentBase& component) override;
    virtual void SetUserName();
    void ShowEmoji(int id);
    void DisplayText(int id);

protected:
    void Update() override;

private:
    double mEmojiUntil = -1;
};

// The deck counter.
class CardDeckPileComponent : public GameObjectComponentBase {
public:
    Platform::UI::UILabel* CardCountLabel = nullptr;
    void ApplyChanges(const GameplayEngine::ComponentBase& component) override;
};

// A category icon of the informer's choice.
class CharacterIconComponent : public GameObjectComponentBase {
public:
    Platform::SceneObject* CharacterIconShow = nullptr;
    Platform::SceneObject* CharacterIconSelected = nullptr;
    Platform::SceneObject* CharacterIconMask = nullptr;
    Platform::UI::UILabel* CardDisplayNameLabel = nullptr;

    void ApplyChanges(const GameplayEngine::ComponentBase& component) override;
    void OnToggle();

protected:
    void Update() override;
};

// The two newest tips of the match.
class TipMessageCollectionComponent : public GameObjectComponentBase {
public:
    std::vector<Platform::UI::UILabel*> TipMessages;

protected:
    void Update() override;
};

} // namespace PalaceClient
