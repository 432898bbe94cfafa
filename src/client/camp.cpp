// The camp: recruiting, treating wounds and enlisting troops for gold.

#include "client/game_client.h"

namespace sanguo::client {
namespace {

constexpr int kRecruitPrice = 50;
constexpr int kCampPrice = 20;

}  // namespace

std::string GameClient::campHeader(const GameObject& g) const {
    return "黄金" + std::to_string(localPlayer_.gold) + "两，你要让" + g.name() + "做什么？";
}

// The position is 1-based and must lie within myGenerals_.
void GameClient::openCampMenu(int position) {
    const GameObject& g = myGenerals_[static_cast<size_t>(position - 1)];
    // The general's number is kept as well as his position, because the list can shift while the
    // menu is open; campAction compares both before acting.
    campGeneral_ = g.number();
    fillList(campMenuView, campHeader(g),
             {{"1. 招贤纳士（50两黄金）", position},    // campRecruit
              {"2. 治疗伤势（20两黄金）", position},    // campTreat
              {"3. 招兵买马（20两黄金）", position},    // campEnlist
              {"返回", position}});                      // campBack
}

void GameClient::campAction(int s) {
    const int position = listItems_[static_cast<size_t>(s - 1)].value;
    // The menu was opened for a general who is no longer at his place.
    if (position < 1 || position > static_cast<int>(myGenerals_.size()) ||
        myGenerals_[static_cast<size_t>(position - 1)].number() != campGeneral_)
        return play("ban");
    // A reference into the list, so treating and enlisting change the stored general himself.
    GameObject& g = myGenerals_[static_cast<size_t>(position - 1)];
    PlayerRecord& me = localPlayer_;
    const int price = s == campRecruit ? kRecruitPrice : kCampPrice;
    // The back row comes after campEnlist and needs no gold.
    if (s <= campEnlist && me.gold < price) {
        play("broken");
        return playVoice(g, "surprise");
    }
    // Troops are full at maxTroops * 100, so a maximum of 50 is full at 5000. A general with
    // nothing to restore is turned away before any gold is spent.
    if ((s == campTreat && g.stamina() >= g.maxStamina()) || (s == campEnlist && g.troops() >= g.maxTroops() * 100))
        return play("ban");
    if (me.requestPause >= 1) return play("busy");
    // Set before anything is sent, so a failed send leaves the pause in place too.
    me.requestPause = 2;

    // Must run after the gold has changed, since campHeader reads the current sum.
    auto rewriteHeader = [&] {
        ports_.display.setList(campHeader(g), listItems_);
        ports_.display.selectItem(s);
    };
    // Each action is told to the server first; when that fails the player is told
    // so and nothing is bought.
    auto reportCamp = [&](int stamina, int troops, int goldLeft) {
        // The server gets the resulting values, not differences: treating with 60 gold sends full
        // stamina, the same troops and 40 gold.
        return sendOrReport(
            buildMessage(MessageId::CampUpdate, {me.playerNumber, g.number(), stamina, troops, goldLeft}));
    };
    switch (s) {
        case campRecruit: {
            if (static_cast<int>(myGenerals_.size()) >= me.score / 200 + 3) {
                play("ban");
                show("你的临战经验积累太少，暂时不能招贤纳士！");
                return rewriteHeader();
            }
            int rankSum = 0;
            for (const GameObject& each : myGenerals_) rankSum += each.rank();
            // Here only the gold changes; the new general is not added to myGenerals_ in this
            // method. The rank sum covers all generals, not just the one the menu was opened for.
            if (!sendOrReport(buildMessage(MessageId::Recruit, {g.number(), me.gold - kRecruitPrice, rankSum}))) return;
            me.gold -= kRecruitPrice;
            return rewriteHeader();
        }
        case campTreat:
            // The price is subtracted for the message first and from the player's own gold only
            // after a successful send, so a failure leaves both gold and stamina as they were.
            if (!reportCamp(g.maxStamina(), g.troops(), me.gold - kCampPrice)) return;
            me.gold -= kCampPrice;
            g.setStamina(g.maxStamina());
            play("cure");
            playVoice(g, "groan");
            show(me.nickname + "派太医为" + g.name() + "开方敷药，包扎伤口，接骨疗伤，果然手到病除，" + g.name() +
                 "很快就恢复了健康。");
            return rewriteHeader();
        case campEnlist:
            if (!reportCamp(g.stamina(), g.maxTroops() * 100, me.gold - kCampPrice)) return;
            me.gold -= kCampPrice;
            g.setTroops(g.maxTroops() * 100);
            play("recruit");
            playVoice(g, "laugh");
            show(me.nickname + "为" + g.name() + "招兵买马，补充兵力，" + g.name() + "看着重整旗鼓的军容，不禁放声大笑。");
            return rewriteHeader();
        // The back row buys nothing and returns to the generals.
        default: return showGeneralsView();
    }
}

}  // namespace sanguo::client
