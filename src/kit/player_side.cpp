#include "kit/player_side.h"

#include <cstdio>

#include "platform/clock_random.h"
#include "platform/sdl_sound.h"

namespace sanguo::kit {

// The link's events to the game, and then the front end's turn.
class PlayerSide::LinkEventsAfter final : public LinkEvents {
public:
    LinkEventsAfter(client::GameClient& game, std::function<void()> after) : game_(game), after_(std::move(after)) {}
    void onConnected() override {
        game_.onConnected();
        after_();
    }
    void onConnectFailed() override {
        game_.onConnectFailed();
        after_();
    }
    void onMessage(std::string_view m) override {
        game_.onMessage(m);
        after_();
    }
    void onClosed() override {
        game_.onClosed();
        after_();
    }

private:
    client::GameClient& game_;
    std::function<void()> after_;
};

PlayerSide::PlayerSide(PlayerFrontEnd frontEnd, const PlayerSettings& settings)
    : frontEnd_(std::move(frontEnd)),
      settings_(settings.configFolder, settings.server),
      // The clock seeds the game's random numbers; a fixed seed replays a game.
      random_(settings.seed ? std::make_unique<SeededRandom>(*settings.seed) : std::make_unique<ClockRandom>()) {
    clock_ = std::make_unique<ClientClock>([this] {
        if (!game_) return;
        game_->onTick();
        frontEnd_.afterEvent();
    });
    QtSystem::Hooks hooks;
    hooks.setClipboard = frontEnd_.setClipboard;
    hooks.openAddress = frontEnd_.openAddress;
    hooks.httpPage = [this](int id, bool ok, std::string_view bytes) {
        if (!game_) return;
        game_->onHttpPage(id, ok, bytes);
        frontEnd_.afterEvent();
    };
    system_ = std::make_unique<QtSystem>(std::move(hooks), settings.identity);
    game_ = std::make_unique<client::GameClient>(client::ClientPorts{frontEnd_.display, frontEnd_.dialogs, link_,
                                                                     *clock_, settings_, *system_, frontEnd_.sound,
                                                                     frontEnd_.music, *random_});
    // Who started the program from a terminal reads there too why it is silent.
    if (const std::string why = frontEnd_.sound.silenceReason(); !why.empty())
        std::fprintf(stderr, "sanguo: %s\n", why.c_str());
    linkEvents_ = std::make_unique<LinkEventsAfter>(*game_, [this] { frontEnd_.afterLinkEvent(); });
    link_.setEvents(linkEvents_.get());
}

PlayerSide::~PlayerSide() { stop(); }

void PlayerSide::stop() {
    link_.setEvents(nullptr);
    clock_->setPeriod(0);
}

std::string gameFileOrAddress(const std::string& address, const std::filesystem::path& programFolder) {
    if (address.find(':') != std::string::npos) return address;
    const std::filesystem::path path = address;
    if (path.is_absolute()) return address;
    std::error_code ec;
    const std::filesystem::path assets = findAssetsDirectory();
    for (const std::filesystem::path& dir :
         {programFolder, assets, assets / "..", std::filesystem::current_path(ec)}) {
        if (!dir.empty() && std::filesystem::exists(dir / path, ec))
            return std::filesystem::absolute(dir / path, ec).lexically_normal().string();
    }
    return address;
}

}  // namespace sanguo::kit
