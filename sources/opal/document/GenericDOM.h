// The in-memory document tree that the xjsn and UBJ forms are parsed into,
// and the builder both parsers feed.
//
// Against the XML form (see DOM.h): IsEmpty is also true for a node without
// children, HasNoAttributes is always false, and an attribute's IsValid /
// IsNull report its truth value, not its presence.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "sources/opal/document/DOM.h"
#include "sources/opal/document/PooledAlloc.h"

namespace Opal {

class GenericDOMNode;
class GenericDOMTextStore;
template <class T>
class GenericDOMPool;

// An attribute of the in-memory form. Its name and text live in the tree's
// text store (see GenericDOMStore), so an attribute holds no memory of its own
// and a tree of many attributes costs a few large blocks.
class GenericDOMAttributeNode : public DOMAttributeNode {
public:
    enum Kind { KIND_UNTYPED = -1, KIND_NULL = 0, KIND_INT = 1, KIND_FLOAT = 2, KIND_BOOL = 3, KIND_STRING = 4 };

    KString GetName() const override { return KString(m_name, m_nameSize); }
    KString GetValue() const override { return KString(m_text, m_textSize); }
    // Typed values give their text form ("7", "2.50", "true", "null"), which
    // the attribute then keeps as its text.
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
    void SetString(std::string_view s);
    int GetKind() const { return m_kind; }
    // The attribute after this one on its node; null for the last.
    GenericDOMAttributeNode* Next() const { return m_next; }

private:
    friend class GenericDOMNode;
    friend class GenericDOMPool<GenericDOMAttributeNode>;
    // Attributes are made only by GenericDOMNode::AddAttribute.
    GenericDOMAttributeNode() = default;
    void Set(int kind)
    {
        m_kind = kind;
        m_text = "";
        m_textSize = 0;
    }
    void SetText(std::string_view text);
    // The text as a string of the engine's type, for the number readers.
    KString Text() const { return KString(m_text, m_textSize); }

    GenericDOMTextStore* m_store = nullptr;
    const char* m_name = "";
    const char* m_text = "";
    GenericDOMAttributeNode* m_next = nullptr;
    uint32_t m_nameSize = 0;
    uint32_t m_textSize = 0;
    union {
        int m_int = 0;
        float m_float;
        bool m_bool;
    };
    int m_kind = KIND_STRING;
};

// The bytes of a tree's names and texts, copied into large blocks.
class GenericDOMTextStore {
public:
    // A copy of `text`, followed by a zero byte, that lives as long as the store.
    const char* Keep(std::string_view text);

private:
    static constexpr size_t kFirstBlock = 1024;
    static constexpr size_t kLargestBlock = 64 * 1024;
    size_t m_blockSize = 0;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_next = nullptr;
    size_t m_left = 0;
};

// Objects of one class made in blocks, so that a tree of many nodes costs a
// few allocations instead of one per node; they live until the pool dies.
// Blocks are raw memory: each object is built when it is handed out, so no
// memory is written twice.
template <class T>
class GenericDOMPool {
public:
    GenericDOMPool() = default;
    GenericDOMPool(const GenericDOMPool&) = delete;
    GenericDOMPool& operator=(const GenericDOMPool&) = delete;
    ~GenericDOMPool()
    {
        for (Block& block : m_blocks) {
            for (size_t i = 0; i < block.used; ++i)
                block.items[i].~T();
            ::operator delete(block.items, std::align_val_t(alignof(T)));
        }
    }

    T* New()
    {
        if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().size) {
            const size_t size = m_blocks.empty() ? kFirstBlock : std::min(m_blocks.back().size * 2, kLargestBlock);
            void* memory = ::operator new(size * sizeof(T), std::align_val_t(alignof(T)));
            m_blocks.push_back({static_cast<T*>(memory), size, 0});
        }
        Block& block = m_blocks.back();
        T* item = ::new (static_cast<void*>(block.items + block.used)) T;
        ++block.used;
        return item;
    }

private:
    struct Block {
        T* items;
        size_t size;
        size_t used;
    };
    static constexpr size_t kFirstBlock = 8;
    static constexpr size_t kLargestBlock = 512;
    std::vector<Block> m_blocks;
};

struct GenericDOMStore;

class GenericDOMNode final : public DOMNode {
public:
    GenericDOMNode() = default;
    explicit GenericDOMNode(const KString& name);
    explicit GenericDOMNode(int kind) : m_kind(kind) {}
    ~GenericDOMNode();
    GenericDOMNode(const GenericDOMNode&) = delete;
    GenericDOMNode& operator=(const GenericDOMNode&) = delete;

    int GetType() const override { return m_kind; }
    KString GetName() const override { return KString(m_name, m_nameSize); }
    KString GetText() const override;
    DOMBytes GetCDATA() const override { return m_cdata; }
    bool IsEmpty() const override { return m_kind == DOMNODE_NONE || m_firstChild == nullptr; }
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

    // Building. Children and attributes belong to the tree's store (the top
    // node makes it when the first one is added) and live as long as it.
    void SetKind(int kind) { m_kind = kind; }
    // A new last child: an element named `name`, or a node of `kind`.
    GenericDOMNode* AddElement(std::string_view name);
    GenericDOMNode* AddChild(int kind);
    GenericDOMAttributeNode* AddAttribute(std::string_view name);
    void SetText(std::string_view text);
    void SetCDATA(DOMBytes bytes) { m_cdata = std::move(bytes); }

    GenericDOMNode* Parent() const { return m_parent; }
    GenericDOMNode* FirstChild() const { return m_firstChild; }
    GenericDOMNode* LastChild() const { return m_lastChild; }
    GenericDOMNode* Next() const { return m_next; }
    GenericDOMNode* Previous() const { return m_prev; }
    GenericDOMAttributeNode* FirstAttribute() const { return m_firstAttribute; }
    GenericDOMAttributeNode* LastAttribute() const { return m_lastAttribute; }

private:
    GenericDOMStore& Store();
    GenericDOMNode* Append(GenericDOMNode* child);

    int m_kind = DOMNODE_NONE;
    uint32_t m_nameSize = 0;
    const char* m_name = "";
    const char* m_text = "";
    size_t m_textSize = 0;
    DOMBytes m_cdata;
    GenericDOMNode* m_parent = nullptr;
    GenericDOMNode* m_prev = nullptr;
    GenericDOMNode* m_next = nullptr;
    GenericDOMNode* m_firstChild = nullptr;
    GenericDOMNode* m_lastChild = nullptr;
    GenericDOMAttributeNode* m_firstAttribute = nullptr;
    GenericDOMAttributeNode* m_lastAttribute = nullptr;
    GenericDOMStore* m_store = nullptr;
    // Only on a top node: the store of its tree.
    std::unique_ptr<GenericDOMStore> m_ownStore;
};

// Every node and attribute of one tree (the nodes below its top node).
struct GenericDOMStore {
    GenericDOMPool<GenericDOMNode> nodes;
    GenericDOMPool<GenericDOMAttributeNode> attributes;
    GenericDOMTextStore texts;
};

// A position in a node's child list (a null child: past the last one), or
// on a node that lies in no list (the document node), or on nothing.
class GenericDOMNodeItrImpl final : public IIterator_Pimpl<DOMNode>, public PooledAlloc<GenericDOMNodeItrImpl> {
public:
    GenericDOMNodeItrImpl(GenericDOMNode* owner, GenericDOMNode* child) : m_owner(owner), m_child(child) {}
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
    GenericDOMNode* m_child = nullptr;
    GenericDOMNode* m_single = nullptr;
};

class GenericDOMAttribItrImpl final : public IIterator_Pimpl<DOMAttributeNode>,
                                      public PooledAlloc<GenericDOMAttribItrImpl> {
public:
    // A null attribute is the position past the last one.
    GenericDOMAttribItrImpl(GenericDOMNode* owner, GenericDOMAttributeNode* attribute)
        : m_owner(owner), m_attribute(attribute)
    {}

    IIterator_Pimpl* Clone() const override { return new GenericDOMAttribItrImpl(m_owner, m_attribute); }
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
    GenericDOMAttributeNode* Current() const { return m_attribute; }

    GenericDOMNode* m_owner;
    GenericDOMAttributeNode* m_attribute;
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
    // A string: the key of the next value, a value, or the text of an open
    // text node. `stable`: the bytes outlive the parse, so a key may stay a
    // view of them instead of a copy.
    void OnString(std::string_view s, bool stable = false);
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
    // Opens a new last child of the open node: an element named by the
    // pending key when `kind` is DOMNODE_ELEMENT.
    bool Push(int kind);

    std::string_view m_key;  // the pending key: a view of m_keyCopy or of stable input
    KString m_keyCopy;
    std::vector<GenericDOMNode*> m_stack;
    KString m_error;
    bool m_textPending = false;
    bool m_failed = false;
};

}  // namespace Opal
