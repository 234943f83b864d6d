/*
 * Reads settings into the target table from document nodes, JSON values or binary sections,
 * choosing the form of a file by its extension. ParsePropertiesFile hands xml and xjsn files to
 * ParseDOM, json to ParseOpalVar and other extensions to the binary reader. Entries are stored as
 * they are read, so a parse that returns false may already have changed the target. Number texts
 * pass through helpers that return a fault or null, and a fault costs only its own entry. Without
 * a target, ParseDOM, ParseOpalVar and ParseBinary store nothing, while ParseBinaryFile fails.
 */
#include "sources/opal/properties/PropertiesParser.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/buffer/Buffer.h"
#include "engine/files/FileUtils.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/properties/PropertyNumbers.h"
#include "sources/opal/var/JSONWriter.h"
#include "sources/opal/var/OpalVar.h"

namespace Opal {

namespace {

bool Is(const KString& name, const char* what)
{
    return KString::compareNoCase(name.c_str(), what) == 0;
}

// The first child that is a text node; an empty iterator when there is none.
DOMNodeIterator FirstText(const DOMNodeIterator& node)
{
    for (const DOMNodeIterator& it : Children(node)) {
        if (it.GetType() == DOMNODE_TEXT)
            return it;
    }
    return DOMNodeIterator();
}

// String values are entity-encoded when written; the XML form hands its text
// back already decoded, the other forms as written, so decode only those.
KString PlainText(const DOMNodeIterator& text)
{
    KString content = text.GetText();
    return text.TextIsDecoded() ? content : DecodeXmlEntities(content);
}

KString AttributeText(const DOMNodeIterator& node, const char* name)
{
    return node.FindAttribute(name).AsString("");
}

// Only the first character of a Boolean's text counts: "true", "Yes" and "1" are true, while "on",
// "false" and "0" are false.
bool TrueLetter(char c)
{
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

// Why an Integer entry's text states no int (nullptr when it does, with the
// value in `out`): a whole decimal number is read exactly (the float formula
// evaluator would round anything above 2^24), other text as a formula whose
// value is truncated toward zero.
const char* ReadIntegerText(const KString& text, ScriptBox& evaluator, int& out)
{
    // PastRange returns at once, so a decimal that is too large is not tried again as a formula;
    // only text that is no decimal falls through to the evaluator.
    switch (ReadDecimalInt(text, out)) {
    case DecimalRead::Exact: return nullptr;
    case DecimalRead::PastRange: return kNumberPastIntRange;
    case DecimalRead::NotDecimal: break;
    }
    float value = 0.0f;
    // NaN has to be stopped here: it compares false with both limits below and would reach the
    // cast, which is undefined for it.
    if (!evaluator.TryEvaluate(text, value) || !std::isfinite(value))
        return kNumberUnreadable;
    // 2^31 is a float; every float below it truncates into the int range.
    if (value >= 2147483648.0f || value < -2147483648.0f)
        return kNumberPastIntRange;
    // The lower limit is itself allowed, since -2147483648 is an int; the largest float under the
    // upper limit is 2147483520. A formula value of 3.7 gives 3, and -3.7 gives -3.
    out = static_cast<int>(value);
    return nullptr;
}

// Why a Float entry's text states no number (nullptr when it does).
const char* ReadFloatText(const KString& text, ScriptBox& evaluator, float& out)
{
    // On a fault `out` may hold an infinity or NaN, so the caller stores it only after a null
    // return.
    if (!evaluator.TryEvaluate(text, out) || !std::isfinite(out))
        return kNumberUnreadable;
    return nullptr;
}

// These numbers are part of the binary form: PropertiesWriter::WriteBinary passes the same ones as
// literals, so both sides must change together. ParseBinary also uses the first and last as the
// range of known kinds, which therefore has to stay without gaps.
enum BinaryKind { BIN_STRINGS = 0, BIN_BOOLS = 1, BIN_INTS = 2, BIN_FLOATS = 3, BIN_LISTS = 4, BIN_SETS = 5 };

}  // namespace

// Always returns false, so that a caller can log and fail in one return statement.
bool PropertiesParser::LogError(const KString& text)
{
    LogPrintf("Opal::PropertiesParser: ERROR: %s", text.c_str());
    return false;
}

// The name given to the constructor wins over the path, and the fixed phrase serves a node or
// value tree parsed directly without a name.
KString PropertiesParser::DocumentName() const
{
    if (!m_document.empty())
        return m_document;
    return !m_path.empty() ? m_path : KString("a Properties element");
}

bool PropertiesParser::ParsePropertiesFile(const KString& path)
{
    // Clears m_path on every way out of the function, so a later ParseDOM or ParseOpalVar on this
    // object does not report its numbers under the name of a file read earlier.
    struct ReadingScope {
        KString& path;
        ~ReadingScope() { path.clear(); }
    } reading{m_path};
    // Set before any parsing, because DocumentName reads it when a number is left out.
    m_path = path;
    KString ext = GetFileExt(path);
    if (Is(ext, "xml") || Is(ext, "xjsn")) {
        Buffer buffer;
        if (!LoadFileToBuffer(path.c_str(), buffer)) {
            LogPrintf("ERROR: PropertiesParser::ParsePropertiesFile Read Buffer Failed : %s", path.c_str());
            return false;
        }
        // The document is owned by this block and stays alive until ParseDOM has finished with the
        // nodes taken from it.
        std::unique_ptr<DOMDoc> doc(DOMDoc::FromBufferByName(buffer, path));
        if (!doc) {
            LogPrintf("ERROR: OpalPropertiesParser::ParsePropertiesFile() Parsing %s", path.c_str());
            return false;
        }
        DOMNodeIterator root = doc->GetRoot();
        for (const DOMNodeIterator& it : Children(root)) {
            // The first Properties node directly below the root decides the result, and later ones
            // are not read. A document without one gives false.
            if (Is(it.GetName(), "Properties"))
                return ParseDOM(it);
        }
        return false;
    }
    if (Is(ext, "json")) {
        Buffer buffer;
        if (!LoadFileToBuffer(path.c_str(), buffer))
            return ParseBinaryFile(path);
        // A buffer that does not yield a map is turned down inside ParseOpalVar.
        return ParseOpalVar(JSONBufferToOpalVar(buffer));
    }
    return ParseBinaryFile(path);
}

// Handles each child by its element name and passes over names it does not know. A missing id, or
// a String, Boolean or Set whose text node is empty, ends the parse with false, and the entries
// before it stay in the target. A null target or a node without children counts as success.
bool PropertiesParser::ParseDOM(const DOMNodeIterator& node)
{
    if (!m_target || !node.HasChildren())
        return true;
    ScriptBox evaluator;
    for (const DOMNodeIterator& child : Children(node)) {
        KString kind = child.GetName();
        if (Is(kind, "String")) {
            KString id = AttributeText(child, "id");
            if (id.empty())
                return LogError("String Node Missing [id] attribute");
            // The value attribute is stored first and a text node after it, so text wins:
            // value="a" with the text b ends as b. With neither, the entry is passed over and a
            // former value stays.
            KString value = AttributeText(child, "value");
            if (!value.empty())
                m_target->SetString(id, value);
            DOMNodeIterator text = FirstText(child);
            if (text.HasImpl()) {
                KString content = PlainText(text);
                if (content.empty())
                    return LogError("String Node Missing value: <String>value</String>");
                m_target->SetString(id, content);
            }
        } else if (Is(kind, "StringArray")) {
            KString id = AttributeText(child, "id");
            if (id.empty())
                return LogError("String Node Missing [id] attribute");
            // Filled aside and stored only when the whole array was read, so a bad element leaves
            // the former list untouched. An array without usable elements is stored as an empty
            // list.
            Properties::StringList list;
            if (!ParseStringArray(child, list))
                return LogError("Error Parsing String Array.");
            m_target->SetStringVector(id, list);
        } else if (Is(kind, "Boolean")) {
            KString id = AttributeText(child, "id");
            if (id.empty())
                return LogError("Boolean Node Missing [id] attribute");
            DOMAttributeIterator value = child.FindAttribute("value");
            // Tests for text before converting, since a missing attribute would otherwise store
            // false over a former value.
            if (!value.AsString("").empty())
                m_target->SetBoolean(id, value.AsBool(false));
            DOMNodeIterator text = FirstText(child);
            if (text.HasImpl()) {
                KString content = text.GetText();
                if (content.empty())
                    return LogError("Boolean Node Missing value: <Boolean>value</Boolean>");
                // Indexing is valid because empty content has already returned.
                m_target->SetBoolean(id, TrueLetter(content[0]));
            }
        } else if (Is(kind, "Integer") || Is(kind, "Float")) {
            bool isInt = Is(kind, "Integer");
            KString id = AttributeText(child, "id");
            if (id.empty())
                return LogError("String Node Missing [id] attribute");
            KString formula = AttributeText(child, "value");
            // A text node replaces the attribute even when the text is empty; the entry then
            // counts as unreadable and does not fall back to the attribute.
            DOMNodeIterator text = FirstText(child);
            if (text.HasImpl())
                formula = text.GetText();
            // A number the entry does not state leaves the entry out and the
            // rest of the document is read.
            const char* fault = formula.empty() ? kNumberUnreadable : nullptr;
            int integer = 0;
            float real = 0.0f;
            // An empty formula already has its fault and must not reach the readers, whose null
            // return would clear it.
            if (fault == nullptr) {
                fault = isInt ? ReadIntegerText(formula, evaluator, integer) : ReadFloatText(formula, evaluator, real);
            }
            if (fault != nullptr) {
                LogNumberLeftOut(DocumentName(), isInt ? "integer" : "float", id, formula, fault);
            } else if (isInt) {
                // The text is kept, so a reader of the table can quote it.
                m_target->SetWrittenInteger(id, integer, {formula});
            } else {
                m_target->SetFloat(id, real);
            }
        } else if (Is(kind, "Set")) {
            KString id = AttributeText(child, "id");
            if (id.empty())
                return LogError("String Node Missing [id] attribute");
            DOMNodeIterator text = FirstText(child);
            if (text.HasImpl()) {
                KString content = PlainText(text);
                if (content.empty())
                    return LogError("Tags Node Missing value: <Tags>value</Tags>");
                // The whole set is one text. PropertiesWriter puts " ;" after each member, and
                // both of those characters are among the separators here.
                std::vector<KString> members;
                SplitKString(content, members, ", ;");
                // The set's own order ignores letter case, so "Red" and "red" end as one member.
                m_target->SetStringSet(id, Properties::StringSet(members.begin(), members.end()));
            }
        }
    }
    return true;
}

// Appends to `list` without clearing it, so the caller passes an empty one. Children that are not
// String, and String elements without a text node, are skipped; a text node with empty content
// fails the whole array.
bool PropertiesParser::ParseStringArray(const DOMNodeIterator& node, Properties::StringList& list)
{
    if (!node.IsValid())
        return true;
    for (const DOMNodeIterator& child : Children(node)) {
        if (!Is(child.GetName(), "String"))
            continue;
        DOMNodeIterator text = FirstText(child);
        if (!text.HasImpl())
            continue;
        KString content = PlainText(text);
        if (content.empty())
            return LogError("StringArray::String Node Missing value: <String>value</String>");
        list.push_back(content);
    }
    return true;
}

// The map test comes before the target test, so a value of the wrong shape fails even when there
// is nowhere to store. JSON carries no kind names: the type of each member picks the table map,
// and types not handled below are passed over.
bool PropertiesParser::ParseOpalVar(const OpalVar& value)
{
    if (!OpalVarIsMap(value))
        return false;
    if (!m_target)
        return true;
    for (const auto& [key, member] : OpalVarAsMap(value)) {
        KString name(key);
        if (OpalVarIsInt(member)) {
            m_target->SetInteger(name, OpalVarToInt(member));
        } else if (OpalVarIsInt64(member) || OpalVarIsUInt64(member)) {
            // The JSON reader holds an integer past the int range so.
            const std::string text = OpalVarIsInt64(member) ? std::to_string(OpalVarToInt64(member))
                                                            : std::to_string(OpalVarToUInt64(member));
            LogNumberLeftOut(DocumentName(), "integer", name, KString(text.c_str()), kNumberPastIntRange);
        } else if (OpalVarIsFloat(member)) {
            m_target->SetFloat(name, OpalVarToFloat(member));
        } else if (OpalVarIsBool(member)) {
            m_target->SetBoolean(name, OpalVarGetBool(member));
        } else if (OpalVarIsString(member)) {
            m_target->SetString(name, KString(OpalVarToString(member)));
        } else if (OpalVarIsArray(member)) {
            // Elements that are not strings are dropped: ["a", 1, "b"] gives a and b, and [1, 2]
            // stores an empty list.
            Properties::StringList list;
            for (const OpalVar& e : OpalVarAsArray(member)) {
                if (OpalVarIsString(e))
                    list.push_back(KString(OpalVarToString(e)));
            }
            m_target->SetStringVector(name, list);
        } else if (OpalVarIsMap(member)) {
            // A set is written as an object with a "set" array, such as {"set": ["a", "b"]},
            // because a bare array already means a list. An object without that array is skipped.
            const OpalVarMap& map = OpalVarAsMap(member);
            auto set = map.find("set");
            if (set == map.end() || !OpalVarIsArray(set->second))
                continue;
            Properties::StringSet members;
            for (const OpalVar& e : OpalVarAsArray(set->second)) {
                if (OpalVarIsString(e))
                    members.insert(KString(OpalVarToString(e)));
            }
            m_target->SetStringSet(name, members);
        }
    }
    return true;
}

// The target is checked before the file is loaded. A file that cannot be loaded returns false with
// no message from here.
bool PropertiesParser::ParseBinaryFile(const KString& path)
{
    if (!m_target) {
        LogError(KString("Attempting to Parse Properties File \"") + path + "\" with NULL Properties pointer");
        return false;
    }
    Buffer buffer;
    if (!LoadFileToBuffer(path.c_str(), buffer))
        return false;
    return ParseBinary(&buffer);
}

// The form is the four bytes "skbp" followed by sections: an int32 kind, an int32 count, then that
// many pairs of name and value. Sections may come in any order or repeat, and a later entry
// replaces an earlier one of the same name and kind.
bool PropertiesParser::ParseBinary(Buffer* buffer)
{
    if (!buffer)
        return LogError("Attempting to Parse Properties Buffer with NULL pointer");
    // Zeroed so that the comparison sees defined bytes even when the buffer holds fewer than four.
    char magic[4] = {0, 0, 0, 0};
    buffer->ReadBytes(magic, 4);
    if (std::memcmp(magic, "skbp", 4) != 0)
        return LogError("Failed to Parse Binary Properties with Bad Header");
    if (!m_target)
        return true;
    // Every count below comes from the data: entries are read one by one while
    // bytes remain, and nothing is sized by a count in advance.
    while (!buffer->AtEnd()) {
        int kind = buffer->ReadInt32();
        if (kind < BIN_STRINGS || kind > BIN_SETS)
            continue;
        int count = buffer->ReadInt32();
        // A zero or negative count reads no entries, and one larger than the data stops at the end
        // of the buffer: a count of 1000 with two entries left reads those two.
        for (int i = 0; i < count && !buffer->AtEnd(); ++i) {
            // Names use ReadString and text values ReadUTF8String, matching WriteString and
            // WriteUTF8String in PropertiesWriter; each pair must stay matched or the following
            // reads fall out of step.
            KString name(buffer->ReadString());
            switch (kind) {
            case BIN_STRINGS: m_target->SetString(name, buffer->ReadUTF8String()); break;
            case BIN_BOOLS: m_target->SetBoolean(name, buffer->ReadBool()); break;
            // This form has no source text for integers, so SetInteger also drops the text kept
            // for a former value.
            case BIN_INTS: m_target->SetInteger(name, buffer->ReadInt32()); break;
            case BIN_FLOATS: {
                // A float travels as its bit pattern in an int32, so it comes back bit for bit:
                // 1.0 is stored as 1065353216 (0x3F800000). Converting the integer by value would
                // give a different number.
                uint32_t bits = static_cast<uint32_t>(buffer->ReadInt32());
                float f;
                std::memcpy(&f, &bits, sizeof(f));
                m_target->SetFloat(name, f);
                break;
            }
            default: {
                // Lists and sets share one layout, a member count and then the strings; the kind
                // only decides which container receives them.
                int n = buffer->ReadInt32();
                Properties::StringList values;
                for (int k = 0; k < n && !buffer->AtEnd(); ++k)
                    values.push_back(buffer->ReadUTF8String());
                if (kind == BIN_LISTS) {
                    m_target->SetStringVector(name, values);
                } else {
                    m_target->SetStringSet(name, Properties::StringSet(values.begin(), values.end()));
                }
            }
            }
        }
    }
    return true;
}

}  // namespace Opal
