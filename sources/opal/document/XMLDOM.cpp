/*
 * Reads XML into a pugixml tree and shows it through the nodes, attributes and iterators of the
 * document model. ReadBytes parses the input, and GetRoot gives a position on the document node,
 * from which children and their attributes are reached. An iterator keeps the current handle and
 * its parent, and Get points a view inside the iterator at that handle. Text and string values
 * pass through one shared decoding step on the way out. A new read replaces the tree, so earlier
 * handles must not be used after it.
 */
#include "sources/opal/document/XMLDOM.h"

#include <cstdio>
#include <cstring>

#include "sources/opal/buffer/Buffer.h"

namespace Opal {
namespace {

// The writers encode the second of two spaces as "&nbsp;" and a line feed as
// "&cr;" (attribute values, and text encoded before it is written); pugixml
// decodes only the standard entities, so these two are turned back here for
// attribute values and text alike. Values without '&' are copied as they are.
KString DecodeWriterEntities(const char* raw)
{
    // One pass finds both the end and the first '&'.
    const char* amp = strchrnul(raw, '&');
    if (*amp == 0)
        return KString(raw, static_cast<size_t>(amp - raw));
    const size_t size = static_cast<size_t>(amp - raw) + std::strlen(amp);
    const char* end = raw + size;
    KString out;
    out.reserve(size);
    // An '&' that starts neither form is copied like other characters: "a &nbsp;b & c" becomes "a
    // b & c". strncmp stops at the terminator, so a cut-off "&nb" at the end is not read past.
    for (const char* p = raw; p != end;) {
        if (*p == '&') {
            if (std::strncmp(p, "&nbsp;", 6) == 0) {
                out += ' ';
                p += 6;
                continue;
            }
            if (std::strncmp(p, "&cr;", 4) == 0) {
                out += '\n';
                p += 4;
                continue;
            }
        }
        out += *p++;
    }
    return out;
}

}  // namespace

// ---- node ----
int XMLDOMNode::GetType() const
{
    switch (m_node.type()) {
    case pugi::node_document: return DOMNODE_DOCUMENT;
    case pugi::node_element: return DOMNODE_ELEMENT;
    case pugi::node_pcdata: return DOMNODE_TEXT;
    case pugi::node_cdata: return DOMNODE_CDATA;
    case pugi::node_comment: return DOMNODE_COMMENT;
    case pugi::node_pi: return DOMNODE_PI;
    case pugi::node_declaration: return DOMNODE_DECLARATION;
    case pugi::node_doctype: return DOMNODE_DOCTYPE;
    default: return DOMNODE_NONE;
    }
}

KString XMLDOMNode::GetName() const
{
    const char* name = m_node.name();
    return KString(name, std::strlen(name));
}
KString XMLDOMNode::GetText() const
{
    // For an element, pugixml gives the value of its first text or CDATA child, or an empty string
    // when there is none.
    return DecodeWriterEntities(m_node.text().get());
}

DOMBytes XMLDOMNode::GetCDATA() const
{
    const char* value = m_node.value();
    const auto* bytes = reinterpret_cast<const unsigned char*>(value);
    // The length is counted up to the terminator, so the bytes end before the first zero.
    return DOMBytes(bytes, bytes + std::char_traits<char>::length(value));
}

DOMNodeIterator XMLDOMNode::ChildrenBegin()
{
    return DOMNodeIterator(std::in_place_type<XMLDOMNodeItrImpl>, m_node.first_child(), m_node);
}
DOMNodeIterator XMLDOMNode::ChildrenEnd()
{
    // The parent is kept beside the null handle so that Prev can get back to the last child.
    return DOMNodeIterator(std::in_place_type<XMLDOMNodeItrImpl>, pugi::xml_node(), m_node);
}

DOMNodeIterator XMLDOMNode::FindChild(const char* name)
{
    for (pugi::xml_node child = m_node.first_child(); child; child = child.next_sibling()) {
        if (KString::compareNoCase(child.name(), name) == 0) {
            return DOMNodeIterator(std::in_place_type<XMLDOMNodeItrImpl>, child, m_node);
        }
    }
    // A miss gives a default-constructed handle, not the ChildrenEnd position.
    return DOMNodeIterator();
}

DOMNodeIterator XMLDOMNode::GetParent()
{
    pugi::xml_node parent = m_node.parent();
    if (!parent)
        return DOMNodeIterator();
    // For a top-level node the parent is the document, whose own parent is null. That is the same
    // pair GetRoot uses, so the two positions compare equal.
    return DOMNodeIterator(std::in_place_type<XMLDOMNodeItrImpl>, parent, parent.parent());
}

DOMNodeIterator XMLDOMNode::NextSibling(const char* name)
{
    // pugixml compares the name exactly, so case counts here, while FindChild ignores it.
    pugi::xml_node next = m_node.next_sibling(name);
    if (!next)
        return DOMNodeIterator();
    return DOMNodeIterator(std::in_place_type<XMLDOMNodeItrImpl>, next, m_node.parent());
}

DOMAttributeIterator XMLDOMNode::AttributesBegin()
{
    return DOMAttributeIterator(std::in_place_type<XMLDOMAttribItrImpl>, m_node.first_attribute(), m_node);
}
DOMAttributeIterator XMLDOMNode::AttributesEnd()
{
    return DOMAttributeIterator(std::in_place_type<XMLDOMAttribItrImpl>, pugi::xml_attribute(), m_node);
}

DOMAttributeIterator XMLDOMNode::FindAttribute(const char* name)
{
    for (pugi::xml_attribute attr = m_node.first_attribute(); attr; attr = attr.next_attribute()) {
        if (KString::compareNoCase(attr.name(), name) == 0) {
            return DOMAttributeIterator(std::in_place_type<XMLDOMAttribItrImpl>, attr, m_node);
        }
    }
    return DOMAttributeIterator();
}

bool XMLDOMNode::RemoveChild(const char* name)
{
    // Removes the first child of exactly this name and frees it, so handles to it or to nodes
    // below it must not be used afterwards.
    return m_node.remove_child(name);
}

// ---- attributes ----
KString XMLDOMAttributeNode::GetName() const
{
    const char* name = m_attr.name();
    return KString(name, std::strlen(name));
}

KString XMLDOMAttributeNode::GetValue() const
{
    return DecodeWriterEntities(m_attr.value());
}
KString XMLDOMAttributeNode::AsString(const KString& def)
{
    // The default stands in for a missing attribute only; an attribute with an empty value gives
    // an empty string.
    return m_attr ? DecodeWriterEntities(m_attr.value()) : def;
}

// ---- iterators ----
// pugixml's steps give the null node from the null node.
void XMLDOMNodeItrImpl::Next()
{
    m_current = m_current.next_sibling();
}
void XMLDOMNodeItrImpl::Prev()
{
    // From the position past the end this goes to the last child. From the first child it gives
    // the null handle, which is again the position past the end.
    m_current = m_current ? m_current.previous_sibling() : m_parent.last_child();
}
DOMNode* XMLDOMNodeItrImpl::Get()
{
    // The result points into this iterator: it lasts no longer than the iterator does, and it
    // shows another node once Get is called at a new position.
    m_view.SetHandle(m_current);
    return &m_view;
}
const DOMNode* XMLDOMNodeItrImpl::Get() const
{
    m_view.SetHandle(m_current);
    return &m_view;
}

void XMLDOMAttribItrImpl::Next()
{
    m_current = m_current.next_attribute();
}
void XMLDOMAttribItrImpl::Prev()
{
    m_current = m_current ? m_current.previous_attribute() : m_parent.last_attribute();
}
DOMAttributeNode* XMLDOMAttribItrImpl::Get()
{
    m_view.SetHandle(m_current);
    return &m_view;
}
const DOMAttributeNode* XMLDOMAttribItrImpl::Get() const
{
    m_view.SetHandle(m_current);
    return &m_view;
}

// ---- document ----
DOMNodeIterator XMLDOMDoc::GetRoot()
{
    return DOMNodeIterator(std::in_place_type<XMLDOMNodeItrImpl>, m_doc, pugi::xml_node());
}

bool XMLDOMDoc::ReadBuffer(Buffer& buffer)
{
    return ReadBytes(buffer.GetData(), static_cast<size_t>(buffer.GetDataSize()));
}

// pugixml works on its own copy of the input, so the caller may release the data after the call.
bool XMLDOMDoc::ReadBytes(const unsigned char* data, size_t size)
{
    m_error.clear();
    if (data == nullptr)
        size = 0;
    // Text of blanks alone is kept when it is all an element holds, so that a
    // value of blanks reads back; blanks between elements are still dropped.
    pugi::xml_parse_result result =
        m_doc.load_buffer(data, size, pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
    if (result)
        return true;
    // Show up to 20 characters of the input from one before the error offset.
    size_t start = result.offset > 0 ? static_cast<size_t>(result.offset) - 1 : 0;
    // Keeps the excerpt inside the data. With offset 5 in 10 bytes, start is 4 and at most six
    // characters are shown.
    if (start > size)
        start = size;
    size_t shown = 0;
    while (shown < 20 && start + shown < size && data[start + shown] != 0)
        ++shown;
    std::string excerpt(reinterpret_cast<const char*>(data) + start, shown);
    std::string message = "ERROR: XMLDOMDoc::ReadBuffer: ";
    message += result.description();
    message += " : @ --[[ ";
    message += excerpt;
    message += " ]]--";
    m_error = KString(message.c_str());
    return false;
}

}  // namespace Opal
