// The battlefield news and the host's notices.
#include "data/notices.h"
#include "server/battlefield_server.h"

namespace sanguo {

// The host sends notice k to everybody online. Calling for more players makes no sense with
// 15 online; calling the last battle, or the end, makes none while generals are still free.
NoticeOutcome BattlefieldServer::broadcastNotice(int k) {
    const int count = static_cast<int>(noticeTexts().size());
    if (k < 1 || k > count) return {NoticeOutcome::NoSuchNotice, {}};
    if (state_.requestPause > 0) return {NoticeOutcome::Busy, {}};
    if (k == 1 && state_.onlineCount() > 14)
        return {NoticeOutcome::Refused, "现在玩家已经不少了，不用再号召了。"};
    if (k == count - 1 || k == count) {
        int free = state_.freeGeneralCount();
        if (k == count - 1 && free > 10)
            return {NoticeOutcome::Refused, "现在还有不少将士未被招收，现在决战为时尚早。"};
        if (k == count && free >= 1)
            return {NoticeOutcome::Refused, "将士尚未被全部招完，现在结束三国Zorv为时尚早。"};
    }
    state_.requestPause = 5;
    state_.addNews("Zorv昭告：" + std::string(noticeTexts()[static_cast<size_t>(k - 1)]));
    const std::string message = buildMessage(MessageId::Notice, {k});
    for (int n : state_.index.online()) send(state_.playerRegistry.entry(n).connection, message);
    log_.line("notice " + std::to_string(k) + " sent to " + std::to_string(state_.onlineCount()) + " players");
    return {NoticeOutcome::Sent, {}};
}

// "1412": page p of the news, ten lines; p >= 0 counts back from the newest line, p < 0 forward
// from the oldest.
void BattlefieldServer::handleNewsPageRequest(const Incoming& in) {
    const auto& log = state_.serverInfo.newsLog;
    const std::int64_t n = static_cast<std::int64_t>(log.size());
    const std::int64_t p = in.message.number(Field::page);
    std::int64_t first, last;
    if (p >= 0) {
        last = 10 * p > n ? 1 : n - 10 * p;
        first = 10 * (p + 1) > n ? 1 : n - 10 * (p + 1) + 1;
    } else {
        const std::int64_t q = -p;
        first = 10 * (q - 1) > n ? n : 10 * (q - 1) + 1;
        last = 10 * q > n ? n : 10 * q;
    }
    std::string page;
    for (std::int64_t i = first; i <= last; ++i) page += log[static_cast<size_t>(i - 1)] + "\r\n";
    send(in.connection, buildMessage(MessageId::Info, {page}));
}

}  // namespace sanguo
