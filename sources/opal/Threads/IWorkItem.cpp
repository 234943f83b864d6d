/*
 * Defines the work item's destructor out of line, in one place.
 */
#include "sources/opal/Threads/IWorkItem.h"

namespace OpalThreads {

IWorkItem::~IWorkItem() = default;

}  // namespace OpalThreads
