#include "data/game_object.h"

namespace sanguo {

std::int32_t GameObject::specialSkill(int index) const {
    if (index < 1) index = 1;
    if (index > specialSkillCount()) return 0;
    return specialSkills_[index - 1];
}

void GameObject::setSpecialSkill(std::int32_t value, int index) {
    if (index < 1) index = 1;
    if (index > specialSkillCount()) return;
    specialSkills_[index - 1] = value;
}

void GameObject::insertSpecialSkill(std::int32_t value, int position) {
    if (position == 0) {
        specialSkills_.push_back(value);
    } else if (position >= 1 && position <= specialSkillCount() + 1) {
        specialSkills_.insert(specialSkills_.begin() + (position - 1), value);
    }
}

}  // namespace sanguo
