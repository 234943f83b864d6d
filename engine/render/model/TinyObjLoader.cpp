// The OBJ/MTL parser's implementation, compiled once here (with our
// sanitizer and fuzzing flags) from the system's header.
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>
