// The skill card: the text that describes an ordinary or special skill to the player.

#include "data/skill_tables.h"

namespace sanguo {
namespace {

// Appends label + figure + "，" when the property is at least 1; shown is the
// figure written (for the modifiers, what remains after the next round start).
void appendPart(std::string& card, std::string_view label, int property, int shown) {
    if (property < 1) return;
    card += label;
    card += std::to_string(shown);
    card += "，";
}

}  // namespace

std::string skillCard(const GameObject& s) {
    const int series = s.series();
    const std::string_view seriesName =
        series >= 0 && series < static_cast<int>(seriesNames().size()) ? seriesNames()[series]
                                                                        : std::string_view{};
    std::string card;
    card.reserve(512);
    card += s.name();
    card += "：\r\n";
    card += s.description();
    card += "\r\n类别：";
    card += categoryName(s.category());
    card += "，系别：";
    card += seriesName;
    card += "，\r\n";

    // Effects; a negative modifier acts on the opponent and is not shown.
    appendPart(card, "伤害：", s.damage(), s.damage());
    appendPart(card, "伤害：", s.stratagemDamage(), s.stratagemDamage());
    appendPart(card, "最多恢复体力：", s.maxRecovery(), s.maxRecovery());
    appendPart(card, "加武力：", s.forceBonus(), s.forceBonus() - 1);
    appendPart(card, "加计策威力：", s.stratagemBonus(), s.stratagemBonus() - 1);
    appendPart(card, "加士气：", s.moraleBonus(), s.moraleBonus() - 1);
    appendPart(card, "麻弊：", s.paralysis(), s.paralysis() - 1);
    appendPart(card, "混乱：", s.confusion(), s.confusion() - 1);
    appendPart(card, "影响范围：", s.area(), s.area());
    card += "\r\n";

    // Requirements and the success figure; the last three labels end in an ASCII colon.
    appendPart(card, "需要体力：", s.requiredStamina(), s.requiredStamina());
    appendPart(card, "需要学识：", s.requiredKnowledge(), s.requiredKnowledge());
    appendPart(card, "需要武力：", s.requiredForce(), s.requiredForce());
    appendPart(card, "需要速度:", s.requiredSpeed(), s.requiredSpeed());
    appendPart(card, "需要威望:", s.requiredPrestige(), s.requiredPrestige());
    appendPart(card, "成功率:", s.successRate(), s.successRate());
    return card;
}

}  // namespace sanguo
