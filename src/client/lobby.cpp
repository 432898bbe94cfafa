// The lobby: the keys of the two controls, the own-generals and player lists,
// the news, the emotes, and the server's texts, notices and relayed records.

#include <array>
#include <utility>

#include "client/game_client.h"
#include "audio/sound_check.h"
#include "data/notices.h"
#include "data/skill_tables.h"
#include "records/record_texts.h"

namespace sanguo::client {
namespace {

// The emotes of Ctrl+1 … Ctrl+9 and Ctrl+0 (entry 10): what is said and the voice's ending.
struct Emote {
    std::string_view text;
    std::string_view sound;
};
// Entry 0 is only a filler that lets the digits 1 to 9 index the table directly.
constexpr std::array<Emote, 11> kEmotes = {{
    {"", ""},
    {"冷笑不止。", "giggle"},
    {"咧嘴大笑。", "laugh"},
    {"咪眼斜视，吹起口哨来。", "whistle"},
    {"不耐烦地哼了一声。", "impatient"},
    {"咬着牙怒目而视。", "angry"},
    {"哇哇暴叫！", "fire"},
    {"惊讶地上下打量了一番。", "surprise"},
    {"呼呼喘着粗气。", "breath"},
    {"按住胸口，满头是汗。", "grunt"},
    {"哼出声来，似乎是伤痛难忍。", "hurt"},
}};

// Digit 0 is turned into 10, so Ctrl+0 speaks the last entry. The -1 of digitOf has no entry; the
// key table binds the emote action to digit keys only.
const Emote& emote(int digit) { return kEmotes[static_cast<size_t>(digit == 0 ? 10 : digit)]; }

int digitOf(KeyCode code) {
    if (code < KeyCode::digit0 || code > KeyCode::digit9) return -1;
    return static_cast<int>(code) - static_cast<int>(KeyCode::digit0);
}

// A sound name from another player's program: only a plain name of the sounds folder.
bool plainSoundName(const std::string& name) {
    // An empty name is refused here because the loop below would let it through.
    if (name.empty()) return false;
    // Only ASCII letters, digits and the underscore pass. A dot, a slash or a byte of a Chinese
    // character refuses the whole name, so it can carry neither a path nor an extension.
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

// ------------------------------------------------------------------ keys

void GameClient::keyAction(KeyAction action, Control control, const Key& key) {
    // Mode 1 is the battle; several keys change their meaning with it.
    const bool inBattle = localPlayer_.mode == 1;
    switch (action) {
        case KeyAction::escape:
            // Outside a battle Escape only moves to the next mode, whichever control has the
            // focus.
            if (!inBattle) return cycleMode();
            // Flight needs the focus on the text control. From the list, Escape during the
            // playback matches neither this test nor the next and does nothing.
            if (control == Control::text && listView_ == roundPlaybackView) return battle_.requestFlight();
            if (listView_ == battleEndView || listView_ == generalsView) return battle_.retreat();
            return;
        case KeyAction::emote:
            // From 显示编辑框 only while a skill is chosen; from the list during the playback too.
            if (listView_ == skillChoiceView || (control == Control::list && listView_ == roundPlaybackView))
                sendEmote(digitOf(key.code));
            return;
        case KeyAction::olderNews: ++newsPage_; return showNews();
        case KeyAction::newerNews:
            // Page 0 is the newest and pages count upwards into the past, so there is nothing
            // newer to step to. Only 0 stops the step: from -1, set by the oldest-news key, it
            // goes on to -2.
            if (newsPage_ != 0) --newsPage_;
            return showNews();
        case KeyAction::newestNews: newsPage_ = 0; return showNews();
        case KeyAction::oldestNews: newsPage_ = -1; return showNews();
        case KeyAction::itemInfo:
            // Choices count from 1 and 0 means that nothing is selected, so the handlers can index
            // with s - 1.
            if (int s = selectedChoice()) listSpace(s);
            return;
        case KeyAction::itemAct:
            if (int s = selectedChoice()) listEnter(s);
            return;
        default: return;  // the keys of the host's window and of the front ends
    }
}

// Space: information on the item.
void GameClient::listSpace(int s) {
    switch (listView_) {
        // The item's value is the player number that handlePlayerList stored with the nickname.
        case playersView: return requestPlayerRecord(listItems_[static_cast<size_t>(s - 1)].value);
        // The position itself is enough here, because showGeneralsView fills the list in the order
        // of myGenerals_.
        case generalsView: return campCard(s);
        case skillChoiceView: return battle_.describeSkill(s);
        case recommendedServersView:
            // In this view the row's text is the address. It has to be stored before the game is
            // continued.
            chosenServerAddress_ = listItems_[static_cast<size_t>(s - 1)].text;
            return continueGame();
        default: return;
    }
}

// Enter: act on the item.
void GameClient::listEnter(int s) {
    const bool inBattle = localPlayer_.mode == 1;
    switch (listView_) {
        case playersView: return challengePlayer(s);
        case generalsView:
            // The same list serves two purposes: in a battle Enter sends the general out, in the
            // camp it opens the menu of commands for that general.
            if (inBattle) return battle_.dispatchGeneral(s);
            openCampMenu(s);
            return play("list");
        case skillChoiceView:
            if (inBattle) battle_.chooseSkill(s);
            return;
        case campMenuView: return campAction(s);
        case recommendedServersView:
            // Stored first, as for Space; the two keys differ only in starting a new game or
            // continuing the last one.
            chosenServerAddress_ = listItems_[static_cast<size_t>(s - 1)].text;
            return startNewGame();
        case soundCheckView:
            // The row is taken by position, so the list shown must keep the order of
            // soundCheckRows().
            return playSoundCheck(soundCheckRows()[static_cast<size_t>(s - 1)], ports_.sound, battle_.soundTables());
        default: return;  // the host's notices are the host window's
    }
}

// ------------------------------------------------------------------ views

void GameClient::showGeneralsView() {
    // The header's last words tell what Enter will do, following the same mode test as listEnter.
    std::string header = "共有" + std::to_string(myGenerals_.size()) + "名将领，黄金" +
                         std::to_string(localPlayer_.gold) + "两，按空格查看信息，" +
                         (localPlayer_.mode == 1 ? "按回车键出战！" : "按回车键进行操作");
    std::vector<ListItem> items;
    for (size_t i = 0; i < myGenerals_.size(); ++i) {
        const GameObject& g = myGenerals_[i];
        // The troops are printed as they are, but the maximum is kept in hundreds: a maxTroops of
        // 30 reads as 3000. It is widened before the multiplication so that the product cannot
        // overflow an int.
        items.push_back({std::to_string(i + 1) + "、" + g.name() + "，HP" + std::to_string(g.stamina()) + "/" +
                             std::to_string(g.maxStamina()) + "，带兵" + std::to_string(g.troops()) + "/" +
                             std::to_string(static_cast<long long>(g.maxTroops()) * 100) + "人，威望" +
                             std::to_string(g.prestige()) + "。",
                         g.number()});
    }
    // Fills the view without a sound; showGeneralsCommand adds that itself.
    fillList(generalsView, header, std::move(items));
}

void GameClient::requestPlayerList() {
    if (localPlayer_.mode == 1) {
        // In a battle this command asks for the opponent's record instead of the player list, and
        // not while a skill is chosen or a round is played back.
        if (listView_ == skillChoiceView || listView_ == roundPlaybackView) return play("ban");
        return requestPlayerRecord(localPlayer_.opponentNumber);
    }
    // One pause is shared by the requests to the server and to other players. While it is above 0
    // a new one gets only the busy sound.
    if (localPlayer_.requestPause > 0) return play("busy");
    // Set before sending, so the pause holds even when the message does not go out. The card
    // request and the emote set it only after a successful send.
    localPlayer_.requestPause = 2;
    sendOrReport(buildMessage(MessageId::PlayerListRequest));
}

// Reached both from the player list, with the selected player, and from a battle, with the
// opponent as target.
void GameClient::requestPlayerRecord(int target) {
    if (localPlayer_.requestPause > 0) return play("busy");
    localPlayer_.requestPause = 2;
    sendOrReport(buildRelay(MessageId::RecordRequest, localPlayer_.playerNumber, target));
}

void GameClient::showGeneralsCommand() {
    GameObject& mine = battle_.myGeneral;
    // While a skill is chosen or a round is played back, the command asks for the card of the
    // opponent's general, and this costs one of the own general's actions.
    if (listView_ == skillChoiceView || listView_ == roundPlaybackView) {
        if (localPlayer_.requestPause > 0) return play("busy");
        if (mine.actionsLeft() <= 0) return play("ban");
        // The action is spent only once the request has gone out; a failed send costs neither an
        // action nor a pause.
        if (!sendOrReport(buildRelay(MessageId::CardRequest, localPlayer_.playerNumber, localPlayer_.opponentNumber)))
            return;
        mine.setActionsLeft(mine.actionsLeft() - 1);
        localPlayer_.requestPause = 2;
        return;
    }
    // With a general already in the field there is nobody to choose, so the list stays closed.
    // Without one it opens even in a battle, so that a general can be sent out.
    if (localPlayer_.mode == 1 && mine.number() > 0) return;
    showGeneralsView();
    play("list");
}

// A page of the battlefield's news, asked of the server.
void GameClient::showNews() {
    // The mode is tested before the pause, so in a battle the answer is the ban sound even while a
    // request is pending.
    if (localPlayer_.mode == 1) return play("ban");
    if (localPlayer_.requestPause > 0) return play("busy");
    localPlayer_.requestPause = 2;
    // The page goes out as it stands, including -1 for the oldest; the number of pages is not
    // known here.
    sendOrReport(buildMessage(MessageId::NewsPageRequest, {newsPage_}));
}

void GameClient::sendEmote(int digit) {
    GameObject& mine = battle_.myGeneral;
    // An emote is held to the same limits as the card request: no pause running and an action left
    // to spend.
    if (localPlayer_.requestPause >= 1) return play("busy");
    if (mine.actionsLeft() <= 0) return play("ban");
    // The general's number goes along with the digit because the receiving side looks up the name
    // and the voice by it in handleTaunt.
    if (!sendOrReport(buildRelay(MessageId::Taunt, localPlayer_.playerNumber, localPlayer_.opponentNumber,
                                 {mine.number(), digit})))
        return;
    mine.setActionsLeft(mine.actionsLeft() - 1);
    localPlayer_.requestPause = 2;
    // The opponent's program writes its own line from the message; this one is for the sender
    // only, and appears only after a successful send.
    ports_.display.appendLine("你对着" + battle_.enemyGeneral.name() + std::string(emote(digit).text));
    playVoice(mine, emote(digit).sound);
}

// ------------------------------------------------------------------ the server's texts

// "00": a refusal in a message box.
void GameClient::handleError(const ParsedMessage& m) {
    ask(Topic::information, QuestionKind::messageOk, m.text(Field::text));
}

// "11": a text of the server. The one confirming a new password makes it the player's.
void GameClient::handleInfo(const ParsedMessage& m) {
    const std::string& text = m.text(Field::text);
    // The confirmation is recognised by its exact text, so kPasswordSavedText must stay equal to
    // what the server sends. The exchange empties passwordSent_ in the same step, and the same
    // text arriving again changes nothing.
    if (text == kPasswordSavedText && !passwordSent_.empty()) localPlayer_.password = std::exchange(passwordSent_, {});
    show(text, Caret::end);
    play("message");
    // Lets a listener that is not a person know that a text arrived; the event carries the kind
    // but not the text.
    tell({GameEvent::serverText});
}

// "26": one of the host's notices.
void GameClient::handleNotice(const ParsedMessage& m) {
    // Notices are numbered from 1 in the message and from 0 in the table.
    show("Zorv昭告：" + std::string(noticeTexts()[static_cast<size_t>(m.number(Field::notice) - 1)]));
    play("notice");
}

// "13": the players on the battlefield.
void GameClient::handlePlayerList(const ParsedMessage& m) {
    std::vector<ListItem> items;
    // Each nickname is stored with its player number as the item's value, which listSpace later
    // uses as the target of a record request.
    for (size_t i = 0; i < m.items(); ++i)
        items.push_back({m.text(Field::nickname, i), static_cast<int>(m.number(Field::playerNumber, i))});
    const std::string header = "当前战场上共有" + std::to_string(items.size()) +
                               "位玩家，请选择一位，按空格键查看信息，按回车键挑战对方！";
    fillList(playersView, header, std::move(items));
    ports_.clock.setPeriod(1000);
    play("list");
}

// ------------------------------------------------------------------ relayed from other players

// "01": another player asks for this player's record.
void GameClient::handleRecordRequest(const ParsedMessage&, std::string_view senderField) {
    // The reply is sent without asking the player, in a battle or not, and goes back to whoever
    // the sender field names.
    sendOrReport(buildRecordReply(localPlayer_.playerNumber, senderField, recordReplyText(localPlayer_, myGenerals_)));
}

// "10": the opponent asks for the card of the general in the field.
void GameClient::handleCardRequest(const ParsedMessage&, std::string_view senderField) {
    if (battle_.myGeneral.number() <= 0) return;  // no general in the field: nothing to describe
    // showRecord builds the player's own view of this card with the same function and passes false
    // as the last argument.
    sendOrReport(buildRecordReply(localPlayer_.playerNumber, senderField,
                                  fieldCardText(battle_.myGeneral, specialSkillTable_, true)));
}

// "02": the opponent's emote, named and voiced by the roster's general.
void GameClient::handleTaunt(const ParsedMessage& m, std::string_view) {
    // The number in the message counts from 1, the roster from 0.
    const GameObject& g = generalRoster_[static_cast<size_t>(m.number(Field::general) - 1)];
    const int digit = static_cast<int>(m.number(Field::taunt));
    ports_.display.appendLine(g.name() + "对着你" + std::string(emote(digit).text));
    playVoice(g, emote(digit).sound);
}

// "03": a sound the other program asks to be played.
void GameClient::handlePlaySound(const ParsedMessage& m, std::string_view) {
    const std::string& name = m.text(Field::sound);
    // A name that is not plain is dropped without a sound or a text.
    if (plainSoundName(name)) play(name);
}

// "04": a record or a card sent back.
void GameClient::handleRecordText(const ParsedMessage& m, std::string_view) {
    show(m.text(Field::text));
    play("message");
}

// ------------------------------------------------------------------ records

void GameClient::showRecord() {
    // In a battle the record gives way to the card of the general in the field; with no general
    // there, only the ban sound is heard.
    if (localPlayer_.mode == 1) {
        if (battle_.myGeneral.number() <= 0) return play("ban");
        play("check");
        show(fieldCardText(battle_.myGeneral, specialSkillTable_, false));
        return;
    }
    show(recordText(localPlayer_, myGenerals_));
    play("check");
}

void GameClient::campCard(int position) {
    // The position counts from 1, as listSpace passes it on from the selection.
    show(campCardText(myGenerals_[static_cast<size_t>(position - 1)], specialSkillTable_));
    play("check");
}

void GameClient::reportScore() {
    // The three conditions are tested in turn and the first that fails ends the report. A missing
    // nickname gets only a sound, the other two also say why.
    if (localPlayer_.nickname.empty()) return play("ban");
    // 999 points are refused and 1000 are enough; likewise 9 generals are too few below and 10
    // will do.
    if (localPlayer_.score < 1000) {
        show("你的得分太少了，还是别拿出来显摆了吧～");
        return play("no");
    }
    if (myGenerals_.size() < 10) {
        show("你手下的将士不多，还是低调点，免得招来杀生之祸～");
        return play("no");
    }
    const int count = static_cast<int>(myGenerals_.size());
    const std::string code = identificationCode(localPlayer_, count, constants_.scoreCodeA, constants_.scoreCodeB);
    // The clipboard is filled before the question is asked, so the report can be pasted whatever
    // the answer is.
    ports_.system.setClipboard(scoreReportText(localPlayer_, myGenerals_, code));
    ask(Topic::scoreReport, QuestionKind::messageYesNoCancel,
        "本次战绩已复制到剪贴板，如您已是Velmora网会员，请点‘是’按钮直接进入Zorv榜页面进行跟贴。\r\n"
        "打开页面后您可以按几次ALT+Z跳转到可编辑文字处，按CTRL+V贴出本次战绩，然后TAB一下再点击‘发表回复’即可！\r\n"
        "Velmora管理组会根据大家上报的战绩，不定期地对表现出众的玩家给予各种奖励哦～\r\n"
        "如果您还没有自己的Velmora网帐号，还不快快注册！？点击‘否’按钮进入Velmora网首页，如须邀请码请联系Velmora管理员，谢谢您的参与！");
}

void GameClient::answerScoreReport(const Answer& a) {
    // Yes opens the thread for the report and No the home page. Any other answer, such as Cancel,
    // opens nothing.
    if (a.button == Button::yes) ports_.system.openAddress(constants_.reportThread);
    if (a.button == Button::no) ports_.system.openAddress(constants_.homePage);
}

}  // namespace sanguo::client
