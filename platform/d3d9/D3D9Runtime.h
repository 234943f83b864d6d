#pragma once

// The production Direct3D 9 runtime. This platform has no Direct3D 9: the
// runtime never opens, so device creation fails with the usual log line and
// the shell falls back to OpenGL. Tests install their own runtime.

#include "platform/d3d9/D3D9Api.h"

namespace d3d9 {

// The runtime used by a render back end made without one: the override when
// set (tests), else the production runtime.
Runtime* defaultRuntime();
// Installs (or, with none, removes) a runtime that defaultRuntime returns.
// The caller keeps ownership.
void setRuntimeOverride(Runtime* runtime);

}  // namespace d3d9
