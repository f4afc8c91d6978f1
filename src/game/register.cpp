#include "game/register.h"

#include "engine/content/component_registry.h"
#include "game/autoplay/stage_route.h"
#include "game/course/course_templates.h"
#include "game/flow/content_check.h"
#include "game/register_areas.h"

namespace hs::game {

void RegisterGameComponents(ComponentRegistry& registry) {
    RegisterFlowComponents(registry);
    RegisterPlayerComponents(registry);
    RegisterLevelComponents(registry);
    RegisterHudComponents(registry);
    RegisterResultScreenComponents(registry);
    RegisterMetaComponents(registry);
    RegisterAudioComponents(registry);
    RegisterPoolComponents(registry);
    RegisterAdsComponents(registry);
    // Routes for the autoplay live in the maps, so every game that loads maps knows them.
    registry.Register<StageRoute>();
}

void CheckGameContent(Engine& engine, std::vector<std::string>& errors) {
    CheckFlowContent(engine, errors);
    CheckRouteContent(engine, errors);
    CheckCourseContent(engine, errors);
}

}  // namespace hs::game
