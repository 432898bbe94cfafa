// The battlefield news and the host's notices.
#include "server/battlefield_server.h"

namespace sanguo {

const std::array<std::string_view, 5>& noticeTexts() {
    static const std::array<std::string_view, 5> texts = {
        "风起云涌，现在这里厥起的强者尚且不多，大家还不快快邀请你的朋友也来加入战团！？",
        "Zorv突变，服务器即将重启，请大家做好思想准备！",
        "天色不早，众位统帅不妨收兵还朝，待明日再来一决雌雄吧！",
        "风萧萧兮易水寒，将士一去兮不复返。三国战场已接近尾声，各位雄主，不妨进行最后的大决战吧！",
        "江山如此多娇，引无数英雄尽折腰！昔卧龙凤雏，不擅枪刀；上将五虎，稍逊文韬；一代英豪，奉先周郎，金戈铁马却早夭！"
        "俱往矣，数风流人物，还看明朝……各位霸主，本次三国Zorv即将告终，请你们准备罢兵，并可上报战绩至Velmora网，我们下次再会！",
    };
    return texts;
}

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
void BattlefieldServer::handleNewsPage(const Incoming& in) {
    const std::vector<std::string>& log = state_.serverInfo.newsLog;
    const std::int64_t n = static_cast<std::int64_t>(log.size());
    const std::int64_t p = in.message.number(0);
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
