#include "game/town/StageMovie.h"

#include "game/town/SpineStageMovie.h"

namespace {

StageMovieFactory g_factory = nullptr;

}  // namespace

void SetStageMovieFactory(StageMovieFactory factory)
{
    g_factory = factory;
}

std::unique_ptr<StageMovie> MakeStageMovie(OpalAnimation::DisplayObject* stage)
{
    if (stage == nullptr)
        return nullptr;
    return g_factory != nullptr ? g_factory(stage) : MakeSpineStageMovie(stage);
}
