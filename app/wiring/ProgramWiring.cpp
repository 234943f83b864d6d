#include "app/wiring/ProgramWiring.h"

#include <memory>

#include "game/app/GameApp.h"
#include "game/servicedata/ServiceData.h"
#include "tools/editor/screen/EditorScreen.h"

namespace Veltra {

void WireProgram(GameApp& app)
{
    InstallServiceData();
    app.AddScreenMaker(EditorScreen::kName, [] { return std::make_unique<EditorScreen>(); });
}

}  // namespace Veltra
