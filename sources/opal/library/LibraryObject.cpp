/*
 * Base behaviour of library objects: a class that overrides none of it reads and writes nothing
 * and gives no copy.
 */
#include "sources/opal/library/ObjectLibrary.h"

namespace Opal {

bool LibraryObject::IsType(const KString& name) const
{
    return KString::compareNoCaseAscii(GetTypeName().c_str(), name.c_str()) == 0;
}

void LibraryObject::ParseDOM(const DOMNodeIterator&, ObjectLibrary*) {}

void LibraryObject::WriteDOM(DOMWriter*, const char*) const {}

std::unique_ptr<LibraryObject> LibraryObject::CloneObject(bool) const
{
    return nullptr;
}

}  // namespace Opal
