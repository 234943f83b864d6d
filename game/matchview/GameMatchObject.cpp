/*
 * Reads a board's scale and bounds from a layout element and builds the board view later, once a
 * parent exists. ParseDOM only stores the values; Init hands them to the view, and visibility
 * calls reach it from then on.
 */
#include "game/matchview/GameMatchObject.h"

#include <utility>

#include "game/gridview/GridLayout.h"
#include "game/matchview/GameMatchView.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/ObjectLibrary.h"

GameMatchObject::GameMatchObject() = default;

// m_match and m_created keep their defaults, so the copy's own Init still builds a board.
GameMatchObject::GameMatchObject(const GameMatchObject& other)
    : DisplayObject(other),
      m_library(other.m_library),
      m_gameScale(other.m_gameScale),
      m_maxWidth(other.m_maxWidth),
      m_maxHeight(other.m_maxHeight)
{}

GameMatchObject::~GameMatchObject()
{
    // The view leaves the child list before m_match frees it.
    if (m_match)
        RemoveChild(m_match.get());
}

void GameMatchObject::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    m_library = library;
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        float* target = nullptr;
        for (const auto& [name, field] : {std::pair<const char*, float*>{"game_scale", &m_gameScale},
                                          {"max_width", &m_maxWidth},
                                          {"max_height", &m_maxHeight}})
            if (KString::compareNoCaseAscii(a.GetName().c_str(), name) == 0)
                target = field;
        // Other attributes are skipped, and an absent one leaves its field's default.
        if (target == nullptr)
            continue;
        float value = 0.0f;
        *target = a.GetValue().toFloat(&value) ? value : 0.0f;
    }
}

KString GameMatchObject::GetTypeName() const
{
    return "GameMatchObject";
}

void GameMatchObject::SetVisible(bool flag)
{
    DisplayObject::SetVisible(flag);
    if (m_match)
        m_match->SetVisible(flag);
}

void GameMatchObject::SetMouseVisible(bool flag)
{
    DisplayObject::SetMouseVisible(flag);
    if (m_match)
        m_match->SetMouseVisible(flag);
}

void GameMatchObject::Init()
{
    // Without a parent m_created stays false, so a later call can still succeed.
    if (m_created || GetParent() == nullptr)
        return;
    m_match = std::make_unique<GameMatchView>();
    m_match->SetLayoutFit(m_gameScale, m_maxWidth, m_maxHeight);
    // Set before the view's Init, which would otherwise make its image source from a null library.
    m_match->SetLibrary(m_library);
    AddChild(m_match.get(), false);
    m_match->Init();
    m_created = true;
}

void GameMatchObject::OnCloned(const DisplayObject*)
{
    // Init can run again after this, but passes a null library on unless SetLibrary or ParseDOM
    // supplies one first.
    m_match.reset();
    m_library = nullptr;
    m_created = false;
}
