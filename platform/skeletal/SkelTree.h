#pragma once

// The value tree the skeleton builder reads: JSON text and its binary form
// (UBJSON) are parsed by the program's own readers into its own tree, which it
// shows to the builder through these operations. A SkelValue is a cursor (an
// operations table and an opaque node); it allocates nothing.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

enum class SkelValueKind { Null, Bool, Number, String, Array, Object };

struct SkelTreeOps {
    SkelValueKind (*kind)(const void* node);
    // Elements of an array; 0 for other kinds.
    std::size_t (*size)(const void* node);
    // The array element at the index (below size).
    const void* (*element)(const void* node, std::size_t index);
    // The object member of that key, or null (also for other kinds).
    const void* (*member)(const void* node, const char* key);
    double (*number)(const void* node);
    bool (*boolean)(const void* node);
    std::string_view (*text)(const void* node);
};

class SkelValue {
public:
    SkelValue() = default;
    SkelValue(const SkelTreeOps* ops, const void* node) : m_ops(ops), m_node(node) {}

    bool exists() const { return m_node != nullptr; }
    SkelValueKind kind() const { return m_node != nullptr ? m_ops->kind(m_node) : SkelValueKind::Null; }
    bool isNull() const { return kind() == SkelValueKind::Null; }
    bool isNumber() const { return kind() == SkelValueKind::Number; }
    bool isString() const { return kind() == SkelValueKind::String; }
    bool isBool() const { return kind() == SkelValueKind::Bool; }
    bool isArray() const { return kind() == SkelValueKind::Array; }
    bool isObject() const { return kind() == SkelValueKind::Object; }

    std::size_t size() const { return isArray() ? m_ops->size(m_node) : 0; }
    SkelValue operator[](std::size_t index) const { return SkelValue(m_ops, m_ops->element(m_node, index)); }
    // An absent member gives a value that does not exist.
    SkelValue operator[](const char* key) const
    {
        return m_node != nullptr ? SkelValue(m_ops, m_ops->member(m_node, key)) : SkelValue();
    }
    double number() const { return m_ops->number(m_node); }
    bool boolean() const { return m_ops->boolean(m_node); }
    std::string_view text() const { return m_ops->text(m_node); }

private:
    const SkelTreeOps* m_ops = nullptr;
    const void* m_node = nullptr;
};

// A parsed document: it owns the tree its root points into.
class SkelDocument {
public:
    virtual ~SkelDocument() = default;
    virtual SkelValue root() const = 0;
};

// Turns bytes into a document (JSON text, or the binary form); null with the
// reason in `error` when the bytes do not parse.
class SkelDocumentParser {
public:
    virtual ~SkelDocumentParser() = default;
    virtual std::unique_ptr<SkelDocument> parse(const char* bytes, std::size_t length, std::string& error) const = 0;
};
