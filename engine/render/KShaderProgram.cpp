/*
 * Supplies a shader program's cleanup, which empties the uniform table, and its shared failed-load
 * exit.
 */
#include "engine/render/KShaderProgram.h"

#include "engine/system/KLog.h"

KShaderProgram::~KShaderProgram()
{
    clearUniforms();
}

bool KShaderProgram::failLoad(const char* message)
{
    if (message != nullptr)
        KLog::print("%s", message);
    m_loaded = false;
    return false;
}
