#include "sources/opal/document/GenericDOM.h"

#include <cmath>
#include <cstdint>
#include <typeinfo>

namespace Opal {

namespace {
// Float to integer without undefined behaviour for values out of range.
int64_t TruncateFloat(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.2e18f)
        return INT64_MAX;
    if (v <= -9.2e18f)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}
int ClampInt(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(v);
}
bool IsTrueLetter(char c)
{
    return c == '1' || c == 'T' || c == 'Y' || c == 't' || c == 'y';
}
}  // namespace

// ---- attribute ----
KString GenericDOMAttributeNode::AsString(const KString& def)
{
    switch (m_kind) {
    case KIND_NULL: m_text = "null"; return m_text;
    case KIND_INT: m_text = KString::fromInt(m_int, 10); return m_text;
    case KIND_FLOAT: m_text = KString::fromFloat(m_float, 2); return m_text;
    case KIND_BOOL: m_text = m_bool ? "true" : "false"; return m_text;
    case KIND_STRING:
    case KIND_UNTYPED: return m_text.empty() ? def : m_text;
    default: return def;
    }
}

int GenericDOMAttributeNode::AsInt(int def)
{
    switch (m_kind) {
    case KIND_NULL: return 0;
    case KIND_INT: return m_int;
    case KIND_FLOAT: return ClampInt(TruncateFloat(m_float));
    case KIND_BOOL: return m_bool ? 1 : 0;
    case KIND_STRING:
    case KIND_UNTYPED: {
        if (m_text.empty())
            return def;
        int v = 0;
        m_text.toInt(&v, 10);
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
    case KIND_FLOAT: return static_cast<unsigned>(static_cast<uint64_t>(TruncateFloat(m_float)));
    case KIND_BOOL: return m_bool ? 1u : 0u;
    case KIND_STRING:
    case KIND_UNTYPED: return m_text.empty() ? def : static_cast<unsigned>(AsInt(0));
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
        if (m_text.empty())
            return def;
        float v = 0.0f;
        m_text.toFloat(&v);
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
        if (m_text.empty())
            return def;
        float v = 0.0f;
        return m_text.toFloat(&v) ? static_cast<double>(v) : def;
    }
    default: return def;
    }
}

bool GenericDOMAttributeNode::AsBool(bool def)
{
    switch (m_kind) {
    case KIND_NULL: return false;
    case KIND_INT: return m_int != 0;
    case KIND_FLOAT: return std::fabs(m_float) >= 0.01f;
    case KIND_BOOL: return m_bool;
    case KIND_STRING:
    case KIND_UNTYPED: return m_text.empty() ? def : IsTrueLetter(m_text[0]);
    default: return def;
    }
}

// ---- node ----
KString GenericDOMNode::GetText() const
{
    if (m_kind == DOMNODE_TEXT)
        return m_text;
    for (const auto& child : m_children) {
        if (child->m_kind == DOMNODE_TEXT)
            return child->m_text;
    }
    return m_text;
}

GenericDOMNode* GenericDOMNode::AddChild(std::unique_ptr<GenericDOMNode> child)
{
    if (m_children.empty())
        m_children.reserve(4);
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

GenericDOMAttributeNode* GenericDOMNode::AddAttribute(const KString& name)
{
    m_attributes.push_back(std::make_unique<GenericDOMAttributeNode>(name));
    return m_attributes.back().get();
}

DOMNodeIterator GenericDOMNode::ChildrenBegin()
{
    return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, this, 0);
}
DOMNodeIterator GenericDOMNode::ChildrenEnd()
{
    return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, this, m_children.size());
}

DOMNodeIterator GenericDOMNode::FindChild(const char* name)
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (KString::compareNoCase(m_children[i]->m_name.c_str(), name) == 0) {
            return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, this, i);
        }
    }
    return DOMNodeIterator();
}

DOMNodeIterator GenericDOMNode::GetParent()
{
    if (!m_parent)
        return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, nullptr);
    GenericDOMNode* grand = m_parent->m_parent;
    if (!grand)
        return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, m_parent);
    for (size_t i = 0; i < grand->m_children.size(); ++i) {
        if (grand->m_children[i].get() == m_parent) {
            return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, grand, i);
        }
    }
    return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, m_parent);
}

DOMNodeIterator GenericDOMNode::NextSibling(const char* name)
{
    if (!m_parent)
        return DOMNodeIterator();
    auto& siblings = m_parent->m_children;
    size_t i = 0;
    while (i < siblings.size() && siblings[i].get() != this)
        ++i;
    KString wanted(name);
    for (++i; i < siblings.size(); ++i) {
        if (siblings[i]->m_name.compareNoCase(wanted) == 0) {
            return DOMNodeIterator(std::in_place_type<GenericDOMNodeItrImpl>, m_parent, i);
        }
    }
    return DOMNodeIterator();
}

DOMAttributeIterator GenericDOMNode::AttributesBegin()
{
    return DOMAttributeIterator(std::in_place_type<GenericDOMAttribItrImpl>, this, 0);
}
DOMAttributeIterator GenericDOMNode::AttributesEnd()
{
    return DOMAttributeIterator(std::in_place_type<GenericDOMAttribItrImpl>, this, m_attributes.size());
}

DOMAttributeIterator GenericDOMNode::FindAttribute(const char* name)
{
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        if (KString::compareNoCase(m_attributes[i]->GetName().c_str(), name) == 0) {
            return DOMAttributeIterator(std::in_place_type<GenericDOMAttribItrImpl>, this, i);
        }
    }
    return DOMAttributeIterator();
}

bool GenericDOMNode::RemoveChild(const char* name)
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (KString::compareNoCase(m_children[i]->m_name.c_str(), name) == 0) {
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// ---- iterators ----
GenericDOMNode* GenericDOMNodeItrImpl::Current() const
{
    if (m_owner)
        return m_index < m_owner->Children().size() ? m_owner->Children()[m_index].get() : nullptr;
    return m_single;
}

bool GenericDOMNodeItrImpl::Equals(const IIterator_Pimpl* other) const
{
    // Positions of one form are only ever compared with positions of the same form.
    if (!other || typeid(*other) != typeid(GenericDOMNodeItrImpl))
        return false;
    const auto* o = static_cast<const GenericDOMNodeItrImpl*>(other);
    if (!o)
        return false;
    if (m_owner || o->m_owner)
        return m_owner == o->m_owner && m_index == o->m_index;
    return m_single == o->m_single;
}

void GenericDOMNodeItrImpl::Next()
{
    if (m_owner && m_index < m_owner->Children().size())
        ++m_index;
}
void GenericDOMNodeItrImpl::Prev()
{
    if (m_owner && m_index > 0)
        --m_index;
}

GenericDOMAttributeNode* GenericDOMAttribItrImpl::Current() const
{
    return m_owner && m_index < m_owner->Attributes().size() ? m_owner->Attributes()[m_index].get() : nullptr;
}

bool GenericDOMAttribItrImpl::Equals(const IIterator_Pimpl* other) const
{
    // Positions of one form are only ever compared with positions of the same form.
    if (!other || typeid(*other) != typeid(GenericDOMAttribItrImpl))
        return false;
    const auto* o = static_cast<const GenericDOMAttribItrImpl*>(other);
    return o && o->m_owner == m_owner && o->m_index == m_index;
}
void GenericDOMAttribItrImpl::Next()
{
    if (m_owner && m_index < m_owner->Attributes().size())
        ++m_index;
}
void GenericDOMAttribItrImpl::Prev()
{
    if (m_index > 0)
        --m_index;
}

// ---- builder ----
GenericDOMBuilder::GenericDOMBuilder(GenericDOMNode& document)
{
    document.SetKind(DOMNODE_DOCUMENT);
    m_stack.push_back(&document);
}

GenericDOMAttributeNode* GenericDOMBuilder::NewAttribute()
{
    GenericDOMAttributeNode* attr = m_stack.back()->AddAttribute(m_key);
    m_key.clear();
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

void GenericDOMBuilder::OnString(const KString& s)
{
    if (m_failed)
        return;
    if (!m_key.empty()) {
        NewAttribute()->SetString(s);
    } else if (m_textPending) {
        m_stack.back()->SetText(s);
        if (m_stack.size() > 1)
            m_stack.pop_back();
        m_textPending = false;
    } else {
        m_key = s;
    }
}

bool GenericDOMBuilder::Push(std::unique_ptr<GenericDOMNode> node)
{
    if (m_stack.size() > kMaxDepth)
        return OnError("Document nested deeper than 512 levels.");
    m_stack.push_back(m_stack.back()->AddChild(std::move(node)));
    return true;
}

void GenericDOMBuilder::OnBeginElement()
{
    if (m_failed)
        return;
    if (Push(std::make_unique<GenericDOMNode>(m_key)))
        m_key.clear();
}

void GenericDOMBuilder::OnBeginText()
{
    if (m_failed)
        return;
    if (Push(std::make_unique<GenericDOMNode>(DOMNODE_TEXT)))
        m_textPending = true;
}

void GenericDOMBuilder::OnBeginCDATA()
{
    if (m_failed)
        return;
    if (Push(std::make_unique<GenericDOMNode>(DOMNODE_CDATA)))
        m_key.clear();
}

void GenericDOMBuilder::OnCDATA(DOMBytes bytes)
{
    if (m_failed)
        return;
    m_stack.back()->SetCDATA(std::move(bytes));
    if (m_stack.size() > 1)
        m_stack.pop_back();
    m_key.clear();
}

void GenericDOMBuilder::OnEnd()
{
    if (m_failed)
        return;
    if (m_stack.size() > 1)
        m_stack.pop_back();
}

bool GenericDOMBuilder::OnError(const KString& message)
{
    if (m_failed)
        return false;
    m_failed = true;
    m_error = message;
    std::string path;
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
