// The XML form of the document model: a thin view of a pugixml tree.
#pragma once

#include <pugixml.hpp>
#include <typeinfo>

#include "sources/opal/document/DOM.h"
#include "sources/opal/document/PooledAlloc.h"

namespace Opal {

// Holds one pugixml handle and no node data, so a copy is cheap and is a second view of the same
// node.
class XMLDOMNode : public DOMNode {
public:
    explicit XMLDOMNode(pugi::xml_node node = pugi::xml_node()) : m_node(node) {}
    XMLDOMNode(const XMLDOMNode&) = default;
    XMLDOMNode& operator=(const XMLDOMNode&) = default;
    ~XMLDOMNode() = default;

    int GetType() const override;
    KString GetName() const override;
    KString GetText() const override;
    DOMBytes GetCDATA() const override;
    bool IsEmpty() const override { return !m_node; }
    DOMNodeIterator ChildrenBegin() override;
    DOMNodeIterator ChildrenEnd() override;
    DOMNodeIterator FindChild(const char* name) override;
    DOMNodeIterator GetParent() override;
    DOMNodeIterator NextSibling(const char* name) override;
    // A null handle has no first attribute either, so this is true for it too.
    bool HasNoAttributes() const override { return !m_node.first_attribute(); }
    DOMAttributeIterator AttributesBegin() override;
    DOMAttributeIterator AttributesEnd() override;
    DOMAttributeIterator FindAttribute(const char* name) override;
    bool IsValid() const override { return static_cast<bool>(m_node); }
    bool IsNull() const override { return !m_node; }
    bool RemoveChild(const char* name) override;
    // Reports that GetText returns text whose entities have been turned back already, by pugixml
    // and by DecodeWriterEntities.
    bool TextIsDecoded() const override { return true; }

    pugi::xml_node Handle() const { return m_node; }
    void SetHandle(pugi::xml_node node) { m_node = node; }

private:
    pugi::xml_node m_node;
};

// The number and bool reads go straight to pugixml and skip the decoding that GetValue and
// AsString do. They return the default when the attribute is missing.
class XMLDOMAttributeNode : public DOMAttributeNode {
public:
    explicit XMLDOMAttributeNode(pugi::xml_attribute attr = pugi::xml_attribute()) : m_attr(attr) {}

    KString GetName() const override;
    KString GetValue() const override;
    KString AsString(const KString& def) override;
    int AsInt(int def) override { return m_attr.as_int(def); }
    unsigned AsUInt(unsigned def) override { return m_attr.as_uint(def); }
    double AsDouble(double def) override { return m_attr.as_double(def); }
    float AsFloat(float def) override { return m_attr.as_float(def); }
    // pugixml looks at the first character alone, so the "1" and "0" that the XML writer puts out
    // for a bool read back as true and false.
    bool AsBool(bool def) override { return m_attr.as_bool(def); }
    bool IsValid() override { return static_cast<bool>(m_attr); }
    bool IsNull() override { return !m_attr; }

    void SetHandle(pugi::xml_attribute attr) { m_attr = attr; }

private:
    pugi::xml_attribute m_attr;
};

// A position among the children of `parent`; a null current node is the
// position past the last child.
class XMLDOMNodeItrImpl final : public IIterator_Pimpl<DOMNode>, public PooledAlloc<XMLDOMNodeItrImpl> {
public:
    XMLDOMNodeItrImpl(pugi::xml_node current, pugi::xml_node parent) : m_current(current), m_parent(parent) {}

    // `new` finds PooledAlloc's operator new through the base class, so the block may be one this
    // thread kept. The view is not carried over, as Get sets it before handing it out.
    IIterator_Pimpl* Clone() const override { return new XMLDOMNodeItrImpl(m_current, m_parent); }
    IIterator_Pimpl* CloneInto(void* storage, std::size_t size) const override
    {
        return CloneInPlace(*this, storage, size);
    }
    // Positions of one form are only ever compared with positions of the same
    // form; anything else is a different place.
    bool Equals(const IIterator_Pimpl* other) const override
    {
        // The type has to match before the cast below; the class is final, so an exact comparison
        // misses no derived type.
        if (!other || typeid(*other) != typeid(XMLDOMNodeItrImpl))
            return false;
        const auto* o = static_cast<const XMLDOMNodeItrImpl*>(other);
        // The parent counts too, because the end positions of different parents share the null
        // current node.
        return o->m_current == m_current && o->m_parent == m_parent;
    }
    bool NotEquals(const IIterator_Pimpl* other) const override { return !Equals(other); }
    void Next() override;
    void Prev() override;
    DOMNode* Get() override;
    const DOMNode* Get() const override;
    bool IsValid() const override { return static_cast<bool>(m_current); }
    bool IsNull() const override { return !m_current; }

private:
    pugi::xml_node m_current;
    pugi::xml_node m_parent;
    // Mutable because the const Get also has to point it at the current node.
    mutable XMLDOMNode m_view;
};

// A position among the attributes of `parent`. A null current attribute is the position past the
// last one, from which Prev uses the parent to get back.
class XMLDOMAttribItrImpl final : public IIterator_Pimpl<DOMAttributeNode>, public PooledAlloc<XMLDOMAttribItrImpl> {
public:
    XMLDOMAttribItrImpl(pugi::xml_attribute current, pugi::xml_node parent) : m_current(current), m_parent(parent) {}

    IIterator_Pimpl* Clone() const override { return new XMLDOMAttribItrImpl(m_current, m_parent); }
    IIterator_Pimpl* CloneInto(void* storage, std::size_t size) const override
    {
        return CloneInPlace(*this, storage, size);
    }
    // Positions of one form are only ever compared with positions of the same
    // form; anything else is a different place.
    bool Equals(const IIterator_Pimpl* other) const override
    {
        if (!other || typeid(*other) != typeid(XMLDOMAttribItrImpl))
            return false;
        const auto* o = static_cast<const XMLDOMAttribItrImpl*>(other);
        return o->m_current == m_current && o->m_parent == m_parent;
    }
    bool NotEquals(const IIterator_Pimpl* other) const override { return !Equals(other); }
    void Next() override;
    void Prev() override;
    DOMAttributeNode* Get() override;
    const DOMAttributeNode* Get() const override;
    bool IsValid() const override { return static_cast<bool>(m_current); }
    bool IsNull() const override { return !m_current; }

private:
    pugi::xml_attribute m_current;
    pugi::xml_node m_parent;
    mutable XMLDOMAttributeNode m_view;
};

// Stops the build when a new field makes a position too big for the storage inside the handle.
static_assert(sizeof(XMLDOMNodeItrImpl) <= DOMNodeIterator::kInlineSize, "node positions live inside the handle");
static_assert(sizeof(XMLDOMAttribItrImpl) <= DOMAttributeIterator::kInlineSize,
              "attribute positions live inside the handle");

// Owns the tree that nodes, attributes and positions point into, so it has to outlive them. Read
// first and then call GetRoot; when a read fails, m_error holds the message.
class XMLDOMDoc : public DOMDoc {
public:
    DOMNodeIterator GetRoot() override;
    bool ReadBuffer(Buffer& buffer);
    bool ReadBytes(const unsigned char* data, size_t size);

private:
    pugi::xml_document m_doc;
};

}  // namespace Opal
