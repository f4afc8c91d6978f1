#pragma once
// poolInfo lives with the pool manager, which is its only user.
#include "game/services/pool_manager.h"
