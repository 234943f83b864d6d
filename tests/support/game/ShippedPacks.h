#pragma once

// The built packs (main.pak and settings.pak beside the test programs'
// build) mounted for a test suite that reads the shipped content as the
// program does: call MountShippedPacks from SetUpTestSuite (it registers the
// start-up classes once, sets the game folder and mounts both packs) and
// UnmountShippedPacks from TearDownTestSuite.

#include <gtest/gtest.h>

#include "engine/files/KPathRules.h"
#include "registration/startup/RegisterStartupClasses.h"
#include "sources/opal/core/ResourceLoader.h"

namespace testsupport {

inline void MountShippedPacks()
{
    Veltra::RegisterStartupClasses();
    KPathRules::setGameFolder(VELTRA_BINARY_DIR);
    ASSERT_TRUE(Opal::ResourceLoader::AddArchive(VELTRA_BINARY_DIR "/main.pak", ""));
    ASSERT_TRUE(Opal::ResourceLoader::AddArchive(VELTRA_BINARY_DIR "/settings.pak", ""));
}

inline void UnmountShippedPacks()
{
    (void)Opal::ResourceLoader::RemoveArchive(VELTRA_BINARY_DIR "/main.pak");
    (void)Opal::ResourceLoader::RemoveArchive(VELTRA_BINARY_DIR "/settings.pak");
    KPathRules::setGameFolder("");
}

}  // namespace testsupport
