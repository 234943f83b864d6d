/*
 * Converts the content in place between plain bytes and enciphered base64 text. Both directions
 * return the MD5 of the text form, so the two digests can be compared.
 */
#include "engine/crypto/KEncoding.h"
#include "engine/crypto/KRijndael.h"
#include "sources/opal/buffer/Buffer.h"

namespace Opal {

KString Buffer::Encrypt(const std::string& key)
{
    const size_t n = size_t(GetDataSize());
    const std::vector<uint8_t> cipher = KRijndael::encryptString(key, GetData(), n);
    const KString text = KEncoding::base64Encode(cipher.data(), cipher.size());
    m_data.assign(text.begin(), text.end());
    m_size = 8 * int64_t(m_data.size());
    return KEncoding::md5Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

KString Buffer::Decrypt(const std::string& key)
{
    const size_t n = size_t(GetDataSize());
    const uint8_t* bytes = GetData();
    // Taken before SetDataVector replaces the text, since the digest covers the enciphered form
    // and not the plain bytes.
    const KString digest = KEncoding::md5Hex(bytes, n);
    const std::vector<uint8_t> cipher =
        KEncoding::base64Decode(std::string(reinterpret_cast<const char*>(bytes), bytes ? n : 0));
    // The read and write positions are left as they were.
    SetDataVector(KRijndael::decryptString(key, cipher.data(), cipher.size()));
    return digest;
}

}  // namespace Opal
