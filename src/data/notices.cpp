#include "data/notices.h"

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

}  // namespace sanguo
