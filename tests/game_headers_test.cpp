// Every game header compiles on its own and together; a few facts content and stored values
// depend on are pinned here (enum values are written as integers in content and the store).
#include <gtest/gtest.h>

#include <type_traits>

#include "game/flow/constance_key_word.h"
#include "game/flow/data_game.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/loading_game.h"
#include "game/flow/ui_manager.h"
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

namespace hs::game {
namespace {

static_assert(static_cast<int>(StateCharacter::Idle) == 0);
static_assert(static_cast<int>(StateCharacter::IdleClimb) == 6);
static_assert(static_cast<int>(StateCharacter::Die) == 7);
static_assert(static_cast<int>(PartCharacter::Head) == 0);
static_assert(static_cast<int>(PartCharacter::Leg) == 6);
static_assert(static_cast<int>(TypeTrap::Water) == 1);
static_assert(std::is_same_v<std::underlying_type_t<StateCharacter>, int>);

// Registered names are what content and the console write.
static_assert(std::string_view(GameManager::kTypeName) == "GameManager");
static_assert(std::string_view(ControlerPlayer::kTypeName) == "ControlerPlayer");
static_assert(std::string_view(CheckPoint2::kTypeName) == "CheckPoint2");

TEST(GameHeaders, ProgressDefaultsMatchFirstLaunch) {
    // A fresh process starts with the read defaults: only the sensitivity is not zero.
    EXPECT_EQ(InfoPlayer::MapPlayer, 0);
    EXPECT_EQ(InfoPlayer::CoinPlayer, 0);
    EXPECT_FLOAT_EQ(InfoPlayer::SettingSensitivity, 1.0f);
    EXPECT_FLOAT_EQ(InfoPlayer::ProcessSkin, 0.0f);
}

}  // namespace
}  // namespace hs::game
