// Every key the game keeps in the settings store, in one place, each with its type and default.
// Values are bool, int, float or double, never strings; read and write them through these keys:
// settings().get(keys::kStoryScene), settings().set(keys::kStoryScene, 3).
#pragma once

#include <cstdint>

#include "engine/platform/SettingKey.h"

namespace engine {
class UserDefault;
}

// The game's settings store (the engine's one store); engine thread only.
engine::UserDefault& settings();

namespace keys {

using engine::SettingKey;

inline constexpr SettingKey<float> kBonusLeft{"2bai_siki", 0.0f};               // seconds of bonus left
inline constexpr SettingKey<int32_t> kBonusTime{"2baitime", 0};                 // start, then end, of the last bonus
inline constexpr SettingKey<int32_t> kAdCount{"ad_cnt", 0};                     // pages since the last interstitial
inline constexpr SettingKey<bool> kBonusOn{"bo2bai", false};                    // bonus running
inline constexpr SettingKey<bool> kBonusLocked{"bo2bai_last", false};           // bonus running or cooling down
inline constexpr SettingKey<bool> kHereCheck{"here_check", false};              // lets one native callback through
inline constexpr SettingKey<double> kMoney{"money", 0.0};                       // hearts in hand
inline constexpr SettingKey<int32_t> kNowExp{"now_exp", 0};                     // experience in the current scene
inline constexpr SettingKey<int32_t> kOssanCreate{"ossan_create", 0};           // time of the last heart spawn
inline constexpr SettingKey<bool> kReviewCheck{"review_check", false};          // review written
inline constexpr SettingKey<int32_t> kReviewCount{"review_cnt", 0};             // openings since the last prompt
inline constexpr SettingKey<bool> kReviewFlag{"review_fg", false};              // the review prompt may be offered
inline constexpr SettingKey<bool> kSoundOff{"se_off", false};                   // mutes the dialog tap sound
inline constexpr SettingKey<int32_t> kStoryLastPage{"story_last_page", 0};      // "no" of the last page opened
inline constexpr SettingKey<int32_t> kStoryLastScenePage{"story_last_scene_page", 0};  // pages opened in the scene
inline constexpr SettingKey<int32_t> kStoryScene{"story_scene", 0};             // current story scene 0-14
inline constexpr SettingKey<bool> kTmpTutorial{"tmp_tutorial", false};          // hearts come faster
inline constexpr SettingKey<bool> kTutorialStep1{"tutorial_step1", false};
inline constexpr SettingKey<bool> kTutorialStep2{"tutorial_step2", false};      // collection screen visited
inline constexpr SettingKey<bool> kTutorialStep3{"tutorial_step3", false};
inline constexpr SettingKey<bool> kTutorialStep4{"tutorial_step4", false};

}  // namespace keys
