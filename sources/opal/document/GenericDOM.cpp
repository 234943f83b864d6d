/*
 * Builds, queries and walks an in-memory tree of nodes and attributes whose storage belongs to one
 * store. The top node makes that store on first need, and nodes appended below share it by
 * pointer, so pointers into the tree die with the top node. A parser fills the tree through the
 * builder's events: a string becomes the pending key, the next value or element takes it as its
 * name, and a stack of open nodes decides where the new item is attached. Attributes remember the
 * kind they were set with and convert on each typed read. Iterators are small positions over the
 * linked child and attribute lists.
 */
#include "sources/opal/document/GenericDOM.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <typeinfo>

#include "sources/opal/document/NumberText.h"

namespace Opal {

namespace {
// Float to integer without undefined behaviour for values out of range.
int64_t TruncateFloat(float v)
{
    // NaN fails both range tests below, so it must be caught here or it would reach the cast.
    if (std::isnan(v))
        return 0;
    // The bounds lie just inside the int64_t range (about 9.223e18), so whatever gets past both
    // tests can be cast. 1e19 gives INT64_MAX.
    if (v >= 9.2e18f)
        return INT64_MAX;
    if (v <= -9.2e18f)
        return INT64_MIN;
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int64_t>(v);
}
// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int ClampInt(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(v);
}
// "%.2f", as KString::fromFloat(v, 2) writes it, without going through printf.
KString FloatText2(float v)
{
    // The longest finite float takes 43 characters here: a sign, 39 digits, the point and two
    // decimals.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 2);
    // to_chars writes no closing zero, so the length comes from the end pointer it returns.
    return res.ec == std::errc() ? KString(buf, static_cast<size_t>(res.ptr - buf)) : KString::fromFloat(v, 2);
}
// AsBool passes only the first character of a text, so "true", "Yes" and "10" count as true, while
// "on" and "2" count as false.
bool IsTrueLetter(char c)
{
    return c == '1' || c == 'T' || c == 'Y' || c == 't' || c == 'y';
}
}  // namespace

// ---- attribute ----
const char* GenericDOMTextStore::Keep(std::string_view text)
{
    // An empty text takes no room in the store; it shares a literal that outlives it.
    if (text.empty())
        return "";
    const size_t need = text.size() + 1;
    char* out;
    if (need > m_left) {
        // A text larger than a quarter block gets a block of its own; the
        // current block stays in use for the texts after it.
        if (need > kLargestBlock / 4) {
            // m_next and m_left are left alone, so they may point into a block that is no longer
            // the last in m_blocks. Growing the vector moves only the owning pointers, never the
            // characters, so texts handed out earlier stay where they are.
            m_blocks.push_back(std::unique_ptr<char[]>(new char[need]));
            out = m_blocks.back().get();
            std::memcpy(out, text.data(), text.size());
            out[text.size()] = 0;
            return out;
        }
        // Blocks grow to the largest size; a new one always holds the text.
        m_blockSize = m_blockSize == 0 ? kFirstBlock : std::min(m_blockSize * 2, kLargestBlock);
        // Needed while blocks are still small: a first text needing 5000 bytes gets a block of
        // 5000, not 1024, and fills it completely. m_blockSize stays at 1024, so the next block is
        // 2048. What was left of the previous block is given up.
        const size_t size = std::max(m_blockSize, need);
        m_blocks.push_back(std::unique_ptr<char[]>(new char[size]));
        m_next = m_blocks.back().get();
        m_left = size;
    }
    out = m_next;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = 0;
    m_next += need;
    m_left -= need;
    return out;
}

// Leaves m_kind alone, which lets AsString attach a text to a number without turning it into a
// string. A replaced text keeps its room in the store until the store goes.
void GenericDOMAttributeNode::SetText(std::string_view text)
{
    m_text = m_store->Keep(text);
    m_textSize = static_cast<uint32_t>(text.size());
}

void GenericDOMAttributeNode::SetString(std::string_view s)
{
    // Set also clears the text, so it has to come before SetText.
    Set(KIND_STRING);
    SetText(s);
}

// Until this has run, GetValue on an attribute set to a number, bool or null returns an empty
// string, because Set leaves no text behind.
KString GenericDOMAttributeNode::AsString(const KString& def)
{
    // A typed value's text is made once and kept (its value only changes
    // through a Set call, which forgets the text).
    switch (m_kind) {
    case KIND_NULL:
        m_text = "null";
        m_textSize = 4;
        break;
    case KIND_INT:
        // A size of zero means that no text has been made since the last Set call.
        if (m_textSize == 0)
            SetText(IntText(m_int));
        break;
    case KIND_FLOAT:
        // Only the text is rounded; m_float keeps its full value for the numeric reads.
        if (m_textSize == 0)
            SetText(FloatText2(m_float));
        break;
    case KIND_BOOL:
        m_text = m_bool ? "true" : "false";
        m_textSize = m_bool ? 4 : 5;
        break;
    // An empty text counts as no value and gives the default. A new attribute starts as
    // KIND_STRING without text, so one that was never set lands here too.
    case KIND_STRING:
    case KIND_UNTYPED: return m_textSize == 0 ? def : GetValue();
    default: return def;
    }
    return GetValue();
}

// The default is used for an empty text, not for null, which reads as 0. A fraction is dropped and
// a large float saturates: -7.9 gives -7 and 3e9 gives 2147483647.
int GenericDOMAttributeNode::AsInt(int def)
{
    switch (m_kind) {
    case KIND_NULL: return 0;
    case KIND_INT: return m_int;
    case KIND_FLOAT: return ClampInt(TruncateFloat(m_float));
    case KIND_BOOL: return m_bool ? 1 : 0;
    case KIND_STRING:
    case KIND_UNTYPED: {
        if (m_textSize == 0)
            return def;
        // The result of toInt is not checked, so a text that is present but is no number does not
        // bring back the default.
        int v = 0;
        Text().toInt(&v, 10);
        return v;
    }
    default: return def;
    }
}

unsigned GenericDOMAttributeNode::AsUInt(unsigned def)
{
    switch (m_kind) {
    case KIND_NULL: return 0;
    case KIND_INT: return static_cast<unsigned>(m_int);
    // Keeps the low 32 bits rather than clamping as AsInt does: 3e9 stays 3000000000 and -1.0
    // becomes 4294967295.
    case KIND_FLOAT: return static_cast<unsigned>(static_cast<uint64_t>(TruncateFloat(m_float)));
    case KIND_BOOL: return m_bool ? 1u : 0u;
    case KIND_STRING:
    // Text takes the signed path through AsInt and is then converted. The 0 passed on is not used,
    // since the text is known not to be empty.
    case KIND_UNTYPED: return m_textSize == 0 ? def : static_cast<unsigned>(AsInt(0));
    default: return def;
    }
}

float GenericDOMAttributeNode::AsFloat(float def)
{
    switch (m_kind) {
    case KIND_NULL: return 0.0f;
    case KIND_INT: return static_cast<float>(m_int);
    case KIND_FLOAT: return m_float;
    case KIND_BOOL: return m_bool ? 1.0f : 0.0f;
    case KIND_STRING:
    case KIND_UNTYPED: {
        if (m_textSize == 0)
            return def;
        float v = 0.0f;
        Text().toFloat(&v);
        return v;
    }
    default: return def;
    }
}

double GenericDOMAttributeNode::AsDouble(double def)
{
    switch (m_kind) {
    case KIND_NULL: return 0.0;
    case KIND_INT: return static_cast<double>(m_int);
    case KIND_FLOAT: return static_cast<double>(m_float);
    case KIND_BOOL: return m_bool ? 1.0 : 0.0;
    case KIND_STRING:
    case KIND_UNTYPED: {
        if (m_textSize == 0)
            return def;
        // Text is read with float precision even though the result is a double. Unlike AsFloat, a
        // failed read returns the default.
        float v = 0.0f;
        return Text().toFloat(&v) ? static_cast<double>(v) : def;
    }
    default: return def;
    }
}

bool GenericDOMAttributeNode::AsBool(bool def)
{
    switch (m_kind) {
    case KIND_NULL: return false;
    case KIND_INT: return m_int != 0;
    // Small values count as false: 0.005 is false, -0.5 is true, and NaN is false because the
    // comparison fails.
    case KIND_FLOAT: return std::fabs(m_float) >= 0.01f;
    case KIND_BOOL: return m_bool;
    case KIND_STRING:
    case KIND_UNTYPED: return m_textSize == 0 ? def : IsTrueLetter(m_text[0]);
    default: return def;
    }
}

// ---- node ----
GenericDOMNode::~GenericDOMNode() = default;

GenericDOMNode::GenericDOMNode(const KString& name) : m_kind(DOMNODE_ELEMENT)
{
    // The name needs a place to live before any child exists, so this constructor makes the store
    // at once and the node becomes the top of its own tree.
    m_name = Store().texts.Keep(name);
    m_nameSize = static_cast<uint32_t>(name.size());
}

// For a node that is not a text node, the first direct text child supplies the text; deeper levels
// and later text children are not looked at. Without such a child the node's own text is returned.
KString GenericDOMNode::GetText() const
{
    const GenericDOMNode* holder = this;
    if (m_kind != DOMNODE_TEXT) {
        for (const GenericDOMNode* child = m_firstChild; child; child = child->m_next) {
            if (child->m_kind == DOMNODE_TEXT) {
                holder = child;
                break;
            }
        }
    }
    return KString(holder->m_text, holder->m_textSize);
}

void GenericDOMNode::SetText(std::string_view text)
{
    m_text = Store().texts.Keep(text);
    m_textSize = text.size();
}

// Creates the store only for a node that was given none, which makes it a top node. Appended nodes
// already carry their tree's pointer.
GenericDOMStore& GenericDOMNode::Store()
{
    if (!m_store) {
        m_ownStore = std::make_unique<GenericDOMStore>();
        m_store = m_ownStore.get();
    }
    return *m_store;
}

// Expects a fresh node from the pool, since its m_next is not reset, and a store that already
// exists: the Add methods call Store() first so that the pointer copied here is not null.
GenericDOMNode* GenericDOMNode::Append(GenericDOMNode* child)
{
    child->m_parent = this;
    child->m_store = m_store;
    child->m_prev = m_lastChild;
    if (m_lastChild) {
        m_lastChild->m_next = child;
    } else {
        m_firstChild = child;
    }
    m_lastChild = child;
    return child;
}

GenericDOMNode* GenericDOMNode::AddElement(std::string_view name)
{
    GenericDOMStore& store = Store();
    // Pool blocks are never reallocated, so this pointer stays good while further nodes are added.
    GenericDOMNode* child = store.nodes.New();
    child->m_kind = DOMNODE_ELEMENT;
    child->m_name = store.texts.Keep(name);
    child->m_nameSize = static_cast<uint32_t>(name.size());
    return Append(child);
}

GenericDOMNode* GenericDOMNode::AddChild(int kind)
{
    GenericDOMNode* child = Store().nodes.New();
    child->m_kind = kind;
    return Append(child);
}

// Does not look for an existing attribute of that name. Adding one twice keeps both, and
// FindAttribute returns the earlier.
GenericDOMAttributeNode* GenericDOMNode::AddAttribute(std::string_view name)
{
    GenericDOMStore& store = Store();
    GenericDOMAttributeNode* attribute = store.attributes.New();
    // SetText copies into this store, so it must be set before the attribute is given a text.
    attribute->m_store = &store.texts;
    attribute->m_name = store.texts.Keep(name);
    attribute->m_nameSize = static_cast<uint32_t>(name.size());
    if (m_lastAttribute) {
        m_lastAttribute->m_next = attribute;
    } else {
        m_firstAttribute = attribute;
    }
    m_lastAttribute = attribute;
    return attribute;
}

DOMNodeIterator GenericDOMNode::ChildrenBegin()
{
    return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, this, m_firstChild);
}
// The end is the same owner with a null child, so for a node without children it equals
// ChildrenBegin().
DOMNodeIterator GenericDOMNode::ChildrenEnd()
{
    return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, this, nullptr);
}

// Returns the first match, ignoring case. A miss gives a default-made handle, not the
// ChildrenEnd() position.
DOMNodeIterator GenericDOMNode::FindChild(const char* name)
{
    for (GenericDOMNode* child = m_firstChild; child; child = child->m_next) {
        if (KString::compareNoCase(child->m_name, name) == 0)
            return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, this, child);
    }
    return DOMNodeIterator();
}

// The form of the result depends on where the parent lies. A parent with a parent of its own
// becomes a position in that list, so the caller can step on to its siblings. A top node lies in
// no list and becomes a single position, which does not move.
DOMNodeIterator GenericDOMNode::GetParent()
{
    if (!m_parent)
        return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, nullptr);
    GenericDOMNode* grand = m_parent->m_parent;
    if (!grand)
        return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, m_parent);
    return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, grand, m_parent);
}

DOMNodeIterator GenericDOMNode::NextSibling(const char* name)
{
    if (!m_parent)
        return DOMNodeIterator();
    // Starts after this node, so repeated calls visit the siblings of one name in order without
    // returning the node itself.
    for (GenericDOMNode* sibling = m_next; sibling; sibling = sibling->m_next) {
        if (KString::compareNoCase(sibling->m_name, name) == 0)
            return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, m_parent, sibling);
    }
    return DOMNodeIterator();
}

DOMAttributeIterator GenericDOMNode::AttributesBegin()
{
    return DOMAttributeIterator(std::in_place_type<GenericDOMAttribItrImpl>, this, m_firstAttribute);
}
DOMAttributeIterator GenericDOMNode::AttributesEnd()
{
    return DOMAttributeIterator(std::in_place_type<GenericDOMAttribItrImpl>, this, nullptr);
}

DOMAttributeIterator GenericDOMNode::FindAttribute(const char* name)
{
    for (GenericDOMAttributeNode* a = m_firstAttribute; a; a = a->m_next) {
        if (KString::compareNoCase(a->m_name, name) == 0)
            return DOMAttributeIterator(std::in_place_type<GenericDOMAttribItrImpl>, this, a);
    }
    return DOMAttributeIterator();
}

// The child leaves the list; its memory stays with the tree's store.
bool GenericDOMNode::RemoveChild(const char* name)
{
    for (GenericDOMNode* child = m_firstChild; child; child = child->m_next) {
        if (KString::compareNoCase(child->m_name, name) != 0)
            continue;
        (child->m_prev ? child->m_prev->m_next : m_firstChild) = child->m_next;
        (child->m_next ? child->m_next->m_prev : m_lastChild) = child->m_prev;
        // With its links cleared, an iterator still standing on the removed child steps to the end
        // of the list, not to its former neighbour. Step past a child before removing it.
        child->m_parent = child->m_prev = child->m_next = nullptr;
        return true;
    }
    return false;
}

// ---- iterators ----
GenericDOMNode* GenericDOMNodeItrImpl::Current() const
{
    return m_owner ? m_child : m_single;
}

bool GenericDOMNodeItrImpl::Equals(const IIterator_Pimpl* other) const
{
    // Positions of one form are only ever compared with positions of the same form.
    if (!other || typeid(*other) != typeid(GenericDOMNodeItrImpl))
        return false;
    const auto* o = static_cast<const GenericDOMNodeItrImpl*>(other);
    // A single position has no owner, so it never equals a position in a list, even one past the
    // end.
    if (m_owner || o->m_owner)
        return m_owner == o->m_owner && m_child == o->m_child;
    return m_single == o->m_single;
}

void GenericDOMNodeItrImpl::Next()
{
    // Past the end, or on a single node, the position stays as it is.
    if (m_owner && m_child)
        m_child = m_child->Next();
}
void GenericDOMNodeItrImpl::Prev()
{
    if (!m_owner)
        return;
    // Stepping back from past the end lands on the last child; on the first child the position
    // stays put.
    if (!m_child) {
        m_child = m_owner->LastChild();
    } else if (m_child->Previous()) {
        m_child = m_child->Previous();
    }
}

bool GenericDOMAttribItrImpl::Equals(const IIterator_Pimpl* other) const
{
    // Positions of one form are only ever compared with positions of the same form.
    if (!other || typeid(*other) != typeid(GenericDOMAttribItrImpl))
        return false;
    const auto* o = static_cast<const GenericDOMAttribItrImpl*>(other);
    return o->m_owner == m_owner && o->m_attribute == m_attribute;
}
void GenericDOMAttribItrImpl::Next()
{
    if (m_attribute)
        m_attribute = m_attribute->Next();
}
// Attributes link forward only; a step back searches from the first.
void GenericDOMAttribItrImpl::Prev()
{
    if (!m_owner || m_attribute == m_owner->FirstAttribute())
        return;
    // From past the end m_attribute is null, which matches the Next() of the last attribute, so
    // the search stops there. Each step back costs a walk from the front.
    GenericDOMAttributeNode* before = m_owner->FirstAttribute();
    while (before && before->Next() != m_attribute)
        before = before->Next();
    if (before)
        m_attribute = before;
}

// ---- builder ----
GenericDOMBuilder::GenericDOMBuilder(GenericDOMNode& document)
{
    document.SetKind(DOMNODE_DOCUMENT);
    // The document is borrowed and must outlive the builder's use of it. It stays at the bottom of
    // the stack until OnError empties the stack, which is why the event methods test m_failed
    // before touching m_stack.back().
    m_stack.push_back(&document);
}

GenericDOMAttributeNode* GenericDOMBuilder::NewAttribute()
{
    GenericDOMAttributeNode* attr = m_stack.back()->AddAttribute(m_key);
    // AddAttribute has copied the name, so the view can be dropped; an empty key makes the next
    // string a key again.
    m_key = {};
    return attr;
}

void GenericDOMBuilder::OnBool(bool b)
{
    if (!m_failed)
        NewAttribute()->SetBool(b);
}
void GenericDOMBuilder::OnInt(int i)
{
    if (!m_failed)
        NewAttribute()->SetInt(i);
}
void GenericDOMBuilder::OnInt64(long long v)
{
    // Keeps the low 32 bits: 4294967297 becomes 1, and 4294967295 becomes -1, which AsUInt turns
    // back into 4294967295.
    if (!m_failed)
        NewAttribute()->SetInt(static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v))));
}
void GenericDOMBuilder::OnFloat(float x)
{
    if (!m_failed)
        NewAttribute()->SetFloat(x);
}
void GenericDOMBuilder::OnNull()
{
    if (!m_failed)
        NewAttribute()->SetNull();
}

// The state decides the string's role, with a pending key tested first: "a" then "b" gives an
// attribute a with the value "b".
void GenericDOMBuilder::OnString(std::string_view s, bool stable)
{
    if (m_failed)
        return;
    if (!m_key.empty()) {
        NewAttribute()->SetString(s);
    } else if (m_textPending) {
        m_stack.back()->SetText(s);
        // The text closes its own node, so no OnEnd belongs to it; an extra one would close the
        // parent.
        if (m_stack.size() > 1)
            m_stack.pop_back();
        m_textPending = false;
    } else {
        if (stable) {
            m_key = s;
        } else {
            // The caller's bytes may be gone before the value arrives. m_keyCopy changes only
            // while no key is pending, so the view of it holds until the key is used.
            m_keyCopy.assign(s.data(), s.size());
            m_key = m_keyCopy;
        }
    }
}

bool GenericDOMBuilder::Push(int kind)
{
    // The stack includes the document, so 512 nodes may be open below it and the 513th fails.
    if (m_stack.size() > kMaxDepth)
        return OnError("Document nested deeper than 512 levels.");
    GenericDOMNode* open = m_stack.back();
    m_stack.push_back(kind == DOMNODE_ELEMENT ? open->AddElement(m_key) : open->AddChild(kind));
    return true;
}

void GenericDOMBuilder::OnBeginElement()
{
    if (m_failed)
        return;
    if (Push(DOMNODE_ELEMENT))
        m_key = {};
}

void GenericDOMBuilder::OnBeginText()
{
    if (m_failed)
        return;
    if (Push(DOMNODE_TEXT))
        m_textPending = true;
}

void GenericDOMBuilder::OnBeginCDATA()
{
    if (m_failed)
        return;
    if (Push(DOMNODE_CDATA))
        m_key = {};
}

void GenericDOMBuilder::OnCDATA(DOMBytes bytes)
{
    if (m_failed)
        return;
    // As with text, receiving the content closes the node without an OnEnd.
    m_stack.back()->SetCDATA(std::move(bytes));
    if (m_stack.size() > 1)
        m_stack.pop_back();
    m_key = {};
}

void GenericDOMBuilder::OnEnd()
{
    if (m_failed)
        return;
    // A surplus end is ignored, which keeps the document open.
    if (m_stack.size() > 1)
        m_stack.pop_back();
}

// Keeps the first error only and returns false, so a caller can return its result directly. Nodes
// built so far remain in the tree.
bool GenericDOMBuilder::OnError(const KString& message)
{
    if (m_failed)
        return false;
    m_failed = true;
    m_error = message;
    std::string path;
    // Emptying the stack builds the path from the innermost node outward. With an unnamed document
    // holding a, which holds b, it grows from "b" to "a::b" to "::a::b".
    while (!m_stack.empty()) {
        std::string name = m_stack.back()->GetName();
        path = path.empty() ? name : name + "::" + path;
        m_stack.pop_back();
    }
    if (!path.empty()) {
        m_error += " in context: ";
        m_error += path;
    }
    return false;
}

}  // namespace Opal
