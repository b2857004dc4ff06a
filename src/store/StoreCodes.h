// StoreCodes: the numbers the store SDK answers with.
//
// Two families:
//   * error codes of a failed store call (login, sign-out, current user), carried by a
//     StoreError; 80002 is the store's "player cancelled" code, the 801xx codes are
//     this SDK's own and never collide with it;
//   * result codes of the anti-addiction service, handed to the anti-addiction result
//     callback together with one of the messages below.
// Messages are short Chinese texts, logged as they stand; the notice templates also serve
// as phrase keys for a presenter that shows them in another language (SheetText).
#pragma once

#include <string>

namespace store {

// Errors of store calls.
namespace StoreErrorCode {
inline constexpr int Cancelled = 80002;           // the player closed the sign-in sheet
inline constexpr int NotStarted = 80100;          // Start or the login module's initialisation missing
inline constexpr int NoPresenter = 80101;         // interactive login without a sheet presenter
inline constexpr int InvalidName = 80102;         // the name typed into the sign-in sheet is not allowed
inline constexpr int LoginInProgress = 80103;     // a sign-in sheet is already waiting for the player
inline constexpr int StorageUnavailable = 80104;  // the account store could not be read or written
inline constexpr int RandomUnavailable = 80105;   // the OS gave no random bytes for an id or token
inline constexpr int NotSignedIn = 80106;         // an account call without a signed-in session
inline constexpr int Refused = 80107;             // the service refused the request (message names the field)
inline constexpr int Unreachable = 80108;         // the service could not be reached (refused, reset, time-out)
inline constexpr int ServerError = 80109;         // the service answered with an error status
inline constexpr int NotFound = 80110;            // no such record
inline constexpr int TooLarge = 80111;            // the request was over the service's size cap
inline constexpr int BadAnswer = 80112;           // the service's answer could not be read
}  // namespace StoreErrorCode

// Results of the anti-addiction service.
namespace AntiAddictionCode {
inline constexpr int Passed = 500;             // the player may play
inline constexpr int Exited = 1000;            // the player left the anti-addiction service
inline constexpr int SwitchAccount = 1001;     // the player chose to switch account on a play-limit notice
inline constexpr int PeriodRestricted = 1030;  // outside the hours in which minors may play
inline constexpr int DurationLimited = 1050;   // the minor's play time of today is used up
inline constexpr int RealNameClosed = 9002;    // the player closed the real-name verification
inline constexpr int InternalError = -1;       // the service could not decide
}  // namespace AntiAddictionCode

namespace StoreMessage {
inline constexpr const char* Cancelled = "登录已取消";
inline constexpr const char* NotStarted = "商店服务尚未初始化";
inline constexpr const char* NoPresenter = "无法显示登录界面";
inline constexpr const char* LoginInProgress = "登录进行中，请稍候";
inline constexpr const char* StorageUnavailable = "账号数据暂时无法读取";
inline constexpr const char* RandomUnavailable = "无法生成安全的登录凭证";
inline constexpr const char* NotSignedIn = "尚未登录";
inline constexpr const char* Unreachable = "云服务暂时无法连接";
inline constexpr const char* BadAnswer = "云服务的回答无法读取";

inline constexpr const char* AdultPassed = "实名认证通过，祝您游戏愉快";
inline constexpr const char* Exited = "已退出防沉迷服务";
inline constexpr const char* DurationLimited = "今日游戏时长已用完，请注意休息";
inline constexpr const char* RealNameClosed = "未完成实名认证，无法进入游戏";
inline constexpr const char* NotWatched = "防沉迷服务未启动或账号不符";
inline constexpr const char* SwitchAccount = "玩家选择切换账号";

// The notice shown before a refusal reaches the game. "{0}"/"{1}" are filled in.
inline constexpr const char* NoticeTitle = "防沉迷提示";
inline constexpr const char* PeriodNotice = "现在不是未成年人的游戏时段哦，未成年人仅可在{0}游戏。";
inline constexpr const char* NoWindowNotice = "现在没有未成年人可以游戏的时段，请注意休息。";
inline constexpr const char* DurationNotice = "今天的{0}分钟游戏时间已经用完了，请好好休息。";
inline constexpr const char* PlayAgainAt = "{0}就可以再来玩了。";
inline constexpr const char* TodayAt = "今天{0}";
inline constexpr const char* TomorrowAt = "明天{0}";
inline constexpr const char* NextWeek = "下{0}";         // "下周五20:00"
inline constexpr const char* DayAt = "{0}{1}";           // "周五20:00"
inline constexpr const char* WindowSpan = "{0}{1}-{2}";  // days, start, end: "周五、周六20:00-21:00"
inline constexpr const char* DaySeparator = "、";

// What a minor is told while playing: at the start and shortly before the end.
inline constexpr const char* MinutesLeft = "未成年人今日还可游戏{0}分钟";
inline constexpr const char* MinutesWarning = "距离今天的游戏时间结束还有{0}分钟，请准备休息。";
}  // namespace StoreMessage

// A failed store call: one of StoreErrorCode and a message saying what went wrong.
struct StoreError {
    int code = 0;
    std::string message;
};

}  // namespace store
