#pragma once

// The display object that layout documents name "GameMatchObject" to place a
// board in a screen. It reads the board's scale ("game_scale") and the most
// the board may cover ("max_width", "max_height"; none when absent) and,
// once initialised with a parent, creates its one child: the board named
// "GameMatch" (GameMatchView), scaled, with the library the layout was read
// with. At each level start the board gives this object its drawn size at
// the scale it is shown at (GameMatchView::SetLayoutFit), so a layout that
// centres the object by its width and height centres what is drawn.
// Visibility and input visibility pass on to the board; screens find the
// board through the child's name.

#include <memory>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class GameMatchView;

class GameMatchObject : public OpalAnimation::DisplayObject {
public:
    GameMatchObject();
    // Copies the display object and the scale; the copy has no board until
    // its own Init.
    GameMatchObject(const GameMatchObject& other);
    ~GameMatchObject() override;

    // The display object's element, then "game_scale", "max_width" and
    // "max_height" (ASCII case ignored; 0 when not a number). The library is
    // kept for the board.
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    KString GetTypeName() const override;
    void SetVisible(bool flag) override;
    void SetMouseVisible(bool flag) override;
    // Creates the board once, and only with a parent.
    void Init() override;
    void OnCloned(const DisplayObject* source) override;

    GameMatchView* GetBoard() const { return m_match.get(); }
    float GetGameScale() const { return m_gameScale; }
    float GetMaxWidth() const { return m_maxWidth; }
    float GetMaxHeight() const { return m_maxHeight; }
    void SetLibrary(Opal::ObjectLibrary* library) { m_library = library; }

private:
    std::unique_ptr<GameMatchView> m_match;
    Opal::ObjectLibrary* m_library = nullptr;
    bool m_created = false;
    float m_gameScale = 1.0f;
    float m_maxWidth = 0.0f;
    float m_maxHeight = 0.0f;
};

// Documents create GameMatchObject by the name "GameMatchObject".
static const OpalAnimation::CDisplayObjectConcreteCreator<GameMatchObject> kGameMatchObjectCreator("GameMatchObject",
                                                                                                   0);
