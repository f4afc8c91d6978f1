// Every game header compiles together with the others; a few facts content and stored values
// depend on are pinned here (enum values are written as integers in content and the store).
#include <type_traits>

#include "game/flow/constance_key_word.h"
#include "game/flow/data_game.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/loading_game.h"
#include "game/flow/ui_manager.h"
#include "game/game_types.h"
#include "game/level/box_mission.h"
#include "game/level/check_point.h"
#include "game/level/check_point2.h"
#include "game/level/coin_manager.h"
#include "game/level/door_wood.h"
#include "game/level/map_manager.h"
#include "game/level/mask_object.h"
#include "game/level/npc_manager.h"
#include "game/level/number_password.h"
#include "game/level/password_manager.h"
#include "game/level/point_next_map.h"
#include "game/level/random_next_map.h"
#include "game/level/trap_manager.h"
#include "game/player/character_manager.h"
#include "game/player/control_camera.h"
#include "game/player/controler_player.h"
#include "game/player/part_character_manager.h"
#include "game/screens/arrow_x_coin_win.h"
#include "game/screens/data_spin.h"
#include "game/screens/efect_money.h"
#include "game/screens/event_ani_money.h"
#include "game/screens/item_select_level.h"
#include "game/screens/item_shop.h"
#include "game/screens/panel_end_game.h"
#include "game/screens/panel_game_play.h"
#include "game/screens/panel_home.h"
#include "game/screens/panel_lose.h"
#include "game/screens/panel_spin.h"
#include "game/screens/panel_win.h"
#include "game/screens/reward_process.h"
#include "game/screens/select_level.h"
#include "game/screens/setting_game.h"
#include "game/screens/shop_manager.h"
#include "game/screens/swip_page.h"
#include "game/services/applovin_max_manager.h"
#include "game/services/audio_manager.h"
#include "game/services/control_vibrate.h"
#include "game/services/delay_hide_fx.h"
#include "game/services/pool_info.h"
#include "game/services/pool_manager.h"
#include "game/services/set_event_animation_character.h"
#include "game/services/single_ton.h"

namespace hs::game {
namespace {

// Idle and IdleClimb pin both ends of a run. A new enumerator slipped in between without a value
// of its own would push IdleClimb to 7 and Die to 8, and the build would stop here before stored
// states changed meaning.
static_assert(static_cast<int>(StateCharacter::Idle) == 0);
static_assert(static_cast<int>(StateCharacter::IdleClimb) == 6);
static_assert(static_cast<int>(StateCharacter::Die) == 7);
// Head at 0 and Leg at 6 leave room for seven body parts. Add new parts after the existing ones so
// that saved numbers still select the same part.
static_assert(static_cast<int>(PartCharacter::Head) == 0);
static_assert(static_cast<int>(PartCharacter::Leg) == 6);
static_assert(static_cast<int>(TypeTrap::Water) == 1);
static_assert(static_cast<int>(PoolObjectType::FxStar) == 0);
static_assert(static_cast<int>(PoolObjectType::FxDropWater) == 4);
// Stored and content values are 32-bit integers.
static_assert(std::is_same_v<std::underlying_type_t<StateCharacter>, int>);
// is_same_v asks for exactly int. An enum based on unsigned would fail although its size is the
// same.
static_assert(std::is_same_v<std::underlying_type_t<PartCharacter>, int>);
static_assert(std::is_same_v<std::underlying_type_t<PoolObjectType>, int>);
// The checks above only tie the enums to int; this one turns that into a width of 32 bits.
static_assert(sizeof(int) == 4);

// Every game component derives from the engine's Component; records do not.
static_assert(std::is_base_of_v<Component, poolManager>);
// poolManager passes itself as the template argument, so its base is an instantiation of its own,
// with static members no other manager shares.
static_assert(std::is_base_of_v<singleTon<poolManager>, poolManager>);
static_assert(std::is_base_of_v<Asset, DataGame>);
// A single virtual function in DataMap, even a destructor, would make it polymorphic and fail this
// check.
static_assert(!std::is_polymorphic_v<DataMap>);
static_assert(!std::is_base_of_v<Component, ControlVibrate>);

// Registered names are what content and the console write.
static_assert(std::string_view(GameManager::kTypeName) == "GameManager");
// string_view compares characters, where two plain character pointers would compare addresses. The
// one-l spelling is part of the name, so correcting it here or in the class would break content
// that uses it.
static_assert(std::string_view(ControlerPlayer::kTypeName) == "ControlerPlayer");
static_assert(std::string_view(CheckPoint2::kTypeName) == "CheckPoint2");
// The comparison is case-sensitive: "PoolManager" would not match.
static_assert(std::string_view(poolManager::kTypeName) == "poolManager");

}  // namespace
}  // namespace hs::game
