#pragma once

// The start-up registration table: binds every display-object, mutator and
// transition class to the name under which documents create it. The program
// calls it once at start, before any document is read. (Registration is an
// explicit call rather than static objects in each unit: a static library's
// unit that nothing else references would be left out by the linker, and its
// names silently missing.)

namespace Veltra {

void RegisterStartupClasses();

}  // namespace Veltra
