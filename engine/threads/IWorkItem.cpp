#include "engine/threads/IWorkItem.h"

namespace OpalThreads {

IWorkItem::~IWorkItem() = default;

}  // namespace OpalThreads
