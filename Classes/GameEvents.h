// The custom events of the game: raised by the shell or by the Java side's reports, listened to by
// the screens. All carry empty user data.
#pragma once

namespace events {

inline constexpr const char* kWillEnterForeground = "WillEnterForeground";  // back from the background
inline constexpr const char* kShareFinished = "sended";                     // the Java side finished a share
inline constexpr const char* kTextShareResult = "sns_share_result_txt";     // a text share's result
inline constexpr const char* kRewardCompleted = "unityAdsVideCompleted";    // a guarded reward report

}  // namespace events
