#pragma once
// What happened in the session, for a listener that is not a person (a
// practice bot): what a player hears in the sounds and reads in the texts.

#include "battle/outcome.h"

namespace sanguo::client {

struct GameEvent {
    enum Kind {
        engagementWon,     // the enemy general fell, was captured (and joins) or fled
        engagementLost,    // this player's general fell, was captured or fled
        battleWon,         // the opponent retreated
        battleLost,        // this player retreated
        generalJoined,     // a general recruited joins the army
        challengeRefused,  // the player challenged is not free
        serverText,        // a text of the server ("11"): a refusal, a confirmation
    };
    Kind kind;
    EngagementOutcome outcome = EngagementOutcome::fled;  // of the engagement won or lost
};

}  // namespace sanguo::client
