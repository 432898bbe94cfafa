#pragma once
// The ports of the player's side, bundled for GameClient: everything it needs
// of the window, the dialogs, the connection to the battlefield, the game
// clock, config.ini, the operating system, the sound and the music, and the
// random numbers. src/platform implements them over Qt and SDL2_mixer (and the
// terminal front end over lines of text); tests use recording fakes. They are
// the only way the player's core acts on the world.
//
// All texts are UTF-8 in memory; the Link carries GBK bytes.

#include "ports/clock.h"
#include "ports/dialogs.h"
#include "ports/display.h"
#include "ports/link.h"
#include "ports/music_player.h"
#include "ports/random.h"
#include "ports/settings.h"
#include "ports/sound.h"
#include "ports/system.h"

namespace sanguo::client {

struct ClientPorts {
    Display& display;
    Dialogs& dialogs;
    Link& link;
    Clock& clock;
    Settings& settings;
    System& system;
    Sound& sound;
    MusicPlayer& music;
    Random& random;
};

}  // namespace sanguo::client
