/*
 * Turns a player's record and generals into display strings, reading its arguments and changing
 * nothing. The two record texts open with the same career summary and differ in its closing words
 * and in what follows. The two cards share a head and a tail, and each puts its own stamina and
 * troop figures between them. The identification code is computed separately, and the score report
 * takes it as a ready string.
 */
#include "records/record_texts.h"

#include <cmath>
#include <cstdio>

#include "data/roster.h"

namespace sanguo {
namespace {

std::string num(long long v) { return std::to_string(v); }

// The part both cards share, from the force on.
std::string cardTail(const GameObject& g, const std::vector<GameObject>& specialSkillTable) {
    std::string t = "，\r\n武力：" + num(g.force()) + "，谋略：" + num(g.strategy()) + "，学识：" +
                    num(g.knowledge()) + "，\r\n速度：" + num(g.speed()) + "，忠诚：" + num(g.loyalty()) +
                    "，威望:" + num(g.prestige()) + "，\r\n招式：" + num(g.skillCount()) + "，特技：";
    // An empty list closes with "无。", while listed names each keep a trailing comma.
    if (g.specialSkills().empty()) return t + "无。";
    // Skill numbers count from 1, so 1 reads table element 0. Zero, negative or too large numbers
    // are skipped without a trace in the text.
    for (std::int32_t n : g.specialSkills())
        if (n >= 1 && n <= static_cast<int>(specialSkillTable.size()))
            t += specialSkillTable[static_cast<size_t>(n - 1)].name() + "，";
    return t;
}

std::string cardHead(const GameObject& g) {
    return g.name() + "：\r\n" + g.description() + "\r\n所属：" + std::string(factionName(g.faction())) +
           "，官阶：" + num(g.rank()) + "级，\r\n";
}

}  // namespace

std::string careerSummary(const PlayerRecord& p, const std::vector<GameObject>& generals,
                          const std::string& ending) {
    return p.nickname + "总共得分" + num(p.score) + "，黄金" + num(p.gold) + "两。\r\n一共经历了" + num(p.battles) +
           "场战役，胜仗" + num(p.wins) + "次，败仗" + num(p.defeats) + "次，逃跑" + num(p.flights) + "次，投降" +
           num(p.surrenders) + "次。\r\n帐下共有" + num(static_cast<long long>(generals.size())) + ending;
}

std::string recordText(const PlayerRecord& p, const std::vector<GameObject>& generals) {
    std::string t = careerSummary(p, generals, "名将士。");
    for (const std::string& line : p.recordLines) t += line + "\r\n";
    return t;
}

std::string recordReplyText(const PlayerRecord& p, const std::vector<GameObject>& generals) {
    std::string t = careerSummary(p, generals, "名将士：");
    // The line break comes before each general because the summary ends in a colon, so the text
    // has no final break.
    for (const GameObject& g : generals)
        t += "\r\n" + g.name() + "，体力" + num(g.stamina()) + "，带兵" + num(g.troops()) + "，";
    return t;
}

std::string campCardText(const GameObject& g, const std::vector<GameObject>& specialSkillTable) {
    // Maximum troops are held in hundreds but current troops are not: a stored maximum of 30 with
    // 1200 troops shows "1200/3000". The cast widens the value before the multiplication.
    return cardHead(g) + "体力：" + num(g.stamina()) + "/" + num(g.maxStamina()) + "，兵力：" + num(g.troops()) +
           "/" + num(static_cast<long long>(g.maxTroops()) * 100) + cardTail(g, specialSkillTable);
}

std::string fieldCardText(const GameObject& g, const std::vector<GameObject>& specialSkillTable,
                          bool forRequester) {
    return std::string(forRequester ? "敌人：" : "将士：") + cardHead(g) + "体力上限：" + num(g.maxStamina()) +
           "，兵力上限：" + num(static_cast<long long>(g.maxTroops()) * 100) + cardTail(g, specialSkillTable);
}

// With score 100, gold 50, a = 7, three generals and b = 2, the result is 157 × 5, written "785".
// Beyond 2^53 a double no longer holds every whole number, so the last digits may be rounded.
std::string identificationCode(const PlayerRecord& p, int generals, long long a, long long b) {
    // Computed in floating point as the game always has; written without a fraction.
    double code = (static_cast<double>(p.score) + static_cast<double>(p.gold) + static_cast<double>(a)) *
                  (static_cast<double>(generals) + static_cast<double>(b));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", std::trunc(code));
    return buf;
}

std::string scoreReportText(const PlayerRecord& p, const std::vector<GameObject>& generals,
                            const std::string& code) {
    std::string t = "三国Zorv人物" + p.nickname + "，得分：" + num(p.score) + "，黄金：" + num(p.gold) +
                    "两。\r\n手下云集了" + num(static_cast<long long>(generals.size())) + "名将士：";
    for (const GameObject& g : generals) t += g.name() + "，";
    t += "\r\nZorv识别码：" + code + "。\r\n最后一次连线的战况：\r\n";
    for (const std::string& line : p.recordLines) t += line + "\r\n";
    return t;
}

}  // namespace sanguo
