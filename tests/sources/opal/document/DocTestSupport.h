// Test helpers of the document and properties tests: a scratch folder that
// the resource layer accepts, a way to read what was logged, and documents
// made from text or from writer calls in any form.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "engine/system/KLog.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/document/DOM.h"
#include "tests/support/temp/TempFolder.h"

namespace doctest_support {

class ScratchFolder {
public:
    ScratchFolder() : m_path(m_folder.path())
    {
        KPathRules::setGameFolder(m_path.c_str());
        KPathRules::setUserDataFolder(m_path.c_str());
        m_log = m_path + "/log.txt";
        KLog::open(m_log.c_str(), "test", "1", false);
    }
    ~ScratchFolder() { KLog::close(); }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Everything logged since the folder was made.
    std::string Log() const { return Read("log.txt"); }

private:
    TempFolder m_folder{"docs"};
    std::string m_path;
    std::string m_log;
};

inline std::string BufferBytes(const Opal::Buffer& buffer)
{
    const auto* data = reinterpret_cast<const char*>(buffer.GetData());
    return data ? std::string(data, static_cast<size_t>(buffer.GetDataSize())) : std::string();
}

inline Opal::Buffer BufferOf(const std::string& bytes)
{
    Opal::Buffer b;
    b.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return b;
}

// `text` read as a document of the given form; null when it does not parse.
inline std::unique_ptr<Opal::DOMDoc> ParseText(const std::string& text, int form)
{
    return std::unique_ptr<Opal::DOMDoc>(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), form));
}

// What `write(writer)` writes in the given form, read back in that form.
template <class Write>
std::unique_ptr<Opal::DOMDoc> WrittenAndRead(int form, Write&& write)
{
    std::unique_ptr<Opal::DOMWriter> w(Opal::CreateDOMWriter(form));
    write(*w);
    w->Flush();
    return std::unique_ptr<Opal::DOMDoc>(Opal::DOMDoc::FromBufferByType(w->GetBuffer(), form));
}

}  // namespace doctest_support
