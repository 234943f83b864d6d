#include "game/town/StageMovie.h"

namespace {

StageMovieFactory g_factory = nullptr;

}  // namespace

void SetStageMovieFactory(StageMovieFactory factory)
{
    g_factory = factory;
}

std::unique_ptr<StageMovie> MakeStageMovie(OpalAnimation::DisplayObject* stage)
{
    if (g_factory == nullptr || stage == nullptr)
        return nullptr;
    return g_factory(stage);
}
