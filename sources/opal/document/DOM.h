// The document model shared by every structured data file: the abstract
// document, node and attribute interfaces, the iterator handles through which
// callers walk a tree, and the rules that choose a form from a file name.
//
// Three forms share this interface: XML (XMLDOM.h), the "xjsn" text form and
// the binary UBJ form (both parsed into the in-memory tree of GenericDOM.h).
//
// Differences between the forms that callers can see:
//   - DOMNode::IsEmpty: XML form: true only for no node. In-memory form: true
//     for no node AND for a node without children.
//   - DOMNode::HasNoAttributes: XML form answers it; the in-memory form
//     reports false for every node.
//   - DOMAttributeNode::IsValid / IsNull: XML form tests presence; the
//     in-memory form reports the attribute's truth value (AsBool(false)).
//   - DOMNode::TextIsDecoded: XML form: true, GetText() already has every
//     entity turned back into its character ("&lt;", "&amp;", ..., and the
//     writer's "&nbsp;" and "&cr;"). In-memory forms: false, GetText() gives
//     the text as it was handed to DOMWriter::WriteText, so text that was
//     entity-encoded before writing still needs DecodeXmlEntities.
// So test presence through the iterators: a node is present when its
// iterator IsValid(); an attribute when DOMAttributeIterator::IsPresent();
// children exist when DOMNodeIterator::HasChildren().
//
// Walk a node's children with `for (const DOMNodeIterator& c : Children(node))`
// (or ChildElements for the elements alone): an empty iterator (a node that
// was not found) compares unequal to everything, its own ChildrenEnd()
// included, and ++ leaves it where it is, so a loop written out from
// ChildrenBegin() to ChildrenEnd() over it would never end. The ranges stop
// there; nothing else walks children. Attributes go the same way:
// `for (const DOMAttributeIterator& a : Attributes(node))`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "engine/system/KString.h"

namespace Opal {

class Buffer;

enum DOMDocType { DOMDOC_XML = 0, DOMDOC_XJSN = 1, DOMDOC_UBJ = 2 };

enum DOMNodeType {
    DOMNODE_NONE = 0,
    DOMNODE_ELEMENT = 1,
    DOMNODE_TEXT = 2,
    DOMNODE_CDATA = 3,
    DOMNODE_DOCUMENT = 4,
    DOMNODE_COMMENT = 5,
    DOMNODE_PI = 6,
    DOMNODE_DECLARATION = 7,
    DOMNODE_DOCTYPE = 8,
};

using DOMBytes = std::vector<unsigned char>;

class DOMNode;
class DOMAttributeNode;

// One form's position inside its tree (a node among its siblings or an
// attribute among the attributes of its node).
template <class T>
class IIterator_Pimpl {
public:
    virtual ~IIterator_Pimpl() = default;
    virtual IIterator_Pimpl* Clone() const = 0;
    virtual bool Equals(const IIterator_Pimpl* other) const = 0;
    virtual bool NotEquals(const IIterator_Pimpl* other) const = 0;
    virtual void Next() = 0;
    virtual void Prev() = 0;
    virtual T* Get() = 0;
    virtual const T* Get() const = 0;
    virtual bool IsValid() const = 0;
    virtual bool IsNull() const = 0;
    // An independent copy on the same place, built in `storage` (`size` bytes,
    // pointer-aligned) when it fits there, else on the heap as Clone does.
    // Handles use it to keep small positions inside themselves.
    virtual IIterator_Pimpl* CloneInto(void* storage, std::size_t size) const
    {
        (void)storage;
        (void)size;
        return Clone();
    }
};

// CloneInto for a position class that copies as a plain value.
template <class I>
auto CloneInPlace(const I& impl, void* storage, std::size_t size) -> decltype(impl.Clone())
{
    if (sizeof(I) <= size && alignof(I) <= alignof(void*))
        return ::new (storage) I(impl);
    return impl.Clone();
}

// The handle callers hold: owns one position object, null for an empty
// iterator. Copies clone the position; moves hand it over. Positions that
// are small enough live inside the handle itself (no heap block per
// iterator); larger ones, and those handed over as a pointer, on the heap.
template <class T>
class DOMIterator {
public:
    using Impl = IIterator_Pimpl<T>;
    // Room for a position inside the handle.
    static constexpr std::size_t kInlineSize = 5 * sizeof(void*);

    DOMIterator() = default;
    explicit DOMIterator(Impl* impl) : m_impl(impl) {}
    // Builds a position of class I from `args` inside the handle when it fits.
    template <class I, class... Args>
    explicit DOMIterator(std::in_place_type_t<I>, Args&&... args)
    {
        if constexpr (sizeof(I) <= kInlineSize && alignof(I) <= alignof(void*)) {
            m_impl = ::new (static_cast<void*>(m_storage)) I(std::forward<Args>(args)...);
        } else {
            m_impl = new I(std::forward<Args>(args)...);
        }
    }
    DOMIterator(const DOMIterator& other) : m_impl(CopyOf(other)) {}
    DOMIterator(DOMIterator&& other) noexcept { TakeFrom(other); }
    DOMIterator& operator=(const DOMIterator& other)
    {
        if (this != &other) {
            Release();
            m_impl = CopyOf(other);
        }
        return *this;
    }
    DOMIterator& operator=(DOMIterator&& other) noexcept
    {
        if (this != &other) {
            Release();
            TakeFrom(other);
        }
        return *this;
    }
    virtual ~DOMIterator() { Release(); }

    DOMIterator& operator++()
    {
        if (m_impl)
            m_impl->Next();
        return *this;
    }
    DOMIterator& operator--()
    {
        if (m_impl)
            m_impl->Prev();
        return *this;
    }
    // An empty iterator compares unequal to everything.
    bool operator!=(const DOMIterator& other) const
    {
        if (!m_impl || !other.m_impl)
            return true;
        return m_impl->NotEquals(other.m_impl);
    }
    bool operator==(const DOMIterator& other) const { return !(*this != other); }

    // The current node or attribute; null for an empty iterator or no node.
    T* Get() const { return m_impl ? m_impl->Get() : nullptr; }
    T* operator->() const { return Get(); }
    bool HasImpl() const { return m_impl != nullptr; }

    KString GetName() const;
    KString GetValue() const;

protected:
    Impl* m_impl = nullptr;

private:
    bool IsInline() const
    {
        const auto p = reinterpret_cast<std::uintptr_t>(m_impl);
        const auto start = reinterpret_cast<std::uintptr_t>(m_storage);
        return p >= start && p < start + kInlineSize;
    }
    Impl* CopyOf(const DOMIterator& other)
    {
        return other.m_impl ? other.m_impl->CloneInto(m_storage, kInlineSize) : nullptr;
    }
    // Positions kept inside `other` are copied here (they fit, and copying
    // them allocates nothing); heap positions change owner.
    void TakeFrom(DOMIterator& other) noexcept
    {
        if (other.IsInline()) {
            m_impl = other.m_impl->CloneInto(m_storage, kInlineSize);
            other.Release();
        } else {
            m_impl = std::exchange(other.m_impl, nullptr);
        }
    }
    void Release()
    {
        if (IsInline()) {
            m_impl->~Impl();
        } else {
            delete m_impl;
        }
        m_impl = nullptr;
    }

    alignas(void*) unsigned char m_storage[kInlineSize];
};

class DOMAttributeIterator;

class DOMNodeIterator : public DOMIterator<DOMNode> {
public:
    using DOMIterator<DOMNode>::DOMIterator;

    int GetType() const;
    bool IsEmpty() const;
    DOMBytes GetCDATA() const;
    KString GetText() const;
    DOMNodeIterator ChildrenBegin() const;
    DOMNodeIterator ChildrenEnd() const;
    DOMAttributeIterator AttributesBegin() const;
    DOMAttributeIterator AttributesEnd() const;
    DOMAttributeIterator FindAttribute(const char* name) const;
    bool RemoveChild(const char* name) const;
    // Safe forms of the node operations: an empty iterator gives an empty
    // iterator or false.
    DOMNodeIterator FindChild(const char* name) const;
    DOMNodeIterator GetParent() const;
    DOMNodeIterator NextSibling(const char* name) const;
    bool HasNoAttributes() const;
    bool TextIsDecoded() const;
    bool IsValid() const;
    bool IsNull() const { return !IsValid(); }
    // The node is valid and has at least one child.
    bool HasChildren() const;
};

class DOMAttributeIterator : public DOMIterator<DOMAttributeNode> {
public:
    using DOMIterator<DOMAttributeNode>::DOMIterator;

    bool AsBool(bool def) const;
    float AsFloat(float def) const;
    double AsDouble(double def) const;
    int AsInt(int def) const;
    unsigned AsUInt(unsigned def) const;
    KString AsString(const KString& def) const;
    KString GetString() const;
    // The iterator refers to an attribute (same meaning in every form).
    bool IsPresent() const;
};

// The children of a node, in document order, as a range for a for loop;
// empty for a node that is not valid. With `elementsOnly` only the element
// children are visited. The range keeps its own copy of the node (a node
// found in the loop's header lives as long as the loop); the node's document
// must outlive the walk.
class DOMChildRange {
public:
    class Iterator {
    public:
        Iterator(DOMNodeIterator at, DOMNodeIterator end, bool elementsOnly)
            : m_at(std::move(at)), m_end(std::move(end)), m_elementsOnly(elementsOnly)
        {
            SkipToVisited();
        }
        const DOMNodeIterator& operator*() const { return m_at; }
        Iterator& operator++()
        {
            ++m_at;
            SkipToVisited();
            return *this;
        }
        // Compared only with the range's end: true while a child is left.
        bool operator!=(const Iterator&) const { return !AtEnd(); }

    private:
        bool AtEnd() const { return !m_at.HasImpl() || !m_end.HasImpl() || !(m_at != m_end); }
        void SkipToVisited()
        {
            while (m_elementsOnly && !AtEnd() && m_at.GetType() != DOMNODE_ELEMENT)
                ++m_at;
        }

        DOMNodeIterator m_at;
        DOMNodeIterator m_end;
        bool m_elementsOnly;
    };

    DOMChildRange(DOMNodeIterator node, bool elementsOnly) : m_node(std::move(node)), m_elementsOnly(elementsOnly) {}
    Iterator begin() const;
    Iterator end() const { return Iterator(DOMNodeIterator(), DOMNodeIterator(), false); }

private:
    DOMNodeIterator m_node;
    bool m_elementsOnly;
};

inline DOMChildRange Children(const DOMNodeIterator& node)
{
    return DOMChildRange(node, false);
}
inline DOMChildRange ChildElements(const DOMNodeIterator& node)
{
    return DOMChildRange(node, true);
}

// The attributes of a node, in document order, as a range for a for loop;
// empty for a node that is not valid or has no attributes. Like DOMChildRange
// it keeps its own copy of the node; the node's document must outlive the
// walk.
class DOMAttributeRange {
public:
    class Iterator {
    public:
        Iterator(DOMAttributeIterator at, DOMAttributeIterator end) : m_at(std::move(at)), m_end(std::move(end)) {}
        const DOMAttributeIterator& operator*() const { return m_at; }
        const DOMAttributeIterator* operator->() const { return &m_at; }
        Iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        // Compared only with the range's end: true while an attribute is left.
        bool operator!=(const Iterator&) const { return !AtEnd(); }

    private:
        // An empty iterator never equals its end, so presence is tested first.
        bool AtEnd() const { return !m_at.IsPresent() || !m_end.HasImpl() || !(m_at != m_end); }

        DOMAttributeIterator m_at;
        DOMAttributeIterator m_end;
    };

    explicit DOMAttributeRange(DOMNodeIterator node) : m_node(std::move(node)) {}
    Iterator begin() const;
    Iterator end() const { return Iterator(DOMAttributeIterator(), DOMAttributeIterator()); }

private:
    DOMNodeIterator m_node;
};

inline DOMAttributeRange Attributes(const DOMNodeIterator& node)
{
    return DOMAttributeRange(node);
}

class DOMNode {
public:
    virtual int GetType() const = 0;
    virtual KString GetName() const = 0;
    virtual KString GetText() const = 0;
    virtual DOMBytes GetCDATA() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual DOMNodeIterator ChildrenBegin() = 0;
    virtual DOMNodeIterator ChildrenEnd() = 0;
    virtual DOMNodeIterator FindChild(const char* name) = 0;
    virtual DOMNodeIterator GetParent() = 0;
    virtual DOMNodeIterator NextSibling(const char* name) = 0;
    virtual bool HasNoAttributes() const = 0;
    virtual DOMAttributeIterator AttributesBegin() = 0;
    virtual DOMAttributeIterator AttributesEnd() = 0;
    virtual DOMAttributeIterator FindAttribute(const char* name) = 0;
    virtual bool IsValid() const = 0;
    virtual bool IsNull() const = 0;
    virtual bool RemoveChild(const char* name) = 0;
    // True when GetText() already has its entities decoded (see the top of
    // this file).
    virtual bool TextIsDecoded() const { return false; }

protected:
    // Nodes belong to their document; nobody deletes one through this type.
    ~DOMNode() = default;
};

class DOMAttributeNode {
public:
    virtual ~DOMAttributeNode() = default;
    virtual KString GetName() const = 0;
    virtual KString GetValue() const = 0;
    virtual KString AsString(const KString& def) = 0;
    virtual int AsInt(int def) = 0;
    virtual unsigned AsUInt(unsigned def) = 0;
    virtual double AsDouble(double def) = 0;
    virtual float AsFloat(float def) = 0;
    virtual bool AsBool(bool def) = 0;
    virtual bool IsValid() = 0;
    virtual bool IsNull() = 0;
};

// A parsed document. The caller owns it; deleting it invalidates every
// iterator into it.
class DOMDoc {
public:
    virtual ~DOMDoc() = default;
    virtual DOMNodeIterator GetRoot() = 0;
    const KString& GetError() const { return m_error; }

    // `name` when it exists, else name + ".xml", ".xjsn", ".ubj" (the first
    // that exists); "" when none does.
    static KString ResolveFileName(const KString& name);
    // 0 xml, 1 xjsn, 2 ubj (extension compared without case), -1 otherwise.
    static int TypeFromExtension(const KString& name);
    static DOMDoc* FromFileName(const KString& name);
    // A document the program cannot do without (a screen's layout, a library
    // document): as FromFileName, and one that exists but cannot be read or
    // parsed is reported as damaged data (sources/opal/shell/DamagedData.h).
    static DOMDoc* FromDataFile(const KString& name);
    static DOMDoc* FromBufferByName(Buffer& buffer, const KString& name);
    static DOMDoc* FromBufferByType(Buffer& buffer, int type);
    // The same over plain bytes (the readers behind the buffer forms).
    static DOMDoc* FromBytes(const unsigned char* data, size_t size, int type);

protected:
    KString m_error;
};

// ---- handle operations (inline: every walk goes through them) ----

template <class T>
inline KString DOMIterator<T>::GetName() const
{
    const T* p = Get();
    return p ? p->GetName() : KString();
}
template <>
inline KString DOMIterator<DOMNode>::GetValue() const
{
    const DOMNode* p = Get();
    return p ? p->GetText() : KString();
}
template <>
inline KString DOMIterator<DOMAttributeNode>::GetValue() const
{
    const DOMAttributeNode* p = Get();
    return p ? p->GetValue() : KString();
}

inline int DOMNodeIterator::GetType() const
{
    const DOMNode* n = Get();
    return n ? n->GetType() : DOMNODE_NONE;
}
inline bool DOMNodeIterator::IsEmpty() const
{
    const DOMNode* n = Get();
    return n ? n->IsEmpty() : true;
}
inline DOMBytes DOMNodeIterator::GetCDATA() const
{
    const DOMNode* n = Get();
    return n ? n->GetCDATA() : DOMBytes();
}
inline KString DOMNodeIterator::GetText() const
{
    const DOMNode* n = Get();
    return n ? n->GetText() : KString();
}
inline DOMNodeIterator DOMNodeIterator::ChildrenBegin() const
{
    DOMNode* n = Get();
    return n ? n->ChildrenBegin() : DOMNodeIterator();
}
inline DOMNodeIterator DOMNodeIterator::ChildrenEnd() const
{
    DOMNode* n = Get();
    return n ? n->ChildrenEnd() : DOMNodeIterator();
}
inline DOMAttributeIterator DOMNodeIterator::AttributesBegin() const
{
    DOMNode* n = Get();
    return n ? n->AttributesBegin() : DOMAttributeIterator();
}
inline DOMAttributeIterator DOMNodeIterator::AttributesEnd() const
{
    DOMNode* n = Get();
    return n ? n->AttributesEnd() : DOMAttributeIterator();
}
inline DOMAttributeIterator DOMNodeIterator::FindAttribute(const char* name) const
{
    DOMNode* n = Get();
    return n ? n->FindAttribute(name) : DOMAttributeIterator();
}
inline bool DOMNodeIterator::RemoveChild(const char* name) const
{
    DOMNode* n = Get();
    return n ? n->RemoveChild(name) : false;
}
inline DOMNodeIterator DOMNodeIterator::FindChild(const char* name) const
{
    DOMNode* n = Get();
    return n ? n->FindChild(name) : DOMNodeIterator();
}
inline DOMNodeIterator DOMNodeIterator::GetParent() const
{
    DOMNode* n = Get();
    return n ? n->GetParent() : DOMNodeIterator();
}
inline DOMNodeIterator DOMNodeIterator::NextSibling(const char* name) const
{
    DOMNode* n = Get();
    return n ? n->NextSibling(name) : DOMNodeIterator();
}
inline bool DOMNodeIterator::HasNoAttributes() const
{
    const DOMNode* n = Get();
    return n ? n->HasNoAttributes() : true;
}
inline bool DOMNodeIterator::TextIsDecoded() const
{
    const DOMNode* n = Get();
    return n ? n->TextIsDecoded() : false;
}
inline bool DOMNodeIterator::IsValid() const
{
    if (!m_impl || !m_impl->IsValid())
        return false;
    const DOMNode* n = m_impl->Get();
    return n && n->IsValid();
}
inline bool DOMNodeIterator::HasChildren() const
{
    return IsValid() && ChildrenBegin() != ChildrenEnd();
}

inline bool DOMAttributeIterator::AsBool(bool def) const
{
    DOMAttributeNode* a = Get();
    return a ? a->AsBool(def) : def;
}
inline float DOMAttributeIterator::AsFloat(float def) const
{
    DOMAttributeNode* a = Get();
    return a ? a->AsFloat(def) : def;
}
inline double DOMAttributeIterator::AsDouble(double def) const
{
    DOMAttributeNode* a = Get();
    return a ? a->AsDouble(def) : def;
}
inline int DOMAttributeIterator::AsInt(int def) const
{
    DOMAttributeNode* a = Get();
    return a ? a->AsInt(def) : def;
}
inline unsigned DOMAttributeIterator::AsUInt(unsigned def) const
{
    DOMAttributeNode* a = Get();
    return a ? a->AsUInt(def) : def;
}
inline KString DOMAttributeIterator::AsString(const KString& def) const
{
    DOMAttributeNode* a = Get();
    return a ? a->AsString(def) : def;
}
inline KString DOMAttributeIterator::GetString() const
{
    DOMAttributeNode* a = Get();
    return a ? a->AsString(KString()) : KString();
}
inline bool DOMAttributeIterator::IsPresent() const
{
    return m_impl && m_impl->IsValid() && Get() != nullptr;
}

// Writes one document into its own buffer.
class DOMWriter {
public:
    virtual ~DOMWriter() = default;
    virtual bool Reset() = 0;
    virtual bool Flush() = 0;
    virtual bool WriteAttribute(const char* name, bool value) = 0;
    virtual bool WriteAttribute(const char* name, int value) = 0;
    virtual bool WriteAttribute(const char* name, float value) = 0;
    virtual bool WriteAttribute(const char* name, const KString& value) = 0;
    virtual bool StartElement(const char* name) = 0;
    virtual bool StopElement() = 0;
    virtual bool WriteText(const KString& text) = 0;
    virtual bool WriteCDATA(const DOMBytes& bytes) = 0;
    virtual Buffer& GetBuffer() = 0;
    virtual bool CanWriteAttributes() = 0;
    virtual KString GetError() = 0;
    virtual bool HasError() = 0;
    // True when WriteText also ends the element (the XML form); the other
    // forms keep it open until StopElement.
    virtual bool TextClosesElement() const { return false; }

    // Keeps a C string literal from choosing the bool overload.
    bool WriteAttribute(const char* name, const char* value) { return WriteAttribute(name, KString(value)); }
};

// 0 XML, 1 xjsn, 2 UBJ; null otherwise. The caller owns the writer.
DOMWriter* CreateDOMWriter(int kind);

inline DOMChildRange::Iterator DOMChildRange::begin() const
{
    if (!m_node.IsValid())
        return end();
    return Iterator(m_node.ChildrenBegin(), m_node.ChildrenEnd(), m_elementsOnly);
}

inline DOMAttributeRange::Iterator DOMAttributeRange::begin() const
{
    if (!m_node.IsValid())
        return end();
    return Iterator(m_node.AttributesBegin(), m_node.AttributesEnd());
}

}  // namespace Opal
