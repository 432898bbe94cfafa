#include "data/game_info.h"

namespace sanguo {

void GameInfo::resizeLinks(int n) {
    links_.assign(n > 0 ? static_cast<std::size_t>(n) : 0, std::string{});
}

std::string GameInfo::link(int index) const {
    if (index < 1) index = 1;
    if (index > linkCount()) return {};
    return links_[index - 1];
}

void GameInfo::setLink(std::string text, int index) {
    if (index < 1) index = 1;
    if (index > linkCount()) return;
    links_[index - 1] = std::move(text);
}

GameInfo makeGameInfo(const GameInfoSettings& settings) {
    GameInfo info;
    info.setTitle(std::string(kGameTitle));
    info.setVersion(std::string(kGameVersion));
    info.setAuthor(settings.author);
    info.setRightsHolder(settings.rightsHolder);
    info.setContact(settings.contact);
    info.resizeLinks(static_cast<int>(settings.links.size()));
    for (int i = 1; i <= info.linkCount(); ++i) info.setLink(settings.links[i - 1], i);
    info.setWebSite(settings.webSite);
    return info;
}

std::string windowCaption(const GameInfo& info) { return info.title() + info.version(); }

std::string aboutText(const GameInfo& info) {
    return info.title() + "\r\n版本：" + info.version() + "\r\n作者：" + info.author() +
           "\r\n版权所有：" + info.rightsHolder() + "\r\n联系方式：" + info.contact() +
           "\r\nVelmora网：" + info.webSite();
}

}  // namespace sanguo
