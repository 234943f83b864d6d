/*
 * Chooses which factory adapts a stage object, through one process-wide pointer that
 * SetStageMovieFactory swaps for later calls.
 */
#include "game/town/StageMovie.h"

#include "engine/system/VeltraAssert.h"
#include "game/town/SpineStageMovie.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

StageMovieFactory g_factory = nullptr;

}  // namespace

void SetStageMovieFactory(StageMovieFactory factory)
{
    g_factory = factory;
}

std::unique_ptr<StageMovie> MakeStageMovie(OpalAnimation::DisplayObject* stage)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "stage movies are made on the update thread only");
    if (stage == nullptr)
        return nullptr;
    // An installed factory decides alone: if it answers none, the Spine adaptor is not tried.
    return g_factory != nullptr ? g_factory(stage) : MakeSpineStageMovie(stage);
}
