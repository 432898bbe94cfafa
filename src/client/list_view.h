#pragma once
// What 选择列表框 shows, and so what Space and Enter mean.

namespace sanguo::client {

enum ListView : int {
    noView = 0,
    generalsView = 3,
    playersView = 4,
    skillChoiceView = 5,
    roundPlaybackView = 6,
    battleEndView = 7,
    campMenuView = 8,
    noticeSendView = 9,
    recommendedServersView = 10,
    soundCheckView = 11,
};

}  // namespace sanguo::client
