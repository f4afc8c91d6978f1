#pragma once
// The game's fixed texts: labels, button captions and analytics event names.
#include "game/game_types.h"

namespace hs::game {

/// Holds the game's string constants; its instances hold nothing.
class ConstanceKeyWord : public Component {
    HS_COMPONENT(ConstanceKeyWord)

    /// The empty text that clears labels.
    static constexpr const char* KeyEmty = "";
    /// Stage word (unused; the checkpoint label builds its own text).
    static constexpr const char* KeyStage = "STAGE";
    /// The checkpoint banner text.
    static constexpr const char* KeyCheckpoint = "Checkpoint!";
    /// "on" (unused).
    static constexpr const char* KeyOn = "on";
    /// "off" (unused).
    static constexpr const char* KeyOff = "off";
    /// Prefix of the coin reward text "+n".
    static constexpr const char* Plus = "+";
    /// Separator of done/needed counters.
    static constexpr const char* KeyGachCheo = "/";
    /// Suffix of the skin-progress text "n%".
    static constexpr const char* KeyPhanTram = "%";
    /// Interstitial timing key (unused).
    static constexpr const char* KeyTimeShowAdsInter = "Time_Show_Ads";
    /// Analytics event: a rewarded video starts.
    static constexpr const char* KeyShowAdsReward = "VIDEO_REWARD_AD_SHOW";
    /// Analytics event: a rewarded video's reward arrived.
    static constexpr const char* KeyCompleteAdsReward = "VIDEO_REWARD_AD_COMPLETED";
    /// Analytics event: an interstitial failed to display while offline.
    static constexpr const char* KeyShowAdsInterErr = "INTER_AD_ERROR";
    /// Analytics event: an interstitial starts.
    static constexpr const char* KeyShowAdsInter = "INTER_AD_SHOW";
    /// Level-won event prefix (unused).
    static constexpr const char* KeyWinGame = "WIN_LEVEL_";
    /// Level-lost event prefix (unused).
    static constexpr const char* KeyLoseGame = "LOSE_LEVEL_";
    /// Level-start event prefix (unused).
    static constexpr const char* KeyStartLevel = "START_LEVEL_";
    /// Level-play event prefix (unused).
    static constexpr const char* KeyPlayLevel = "PLAY_LEVEL_";
    /// Online event name (unused).
    static constexpr const char* KeyOnlineGame = "Online_Game";
    /// Shop caption of an owned skin not worn.
    static constexpr const char* KeyUse = "Use";
    /// Shop caption of the worn skin.
    static constexpr const char* KeyInUse = "In Use";
    /// Caption of the free-spin button when a spin is available.
    static constexpr const char* KeySpin = "Spin";
};

}  // namespace hs::game
