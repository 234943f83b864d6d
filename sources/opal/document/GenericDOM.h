// The in-memory document tree that the xjsn and UBJ forms are parsed into,
// and the builder both parsers feed.
//
// Against the XML form (see DOM.h): IsEmpty is also true for a node without
// children, HasNoAttributes is always false, and an attribute's IsValid /
// IsNull report its truth value, not its presence.
#pragma once

#include <memory>
#include <vector>

#include "sources/opal/document/DOM.h"
#include "sources/opal/document/PooledAlloc.h"

namespace Opal {

class GenericDOMNode;

class GenericDOMAttributeNode : public DOMAttributeNode {
public:
    enum Kind { KIND_UNTYPED = -1, KIND_NULL = 0, KIND_INT = 1, KIND_FLOAT = 2, KIND_BOOL = 3, KIND_STRING = 4 };

    GenericDOMAttributeNode() = default;
    explicit GenericDOMAttributeNode(const KString& name) : m_name(name) {}

    KString GetName() const override { return m_name; }
    KString GetValue() const override { return m_text; }
    KString AsString(const KString& def) override;
    int AsInt(int def) override;
    unsigned AsUInt(unsigned def) override;
    double AsDouble(double def) override;
    float AsFloat(float def) override;
    bool AsBool(bool def) override;
    bool IsValid() override { return AsBool(false); }
    bool IsNull() override { return !IsValid(); }

    void SetNull() { Set(KIND_NULL); }
    void SetInt(int v)
    {
        Set(KIND_INT);
        m_int = v;
    }
    void SetFloat(float v)
    {
        Set(KIND_FLOAT);
        m_float = v;
    }
    void SetBool(bool v)
    {
        Set(KIND_BOOL);
        m_bool = v;
    }
    void SetString(const KString& s)
    {
        Set(KIND_STRING);
        m_text = s;
    }
    int GetKind() const { return m_kind; }

private:
    void Set(int kind)
    {
        m_kind = kind;
        m_text.clear();
    }
    union {
        int m_int = 0;
        float m_float;
        bool m_bool;
    };
    KString m_text;
    int m_kind = KIND_STRING;
    KString m_name;
};

class GenericDOMNode final : public DOMNode {
public:
    GenericDOMNode() = default;
    explicit GenericDOMNode(const KString& name) : m_kind(DOMNODE_ELEMENT), m_name(name) {}
    explicit GenericDOMNode(int kind) : m_kind(kind) {}
    ~GenericDOMNode() = default;
    GenericDOMNode(const GenericDOMNode&) = delete;
    GenericDOMNode& operator=(const GenericDOMNode&) = delete;

    int GetType() const override { return m_kind; }
    KString GetName() const override { return m_name; }
    KString GetText() const override;
    DOMBytes GetCDATA() const override { return m_cdata; }
    bool IsEmpty() const override { return m_kind == DOMNODE_NONE || m_children.empty(); }
    DOMNodeIterator ChildrenBegin() override;
    DOMNodeIterator ChildrenEnd() override;
    DOMNodeIterator FindChild(const char* name) override;
    DOMNodeIterator GetParent() override;
    DOMNodeIterator NextSibling(const char* name) override;
    bool HasNoAttributes() const override { return false; }
    DOMAttributeIterator AttributesBegin() override;
    DOMAttributeIterator AttributesEnd() override;
    DOMAttributeIterator FindAttribute(const char* name) override;
    bool IsValid() const override { return m_kind != DOMNODE_NONE; }
    bool IsNull() const override { return m_kind == DOMNODE_NONE; }
    bool RemoveChild(const char* name) override;

    // Building.
    void SetKind(int kind) { m_kind = kind; }
    GenericDOMNode* AddChild(std::unique_ptr<GenericDOMNode> child);
    GenericDOMAttributeNode* AddAttribute(const KString& name);
    void SetText(const KString& text) { m_text = text; }
    void SetCDATA(DOMBytes bytes) { m_cdata = std::move(bytes); }

    using ChildList = std::vector<std::unique_ptr<GenericDOMNode>>;
    using AttributeList = std::vector<std::unique_ptr<GenericDOMAttributeNode>>;
    GenericDOMNode* Parent() const { return m_parent; }
    ChildList& Children() { return m_children; }
    AttributeList& Attributes() { return m_attributes; }

private:
    int m_kind = DOMNODE_NONE;
    KString m_name;
    DOMBytes m_cdata;
    KString m_text;
    GenericDOMNode* m_parent = nullptr;
    ChildList m_children;
    AttributeList m_attributes;
};

// A position in a node's child list (index == size: past the last child),
// or on a node that lies in no list (the document node), or on nothing.
class GenericDOMNodeItrImpl final : public IIterator_Pimpl<DOMNode>, public PooledAlloc<GenericDOMNodeItrImpl> {
public:
    GenericDOMNodeItrImpl(GenericDOMNode* owner, size_t index) : m_owner(owner), m_index(index) {}
    explicit GenericDOMNodeItrImpl(GenericDOMNode* single) : m_single(single) {}

    GenericDOMNodeItrImpl(const GenericDOMNodeItrImpl&) = default;

    IIterator_Pimpl* Clone() const override { return new GenericDOMNodeItrImpl(*this); }
    IIterator_Pimpl* CloneInto(void* storage, std::size_t size) const override
    {
        return CloneInPlace(*this, storage, size);
    }
    bool Equals(const IIterator_Pimpl* other) const override;
    bool NotEquals(const IIterator_Pimpl* other) const override { return !Equals(other); }
    void Next() override;
    void Prev() override;
    DOMNode* Get() override { return Current(); }
    const DOMNode* Get() const override { return Current(); }
    bool IsValid() const override { return Current() != nullptr; }
    bool IsNull() const override { return Current() == nullptr; }

private:
    GenericDOMNode* Current() const;

    GenericDOMNode* m_owner = nullptr;
    size_t m_index = 0;
    GenericDOMNode* m_single = nullptr;
};

class GenericDOMAttribItrImpl final : public IIterator_Pimpl<DOMAttributeNode>,
                                      public PooledAlloc<GenericDOMAttribItrImpl> {
public:
    GenericDOMAttribItrImpl(GenericDOMNode* owner, size_t index) : m_owner(owner), m_index(index) {}

    IIterator_Pimpl* Clone() const override { return new GenericDOMAttribItrImpl(m_owner, m_index); }
    IIterator_Pimpl* CloneInto(void* storage, std::size_t size) const override
    {
        return CloneInPlace(*this, storage, size);
    }
    bool Equals(const IIterator_Pimpl* other) const override;
    bool NotEquals(const IIterator_Pimpl* other) const override { return !Equals(other); }
    void Next() override;
    void Prev() override;
    DOMAttributeNode* Get() override { return Current(); }
    const DOMAttributeNode* Get() const override { return Current(); }
    // Attribute positions of this form always count as valid.
    bool IsValid() const override { return true; }
    bool IsNull() const override { return false; }

private:
    GenericDOMAttributeNode* Current() const;

    GenericDOMNode* m_owner;
    size_t m_index;
};

static_assert(sizeof(GenericDOMNodeItrImpl) <= DOMNodeIterator::kInlineSize, "node positions live inside the handle");
static_assert(sizeof(GenericDOMAttribItrImpl) <= DOMAttributeIterator::kInlineSize,
              "attribute positions live inside the handle");

class GenericDOMDoc : public DOMDoc {
public:
    GenericDOMDoc() : m_root(DOMNODE_DOCUMENT) {}
    DOMNodeIterator GetRoot() override { return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, &m_root); }
    GenericDOMNode& GetDocumentNode() { return m_root; }

private:
    GenericDOMNode m_root;
};

class GenericDOMBuilder {
public:
    // Open nodes beyond this depth end the parse with an error: deeper trees
    // would only serve to exhaust the stack of whoever walks them.
    static constexpr size_t kMaxDepth = 512;

    explicit GenericDOMBuilder(GenericDOMNode& document);

    void OnBool(bool b);
    void OnInt(int i);
    void OnInt64(long long v);
    void OnFloat(float x);
    void OnNull();
    void OnString(const KString& s);
    void OnBeginElement();
    void OnBeginText();
    void OnBeginCDATA();
    void OnCDATA(DOMBytes bytes);
    void OnEnd();
    bool OnError(const KString& message);
    const KString& GetError() const { return m_error; }
    // Number of open nodes, the document node included.
    size_t Depth() const { return m_stack.size(); }
    bool Failed() const { return m_failed; }

private:
    GenericDOMAttributeNode* NewAttribute();
    bool Push(std::unique_ptr<GenericDOMNode> node);

    KString m_key;
    std::vector<GenericDOMNode*> m_stack;
    KString m_error;
    bool m_textPending = false;
    bool m_failed = false;
};

}  // namespace Opal
